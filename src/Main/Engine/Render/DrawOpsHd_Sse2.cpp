/*
 * Runs the prepared-source blends on registers of four pixels. Each blend gives Run a formula on
 * source, destination and spread weight, together with the scalar function of the same name; both
 * must produce identical bytes. The magic-pink copy goes its own way through a row loop that also
 * accepts bare pointers and avoids reading the destination where it can. Without SSE2, the same
 * names forward to the scalar forms.
 */
#include "Main/Engine/Render/DrawOpsHd.h"

#ifdef __SSE2__
#include "Main/Engine/Render/PixelMath.h"
#include "Main/Engine/Render/VectorChunk.h"

using namespace PixelSse2;

namespace DrawOpsHd::Vector
{
namespace
{
// f(x, y, w) on four pixels at a time, x the source, y the destination, w the source's alpha
// byte spread over its pixel.
template <class F>
void Run(CoreContext& context, const CoreChunk& chunk, F f, void (*scalar)(CoreContext&, const CoreChunk&))
{
    // The weight is taken from the source register before f runs, so f can use it for all four
    // bytes of a pixel. The scalar argument must be the same operation, or pixels of one row could
    // differ by the path they took.
    VectorChunk::Run(context, chunk, [&](__m128i x, __m128i y) { return f(x, y, AlphaSpread(x)); }, scalar);
}

// min(255, K(w, half y) + x): the source over the destination.
__m128i Over(__m128i x, __m128i y, __m128i w) { return _mm_adds_epu8(FastProduct(w, Half(y)), x); }

// Flipping the low seven bits gives 127 - w for weights 0..126 without a subtraction, as in the
// scalar form.
__m128i Ungrain(__m128i w) { return _mm_xor_si128(w, _mm_set1_epi8(0x7F)); }
} // namespace

// Thirty-two pixels a step; the destination is read only where one of them may be magic pink
// (a 16-bit half 0x00FF: one operation per register), and there the exact test picks. Then eight
// and four a step, and the last one to three one by one, as VectorChunk::Run steps.
void MagicPinkCopyRow(const U32* a, const U32* b, U32* result, U32 count)
{
    // Alpha is cleared before the compare, and the 32-bit compare sets either the whole pixel or
    // nothing, so the selection below never mixes bytes of two pixels.
    const auto pinkMask = [](__m128i x) {
        return _mm_cmpeq_epi32(_mm_and_si128(x, Splat(0x00FFFFFF)), Splat(0x00FF00FF));
    };
    const auto copy = [&](__m128i x, __m128i y) { return Select(pinkMask(x), y, x); };
    // The low half of a pink pixel, green 0 and blue 255, is always 0x00FF, so this test cannot
    // miss one. It can report too much: 0x001200FF matches in its low half without being pink,
    // which is why a hit leads to the exact test and not straight to the destination.
    const __m128i half = _mm_set1_epi16(0x00FF);
    U32 i = 0;
    for (; i + 32 <= count; i += 32) {
        // All eight source registers are loaded before the step's first store, so result may be
        // the same row as a.
        const __m128i x0 = Load(a + i), x1 = Load(a + i + 4), x2 = Load(a + i + 8), x3 = Load(a + i + 12);
        const __m128i x4 = Load(a + i + 16), x5 = Load(a + i + 20), x6 = Load(a + i + 24), x7 = Load(a + i + 28);
        const __m128i m0 = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x0, half), _mm_cmpeq_epi16(x1, half)),
                                        _mm_or_si128(_mm_cmpeq_epi16(x2, half), _mm_cmpeq_epi16(x3, half)));
        const __m128i m1 = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x4, half), _mm_cmpeq_epi16(x5, half)),
                                        _mm_or_si128(_mm_cmpeq_epi16(x6, half), _mm_cmpeq_epi16(x7, half)));
        // Just the presence of a match matters, so the eight compares are merged and their
        // positions lost. Zero proves that none of the 32 pixels is pink, and the source is stored
        // without touching b.
        if (_mm_movemask_epi8(_mm_or_si128(m0, m1)) == 0) {
            Store(result + i, x0);
            Store(result + i + 4, x1);
            Store(result + i + 8, x2);
            Store(result + i + 12, x3);
            Store(result + i + 16, x4);
            Store(result + i + 20, x5);
            Store(result + i + 24, x6);
            Store(result + i + 28, x7);
        } else {
            const __m128i x[8] = {x0, x1, x2, x3, x4, x5, x6, x7};
            // Each destination register is loaded just before the store to the same offset, so
            // result may also be the same row as b.
            for (U32 k = 0; k < 8; ++k)
                Store(result + i + 4 * k, copy(x[k], Load(b + i + 4 * k)));
        }
    }
    // Fewer than 32 pixels remain, so this runs at most three times. The coarse test is dropped
    // here and b is read for every pixel.
    for (; i + 8 <= count; i += 8) {
        const __m128i r0 = copy(Load(a + i), Load(b + i));
        const __m128i r1 = copy(Load(a + i + 4), Load(b + i + 4));
        Store(result + i, r0);
        Store(result + i + 4, r1);
    }
    // Runs at most once, as fewer than eight pixels remain.
    for (; i + 4 <= count; i += 4)
        Store(result + i, copy(Load(a + i), Load(b + i)));
    // The last pixels go singly because a full register would read and write past the end of the
    // rows.
    for (; i < count; ++i)
        result[i] = (a[i] & PixelMath::RgbMask) == PixelMath::MagicPink ? b[i] : a[i];
}

void MagicPinkCopy(CoreContext&, const CoreChunk& chunk)
{
    MagicPinkCopyRow(chunk.a, chunk.b, chunk.result, chunk.count);
}

// A lambda, not Over itself: a function passed by pointer stays a call per four pixels.
void FastAlpha(CoreContext& context, const CoreChunk& chunk)
{
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) { return Over(x, y, w); }, DrawOpsHd::FastAlpha);
}

void Add(CoreContext& context, const CoreChunk& chunk)
{
    Run(context, chunk, [](__m128i x, __m128i y, __m128i) { return _mm_adds_epu8(x, y); }, DrawOpsHd::Add);
}

void Subtract(CoreContext& context, const CoreChunk& chunk)
{
    // The operands are swapped: the source is taken from the destination, and bytes stop at 0.
    Run(context, chunk, [](__m128i x, __m128i y, __m128i) { return _mm_subs_epu8(y, x); }, DrawOpsHd::Subtract);
}

void Average(CoreContext& context, const CoreChunk& chunk)
{
    // The byte average rounds halves up and keeps the ninth bit of the sum internally, so it
    // matches (y + t + 1) >> 1 without overflow.
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) { return _mm_avg_epu8(y, Over(x, y, w)); },
        DrawOpsHd::Average);
}

void SubtractiveAverage(CoreContext& context, const CoreChunk& chunk)
{
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) {
        const __m128i t = Over(x, y, w);
        // The average is never below the minimum, so the inner difference is exact. The outer one
        // can reach the floor: y = 10 and t = 200 give 105 - 10 = 95, and the result is 0.
        return _mm_subs_epu8(y, _mm_subs_epu8(_mm_avg_epu8(t, y), _mm_min_epu8(t, y)));
    }, DrawOpsHd::SubtractiveAverage);
}

void Minimum(CoreContext& context, const CoreChunk& chunk)
{
    // No byte of the destination can rise, alpha included.
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) { return _mm_min_epu8(y, Over(x, y, w)); },
        DrawOpsHd::Minimum);
}

void Maximum(CoreContext& context, const CoreChunk& chunk)
{
    // The counterpart of Minimum: no destination byte can fall.
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) { return _mm_max_epu8(y, Over(x, y, w)); },
        DrawOpsHd::Maximum);
}

void GrainExtract(CoreContext& context, const CoreChunk& chunk)
{
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) {
        const __m128i g = Ungrain(w);
        // Both steps saturate, so their order counts. A weight of 100 gives g = 27; y = 20 with a
        // product of 60 then ends at 27, while adding g first would end at 0.
        return _mm_adds_epu8(_mm_subs_epu8(y, FastProduct(g, Half(x))), g);
    }, DrawOpsHd::GrainExtract);
}

void GrainMerge(CoreContext& context, const CoreChunk& chunk)
{
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) {
        const __m128i g = Ungrain(w);
        // The sum saturates before g comes off: y = 240, product 40 and g = 27 give 255 - 27 =
        // 228, not 253.
        return _mm_subs_epu8(_mm_adds_epu8(y, FastProduct(g, Half(x))), g);
    }, DrawOpsHd::GrainMerge);
}

void Multiply(CoreContext& context, const CoreChunk& chunk)
{
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) {
        // Both products use the halved destination; the saturating add stands in for the scalar
        // clamp to 255.
        return _mm_adds_epu8(FastProduct(w, Half(y)), FastProduct(Half(x), Half(y)));
    }, DrawOpsHd::Multiply);
}

void MultiplyX(CoreContext& context, const CoreChunk& chunk)
{
    Run(context, chunk, [](__m128i x, __m128i y, __m128i w) {
        // Differs from Multiply just in passing x unhalved.
        return _mm_adds_epu8(FastProduct(w, Half(y)), FastProduct(x, Half(y)));
    }, DrawOpsHd::MultiplyX);
}
} // namespace DrawOpsHd::Vector

#else

namespace DrawOpsHd::Vector
{
// These forwarders keep the Vector names available on every build, so callers need no condition of
// their own.
void MagicPinkCopy(CoreContext& c, const CoreChunk& k) { DrawOpsHd::MagicPinkCopy(c, k); }
void MagicPinkCopyRow(const U32* a, const U32* b, U32* result, U32 count)
{
    // Exists just to fill the parameter; the scalar copy ignores its context.
    CoreContext unread;
    DrawOpsHd::MagicPinkCopy(unread, CoreChunk{a, b, a, b, result, count});
}
void FastAlpha(CoreContext& c, const CoreChunk& k) { DrawOpsHd::FastAlpha(c, k); }
void Add(CoreContext& c, const CoreChunk& k) { DrawOpsHd::Add(c, k); }
void Subtract(CoreContext& c, const CoreChunk& k) { DrawOpsHd::Subtract(c, k); }
void Average(CoreContext& c, const CoreChunk& k) { DrawOpsHd::Average(c, k); }
void SubtractiveAverage(CoreContext& c, const CoreChunk& k) { DrawOpsHd::SubtractiveAverage(c, k); }
void Minimum(CoreContext& c, const CoreChunk& k) { DrawOpsHd::Minimum(c, k); }
void Maximum(CoreContext& c, const CoreChunk& k) { DrawOpsHd::Maximum(c, k); }
void GrainExtract(CoreContext& c, const CoreChunk& k) { DrawOpsHd::GrainExtract(c, k); }
void GrainMerge(CoreContext& c, const CoreChunk& k) { DrawOpsHd::GrainMerge(c, k); }
void Multiply(CoreContext& c, const CoreChunk& k) { DrawOpsHd::Multiply(c, k); }
void MultiplyX(CoreContext& c, const CoreChunk& k) { DrawOpsHd::MultiplyX(c, k); }
} // namespace DrawOpsHd::Vector
#endif
