// The immediate operations: they draw at once into a caller's bitmap and leave the frame alone.
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CPhazonLocal.h"

#include <algorithm>

namespace
{
U32* Row(BITMAP* bitmap, S32 y) { return CPhazonLocal::RowPixels(bitmap, y); }

// Span lengths hold 15 bits: wider bitmaps are not drawn through the blitter.
BIT Usable(BITMAP* bitmap) { return CPhazonLocal::Usable(bitmap) && bitmap->w <= 0x7FFF; }

// The four extra words as the 16 little-endian bytes the tone operations read.
CommandExtension ExtensionOf(U32 e1, U32 e2, U32 e3, U32 e4)
{
    CommandExtension extension;
    const U32 words[4] = {e1, e2, e3, e4};
    // Byte k comes from word k / 4, shifted down by 8 * (k % 4), so the order does not depend on
    // the host: e1 = 0x11223344 gives the bytes 0x44, 0x33, 0x22, 0x11.
    for (U32 k = 0; k < 16; ++k)
        extension.bytes[k] = U08(words[k / 4] >> (8 * (k % 4)));
    return extension;
}

// The clip reduced to the target.
ClipRect ReducedTo(const ClipRect& clip, const BITMAP* target)
{
    // Left and top are inclusive, right and bottom exclusive. A clip wholly outside the target
    // comes back inverted or empty, so callers compare the edges before they form a row pointer.
    return {std::max(clip[0], 0), std::max(clip[1], 0), std::min(clip[2], target->w), std::min(clip[3], target->h)};
}

// Magenta counts as transparent whatever its alpha byte holds.
BIT Transparent(U32 pixel) { return (pixel >> 24) == 0 || (pixel & 0xFFFFFF) == 0xFF00FF; }

// Moves each colour channel from target towards source by alpha / 256 and keeps the target's own
// alpha byte. The shift rounds down, so alpha 255 takes 0 to 254 with a source of 255, yet takes
// 255 all the way to 0 with a source of 0.
U32 Blend(U32 source, U32 target, U32 alpha)
{
    U32 result = target & 0xFF000000;
    for (U32 shift = 0; shift < 24; shift += 8) {
        const S32 s = S32((source >> shift) & 0xFF), t = S32((target >> shift) & 0xFF);
        const S32 c = std::clamp(t + (((s - t) * S32(alpha)) >> 8), 0, 255);
        result |= U32(c) << shift;
    }
    return result;
}

// One run of pixels by copy mode (taken modulo 8).
void RowCopy_(const U32* source, U32* target, S32 count, U32 mode, U32 param)
{
    // Mode 0 draws nothing, 1 copies, 2 copies what is not transparent, 3 blends by the pixel's
    // alpha, 5 blends param's colour through that alpha, 4 and 6 do the same as 3 and 5 with a
    // scaled alpha, and 7 fills with param.
    mode &= 7;
    for (S32 i = 0; i < count; ++i) {
        // Tested before source is read, because FillColumnRows passes a null source with this
        // mode.
        if (mode == 7) {
            target[i] = param;
            continue;
        }
        const U32 s = source[i];
        if (mode == 1 || (mode == 2 && !Transparent(s))) {
            target[i] = s;
            continue;
        }
        if (mode < 3 || Transparent(s))
            continue;
        U32 alpha = s >> 24;
        // Param's top byte scales the pixel's alpha: 0x80 with 0x80 gives 128 * 128 >> 8 = 64.
        if (mode == 4 || mode == 6)
            alpha = (alpha * (param >> 24)) >> 8;
        target[i] = Blend(mode >= 5 ? param : s, target[i], alpha);
    }
}
} // namespace

void CPhazon::BlitRows(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mode, U32 param, const ClipRect& clip)
{
    if (!Usable(source) || !Usable(target))
        return;
    const ClipRect c = ReducedTo(clip, target);
    // The sums are 64-bit so that a position near the S32 limit cannot wrap. With x = -5 and a
    // clip starting at 0, left is 0 and left - x skips five source columns.
    const S64 left = std::max<S64>(x, c[0]), right = std::min<S64>(S64(x) + source->w, c[2]);
    const S64 top = std::max<S64>(y, c[1]), bottom = std::min<S64>(S64(y) + source->h, c[3]);
    for (S64 d = top; d < bottom && left < right; ++d)
        RowCopy_(Row(source, S32(d - y)) + (left - x), Row(target, S32(d)) + left, S32(right - left), mode, param);
}

// Stretches the first pixel of each source row across x1 to x2, both inclusive: 10 to 19 paints
// ten pixels. Target edges are the only clip.
void CPhazon::FillColumnRows(BITMAP* source, BITMAP* target, S32 x1, S32 x2, S32 y)
{
    if (!Usable(source) || !Usable(target))
        return;
    const S32 left = std::max(x1, 0);
    const S32 right = S32(std::min<S64>(S64(x2) + 1, target->w));
    for (S32 i = 0; i < source->h && left < right; ++i) {
        const S64 d = S64(y) + i;
        if (d >= 0 && d < target->h)
            RowCopy_(nullptr, Row(target, S32(d)) + left, right - left, 7, Row(source, i)[0]);
    }
}

// Repeats the source's row 0 on the target rows y1 to y2, both inclusive, cut to the target's
// edges.
void CPhazon::CopyRowDown(BITMAP* source, BITMAP* target, S32 y1, S32 y2, S32 x)
{
    if (!Usable(source) || !Usable(target))
        return;
    const S64 left = std::max<S64>(x, 0), right = std::min<S64>(S64(x) + source->w, target->w);
    const S32 top = std::max(y1, 0);
    const S32 bottom = S32(std::min<S64>(S64(y2) + 1, target->h));
    for (S32 d = top; d < bottom && left < right; ++d)
        RowCopy_(Row(source, 0) + (left - x), Row(target, d) + left, S32(right - left), 1, 0);
}

void CPhazon::DrawBitmapTo(BITMAP* source, BITMAP* target, S32 x, S32 y, U32 mirror, U32 op, U32 opFlags,
                           U32 colour, U32 e1, U32 e2, U32 e3, U32 e4, const ClipRect& clip)
{
    if (!Usable(source) || !Usable(target) || op >= DrawOpCount || PaletteMissing_(opFlags, colour))
        return;
    source = SourceFor_(source, op);
    // An HD op may have swapped in another bitmap, so it is checked again, and the sizes below are
    // read from the replacement.
    if (!Usable(source))
        return;
    const ClipRect c = ReducedTo(clip, target);
    const S64 top = std::max<S64>(y, c[1]), bottom = std::min<S64>(S64(y) + source->h, c[3]);
    const S64 left = std::max<S64>(x, c[0]), right = std::min<S64>(S64(x) + source->w, c[2]);
    if (top >= bottom || left >= right)
        return;
    const CommandExtension extra = ExtensionOf(e1, e2, e3, e4);
    const U32 opWord = (op & OpNumberMask) | FlagTargetRow | ((opFlags | 1) << 10);
    for (S64 d = top; d < bottom; ++d) {
        const S64 i = d - top;
        // The flipped case reduces to y + h - 1 - d: with y = 10, h = 8 and d = 12 it reads row 5,
        // where the plain case reads row 2.
        const S64 sourceRow = (mirror & 2) ? (S64(y) + source->h - bottom) + (bottom - top - 1 - i) : (top - y) + i;
        // The command names source slot 0, so this one-entry table must live until Draw returns.
        const DrawSource row{Row(source, S32(sourceRow)), U64(source->w)};
        DrawTables tables;
        tables.sources = &row;
        tables.sourceCount = 1;
        tables.palettes = palettes_.data();
        tables.paletteCount = palettes_.size();
        // The row pointer handed to Draw starts at the clip's left edge, so x is made relative to
        // it and may be negative. The span keeps the full source width; the clip's width goes to
        // Draw separately.
        const DrawCommand command{SourceWord(0), SpanWord(S32(S64(x) - c[0]), U32(source->w) & 0x7FFF, mirror & 1),
                                  opWord, colour};
        blitter_->Draw(command, Row(target, S32(d)) + c[0], c[2] - c[0], extra, tables);
    }
}

void CPhazon::FillRectTo(BITMAP* target, S32 x1, S32 y1, S32 x2, S32 y2, U32 op, U32 opFlags, U32 colour, U32 e1,
                         U32 e2, U32 e3, U32 e4, const ClipRect& clip)
{
    if (!Usable(target) || op >= DrawOpCount || PaletteMissing_(opFlags, colour))
        return;
    const ClipRect c = ReducedTo(clip, target);
    const S64 left = std::max<S64>(x1, c[0]), right = std::min<S64>(S64(x2) + 1, c[2]);
    const S64 top = std::max<S64>(y1, c[1]), bottom = std::min<S64>(S64(y2) + 1, c[3]);
    if (left >= right || top >= bottom)
        return;
    const CommandExtension extra = ExtensionOf(e1, e2, e3, e4);
    DrawTables tables;
    tables.palettes = palettes_.data();
    tables.paletteCount = palettes_.size();
    // Here the span is already cut and its x is absolute, since Draw gets the row from column 0.
    // Nothing in the command depends on the row, so one serves the whole rectangle.
    const DrawCommand command{SolidSource, SpanWord(S32(left), U32(right - left)),
                              (op & OpNumberMask) | FlagTargetRow | ((opFlags | 0x401) << 10), colour};
    for (S64 d = top; d < bottom; ++d)
        blitter_->Draw(command, Row(target, S32(d)), target->w, extra, tables);
}
