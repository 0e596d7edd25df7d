// The AVX2 form of the fused loop for the byte-wise cores (the copies, ADD, AVD and MUL under the
// inversion, text-colour, blend and opacity flags, A forward, mirrored or one colour) and the HD
// copy, add and fast alpha: eight pixels a step.
// Built with -mavx2 for this file alone and run only where the CPU has AVX2; it includes no
// header with inline code that another translation unit might take from it.
#include "Main/Engine/Render/SpanFusedAvx2.h"

#include "Main/Engine/Render/DrawOpsAdditive.h"
#include "Main/Engine/Render/DrawOpsMultiplicative.h"
#include "Main/Engine/Render/DrawOpsPlain.h"

#ifdef __AVX2__
#include <immintrin.h>

#include <cstdint>
#include <new>
#include <type_traits>

namespace SpanFusedAvx2
{
namespace
{
// The flags this form handles; a span with any other flag is left to the SSE2 form.
constexpr U32 OperandFlags = FlagInvertA | FlagInvertB | FlagInvertResult | FlagTextColor;
constexpr U32 FusedFlags = OperandFlags | FlagAlphaBlend | FlagOpacity;

// The alpha blend of a span: none, by A's alpha, or by A's alpha scaled by the opacity.
enum class Blend
{
    None,
    Alpha,
    Scaled,
};

__m256i Load(const U32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store(U32* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
__m256i Splat(U32 v) { return _mm256_set1_epi32(static_cast<int>(v)); }

// All ones in each pixel that is transparent (rgb magic pink or alpha 0). Each byte of m is
// 0xFF where it equals that byte of 0x00FF00FF (alpha 0; blue, green, red of magic pink), else 0:
// m is 0x00FFFFFF or above exactly where the pixel is transparent. Three operations that every
// vector port runs (the saturating and blend forms run on two of four).
[[gnu::always_inline]] inline __m256i Transparent(__m256i p)
{
    const __m256i m = _mm256_cmpeq_epi8(p, Splat(0x00FF00FF));
    return _mm256_cmpeq_epi32(_mm256_max_epu32(m, Splat(0x00FFFFFF)), m);
}

// select ? x : y per pixel, by the sign bit of each pixel of select.
__m256i Select(__m256i select, __m256i x, __m256i y)
{
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(y), _mm256_castsi256_ps(x), _mm256_castsi256_ps(select)));
}

// Eight pixels of A from pixel i on: a forward row, one read backwards from its first pixel, or
// one colour.
template <FusedSource S>
[[gnu::always_inline]] inline __m256i LoadA(const U32* a, U32 i)
{
    if constexpr (S == FusedSource::Mirrored)
        return _mm256_permutevar8x32_epi32(Load(a - i - 7), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    else if constexpr (S == FusedSource::Solid)
        return Splat(a[0]);
    else
        return Load(a + i);
}

// The first `count` (1 to 7) of the eight pixels from p; the lanes past them 0, their memory
// not read.
__m256i LoadFirst(const U32* p, U32 count)
{
    const __m256i mask = _mm256_cmpgt_epi32(Splat(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
}

// The last `count` pixels of A's span from pixel i on, as LoadA reads eight.
template <FusedSource S>
[[gnu::always_inline]] inline __m256i LoadFirstA(const U32* a, U32 i, U32 count)
{
    if constexpr (S == FusedSource::Mirrored) {
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), Splat(7 - count));
        const __m256i p = _mm256_maskload_epi32(reinterpret_cast<const int*>(a - i - 7), mask);
        return _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    } else if constexpr (S == FusedSource::Solid) {
        return Splat(a[0]);
    } else {
        return LoadFirst(a + i, count);
    }
}

// Stores the first `count` (1 to 7) pixels of v at p and nothing past them: a masked store runs
// in microcode on some CPUs, four, two and one pixel stores do not.
void StoreFirst(U32* p, __m256i v, U32 count)
{
    __m128i part = _mm256_castsi256_si128(v);
    if (count & 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), part);
        part = _mm256_extracti128_si256(v, 1);
        p += 4;
    }
    if (count & 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), part);
        part = _mm_srli_si128(part, 8);
        p += 2;
    }
    if (count & 1)
        *p = static_cast<U32>(_mm_cvtsi128_si32(part));
}

// False only when none of the sixteen pixels of a and b is transparent. With blue flipped, a
// pixel's low 16-bit half is 0 where green is 0 and blue 255 (every magic-pink pixel) and its
// high half is below 0x100 exactly where alpha is 0; the lane minima over both registers keep
// both, and 0x80FF (high) or 0x8000 (low) minus them saturated has its sign bit set there.
// Under an alpha blend, A's alpha 0 needs no test: the blend by weight 0 leaves B, as the merge
// would where B is not transparent.
template <BIT AlphaOfA>
[[gnu::always_inline]] inline __m256i LowHalves(__m256i a, __m256i b)
{
    if constexpr (!AlphaOfA)
        a = _mm256_or_si256(a, Splat(0xFF000000));
    const __m256i blue = Splat(0x000000FF);
    return _mm256_min_epu16(_mm256_xor_si256(a, blue), _mm256_xor_si256(b, blue));
}

[[gnu::always_inline]] inline BIT AnyTransparentHalf(__m256i low)
{
    const __m256i sign = _mm256_subs_epu16(Splat(0x80FF8000), low);
    return (_mm256_movemask_epi8(sign) & 0xAAAAAAAA) != 0; // the high byte of each half
}

template <BIT AlphaOfA>
[[gnu::always_inline]] inline BIT MayBeTransparent(__m256i a, __m256i b)
{
    return AnyTransparentHalf(LowHalves<AlphaOfA>(a, b));
}

// The same over thirty-two pixels.
template <BIT AlphaOfA>
[[gnu::always_inline]] inline BIT MayBeTransparent(__m256i a0, __m256i b0, __m256i a1, __m256i b1)
{
    return AnyTransparentHalf(_mm256_min_epu16(LowHalves<AlphaOfA>(a0, b0), LowHalves<AlphaOfA>(a1, b1)));
}

struct Constants
{
    __m256i substitute, keepA, setA, flipA, flipB, flipR, scale;
};

Constants MakeConstants(const FusedWords& w, U32 parameter)
{
    return Constants{Splat(w.substitute), Splat(w.keepA), Splat(w.setA), Splat(w.flipA),
                     Splat(w.flipB),      Splat(w.flipR), _mm256_set1_epi16(static_cast<short>(parameter >> 24))};
}

// The copy's core: R := A.
struct CopyCore
{
    static constexpr BIT zeroKeepsB = false;
    __m256i operator()(__m256i a, __m256i) const { return a; }
};

// Each pixel's word 3 (its alpha, after widening to 16-bit lanes) in all four of its words.
[[gnu::always_inline]] inline __m256i AlphaWords(__m256i wide)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// floor((value - background) a / 256) modulo 256 per 16-bit lane: added to background as bytes
// it gives (value a + background (256 - a)) >> 8.
[[gnu::always_inline]] inline __m256i BlendStep16(__m256i value, __m256i background, __m256i a)
{
    return _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(value, background), a), 8);
}

// value over background by value's alpha, scaled by the opacity / 256 first where Scaled is set.
// The unpacks and the pack work within 128-bit lanes alike, so the pixels keep their places.
template <BIT Scaled>
[[gnu::always_inline]] inline __m256i BlendValue(__m256i value, __m256i background, __m256i scale)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i vlo = _mm256_unpacklo_epi8(value, zero), vhi = _mm256_unpackhi_epi8(value, zero);
    __m256i wlo = AlphaWords(vlo), whi = AlphaWords(vhi);
    if constexpr (Scaled) {
        wlo = _mm256_srli_epi16(_mm256_mullo_epi16(wlo, scale), 8);
        whi = _mm256_srli_epi16(_mm256_mullo_epi16(whi, scale), 8);
    }
    const __m256i lo = BlendStep16(vlo, _mm256_unpacklo_epi8(background, zero), wlo);
    const __m256i hi = BlendStep16(vhi, _mm256_unpackhi_epi8(background, zero), whi);
    return _mm256_add_epi8(background, _mm256_packus_epi16(lo, hi));
}

// The core, its operand and result modifiers and the blend (the result's rgb with A's alpha
// over the background), on eight pixels whose B has had its substitution.
template <BIT Modify, Blend B, class Core>
[[gnu::always_inline]] inline __m256i Compose(const Constants& k, Core core, __m256i a, __m256i background)
{
    constexpr BIT scaled = B == Blend::Scaled;
    if constexpr (B != Blend::None && !Modify && std::is_same_v<Core, CopyCore>)
        return BlendValue<scaled>(a, background, k.scale); // the blended value is A itself
    __m256i r;
    if constexpr (Modify) {
        const __m256i operand = _mm256_xor_si256(_mm256_or_si256(_mm256_and_si256(a, k.keepA), k.setA), k.flipA);
        r = _mm256_xor_si256(core(operand, _mm256_xor_si256(background, k.flipB)), k.flipR);
    } else {
        r = core(a, background);
    }
    if constexpr (B != Blend::None) {
        const __m256i alpha = Splat(0xFF000000);
        r = BlendValue<scaled>(_mm256_or_si256(_mm256_andnot_si256(alpha, r), _mm256_and_si256(a, alpha)), background,
                               k.scale);
    }
    return r;
}

// Every stage on eight pixels: the transparency test, the substitution, the core and the merge.
template <BIT Modify, Blend B, class Core>
[[gnu::always_inline]] inline __m256i Exact(const Constants& k, Core core, __m256i a, __m256i rawB)
{
    const __m256i tb = Transparent(rawB);
    if constexpr (!Modify && B == Blend::None && Core::zeroKeepsB) {
        // The core gives B for an A of 0: A cleared where transparent, and B's transparent pixels
        // replaced by magic pink there instead of the substitute: an AND in place of a selection.
        const __m256i ta = Transparent(a);
        return core(_mm256_andnot_si256(ta, a), Select(tb, Select(ta, Splat(0x00FF00FF), k.substitute), rawB));
    }
    const __m256i background = Select(tb, k.substitute, rawB);
    const __m256i r = Compose<Modify, B>(k, core, a, background);
    return Select(Transparent(a), Select(tb, Splat(0x00FF00FF), rawB), r);
}

constexpr U32 PrefetchAhead = 256;

// The last one to seven pixels of a span from pixel i on, every stage in the lanes of one
// register: each lane is its own pixel, and the lanes past the span are neither read nor stored.
template <BIT Modify, Blend B, FusedSource S, class Core>
[[gnu::always_inline]] inline U32 Rest(const SpanJob& job, const Constants& k, Core core, U32 i)
{
    if (const U32 count = job.length - i) {
        const __m256i r = Exact<Modify, B>(k, core, LoadFirstA<S>(job.a.base, i, count), LoadFirst(job.b.base + i, count));
        StoreFirst(job.out.base + i, r, count);
    }
    return job.length;
}

// Eight pixels a step: where none of them is transparent the test, substitution and merge
// change nothing and are left out; then the rest of the span.
template <BIT Modify, Blend B, FusedSource S, class Core>
U32 Loop(const SpanJob& job, const Constants& constants, Core core)
{
    // Locals: the vector stores may alias anything, the constants' record included.
    const Constants k = constants;
    const U32 n = job.length & ~7u;
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    U32 i = 0;
    if constexpr (B == Blend::None) {
        // Unblended, every stage costs less than a mispredicted test: on pixels transparent here
        // and there (one in a few hundred) the branch below missed on a fifth of its blocks.
        for (; i + 16 <= n; i += 16) {
            if constexpr (S == FusedSource::Forward)
                _mm_prefetch(reinterpret_cast<const char*>(a + i + PrefetchAhead), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(b + i + PrefetchAhead), _MM_HINT_T0);
            Store(out + i, Exact<Modify, B>(k, core, LoadA<S>(a, i), Load(b + i)));
            Store(out + i + 8, Exact<Modify, B>(k, core, LoadA<S>(a, i + 8), Load(b + i + 8)));
        }
        for (; i < n; i += 8)
            Store(out + i, Exact<Modify, B>(k, core, LoadA<S>(a, i), Load(b + i)));
        return Rest<Modify, B, S>(job, k, core, n);
    }
    // Sixteen pixels a step, tested together: one branch for both registers.
    for (; i + 16 <= n; i += 16) {
        const __m256i a0 = LoadA<S>(a, i), a1 = LoadA<S>(a, i + 8);
        const __m256i b0 = Load(b + i), b1 = Load(b + i + 8);
        if (MayBeTransparent<B == Blend::None>(a0, b0, a1, b1)) [[unlikely]] {
            Store(out + i, Exact<Modify, B>(k, core, a0, b0));
            Store(out + i + 8, Exact<Modify, B>(k, core, a1, b1));
        } else {
            Store(out + i, Compose<Modify, B>(k, core, a0, b0));
            Store(out + i + 8, Compose<Modify, B>(k, core, a1, b1));
        }
    }
    for (; i < n; i += 8) {
        const __m256i a0 = LoadA<S>(a, i);
        const __m256i b0 = Load(b + i);
        if (MayBeTransparent<B == Blend::None>(a0, b0)) [[unlikely]]
            Store(out + i, Exact<Modify, B>(k, core, a0, b0));
        else
            Store(out + i, Compose<Modify, B>(k, core, a0, b0));
    }
    return Rest<Modify, B, S>(job, k, core, n);
}

template <BIT Modify, Blend B, class Core>
U32 DispatchMirror(const SpanJob& job, const Constants& k, Core core)
{
    switch (SourceOf(job.a)) {
    case FusedSource::Mirrored: return Loop<Modify, B, FusedSource::Mirrored>(job, k, core);
    case FusedSource::Solid: return Loop<Modify, B, FusedSource::Solid>(job, k, core);
    default: return Loop<Modify, B, FusedSource::Forward>(job, k, core);
    }
}

template <BIT Modify, class Core>
U32 DispatchBlend(const SpanJob& job, const Constants& k, Core core)
{
    if (!(job.flags & FlagAlphaBlend))
        return DispatchMirror<Modify, Blend::None>(job, k, core);
    return (job.flags & FlagOpacity) ? DispatchMirror<Modify, Blend::Scaled>(job, k, core)
                                     : DispatchMirror<Modify, Blend::Alpha>(job, k, core);
}

template <class Core>
U32 Dispatch(const SpanJob& job, const FusedWords& words, U32 parameter, Core core)
{
    const Constants k = MakeConstants(words, parameter);
    return (job.flags & OperandFlags) ? DispatchBlend<true>(job, k, core) : DispatchBlend<false>(job, k, core);
}

struct AddCore
{
    static constexpr BIT zeroKeepsB = true;
    __m256i operator()(__m256i a, __m256i b) const { return _mm256_adds_epu8(a, b); }
};

struct DifferenceCore
{
    static constexpr BIT zeroKeepsB = true;
    __m256i operator()(__m256i a, __m256i b) const { return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a)); }
};

// sp(b, a) = (b (a + a / 128)) >> 8 per byte, in 16-bit lanes: the SSE2 form's arithmetic. The
// unpacks and the pack work within 128-bit lanes alike, so the pixels keep their places.
struct MultiplyCore
{
    static constexpr BIT zeroKeepsB = false;
    __m256i operator()(__m256i a, __m256i b) const
    {
        const __m256i zero = _mm256_setzero_si256();
        const auto product = [](__m256i x16, __m256i t16) {
            const __m256i widened = _mm256_add_epi16(t16, _mm256_srli_epi16(t16, 7));
            return _mm256_srli_epi16(_mm256_mullo_epi16(x16, widened), 8);
        };
        return _mm256_packus_epi16(product(_mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(a, zero)),
                                   product(_mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(a, zero)));
    }
};

// Calls f with the fused core of `core`; false where this form has none.
template <class F>
BIT WithCore(OpCore core, F f)
{
    if (core == DrawOpsPlain::Copy)
        f(CopyCore{});
    else if (core == DrawOpsAdditive::Vector::AddSaturated)
        f(AddCore{});
    else if (core == DrawOpsAdditive::Vector::Difference)
        f(DifferenceCore{});
    else if (core == DrawOpsMultiplicative::Vector::Multiply)
        f(MultiplyCore{});
    else
        return false;
    return true;
}

template <BIT Modify, Blend B, FusedSource S, class Core>
U32 Entry(const SpanJob& job, const void* constants, U32)
{
    return Loop<Modify, B, S>(job, *static_cast<const Constants*>(constants), Core{});
}

template <BIT Modify, Blend B, class Core>
void ChooseSources(FusedLoops& loops)
{
    loops.entries[0] = Entry<Modify, B, FusedSource::Forward, Core>;
    loops.entries[1] = Entry<Modify, B, FusedSource::Mirrored, Core>;
    loops.entries[2] = Entry<Modify, B, FusedSource::Solid, Core>;
}

template <BIT Modify, class Core>
void ChooseBlend(U32 flags, FusedLoops& loops)
{
    if (!(flags & FlagAlphaBlend))
        ChooseSources<Modify, Blend::None, Core>(loops);
    else if (flags & FlagOpacity)
        ChooseSources<Modify, Blend::Scaled, Core>(loops);
    else
        ChooseSources<Modify, Blend::Alpha, Core>(loops);
}

template <class Core>
void ChooseFor(U32 flags, FusedLoops& loops)
{
    (flags & OperandFlags) ? ChooseBlend<true, Core>(flags, loops) : ChooseBlend<false, Core>(flags, loops);
}
} // namespace

U32 Run(const SpanJob& job, const FusedWords& words, U32 parameter)
{
    if (job.flags & PipelineFlagsMask & ~FusedFlags)
        return 0;
    U32 done = 0;
    WithCore(job.op->core, [&](auto fused) { done = Dispatch(job, words, parameter, fused); });
    return done;
}

namespace
{
// The HD fast alpha per byte: min(255, K(w, half y) + x), x the source, y the destination, w the
// source's alpha byte in each of its bytes, K(p, q) = sat(sat(p + q) - 127 + min(p, q)); on
// eight pixels, and on four for the tail.
struct HdOver
{
    __m256i operator()(__m256i x, __m256i y) const
    {
        const __m256i w = _mm256_shuffle_epi8(x, _mm256_set_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303,
                                                                  0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303));
        const __m256i h = _mm256_avg_epu8(y, _mm256_setzero_si256());
        const __m256i s = _mm256_subs_epu8(_mm256_adds_epu8(w, h), _mm256_set1_epi8(127));
        return _mm256_adds_epu8(_mm256_adds_epu8(s, _mm256_min_epu8(w, h)), x);
    }
    __m128i operator()(__m128i x, __m128i y) const
    {
        const __m128i w = _mm_shuffle_epi8(x, _mm_set_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303));
        const __m128i h = _mm_avg_epu8(y, _mm_setzero_si128());
        const __m128i s = _mm_subs_epu8(_mm_adds_epu8(w, h), _mm_set1_epi8(127));
        return _mm_adds_epu8(_mm_adds_epu8(s, _mm_min_epu8(w, h)), x);
    }
};

struct HdAdd
{
    __m256i operator()(__m256i x, __m256i y) const { return _mm256_adds_epu8(x, y); }
    __m128i operator()(__m128i x, __m128i y) const { return _mm_adds_epu8(x, y); }
};

// Whether `length` pixels from `from` share memory with the output's other columns: a source
// that the output overlaps a few pixels off would be read after a wider step wrote it; such
// spans stay with the narrower form. The same column read and written is fine.
BIT Overlaps(const U32* from, const U32* out, U32 length)
{
    return from != out && from < out + length && out < from + length;
}

// f(a, b) over a span whose A, B and output are forward rows, thirty-two pixels a step, then
// eight, then one: all of it, or 0 where A or B overlaps the output other than in place.
template <class F>
U32 RunHd(const SpanJob& job, F f)
{
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    const U32 length = job.length;
    if (Overlaps(a, out, length) || Overlaps(b, out, length))
        return 0;
    U32 i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i s0 = f(Load(a + i), Load(b + i));
        const __m256i s1 = f(Load(a + i + 8), Load(b + i + 8));
        const __m256i s2 = f(Load(a + i + 16), Load(b + i + 16));
        const __m256i s3 = f(Load(a + i + 24), Load(b + i + 24));
        Store(out + i, s0);
        Store(out + i + 8, s1);
        Store(out + i + 16, s2);
        Store(out + i + 24, s3);
    }
    for (; i + 8 <= length; i += 8)
        Store(out + i, f(Load(a + i), Load(b + i)));
    for (; i < length; ++i)
        out[i] = U32(_mm_cvtsi128_si32(f(_mm_cvtsi32_si128(int(a[i])), _mm_cvtsi32_si128(int(b[i])))));
    return length;
}

// B where A's rgb is magic pink, else A, eight pixels at a time.
__m256i PinkCopy(__m256i a, __m256i b)
{
    return Select(_mm256_cmpeq_epi32(_mm256_and_si256(a, Splat(0x00FFFFFF)), Splat(0x00FF00FF)), b, a);
}
} // namespace

U32 RunHdAdd(const SpanJob& job) { return RunHd(job, HdAdd{}); }

U32 RunHdPinkCopy(const SpanJob& job)
{
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    const U32 length = job.length;
    if (Overlaps(a, out, length) || Overlaps(b, out, length))
        return 0;
    // Thirty-two pixels a step; B is read only where one of them may be magic pink (a 16-bit half
    // 0x00FF, which every pink pixel has in its low half: one comparison a register).
    const __m256i half = _mm256_set1_epi16(0x00FF);
    U32 i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i x0 = Load(a + i), x1 = Load(a + i + 8), x2 = Load(a + i + 16), x3 = Load(a + i + 24);
        const __m256i m = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(x0, half), _mm256_cmpeq_epi16(x1, half)),
                                          _mm256_or_si256(_mm256_cmpeq_epi16(x2, half), _mm256_cmpeq_epi16(x3, half)));
        if (_mm256_testz_si256(m, m)) {
            Store(out + i, x0);
            Store(out + i + 8, x1);
            Store(out + i + 16, x2);
            Store(out + i + 24, x3);
        } else {
            Store(out + i, PinkCopy(x0, Load(b + i)));
            Store(out + i + 8, PinkCopy(x1, Load(b + i + 8)));
            Store(out + i + 16, PinkCopy(x2, Load(b + i + 16)));
            Store(out + i + 24, PinkCopy(x3, Load(b + i + 24)));
        }
    }
    for (; i + 8 <= length; i += 8)
        Store(out + i, PinkCopy(Load(a + i), Load(b + i)));
    for (; i < length; ++i)
        out[i] = (a[i] & 0x00FFFFFF) == 0x00FF00FF ? b[i] : a[i];
    return length;
}

U32 RunHdOver(const SpanJob& job) { return RunHd(job, HdOver{}); }

void CopyPixels(U32* out, const U32* from, U32 count)
{
    // The first eight pixels unaligned, then stores on 32-byte boundaries, the last eight again
    // unaligned: a store split across two lines costs twice.
    Store(out, Load(from));
    U32 i = static_cast<U32>((32 - (reinterpret_cast<std::uintptr_t>(out) & 31)) & 31) / sizeof(U32);
    for (; i + 32 <= count; i += 32) {
        const __m256i p0 = Load(from + i), p1 = Load(from + i + 8), p2 = Load(from + i + 16), p3 = Load(from + i + 24);
        Store(out + i, p0);
        Store(out + i + 8, p1);
        Store(out + i + 16, p2);
        Store(out + i + 24, p3);
    }
    for (; i + 8 <= count; i += 8)
        Store(out + i, Load(from + i));
    Store(out + count - 8, Load(from + count - 8));
}

BIT Choose(OpCore core, U32 flags, const FusedWords& words, U32 parameter, FusedLoops& loops)
{
    static_assert(sizeof(Constants) <= sizeof(loops.constants) && alignof(Constants) <= alignof(FusedLoops));
    if (flags & PipelineFlagsMask & ~FusedFlags)
        return false;
    if (!WithCore(core, [&](auto fused) { ChooseFor<decltype(fused)>(flags, loops); }))
        return false;
    new (loops.constants) Constants(MakeConstants(words, parameter));
    return true;
}
} // namespace SpanFusedAvx2

#else

namespace SpanFusedAvx2
{
U32 Run(const SpanJob&, const FusedWords&, U32) { return 0; }
BIT Choose(OpCore, U32, const FusedWords&, U32, FusedLoops&) { return false; }
U32 RunHdAdd(const SpanJob&) { return 0; }
U32 RunHdOver(const SpanJob&) { return 0; }
U32 RunHdPinkCopy(const SpanJob&) { return 0; }
void CopyPixels(U32*, const U32*, U32) {}
} // namespace SpanFusedAvx2
#endif
