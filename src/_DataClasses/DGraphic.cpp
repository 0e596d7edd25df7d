/*
 * Owns a frame's bitmap and answers for its bounds, palettes and boxes. Shorter palette variants
 * are filled up from one base list, and pixel indices are checked against that base lazily, before
 * a draw palette is handed out. SetBitmap and a new base palette clear indicesClamped_, so that
 * the check runs again.
 */
#include "_DataClasses/DGraphic.h"

#include "Main/Types/Saturate.h"

#include "Main/Engine/BitmapEffects.h"
#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

#include <algorithm>
#include <new>

DGraphic::DGraphic()
{
    bitmap_ = create_bitmap_ex(32, 8, 8);
    if (bitmap_ == nullptr)
        throw std::bad_alloc();
    clear_to_color(bitmap_, S32(0xFFFFFF00));
}

DGraphic::~DGraphic() { DestroyBitmap(bitmap_); }

S32 DGraphic::GetWidth() const { return bitmap_->w; }
S32 DGraphic::GetHeight() const { return bitmap_->h; }

void DGraphic::SetBitmap(BITMAP* bitmap)
{
    // Without the second test, setting the bitmap already held would destroy it and keep a
    // dangling pointer.
    if (bitmap == nullptr || bitmap == bitmap_)
        return;
    DestroyBitmap(bitmap_);
    bitmap_ = bitmap;
    indicesClamped_ = false;
}

std::array<S64, 4> DGraphic::WideBounds_() const
{
    S32 rect[4];
    const S32 size[2] = {bitmap_->w, bitmap_->h};
    SizeToRect(rect, size);
    // A left of 0 with a hotspot of -2147483648 gives 2147483648, which S32 cannot hold; GetBounds
    // then returns 2147483647 and BoundsFit false.
    return {S64(rect[0]) - hotspotX_, S64(rect[1]) - hotspotY_, S64(rect[2]) - hotspotX_, S64(rect[3]) - hotspotY_};
}

std::array<S32, 4> DGraphic::GetBounds() const
{
    const std::array<S64, 4> wide = WideBounds_();
    return {SaturateS32(wide[0]), SaturateS32(wide[1]), SaturateS32(wide[2]), SaturateS32(wide[3])};
}

BIT DGraphic::BoundsFit() const
{
    for (const S64 side : WideBounds_())
        if (side != SaturateS32(side))
            return false;
    return true;
}

const U32* DGraphic::GetPalette(U32 v) const
{
    if (basePalette_.empty())
        return nullptr;
    if (v == 0 || v - 1 >= paletteVariants_.size())
        return basePalette_.data();
    return paletteVariants_[v - 1].data();
}

void DGraphic::PadVariant_(std::vector<U32>& variant) const
{
    // With 5 base colours, a variant of 3 gets base colours 3 and 4 appended; a longer variant is
    // left alone.
    if (variant.size() < basePalette_.size())
        variant.insert(variant.end(), basePalette_.begin() + variant.size(), basePalette_.end());
}

void DGraphic::SetPalette(const std::vector<U32>& colours, U32 v)
{
    if (v == 0) {
        basePalette_ = colours;
        indicesClamped_ = false;
        for (std::vector<U32>& variant : paletteVariants_)
            PadVariant_(variant);
        return;
    }
    // Skipped variants start as copies of the base: v = 3 on an empty list makes three, and the
    // third is then overwritten.
    if (v > paletteVariants_.size())
        paletteVariants_.resize(v, basePalette_);
    paletteVariants_[v - 1] = colours;
    PadVariant_(paletteVariants_[v - 1]);
}

void DGraphic::ClampPaletteIndices()
{
    const U64 size = basePalette_.size();
    if (indicesClamped_ || size == 0)
        return;
    indicesClamped_ = true;
    // A 16-bit index reaches 65535 at most, so 65536 or more colours leave nothing to correct.
    if (size > 0xFFFF)
        return;
    for (S32 y = 0; y < bitmap_->h; ++y) {
        U32* row = reinterpret_cast<U32*>(bitmap_->line[y]);
        // With 4 colours, 0xFF000005 becomes 0xFF000000: the upper 16 bits stay.
        for (S32 x = 0; x < bitmap_->w; ++x)
            if ((row[x] & 0xFFFF) >= size)
                row[x] &= 0xFFFF0000;
    }
}

const U32* DGraphic::GetDrawPalette(U32 v)
{
    ClampPaletteIndices();
    return GetPalette(v);
}

void DGraphic::SetBox(const FrameBox& box, U32 i)
{
    if (i < MaxBoxes)
        boxes_[i] = box;
}

void DGraphic::SetBoxCount(U32 n)
{
    if (n < MaxBoxes)
        boxCount_ = n;
}

FrameBox DGraphic::GetBox(U32 i) const { return i < MaxBoxes ? boxes_[i] : FrameBox{}; }
