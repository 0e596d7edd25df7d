#include "Main/Engine/Render/ScalingRecords.h"

#ifdef __SSE2__
#include "Main/Engine/Render/PixelSse2.h"

using namespace PixelSse2;

namespace ScalingRecords::Vector
{
namespace
{
constexpr U32 SourceColumn(U32 entry) { return (entry >> 16) >> 2; }
constexpr U32 Spread(U32 byte) { return (byte & 0xFF) * 0x01010101u; }

// min(255, w0 (x) p0 + w1 (x) p1) per byte, (x) the soft product K(w, half p).
__m128i Soft(__m128i w, __m128i p) { return FastProduct(w, Half(p)); }

// Pixels s and s + 1 of a row, for two columns: the first in the low half.
__m128i PairOfPairs(const U32* row, U32 s0, U32 s1)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + s0)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + s1)));
}
} // namespace

void InterpolateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    // Vertical weights: r0 for a column's first tap, r1 for its second; D1 takes r ^ 0x7F.
    const U32 r0 = Spread(rowEntry), r1 = Spread(rowEntry >> 8);
    const __m128i w0 = _mm_set_epi32(int(r1), int(r0), int(r1), int(r0));
    const __m128i w1 = _mm_xor_si128(w0, _mm_set1_epi8(0x7F));
    U32 j = 0;
    for (; j + 2 <= count; j += 2) {
        const U32 e0 = columns[j], e1 = columns[j + 1];
        const U32 s0 = SourceColumn(e0), s1 = SourceColumn(e1);
        if (s0 + 1 >= rows.sourceLimit || s1 + 1 >= rows.sourceLimit) {
            Rows pair = rows;
            pair.accumulation += j;
            ScalingRecords::InterpolateRow2Tap(pair, columns + j, 2, rowEntry);
            continue;
        }
        const __m128i v = _mm_adds_epu8(Soft(w0, PairOfPairs(rows.d0, s0, s1)), Soft(w1, PairOfPairs(rows.d1, s0, s1)));
        const __m128i h = _mm_set_epi32(int(Spread(e1 >> 8)), int(Spread(e1)), int(Spread(e0 >> 8)), int(Spread(e0)));
        const __m128i t = Soft(h, v);
        const __m128i sum = _mm_adds_epu8(t, _mm_srli_si128(t, 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.accumulation + j), _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    if (j < count) {
        Rows rest = rows;
        rest.accumulation += j;
        ScalingRecords::InterpolateRow2Tap(rest, columns + j, count - j, rowEntry);
    }
}
} // namespace ScalingRecords::Vector

#else

namespace ScalingRecords::Vector
{
void InterpolateRow2Tap(const Rows& rows, const U32* columns, U32 count, U32 rowEntry)
{
    ScalingRecords::InterpolateRow2Tap(rows, columns, count, rowEntry);
}
} // namespace ScalingRecords::Vector
#endif
