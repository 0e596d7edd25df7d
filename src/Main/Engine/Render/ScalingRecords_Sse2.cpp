#include "Main/Engine/Render/ScalingRecords.h"

#ifdef __SSE2__
#include "Main/Engine/Render/PixelSse2.h"

#include <algorithm>

using namespace PixelSse2;

namespace ScalingRecords::Vector
{
namespace
{
using Record = void (*)(const Rows& rows, const U32* columns, U32 count, U32 rowEntry);

constexpr U32 SourceColumn(U32 entry) { return (entry >> 16) >> 2; }
constexpr U32 Spread(U32 byte) { return (byte & 0xFF) * 0x01010101u; }

// The scalar record on `count` columns from column `first`; a column of the six-tap records
// has two table entries.
void Scalar(Record record, const Rows& rows, const U32* columns, U32 entriesPerColumn, U32 first, U32 count,
            U32 rowEntry)
{
    if (count == 0)
        return;
    Rows part = rows;
    part.accumulation += first;
    record(part, columns + U64(entriesPerColumn) * first, count, rowEntry);
}

__m128i LoadPair(const U32* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
void StorePair(U32* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// min(255, w (x) p) per byte, (x) the soft product K(w, half p).
__m128i Soft(__m128i w, __m128i p) { return FastProduct(w, Half(p)); }

// The vertical soft-product interpolation: min(255, r (x) top + (r ^ 0x7F) (x) bottom).
__m128i Vertical(__m128i r, __m128i top, __m128i bottom)
{
    return _mm_adds_epu8(Soft(r, top), Soft(_mm_xor_si128(r, _mm_set1_epi8(0x7F)), bottom));
}

// Pixels s and s + 1 of a row, for two columns: the first column's in the low half.
__m128i PairOfPairs(const U32* row, U32 s0, U32 s1) { return _mm_unpacklo_epi64(LoadPair(row + s0), LoadPair(row + s1)); }

// The two taps of two columns, weighted by c0 and c1 of their entries (`entries`, two column
// entries from the table) and summed per byte: the two result pixels in the low half.
__m128i TwoTap(__m128i pairs, const U32* entries)
{
    // c0 and c1 of each entry spread over a pixel each: c0 c0 c1 c1 ... then c0 x4, c1 x4.
    const __m128i bytes = _mm_unpacklo_epi8(LoadPair(entries), LoadPair(entries));
    const __m128i h = _mm_unpacklo_epi64(_mm_unpacklo_epi16(bytes, bytes), _mm_unpackhi_epi16(bytes, bytes));
    const __m128i t = Soft(h, pairs);
    const __m128i sum = _mm_adds_epu8(t, _mm_srli_si128(t, 4));
    return _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 1, 2, 0));
}

// Taps s .. s + 5 of a row: four in `low`, two in the low half of `high`.
struct Taps
{
    __m128i low, high;
};
Taps SixTaps(const U32* row, U32 s) { return Taps{Load(row + s), LoadPair(row + s + 4)}; }

// The six weights of a column as 16-bit lanes, each over the four channels of its tap.
struct Weights
{
    __m128i w01, w23, w45;
};
Weights SixWeights(U32 low, U32 high)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i x = _mm_cvtsi32_si128(static_cast<int>(low));
    x = _mm_unpacklo_epi8(x, x);
    x = _mm_unpacklo_epi16(x, x);
    __m128i y = _mm_cvtsi32_si128(static_cast<int>(high & 0xFFFF));
    y = _mm_unpacklo_epi8(y, y);
    y = _mm_unpacklo_epi16(y, y);
    return Weights{_mm_unpacklo_epi8(x, zero), _mm_unpackhi_epi8(x, zero), _mm_unpacklo_epi8(y, zero)};
}

// min(255, sum over k of wk (.) tk) per byte, the pixel in the low lane.
__m128i SixTapSum(const Taps& t, const Weights& w)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = _mm_add_epi16(ScaledProduct16(w.w01, _mm_unpacklo_epi8(t.low, zero)),
                                ScaledProduct16(w.w23, _mm_unpackhi_epi8(t.low, zero)));
    sum = _mm_add_epi16(sum, ScaledProduct16(w.w45, _mm_unpacklo_epi8(t.high, zero)));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    return _mm_packus_epi16(sum, sum);
}

// min(255, (acc AND keep) + v (.) c) per byte; v a 16-bit lane value.
__m128i Accumulate(__m128i acc, __m128i c, __m128i keep, __m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i kept = _mm_and_si128(acc, keep);
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(kept, zero), ScaledProduct16(v, _mm_unpacklo_epi8(c, zero)));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(kept, zero), ScaledProduct16(v, _mm_unpackhi_epi8(c, zero)));
    return _mm_packus_epi16(lo, hi);
}

// The row entry's vertical weight and keep mask of the accumulating records.
struct AccumulateTerms
{
    __m128i keep, v;
};
AccumulateTerms Terms(U32 rowEntry)
{
    return AccumulateTerms{Splat(Spread(rowEntry >> 16)), _mm_set1_epi16(static_cast<short>(rowEntry & 0xFF))};
}

__m128i Pixel(U32 p) { return _mm_cvtsi32_si128(static_cast<int>(p)); }
} // namespace

void NearestRow(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    // The render mode's selectors take one row whole: read only that one.
    const U32 selector = rowEntry & 0xFF;
    const U32* whole = selector == 0xFF ? rows.d0 : selector == 0 ? rows.d1 : nullptr;
    const __m128i m = Splat(Spread(selector));
    const auto gather = [](const U32* row, const U32 (&s)[4]) {
        return _mm_set_epi32(int(row[s[3]]), int(row[s[2]]), int(row[s[1]]), int(row[s[0]]));
    };
    U32 j = 0;
    for (; j + 4 <= count; j += 4) {
        const U32 s[4] = {SourceColumn(columns[j]), SourceColumn(columns[j + 1]), SourceColumn(columns[j + 2]),
                          SourceColumn(columns[j + 3])};
        if (std::max({s[0], s[1], s[2], s[3]}) >= rows.sourceLimit) {
            Scalar(ScalingRecords::NearestRow, rows, columns, 1, j, 4, rowEntry);
            continue;
        }
        Store(rows.accumulation + j, whole ? gather(whole, s) : Select(m, gather(rows.d0, s), gather(rows.d1, s)));
    }
    Scalar(ScalingRecords::NearestRow, rows, columns, 1, j, count - j, rowEntry);
}

void InterpolateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    // Vertical weights: r0 for a column's first tap, r1 for its second.
    const U32 r0 = Spread(rowEntry), r1 = Spread(rowEntry >> 8);
    const __m128i r = _mm_set_epi32(int(r1), int(r0), int(r1), int(r0));
    U32 j = 0;
    for (; j + 2 <= count; j += 2) {
        const U32 s0 = SourceColumn(columns[j]), s1 = SourceColumn(columns[j + 1]);
        if (std::max(s0, s1) + 1 >= rows.sourceLimit) {
            Scalar(ScalingRecords::InterpolateRow2Tap, rows, columns, 1, j, 2, rowEntry);
            continue;
        }
        const __m128i v = Vertical(r, PairOfPairs(rows.d0, s0, s1), PairOfPairs(rows.d1, s0, s1));
        StorePair(rows.accumulation + j, TwoTap(v, columns + j));
    }
    Scalar(ScalingRecords::InterpolateRow2Tap, rows, columns, 1, j, count - j, rowEntry);
}

void InterpolateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    // Even taps take r0, odd taps r1.
    const U32 r0 = Spread(rowEntry), r1 = Spread(rowEntry >> 8);
    const __m128i r = _mm_set_epi32(int(r1), int(r0), int(r1), int(r0));
    for (U32 j = 0; j < count; ++j) {
        const U32 low = columns[2 * j], high = columns[2 * j + 1];
        const U32 s = SourceColumn(high);
        if (s + 5 >= rows.sourceLimit)
            continue; // as the scalar form: the column stays as it is
        const Taps top = SixTaps(rows.d0, s), bottom = SixTaps(rows.d1, s);
        const Taps v{Vertical(r, top.low, bottom.low), Vertical(r, top.high, bottom.high)};
        rows.accumulation[j] = static_cast<U32>(_mm_cvtsi128_si32(SixTapSum(v, SixWeights(low, high))));
    }
}

void AccumulateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    const AccumulateTerms terms = Terms(rowEntry);
    U32 j = 0;
    for (; j + 2 <= count; j += 2) {
        const U32 s0 = SourceColumn(columns[j]), s1 = SourceColumn(columns[j + 1]);
        if (std::max(s0, s1) + 1 >= rows.sourceLimit) {
            Scalar(ScalingRecords::AccumulateRow2Tap, rows, columns, 1, j, 2, rowEntry);
            continue;
        }
        const __m128i c = TwoTap(PairOfPairs(rows.d0, s0, s1), columns + j);
        U32* acc = rows.accumulation + j;
        StorePair(acc, Accumulate(LoadPair(acc), c, terms.keep, terms.v));
    }
    Scalar(ScalingRecords::AccumulateRow2Tap, rows, columns, 1, j, count - j, rowEntry);
}

void AccumulateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    const AccumulateTerms terms = Terms(rowEntry);
    for (U32 j = 0; j < count; ++j) {
        const U32 low = columns[2 * j], high = columns[2 * j + 1];
        const U32 s = SourceColumn(high);
        if (s + 5 >= rows.sourceLimit)
            continue;
        const __m128i c = SixTapSum(SixTaps(rows.d0, s), SixWeights(low, high));
        U32& acc = rows.accumulation[j];
        acc = static_cast<U32>(_mm_cvtsi128_si32(Accumulate(Pixel(acc), c, terms.keep, terms.v)));
    }
}
} // namespace ScalingRecords::Vector

#else

namespace ScalingRecords::Vector
{
void NearestRow(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    ScalingRecords::NearestRow(rows, columns, count, rowEntry);
}
void InterpolateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    ScalingRecords::InterpolateRow2Tap(rows, columns, count, rowEntry);
}
void InterpolateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    ScalingRecords::InterpolateRow6Tap(rows, columns, count, rowEntry);
}
void AccumulateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    ScalingRecords::AccumulateRow2Tap(rows, columns, count, rowEntry);
}
void AccumulateRow6Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    ScalingRecords::AccumulateRow6Tap(rows, columns, count, rowEntry);
}
} // namespace ScalingRecords::Vector
#endif
