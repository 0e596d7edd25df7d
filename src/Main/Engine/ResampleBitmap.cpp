#include "Main/Engine/ResampleBitmap.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

BIT Usable(const BITMAP* bitmap) { return bitmap != nullptr && bitmap->w > 0 && bitmap->h > 0; }

// Copies row y through the library's row access, released straight after.
void ReadRowInto(BITMAP* bitmap, S32 y, U32* out)
{
    const U32* row = reinterpret_cast<const U32*>(bmp_read_line(bitmap, y));
    std::copy_n(row, bitmap->w, out);
    bmp_unwrite_line(bitmap);
}

void WriteRowFrom(BITMAP* bitmap, S32 y, const U32* pixels)
{
    U32* row = reinterpret_cast<U32*>(bmp_write_line(bitmap, y));
    std::copy_n(pixels, bitmap->w, row);
    bmp_unwrite_line(bitmap);
}

// One axis of a target pixel: its two source neighbours and, for each, the squared offset from
// the target position divided by the source step. Computed once per column and per row; the
// per-pixel work then only adds them, so the results equal the pixel-by-pixel formula exactly.
struct AxisTap
{
    S32 first, second;
    F64 firstOffset, secondOffset; // squared, over the source step
};

std::vector<AxisTap> AxisTaps(S32 targetSize, S32 sourceSize)
{
    const F64 sourceStep = 1.0 / (sourceSize - 1);
    const F64 targetStep = 1.0 / (targetSize - 1);
    std::vector<AxisTap> taps(static_cast<size_t>(targetSize));
    for (S32 i = 0; i < targetSize; ++i) {
        const F64 position = i * targetStep;
        // Rounding can put the last position a hair past 1; the clamp keeps the reads inside.
        const S32 first = std::clamp(S32(position / sourceStep), 0, sourceSize - 1);
        const S32 second = std::min(first + 1, sourceSize - 1);
        const F64 toFirst = position - first * sourceStep;
        const F64 toSecond = position - second * sourceStep;
        taps[size_t(i)] = {first, second, toFirst * toFirst / sourceStep, toSecond * toSecond / sourceStep};
    }
    return taps;
}

// The weight of a neighbour from its two scaled squared offsets: (1 - d)^(p + 1), 0 from d = 1.
// The sum is kept in single precision before the root.
F64 Weight(F64 offsetX, F64 offsetY, F64 p, F64& distance)
{
    const F32 squared = F32(offsetX + offsetY);
    distance = std::sqrt(F64(squared));
    if (!(distance >= 0.0 && distance < 1.0))
        return 0.0;
    const F64 w = 1.0 - distance;
    return w * std::pow(w, p);
}

// trunc(sum of channel * W / sum of W), truncating the exact quotient. The floating quotient can
// land a hair below an integer (four equal channels c then give c - 1), so near an integer its
// integer part is settled by the sign of the sum of (channel - k) * W, which is exactly 0 when
// the channels agree. Rounding moves either sum by about 1e-13 of its scale, so a quotient
// further than 1e-6 from an integer needs no check.
U32 MixChannel(const S32 channels[4], const F64 weights[4], F64 total)
{
    const auto reaches = [&](S32 k) {
        F64 excess = 0.0;
        for (S32 i = 0; i < 4; ++i)
            excess += F64(channels[i] - k) * weights[i];
        return excess >= 0.0;
    };
    F64 sum = 0.0;
    for (S32 i = 0; i < 4; ++i)
        sum += F64(channels[i]) * weights[i];
    const F64 quotient = sum / total;
    S32 mixed = std::clamp(S32(quotient), 0, 255);
    const F64 fraction = quotient - mixed;
    if (fraction > 1e-6 && fraction < 1.0 - 1e-6)
        return U32(mixed);
    if (mixed < 255 && reaches(mixed + 1))
        ++mixed;
    else if (mixed > 0 && !reaches(mixed))
        --mixed;
    return U32(mixed);
}

void ResampleNearest(BITMAP* source, BITMAP* target)
{
    std::vector<U32> in(size_t(source->w)), out(size_t(target->w));
    for (S32 y = 0; y < target->h; ++y) {
        ReadRowInto(source, S32(S64(y) * source->h / target->h), in.data());
        for (S32 x = 0; x < target->w; ++x)
            out[size_t(x)] = in[size_t(S64(x) * source->w / target->w)];
        WriteRowFrom(target, y, out.data());
    }
}

} // namespace

void ResampleBitmapWeighted(BITMAP* source, BITMAP* target, F64 power)
{
    if (!Usable(source) || !Usable(target))
        return;
    if (source->w < 2 || source->h < 2 || target->w < 2 || target->h < 2) {
        ResampleNearest(source, target);
        return;
    }
    const F64 p = power >= 0.0 ? power : 0.0;
    const std::vector<AxisTap> columns = AxisTaps(target->w, source->w);
    const std::vector<AxisTap> rows = AxisTaps(target->h, source->h);
    std::vector<U32> top(size_t(source->w)), bottom(size_t(source->w)), out(size_t(target->w));
    for (S32 y = 0; y < target->h; ++y) {
        const AxisTap& row = rows[size_t(y)];
        ReadRowInto(source, row.first, top.data());
        ReadRowInto(source, row.second, bottom.data());
        for (S32 x = 0; x < target->w; ++x) {
            const AxisTap& column = columns[size_t(x)];
            const U32 pixels[4] = {top[size_t(column.first)], top[size_t(column.second)],
                                   bottom[size_t(column.first)], bottom[size_t(column.second)]};
            F64 distances[4];
            const F64 weights[4] = {Weight(column.firstOffset, row.firstOffset, p, distances[0]),
                                    Weight(column.secondOffset, row.firstOffset, p, distances[1]),
                                    Weight(column.firstOffset, row.secondOffset, p, distances[2]),
                                    Weight(column.secondOffset, row.secondOffset, p, distances[3])};
            const F64 total = weights[0] + weights[1] + weights[2] + weights[3];
            if (!(total > 0.0)) {
                // Every weight underflowed (a huge power): the nearest pixel is the limit.
                out[size_t(x)] = pixels[std::min_element(distances, distances + 4) - distances];
                continue;
            }
            U32 mixed = 0;
            for (U32 shift = 0; shift < 32; shift += 8) {
                const S32 channels[4] = {S32((pixels[0] >> shift) & 0xFF), S32((pixels[1] >> shift) & 0xFF),
                                         S32((pixels[2] >> shift) & 0xFF), S32((pixels[3] >> shift) & 0xFF)};
                mixed |= MixChannel(channels, weights, total) << shift;
            }
            out[size_t(x)] = mixed;
        }
        WriteRowFrom(target, y, out.data());
    }
}
