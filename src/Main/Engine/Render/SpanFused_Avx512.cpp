// The AVX-512 form of the fused loop for the byte-wise cores (the copies, ADD, AVD and MUL under the
// inversion, text-colour, blend and opacity flags, A forward, mirrored or one colour) and the HD
// copy, add and fast alpha: sixteen pixels a step, the last ones under a lane mask. Built with
// -mavx512f -mavx512bw -mavx512vl for this file alone and run only where the CPU has them; it
// calls no inline code of a header, which another translation unit might take from it.
#include "Main/Engine/Render/SpanFusedAvx512.h"

#include "Main/Engine/Render/DrawOpsAdditive.h"
#include "Main/Engine/Render/DrawOpsMultiplicative.h"
#include "Main/Engine/Render/DrawOpsPlain.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
#include <immintrin.h>

#include <type_traits>

namespace SpanFusedAvx512
{
namespace
{
// The flags this form handles; a span with any other flag is left to the other forms.
constexpr U32 OperandFlags = FlagInvertA | FlagInvertB | FlagInvertResult | FlagTextColor;
constexpr U32 FusedFlags = OperandFlags | FlagAlphaBlend | FlagOpacity;

// The alpha blend of a span: none, by A's alpha, or by A's alpha scaled by the opacity.
enum class Blend
{
    None,
    Alpha,
    Scaled,
};

__m512i Splat(U32 v) { return _mm512_set1_epi32(static_cast<int>(v)); }
__m512i Load(const U32* p) { return _mm512_loadu_si512(p); }
void Store(U32* p, __m512i v) { _mm512_storeu_si512(p, v); }

// The first `count` lanes (1..16).
__mmask16 Lanes(U32 count) { return static_cast<__mmask16>((1u << count) - 1); }

// The pixels that are not transparent: alpha not 0 and rgb not magic pink. Each byte of z is 1
// where it equals that byte of 0x00FF00FF (alpha 0; blue, green, red of magic pink), else 0: z
// is below 0x00010101 exactly where alpha is not 0 and the rgb bytes are not all pink's. One
// comparison into a mask register, not two.
[[gnu::always_inline]] inline __mmask16 Kept(__m512i p)
{
    const __m512i z = _mm512_subs_epu8(_mm512_set1_epi8(1), _mm512_xor_si512(p, Splat(0x00FF00FF)));
    return _mm512_cmplt_epu32_mask(z, Splat(0x00010101));
}

// `count` pixels of A from pixel i on (16, or fewer under a lane mask): a forward row, one read
// backwards from its first pixel, or one colour. Lanes past `count` are undefined.
template <FusedSource S>
[[gnu::always_inline]] inline __m512i LoadA(const U32* a, U32 i, U32 count)
{
    if constexpr (S == FusedSource::Solid) {
        return Splat(a[0]);
    } else if constexpr (S == FusedSource::Mirrored) {
        // Pixel i + k is a[-(i + k)]: lane count - 1 - k of the pixels from a - i - (count - 1).
        const __m512i order = _mm512_sub_epi32(Splat(count - 1), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                                                   11, 12, 13, 14, 15));
        const U32* first = a - i - (count - 1);
        const __m512i v = count == 16 ? Load(first) : _mm512_maskz_loadu_epi32(Lanes(count), first);
        return _mm512_maskz_permutexvar_epi32(static_cast<__mmask16>(0xFFFF), order, v); // (unmasked: GCC 12 warns)
    } else {
        return count == 16 ? Load(a + i) : _mm512_maskz_loadu_epi32(Lanes(count), a + i);
    }
}

struct Constants
{
    __m512i substitute, keepA, setA, flipA, flipB, flipR, scale;
};

Constants MakeConstants(const FusedWords& w, U32 parameter)
{
    return Constants{Splat(w.substitute), Splat(w.keepA), Splat(w.setA), Splat(w.flipA),
                     Splat(w.flipB),      Splat(w.flipR), _mm512_set1_epi16(static_cast<short>(parameter >> 24))};
}

// The copy's core: R := A.
struct CopyCore
{
    __m512i operator()(__m512i a, __m512i) const { return a; }
};

// floor((value - background) a / 256) modulo 256 per 16-bit lane: added to background as bytes
// it gives (value a + background (256 - a)) >> 8.
[[gnu::always_inline]] inline __m512i BlendStep16(__m512i value, __m512i background, __m512i a)
{
    return _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(value, background), a), 8);
}

// value over background by value's alpha, scaled by the opacity / 256 first where Scaled is set.
// The unpacks, the alpha shuffles and the pack work within 128-bit lanes alike, so the pixels
// keep their places.
template <BIT Scaled>
[[gnu::always_inline]] inline __m512i BlendValue(__m512i value, __m512i background, __m512i scale)
{
    // Each pixel's alpha byte into the four 16-bit lanes it widens to (0x80: a zero byte).
    const __m512i alphaLow = _mm512_set4_epi32(static_cast<int>(0x80078007), static_cast<int>(0x80078007),
                                               static_cast<int>(0x80038003), static_cast<int>(0x80038003));
    const __m512i alphaHigh = _mm512_set4_epi32(static_cast<int>(0x800F800F), static_cast<int>(0x800F800F),
                                                static_cast<int>(0x800B800B), static_cast<int>(0x800B800B));
    const __m512i zero = _mm512_setzero_si512();
    __m512i wlo = _mm512_shuffle_epi8(value, alphaLow), whi = _mm512_shuffle_epi8(value, alphaHigh);
    if constexpr (Scaled) {
        wlo = _mm512_srli_epi16(_mm512_mullo_epi16(wlo, scale), 8);
        whi = _mm512_srli_epi16(_mm512_mullo_epi16(whi, scale), 8);
    }
    const __m512i lo =
        BlendStep16(_mm512_unpacklo_epi8(value, zero), _mm512_unpacklo_epi8(background, zero), wlo);
    const __m512i hi =
        BlendStep16(_mm512_unpackhi_epi8(value, zero), _mm512_unpackhi_epi8(background, zero), whi);
    return _mm512_add_epi8(background, _mm512_packus_epi16(lo, hi));
}

// sp(x, t) = (x (t + t / 128)) >> 8 per byte, in 16-bit lanes: the SSE2 form's arithmetic. The
// unpacks and the pack work within 128-bit lanes alike, so the pixels keep their places.
[[gnu::always_inline]] inline __m512i ScaledProduct(__m512i x, __m512i t)
{
    const __m512i zero = _mm512_setzero_si512();
    const auto product = [](__m512i x16, __m512i t16) {
        const __m512i widened = _mm512_add_epi16(t16, _mm512_srli_epi16(t16, 7));
        return _mm512_srli_epi16(_mm512_mullo_epi16(x16, widened), 8);
    };
    return _mm512_packus_epi16(product(_mm512_unpacklo_epi8(x, zero), _mm512_unpacklo_epi8(t, zero)),
                               product(_mm512_unpackhi_epi8(x, zero), _mm512_unpackhi_epi8(t, zero)));
}

// The core, its operand and result modifiers and the blend (the result's rgb with A's alpha
// over the background), on sixteen pixels whose B has had its substitution.
template <BIT Modify, Blend B, class Core>
[[gnu::always_inline]] inline __m512i Compose(const Constants& k, Core core, __m512i a, __m512i background)
{
    constexpr BIT scaled = B == Blend::Scaled;
    if constexpr (B != Blend::None && !Modify && std::is_same_v<Core, CopyCore>)
        return BlendValue<scaled>(a, background, k.scale); // the blended value is A itself
    __m512i r;
    if constexpr (Modify) {
        const __m512i operand = _mm512_xor_si512(_mm512_or_si512(_mm512_and_si512(a, k.keepA), k.setA), k.flipA);
        r = _mm512_xor_si512(core(operand, _mm512_xor_si512(background, k.flipB)), k.flipR);
    } else {
        r = core(a, background);
    }
    if constexpr (B != Blend::None) {
        const __mmask64 alphaBytes = 0x8888888888888888ull;
        r = BlendValue<scaled>(_mm512_mask_blend_epi8(alphaBytes, r, a), background, k.scale);
    }
    return r;
}

// Every stage on sixteen pixels: the transparency test, the substitution, the core and the merge.
template <BIT Modify, Blend B, class Core>
[[gnu::always_inline]] inline __m512i Step(const Constants& k, Core core, __m512i a, __m512i rawB)
{
    const __mmask16 keptA = Kept(a), keptB = Kept(rawB);
    const __m512i background = _mm512_mask_blend_epi32(keptB, k.substitute, rawB);
    const __m512i r = Compose<Modify, B>(k, core, a, background);
    return _mm512_mask_blend_epi32(keptA, _mm512_mask_blend_epi32(keptB, Splat(0x00FF00FF), rawB), r);
}

template <BIT Modify, Blend B, FusedSource S, class Core>
U32 Loop(const SpanJob& job, const Constants& constants, Core core)
{
    // Locals: the vector stores may alias anything, the constants' record included.
    const Constants k = constants;
    const U32 length = job.length;
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    U32 i = 0;
    for (; i + 16 <= length; i += 16) {
        // Each operand loaded once: folded into the operations, the compiler reads A twice and B
        // three times a step, and the loads are then the bound.
        __m512i va = LoadA<S>(a, i, 16), vb = Load(b + i);
        asm("" : "+v"(va), "+v"(vb));
        Store(out + i, Step<Modify, B>(k, core, va, vb));
    }
    if (i < length) {
        const U32 rest = length - i;
        const __mmask16 lanes = Lanes(rest);
        _mm512_mask_storeu_epi32(out + i, lanes,
                                 Step<Modify, B>(k, core, LoadA<S>(a, i, rest), _mm512_maskz_loadu_epi32(lanes, b + i)));
    }
    return length;
}

template <BIT Modify, Blend B, class Core>
U32 DispatchSource(const SpanJob& job, FusedSource source, const Constants& k, Core core)
{
    switch (source) {
    case FusedSource::Mirrored: return Loop<Modify, B, FusedSource::Mirrored>(job, k, core);
    case FusedSource::Solid: return Loop<Modify, B, FusedSource::Solid>(job, k, core);
    default: return Loop<Modify, B, FusedSource::Forward>(job, k, core);
    }
}

template <BIT Modify, class Core>
U32 DispatchBlend(const SpanJob& job, FusedSource source, const Constants& k, Core core)
{
    if (!(job.flags & FlagAlphaBlend))
        return DispatchSource<Modify, Blend::None>(job, source, k, core);
    return (job.flags & FlagOpacity) ? DispatchSource<Modify, Blend::Scaled>(job, source, k, core)
                                     : DispatchSource<Modify, Blend::Alpha>(job, source, k, core);
}

template <class Core>
U32 Dispatch(const SpanJob& job, FusedSource source, const FusedWords& words, U32 parameter, Core core)
{
    const Constants k = MakeConstants(words, parameter);
    return (job.flags & OperandFlags) ? DispatchBlend<true>(job, source, k, core)
                                      : DispatchBlend<false>(job, source, k, core);
}

// Whether `count` pixels read from `from` on (backwards where `backwards`) share memory with the
// output's other columns: a step of sixteen would then read what an earlier step of the span
// wrote, where the narrower forms might not. The same column read and written is fine.
BIT OverlapsOutput(const U32* from, BIT backwards, const U32* out, U32 count)
{
    if (!backwards && from == out)
        return false;
    const U32* first = backwards ? from - (count - 1) : from;
    return first < out + count && out < first + count;
}
} // namespace

U32 Run(const SpanJob& job, const FusedWords& words, U32 parameter, FusedSource source)
{
    if (job.flags & PipelineFlagsMask & ~FusedFlags)
        return 0;
    if ((source != FusedSource::Solid &&
         OverlapsOutput(job.a.base, source == FusedSource::Mirrored, job.out.base, job.length)) ||
        OverlapsOutput(job.b.base, false, job.out.base, job.length))
        return 0;
    const OpCore core = job.op->core;
    if (core == DrawOpsPlain::Copy)
        return Dispatch(job, source, words, parameter, CopyCore{});
    if (core == DrawOpsAdditive::Vector::AddSaturated)
        return Dispatch(job, source, words, parameter, [](__m512i a, __m512i b) { return _mm512_adds_epu8(a, b); });
    if (core == DrawOpsAdditive::Vector::Difference)
        return Dispatch(job, source, words, parameter, [](__m512i a, __m512i b) {
            return _mm512_or_si512(_mm512_subs_epu8(a, b), _mm512_subs_epu8(b, a));
        });
    if (core == DrawOpsMultiplicative::Vector::Multiply)
        return Dispatch(job, source, words, parameter, [](__m512i a, __m512i b) { return ScaledProduct(b, a); });
    return 0;
}

namespace
{
// The HD fast alpha per byte: min(255, K(w, half y) + x), x the source, y the destination, w the
// source's alpha byte in each of its bytes, K(p, q) = sat(sat(p + q) - 127 + min(p, q)).
[[gnu::always_inline]] inline __m512i HdOver(__m512i x, __m512i y)
{
    const __m512i w = _mm512_shuffle_epi8(x, _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303));
    const __m512i h = _mm512_avg_epu8(y, _mm512_setzero_si512());
    const __m512i s = _mm512_subs_epu8(_mm512_adds_epu8(w, h), _mm512_set1_epi8(127));
    return _mm512_adds_epu8(_mm512_adds_epu8(s, _mm512_min_epu8(w, h)), x);
}

// f(a, b) over a span whose A, B and output are forward rows, sixteen pixels a step: all of it,
// or 0 where A or B overlaps the output other than in place.
template <class F>
U32 RunHd(const SpanJob& job, F f)
{
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    const U32 length = job.length;
    if (OverlapsOutput(a, false, out, length) || OverlapsOutput(b, false, out, length))
        return 0;
    U32 i = 0;
    for (; i + 16 <= length; i += 16)
        Store(out + i, f(Load(a + i), Load(b + i)));
    if (i < length) {
        const __mmask16 lanes = Lanes(length - i);
        _mm512_mask_storeu_epi32(out + i, lanes,
                                 f(_mm512_maskz_loadu_epi32(lanes, a + i), _mm512_maskz_loadu_epi32(lanes, b + i)));
    }
    return length;
}
} // namespace

U32 RunHdAdd(const SpanJob& job)
{
    return RunHd(job, [](__m512i a, __m512i b) { return _mm512_adds_epu8(a, b); });
}

U32 RunHdOver(const SpanJob& job) { return RunHd(job, [](__m512i a, __m512i b) { return HdOver(a, b); }); }

U32 RunHdPinkCopy(const SpanJob& job)
{
    return RunHd(job, [](__m512i a, __m512i b) {
        const __mmask16 pink = _mm512_cmpeq_epi32_mask(_mm512_and_si512(a, Splat(0x00FFFFFF)), Splat(0x00FF00FF));
        return _mm512_mask_blend_epi32(pink, a, b);
    });
}
} // namespace SpanFusedAvx512

#else

namespace SpanFusedAvx512
{
U32 Run(const SpanJob&, const FusedWords&, U32, FusedSource) { return 0; }
U32 RunHdAdd(const SpanJob&) { return 0; }
U32 RunHdOver(const SpanJob&) { return 0; }
U32 RunHdPinkCopy(const SpanJob&) { return 0; }
} // namespace SpanFusedAvx512
#endif
