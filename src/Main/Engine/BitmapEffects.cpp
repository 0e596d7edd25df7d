#include "Main/Engine/BitmapEffects.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct PercentStop
{
    F64 below;
    F64 start;
    F64 scale;
    U32 from;
    U32 to;
};

constexpr std::array<PercentStop, 12> PercentStops{{
    {5, 0, 20, 0xFF003EFF, 0xFF0094FF},
    {10, 5, 20, 0xFF0094FF, 0xFF00FFFF},
    {20, 10, 10, 0xFF00FFFF, 0xFF00FF90},
    {30, 20, 10, 0xFF00FF90, 0xFF00FF21},
    {40, 30, 10, 0xFF00FF21, 0xFF4CFF00},
    {50, 40, 10, 0xFF4CFF00, 0xFFB6FF00},
    {60, 50, 10, 0xFFB6FF00, 0xFFFFD800},
    {70, 60, 10, 0xFFFFD800, 0xFFFF6A00},
    {80, 70, 10, 0xFFFF6A00, 0xFFFF2F00},
    {90, 80, 10, 0xFFFF2F00, 0xFFFF0000},
    {95, 90, 20, 0xFFFF0000, 0xFFFF006E},
    {100, 95, 20, 0xFFFF006E, 0xFFFD80B5},
}};
constexpr U32 PercentFull = 0xFFA71F00;

// Row access of the graphics library: every row is released after use.
struct ReadRow
{
    ReadRow(BITMAP* bitmap, S32 y) : bitmap(bitmap), pixels(reinterpret_cast<const U32*>(bmp_read_line(bitmap, y))) {}
    ~ReadRow() { bmp_unwrite_line(bitmap); }
    ReadRow(const ReadRow&) = delete;
    ReadRow& operator=(const ReadRow&) = delete;
    BITMAP* bitmap;
    const U32* pixels;
};

struct WriteRow
{
    WriteRow(BITMAP* bitmap, S32 y) : bitmap(bitmap), pixels(reinterpret_cast<U32*>(bmp_write_line(bitmap, y))) {}
    ~WriteRow() { bmp_unwrite_line(bitmap); }
    WriteRow(const WriteRow&) = delete;
    WriteRow& operator=(const WriteRow&) = delete;
    BITMAP* bitmap;
    U32* pixels;
};

BIT Usable(const BITMAP* bitmap) { return bitmap != nullptr && bitmap->w > 0 && bitmap->h > 0; }

// The largest rectangle of aspect sw:sh inside a box: its exact sizes (the resampling steps) and
// the truncated sizes and centring offsets of the pixels drawn.
struct FittedBox
{
    F64 fw, fh;
    S32 w, h, ox, oy;
};

FittedBox FitToBox(F64 sw, F64 sh, S32 boxW, S32 boxH)
{
    F64 fh = boxH;
    F64 fw = (sw / sh) * boxH;
    if (boxW <= S32(fw)) {
        fw = boxW;
        fh = (sh / sw) * boxW;
    }
    const S32 w = S32(fw), h = S32(fh);
    return {fw, fh, w, h, std::max((boxW - w) >> 1, 0), std::max((boxH - h) >> 1, 0)};
}

// Source cell of target position t (normalised) and the weight of that cell: how much of the
// target pixel [t0, t1) lies in it. The 0.001 keeps exact fractions from truncating one low.
struct Tap
{
    S32 first;
    U32 weight;
};

Tap AreaTap(S32 i, F64 targetStep, S32 sourceSize, BIT clampCell)
{
    const F64 t0 = i * targetStep, t1 = (i + 1) * targetStep;
    const F64 sourceStep = 1.0 / sourceSize;
    S32 cell = S32(t0 / sourceStep + 0.001);
    if (clampCell)
        cell = std::clamp(cell, 0, sourceSize - 1);
    const F64 edge = (cell + 1) * sourceStep;
    U32 weight = 255;
    if (!(t1 <= edge || edge < t0)) {
        const F64 spill = ((t1 - edge) / targetStep) * 255;
        weight = 255 - U32(std::clamp(S32(std::clamp(spill, -1.0, 256.0)), 0, 255));
    }
    return {cell, weight};
}

// Bilinear area resampling of an sw x sh grid of cells into fitted.w x fitted.h target pixels
// at (ox, oy), clipped to the target. sample(i, j) gives a cell's colour, fill applied. The
// column taps are the same on every row, so they are found once; a weight of 255 takes the
// first colour whole (BlendColours gives it exactly), so its second colour is not read.
template <class Sample>
void ResampleCells(BITMAP* target, S32 sw, S32 sh, const FittedBox& fitted, BIT clampCells, Sample sample)
{
    const F64 stepX = 1.0 / fitted.fw, stepY = 1.0 / fitted.fh;
    const S32 x0 = std::max(0, -fitted.ox), x1 = std::min(fitted.w, target->w - fitted.ox);
    const S32 y0 = std::max(0, -fitted.oy), y1 = std::min(fitted.h, target->h - fitted.oy);
    if (x0 >= x1)
        return;
    const auto next = [clampCells](S32 cell, S32 size) { return clampCells ? std::min(cell + 1, size - 1) : cell + 1; };
    std::vector<Tap> columns(static_cast<size_t>(x1 - x0));
    for (S32 x = x0; x < x1; ++x)
        columns[size_t(x - x0)] = AreaTap(x, stepX, sw, clampCells);
    const auto mixRow = [&](const Tap& column, S32 row) {
        const U32 first = sample(column.first, row);
        return column.weight == 255 ? first : BlendColours(first, sample(next(column.first, sw), row), column.weight);
    };
    for (S32 y = y0; y < y1; ++y) {
        const Tap row = AreaTap(y, stepY, sh, clampCells);
        const S32 nextRow = next(row.first, sh);
        WriteRow out(target, fitted.oy + y);
        for (S32 x = x0; x < x1; ++x) {
            const Tap& column = columns[size_t(x - x0)];
            const U32 top = mixRow(column, row.first);
            out.pixels[fitted.ox + x] = row.weight == 255 ? top : BlendColours(top, mixRow(column, nextRow), row.weight);
        }
    }
}

void ResampleInto(BITMAP* source, BITMAP* target, const FittedBox& fitted, U32 fill)
{
    ResampleCells(target, source->w, source->h, fitted, true, [&](S32 x, S32 y) {
        const U32 pixel = reinterpret_cast<const U32*>(source->line[y])[x];
        return IsTransparentColour(pixel) ? fill : pixel;
    });
}

// Widens the area to contain the origin, grows it by the margin (written back) and fits it into
// the box; false, with out = (0, 0), when there is no box or no area to fit.
BIT FitArea(S32 out[2], S32 area[4], S32 margin, S32 boxW, S32 boxH, FittedBox& fitted)
{
    area[0] = std::min(area[0], 0) - margin;
    area[1] = std::min(area[1], 0) - margin;
    area[2] = std::max(area[2], 0) + margin;
    area[3] = std::max(area[3], 0) + margin;
    out[0] = out[1] = 0;
    const S32 aw = area[2] - area[0], ah = area[3] - area[1];
    if (boxW < 1 || boxH < 1 || aw < 1 || ah < 1)
        return false;
    fitted = FitToBox(aw, ah, boxW, boxH);
    return true;
}

} // namespace

U32 LerpColour(U32 a, U32 b, F64 percent)
{
    U32 mixed = 0xFF000000;
    for (U32 shift = 0; shift < 24; shift += 8) {
        const S64 from = (a >> shift) & 0xFF, to = (b >> shift) & 0xFF;
        const F64 value = to >= from ? from + (to - from) * 0.01 * percent : to + (from - to) * 0.01 * (100 - percent);
        mixed |= (U32(S64(value)) & 0xFF) << shift;
    }
    return mixed;
}

U32 PercentColour(F64 percent)
{
    for (const PercentStop& stop : PercentStops)
        if (percent < stop.below)
            return LerpColour(stop.from, stop.to, (percent - stop.start) * stop.scale);
    return percent >= 100 ? PercentFull : 0xFFFFFFFF; // not a number falls through every test
}

void ConvertToHDSource(BITMAP* bitmap)
{
    if (!Usable(bitmap))
        return;
    for (S32 y = 0; y < bitmap->h; ++y) {
        WriteRow row(bitmap, y);
        for (S32 x = 0; x < bitmap->w; ++x) {
            const U32 p = row.pixels[x];
            if (IsTransparentColour(p)) {
                row.pixels[x] = 0x7E000000;
                continue;
            }
            const U32 a = p >> 24;
            const U32 half = std::min((255 - a) >> 1, 126u);
            const U32 m = a + (a >> 7);
            row.pixels[x] = half << 24 | ((((p >> 16) & 0xFF) * m) >> 8) << 16 | ((((p >> 8) & 0xFF) * m) >> 8) << 8 |
                            (((p & 0xFF) * m) >> 8);
        }
    }
}

void ResampleBitmap(BITMAP* source, BITMAP* target, U32 fill)
{
    if (!Usable(source) || !Usable(target))
        return;
    ResampleInto(source, target, {F64(target->w), F64(target->h), target->w, target->h, 0, 0}, fill);
}

void ResampleBitmapFit(BITMAP* source, BITMAP* target, S32 boxW, S32 boxH, U32 fill)
{
    if (boxW <= 0 || boxH <= 0 || !Usable(source) || !Usable(target))
        return;
    const FittedBox fitted = FitToBox(source->w, source->h, boxW, boxH);
    if (fitted.w < 1 || fitted.h < 1)
        return;
    ResampleInto(source, target, fitted, fill);
}

void SizeToRect(S32 rect[4], const S32 size[2])
{
    const BIT sized = size[0] >= 2 && size[1] >= 2;
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = sized ? size[0] : 0;
    rect[3] = sized ? size[1] : 0;
}

U32 SampleSourcePixel(BITMAP* bitmap, S32 x, S32 y, const U32* palette)
{
    if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->w || y >= bitmap->h)
        return 0xFF00FF;
    const U32 pixel = ReadRow(bitmap, y).pixels[x];
    if (IsTransparentColour(pixel))
        return 0xFF00FF;
    return palette ? (pixel & 0xFF000000) | (palette[pixel & 0xFFFF] & 0xFFFFFF) : pixel;
}

void DrawAreaPreview(S32 out[2], BITMAP* source, BITMAP* target, S32 boxW, S32 boxH, const S32 highlight[4],
                     const S32 offset[2], S32 area[4], S32 margin, U32 fill, const U32* palette)
{
    FittedBox fitted;
    if (!FitArea(out, area, margin, boxW, boxH, fitted))
        return;
    const S32 aw = area[2] - area[0], ah = area[3] - area[1];
    out[0] = S32(fitted.w / F64(aw) * -area[0]) + fitted.ox;
    out[1] = S32(fitted.h / F64(ah) * -area[1]) + fitted.oy;
    if (fitted.h < 1 || fitted.w < 1 || !Usable(target))
        return;
    ResampleCells(target, aw, ah, fitted, false, [&](S32 i, S32 j) {
        const S32 x = i + area[0] + offset[0], y = j + area[1] + offset[1];
        if (highlight && IsOnRectBorder(x, y, highlight[0], highlight[1], highlight[2], highlight[3]))
            return 0xFFFFFFFFu;
        const U32 pixel = SampleSourcePixel(source, x, y, palette);
        return IsTransparentColour(pixel) ? fill : pixel;
    });
}

void PreviewToArea(S32 out[2], S32 boxX, S32 boxY, S32 boxW, S32 boxH, const S32 offset[2], S32 area[4],
                   S32 margin, S32 x, S32 y)
{
    FittedBox fitted;
    if (!FitArea(out, area, margin, boxW, boxH, fitted) || fitted.w < 1 || fitted.h < 1)
        return;
    const S32 aw = area[2] - area[0], ah = area[3] - area[1];
    out[0] = area[0] + S32(0.5 + (x - boxX - fitted.ox) / (fitted.w / F64(aw))) + offset[0];
    out[1] = area[1] + S32((y - boxY - fitted.oy) / (fitted.h / F64(ah)) + 0.5) + offset[1];
}
