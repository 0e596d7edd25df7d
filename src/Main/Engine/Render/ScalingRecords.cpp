/*
 * Builds one row of scaled output pixels from source rows, with weights and source columns taken
 * from packed 32-bit entries. The nearest and interpolating functions overwrite the accumulation
 * row from d0 and d1. The accumulating ones filter d0 alone horizontally and add it, weighted, to
 * what the row already holds, so successive calls form the vertical sum. An output pixel whose
 * taps would reach sourceLimit is skipped and keeps its old value.
 */
#include "Main/Engine/Render/ScalingRecords.h"

#include "Main/Engine/Render/PixelMath.h"

#include <algorithm>

using namespace PixelMath;

namespace ScalingRecords
{
namespace
{
// The upper 16 bits divided by four give the column: 0x00140000 gives 20 / 4 = 5.
constexpr U32 SourceColumn(U32 entry) { return (entry >> 16) >> 2; }

// min(255, w0 (x) p0 + w1 (x) p1) per byte, (x) the soft product.
constexpr U32 SoftPair(U32 w0, U32 p0, U32 w1, U32 p1)
{
    U32 out = 0;
    // The clamp keeps a sum from carrying into the next byte: weights 127 and 0 on two channels of
    // 255 give 255 + 1.
    for (U32 k = 0; k < 4; ++k)
        out |= std::min<U32>(255, SoftProduct(w0, Byte(p0, k)) + SoftProduct(w1, Byte(p1, k))) << (8 * k);
    return out;
}

// The vertical interpolation of one source column by the row weight r.
U32 Vertical(const Rows& rows, U32 s, U32 r) { return SoftPair(r, rows.d0[s], r ^ 0x7F, rows.d1[s]); }

// Sum of six weighted products per byte, clamped once.
U32 SixTap(const U32 (&taps)[6], U32 low, U32 high)
{
    // The upper half of `high` is left out because it holds the source column.
    const U32 weights[6] = {Byte(low, 0), Byte(low, 1), Byte(low, 2), Byte(low, 3), Byte(high, 0), Byte(high, 1)};
    U32 out = 0;
    for (U32 k = 0; k < 4; ++k) {
        U32 sum = 0;
        for (U32 t = 0; t < 6; ++t)
            sum += ScaledProduct(weights[t], Byte(taps[t], k));
        out |= std::min<U32>(255, sum) << (8 * k);
    }
    return out;
}

// acc := min(255, (acc AND K) + v (.) c) per byte.
U32 Accumulate(U32 acc, U32 c, U32 rowEntry)
{
    const U32 v = Byte(rowEntry, 0);
    const U32 keep = Byte(rowEntry, 2) * 0x01010101u;
    // A keep byte of 0 starts a new sum, 0xFF continues the old one. With 50 kept, v = 128 and c =
    // 200, the byte becomes 50 + 100 = 150.
    const U32 kept = acc & keep;
    U32 out = 0;
    for (U32 k = 0; k < 4; ++k)
        out |= std::min<U32>(255, Byte(kept, k) + ScaledProduct(v, Byte(c, k))) << (8 * k);
    return out;
}
} // namespace

void NearestRow(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    // A bit mask, not a weight: 0xFF takes d0, 0 takes d1.
    const U32 select = Byte(rowEntry, 0) * 0x01010101u;
    for (U32 j = 0; j < count; ++j) {
        const U32 s = SourceColumn(columns[j]);
        if (s < rows.sourceLimit)
            rows.accumulation[j] = (rows.d0[s] & select) | (rows.d1[s] & ~select);
    }
}

void InterpolateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    const U32 r0 = Byte(rowEntry, 0);
    const U32 r1 = Byte(rowEntry, 1);
    for (U32 j = 0; j < count; ++j) {
        const U32 e = columns[j];
        const U32 s = SourceColumn(e);
        if (s + 1 >= rows.sourceLimit)
            continue;
        // The left and right columns have separate row weights.
        rows.accumulation[j] = SoftPair(Byte(e, 0), Vertical(rows, s, r0), Byte(e, 1), Vertical(rows, s + 1, r1));
    }
}

void InterpolateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    const U32 r[2] = {Byte(rowEntry, 0), Byte(rowEntry, 1)};
    for (U32 j = 0; j < count; ++j) {
        const U32 low = columns[2 * j];
        const U32 high = columns[2 * j + 1];
        const U32 s = SourceColumn(high);
        if (s + 5 >= rows.sourceLimit)
            continue;
        U32 taps[6];
        // Even taps use the first row weight, odd taps the second.
        for (U32 k = 0; k < 6; ++k)
            taps[k] = Vertical(rows, s + k, r[k & 1]);
        rows.accumulation[j] = SixTap(taps, low, high);
    }
}

void AccumulateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    for (U32 j = 0; j < count; ++j) {
        const U32 e = columns[j];
        const U32 s = SourceColumn(e);
        if (s + 1 >= rows.sourceLimit)
            continue;
        const U32 c = SoftPair(Byte(e, 0), rows.d0[s], Byte(e, 1), rows.d0[s + 1]);
        rows.accumulation[j] = Accumulate(rows.accumulation[j], c, rowEntry);
    }
}

void AccumulateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    for (U32 j = 0; j < count; ++j) {
        // Each output pixel takes two entries, so `columns` must hold 2 * count.
        const U32 low = columns[2 * j];
        const U32 high = columns[2 * j + 1];
        const U32 s = SourceColumn(high);
        if (s + 5 >= rows.sourceLimit)
            continue;
        U32 taps[6];
        for (U32 k = 0; k < 6; ++k)
            taps[k] = rows.d0[s + k];
        rows.accumulation[j] = Accumulate(rows.accumulation[j], SixTap(taps, low, high), rowEntry);
    }
}
} // namespace ScalingRecords
