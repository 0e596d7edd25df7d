/*
 * Keeps one picture and a position that follows the camera, and shows that position blended
 * between two ticks. In a tick SavePrevious has to run before UpdatePass1, because the drawing
 * methods interpolate from the saved position to the new one by the fraction they are given. Draw
 * covers the screen with a grid of cells, while DrawRegion, DrawToBitmap and RenderPreview each
 * handle a single cell. All of them depend on SetImage having found a usable frame, and do without
 * the picture otherwise.
 */
#include "_InstanceClasses/CLevelBackground.h"

#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Types/Saturate.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>

namespace {

// Shows wherever the picture doesn't cover the preview, and fills all of it when there is no
// picture.
constexpr U32 PreviewBackground = 0xFF101010;

} // namespace

BLevelBackground::BLevelBackground()
{
    Init();
    SetName("Background");
}

BLevelBackground::BLevelBackground(QGEID image) : BLevelBackground() { SetImage(image); }

// The start state first, then the picture, the dirt pile and the base part.
BLevelBackground::~BLevelBackground()
{
    startState_.Release();
    animation_.Release();
    sprite_.Release();
    dirtPile_.Release();
}

void BLevelBackground::SetImage(QGEID image)
{
    // The id is kept even when the lookup below fails, so GetImage still reports what was asked
    // for.
    image_ = image;
    sprite_ = CGameDataMaster::Get<DSprite>(image);
    animation_ = sprite_ ? sprite_->GetAnimation(0) : Sx<DAnimation>();
    const Sx<DGraphic> frame = animation_ ? animation_->GetFrame(0) : Sx<DGraphic>();
    if (frame && frame->GetBitmap()) {
        imageWidth_ = frame->GetWidth();
        imageHeight_ = frame->GetHeight();
    } else {
        sprite_.Release();
        animation_.Release();
    }
    // Current and previous positions are cleared together, or the next draw would slide in from
    // the old place. The rates and the animation speed are kept.
    x_ = y_ = previousX_ = previousY_ = 0.0;
    time_ = previousTime_ = 0.0;
    flip_ = 0;
}

void BLevelBackground::CopyStateFrom(const BLevelBackground& other)
{
    // Fields are copied by hand, so a new one must be added here or the copy keeps its old value.
    ILevelLayer::operator=(other);
    dirtPile_ = other.dirtPile_;
    image_ = other.image_;
    sprite_ = other.sprite_;
    animation_ = other.animation_;
    time_ = other.time_;
    previousTime_ = other.previousTime_;
    animationSpeed_ = other.animationSpeed_;
    flip_ = other.flip_;
    imageWidth_ = other.imageWidth_;
    imageHeight_ = other.imageHeight_;
    x_ = other.x_, y_ = other.y_;
    previousX_ = other.previousX_, previousY_ = other.previousY_;
    firstRate_ = other.firstRate_;
    secondRate_ = other.secondRate_;
}

void BLevelBackground::WriteChunk(CFileIO& file) { SerializeChunk::WriteBackground(file, Sx<BLevelBackground>(this)); }

void BLevelBackground::ReadChunk(CFileIO& file)
{
    (void)SerializeChunk::ReadBackground(file, Sx<BLevelBackground>(this), 1);
}

void BLevelBackground::SavePrevious()
{
    previousX_ = x_;
    previousY_ = y_;
}

void BLevelBackground::UpdatePass1(F64 cameraX, F64 cameraY)
{
    // The position is recomputed from the camera, not accumulated, so a value given to SetX lasts
    // only until the next pass.
    x_ = firstRate_ * cameraX;
    y_ = cameraY * secondRate_;
}

void BLevelBackground::Draw(BITMAP*, F64 cameraX, F64 cameraY, F64 fraction)
{
    if (!IsVisible() || !HasPicture_())
        return;
    const LayerRect bounds = animation_->GetBounds();
    // The negated tests also reject a size that is not a number, and they keep the divisor of fmod
    // below above zero.
    const F64 w = F64(bounds[2]) - bounds[0], h = F64(bounds[3]) - bounds[1];
    if (!(w > 0) || !(h > 0))
        return;
    S32 screenWidth = 0, screenHeight = 0;
    CRender::GetGameResolution(&screenWidth, &screenHeight);
    const F64 x = ShownX_(fraction) + cameraX, y = ShownY_(fraction) + cameraY;
    // A script can put the camera anywhere: a position that is not a number draws nothing, and
    // the first column comes from the remainder, so a huge one still starts inside (-W, 0].
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // With size 64, position 150 leaves 22 and starts at -22; position -150 gives 22, which is
    // moved one cell back to -42.
    const auto first = [](F64 position, F64 size) {
        F64 start = -std::fmod(position, size);
        if (start > 0)
            start -= size;
        // A tiny positive start can round to exactly -size after the subtraction, which would put
        // a whole cell off screen, so it becomes 0. Adding 0.0 turns negative zero into plain
        // zero.
        return start <= -size ? 0.0 : start + 0.0;
    };
    const F64 startX = first(x, w), startY = first(y, h);
    const SubClip clip = {GetClipRect()[0], GetClipRect()[1], GetClipRect()[2], GetClipRect()[3]};
    const U32 colour = GetDrawColour();
    QueueAnimationCellGrid(animation_, startX, startY, w, h, screenWidth, screenHeight, U32(flip_), U32(GetDrawParam1()),
                           U32(GetDrawParam2()), colour, clip, &time_, &previousTime_, S64(colour), fraction);
}

void BLevelBackground::DrawRegion(F64 fraction, F64 viewX, F64 viewY, F64, F64, F64, F64)
{
    if (!HasPicture_() || !dirtPile_)
        return;
    // Previous 10, current 20 and fraction 0.5 give 15, so a view at 100 marks the cell at 85.
    const F64 x = viewX - (previousX_ + (GetX() - previousX_) * fraction);
    const F64 y = viewY - (previousY_ + (GetY() - previousY_) * fraction);
    MarkAnimationCellDirty(animation_, x, y, x, y, U32(flip_), fraction, dirtPile_, false, false);
}

void BLevelBackground::DrawCellTo_(BITMAP* target, F64 x, F64 y, F64 t)
{
    // Checks neither the picture nor the target; callers must do so first.
    const SubClip clip = {GetClipRect()[0], GetClipRect()[1], GetClipRect()[2], GetClipRect()[3]};
    const U32 colour = GetDrawColour();
    DrawAnimationCellTo(animation_, target, x, y, x, y, U32(flip_), U32(GetDrawParam1()), U32(GetDrawParam2()), colour,
                        clip, &time_, &previousTime_, S64(colour), t, false, false, 0, 0, 0);
}

void BLevelBackground::DrawToBitmap(BITMAP* target, F64 offsetX, F64 offsetY, F64 fraction, const S32*)
{
    if (!HasPicture_() || !target)
        return;
    const F64 x = (previousX_ + (GetX() - previousX_) * fraction) - offsetX;
    const F64 y = (previousY_ + (GetY() - previousY_) * fraction) - offsetY;
    DrawCellTo_(target, x, y, fraction);
}

BIT BLevelBackground::HasPalette() const
{
    if (!Live(animation_))
        return false;
    const Sx<DGraphic> frame = animation_->GetFrame(0);
    return frame && frame->GetPaletteSize() != 0;
}

std::array<S32, 2> BLevelBackground::PreviewWorkSize(S32 targetWidth, S32 targetHeight, S32 imageWidth,
                                                     S32 imageHeight)
{
    if (targetWidth <= 0 || targetHeight <= 0)
        return {0, 0};
    // Floating point keeps the ratios from being cut to whole numbers. A 200x100 target and a
    // 300x300 picture give 300x150; a 100x100 target and a 300x200 picture give 200x200. A very
    // thin result can truncate to 0, which RenderPreview treats as no picture.
    const F64 tw = targetWidth, th = targetHeight, w = imageWidth, h = imageHeight;
    const F64 a = (tw / th) * h;
    const std::array<F64, 2> size = w > a ? std::array<F64, 2>{a, h} : std::array<F64, 2>{w, (th / tw) * w};
    return {std::max(0, TruncateS32(size[0])), std::max(0, TruncateS32(size[1]))};
}

BITMAP* BLevelBackground::RenderPreview(BITMAP* target)
{
    if (!target)
        target = GetPreview();
    if (!target)
        return nullptr;
    const auto [w, h] = PreviewWorkSize(target->w, target->h, imageWidth_, imageHeight_);
    // A failed allocation leaves this null too, and ends in the same plain fill.
    BITMAP* work = HasPicture_() && w > 0 && h > 0 ? create_bitmap_ex(32, w, h) : nullptr;
    if (!work) {
        clear_to_color(target, S32(PreviewBackground));
        return target;
    }
    clear_to_color(work, S32(PreviewBackground));
    // Drawn at the origin, so the preview ignores how far the layer has scrolled.
    DrawCellTo_(work, 0, 0, 1.0);
    ResampleBitmap(work, target, PreviewBackground);
    DestroyBitmapPtr(work);
    return target;
}
