// The AVX2 form of the fused loop for the byte-wise cores without an alpha blend (the copies,
// ADD and AVD under the inversion and text-colour flags): eight pixels a step. Built with -mavx2 for this file alone and run only where the CPU has AVX2; it includes
// no header with inline code that another translation unit might take from it.
#include "Main/Engine/Render/SpanFusedAvx2.h"

#include "Main/Engine/Render/DrawOpsAdditive.h"
#include "Main/Engine/Render/DrawOpsPlain.h"

#ifdef __AVX2__
#include <immintrin.h>

namespace SpanFusedAvx2
{
namespace
{
// The flags this form handles, all of them operand or result modifiers; a span with any other
// flag (the alpha blend among them) is left to the SSE2 form.
constexpr U32 OperandFlags = FlagInvertA | FlagInvertB | FlagInvertResult | FlagTextColor;

__m256i Load(const U32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store(U32* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
__m256i Splat(U32 v) { return _mm256_set1_epi32(static_cast<int>(v)); }

// Each pixel's sign bit set where it is transparent (rgb magic pink or alpha 0); its other bits
// may differ from it, and the selection below reads the sign bit alone.
__m256i TransparentSign(__m256i p)
{
    const __m256i clear = _mm256_cmpeq_epi8(p, _mm256_setzero_si256());
    const __m256i pink = _mm256_cmpeq_epi32(_mm256_or_si256(p, Splat(0xFF000000)), Splat(0xFFFF00FF));
    return _mm256_or_si256(clear, pink);
}

// select ? x : y per pixel, by the sign bit of each pixel of select.
__m256i Select(__m256i select, __m256i x, __m256i y)
{
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(y), _mm256_castsi256_ps(x), _mm256_castsi256_ps(select)));
}

// False only when none of the sixteen pixels of a and b is transparent. With blue flipped, a
// pixel's low 16-bit half is 0 where green is 0 and blue 255 (every magic-pink pixel) and its
// high half is below 0x100 exactly where alpha is 0; the lane minima over both registers keep
// both, and 0x80FF (high) or 0x8000 (low) minus them saturated has its sign bit set there.
[[gnu::always_inline]] inline BIT MayBeTransparent(__m256i a, __m256i b)
{
    const __m256i blue = Splat(0x000000FF);
    const __m256i low = _mm256_min_epu16(_mm256_xor_si256(a, blue), _mm256_xor_si256(b, blue));
    const __m256i sign = _mm256_subs_epu16(Splat(0x80FF8000), low);
    return (_mm256_movemask_epi8(sign) & 0xAAAAAAAA) != 0; // the high byte of each half
}

struct Constants
{
    __m256i substitute, keepA, setA, flipA, flipB, flipR;
};

Constants MakeConstants(const FusedWords& w)
{
    return Constants{Splat(w.substitute), Splat(w.keepA), Splat(w.setA), Splat(w.flipA), Splat(w.flipB), Splat(w.flipR)};
}

// The core and its operand and result modifiers on eight pixels whose B has had its
// substitution.
template <BIT Modify, class Core>
[[gnu::always_inline]] inline __m256i Compose(const Constants& k, Core core, __m256i a, __m256i background)
{
    if constexpr (Modify) {
        const __m256i operand = _mm256_xor_si256(_mm256_or_si256(_mm256_and_si256(a, k.keepA), k.setA), k.flipA);
        return _mm256_xor_si256(core(operand, _mm256_xor_si256(background, k.flipB)), k.flipR);
    } else {
        return core(a, background);
    }
}

// Every stage on eight pixels: the transparency test, the substitution, the core and the merge.
template <BIT Modify, class Core>
[[gnu::always_inline]] inline __m256i Exact(const Constants& k, Core core, __m256i a, __m256i rawB)
{
    const __m256i ta = TransparentSign(a);
    const __m256i tb = TransparentSign(rawB);
    const __m256i background = Select(tb, k.substitute, rawB);
    const __m256i r = Compose<Modify>(k, core, a, background);
    return Select(ta, Select(tb, Splat(0x00FF00FF), rawB), r);
}

// Eight pixels a step: where none of them is transparent the test, substitution and merge
// change nothing and are left out.
template <BIT Modify, class Core>
U32 Loop(const SpanJob& job, const Constants& constants, Core core)
{
    // Locals: the vector stores may alias anything, the constants' record included.
    const Constants k = constants;
    const U32 n = job.length & ~7u;
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    U32 i = 0;
    for (; i < n; i += 8) {
        const __m256i a0 = Load(a + i);
        const __m256i b0 = Load(b + i);
        if (MayBeTransparent(a0, b0)) [[unlikely]]
            Store(out + i, Exact<Modify>(k, core, a0, b0));
        else
            Store(out + i, Compose<Modify>(k, core, a0, b0));
    }
    return n;
}

template <class Core>
U32 Dispatch(const SpanJob& job, const FusedWords& words, Core core)
{
    const Constants k = MakeConstants(words);
    return (job.flags & OperandFlags) ? Loop<true>(job, k, core) : Loop<false>(job, k, core);
}
} // namespace

U32 Run(const SpanJob& job, const FusedWords& words)
{
    if (job.flags & PipelineFlagsMask & ~OperandFlags)
        return 0;
    const OpCore core = job.op->core;
    if (core == DrawOpsPlain::Copy)
        return Dispatch(job, words, [](__m256i a, __m256i) { return a; });
    if (core == DrawOpsAdditive::Vector::AddSaturated)
        return Dispatch(job, words, [](__m256i a, __m256i b) { return _mm256_adds_epu8(a, b); });
    if (core == DrawOpsAdditive::Vector::Difference)
        return Dispatch(job, words, [](__m256i a, __m256i b) {
            return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
        });
    return 0;
}
} // namespace SpanFusedAvx2

#else

namespace SpanFusedAvx2
{
U32 Run(const SpanJob&, const FusedWords&) { return 0; }
} // namespace SpanFusedAvx2
#endif
