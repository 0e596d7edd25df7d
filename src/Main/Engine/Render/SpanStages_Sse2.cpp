/*
 * Runs the three stages four pixels at a time where SSE2 is present and passes the tail of zero to
 * three pixels to the scalar form; without SSE2 the same names simply forward to it. Each step
 * becomes a per-lane select between two candidates instead of a branch. Loads and stores go in
 * groups of four, so arrays that coincide exactly work, but the code does not allow for ones
 * shifted against each other.
 */
#include "Main/Engine/Render/SpanStages.h"

#ifdef __SSE2__
#include "Main/Engine/Render/PixelSse2.h"

using namespace PixelSse2;

namespace SpanStages
{
void Transparency(const U32* tested, const U32* bIn, U32* b, BIT invert, U32 substitute, U32* transparentA, U32* transparentB,
                  U32 count)
{
    // XOR with all ones turns each lane mask into its complement, which is the scalar form's "!=
    // invert".
    const __m128i flip = invert ? Splat(0xFFFFFFFF) : _mm_setzero_si128();
    const __m128i f = Splat(substitute);
    U32 i = 0;
    for (; i + 4 <= count; i += 4) {
        // Held in a register because the store to b below may overwrite bIn.
        const __m128i vb = Load(bIn + i);
        const __m128i tb = TransparentMask(vb);
        Store(transparentA + i, _mm_xor_si128(TransparentMask(Load(tested + i)), flip));
        Store(transparentB + i, tb);
        Store(b + i, Select(tb, f, vb));
    }
    // For a count of 10 the loop stops at i = 8 and two pixels are left; for 0 to 3 it never runs
    // and the scalar form does everything.
    Scalar::Transparency(tested + i, bIn + i, b + i, invert, substitute, transparentA + i, transparentB + i, count - i);
}

void AlphaBlend(U32* result, const U32* alphaSource, const U32* background, BIT scaled, U32 opacity, U32 count)
{
    // Only the low 16 bits of opacity reach the lanes.
    const __m128i scale = _mm_set1_epi16(static_cast<short>(opacity));
    U32 i = 0;
    for (; i + 4 <= count; i += 4)
        Store(result + i, BlendOver(Load(result + i), Load(alphaSource + i), Load(background + i), scaled, scale));
    Scalar::AlphaBlend(result + i, alphaSource + i, background + i, scaled, opacity, count - i);
}

void Merge(U32* result, const U32* transparentA, const U32* transparentB, const U32* background, U32 count)
{
    const __m128i pink = Splat(0x00FF00FF);
    U32 i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i ta = Load(transparentA + i);
        const __m128i under = Select(Load(transparentB + i), pink, Load(background + i));
        // Lanes where A is opaque get their own value written back, so result must hold valid
        // pixels on entry.
        Store(result + i, Select(ta, under, Load(result + i)));
    }
    Scalar::Merge(result + i, transparentA + i, transparentB + i, background + i, count - i);
}
} // namespace SpanStages

#else

namespace SpanStages
{
void Transparency(const U32* tested, const U32* bIn, U32* b, BIT invert, U32 substitute, U32* transparentA, U32* transparentB,
                  U32 count)
{
    Scalar::Transparency(tested, bIn, b, invert, substitute, transparentA, transparentB, count);
}

void AlphaBlend(U32* result, const U32* alphaSource, const U32* background, BIT scaled, U32 opacity, U32 count)
{
    Scalar::AlphaBlend(result, alphaSource, background, scaled, opacity, count);
}

void Merge(U32* result, const U32* transparentA, const U32* transparentB, const U32* background, U32 count)
{
    Scalar::Merge(result, transparentA, transparentB, background, count);
}
} // namespace SpanStages
#endif
