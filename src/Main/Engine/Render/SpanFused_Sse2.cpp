#include "Main/Engine/Render/SpanFused.h"

#include "Main/Engine/Render/DrawOpsAdditive.h"
#include "Main/Engine/Render/DrawOpsBlendModes.h"
#include "Main/Engine/Render/DrawOpsMultiplicative.h"
#include "Main/Engine/Render/DrawOpsPlain.h"
#include "Main/Engine/Render/DrawOpsHd.h"
#include "Main/Engine/Render/SpanFusedAvx2.h"
#include "Main/Engine/Render/SpanFusedAvx512.h"

#ifdef __SSE2__
#include "Main/Engine/Render/PixelSse2.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>

using namespace PixelSse2;

namespace SpanFused
{
namespace
{
// The flags a fused loop handles; any other flag takes the staged pipeline.
constexpr U32 FusedFlags = FlagInvertA | FlagInvertB | FlagInvertResult | FlagTextColor | FlagAlphaBlend | FlagOpacity;
// The flags that change an operand or the result before the blend.
constexpr U32 OperandFlags = FlagInvertA | FlagInvertB | FlagInvertResult | FlagTextColor;

Form WidestForm()
{
    __builtin_cpu_init(); // may run before libgcc's own initialisation
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return Form::Avx512;
    return __builtin_cpu_supports("avx2") ? Form::Avx2 : Form::Sse2;
}

// The widest form runs where the CPU has it; tests may choose a narrower one. Where AVX-512
// runs, AVX2 runs too (for the spans the AVX-512 form leaves).
const Form CpuForm = WidestForm();
BIT avx2 = CpuForm >= Form::Avx2;
BIT avx512 = CpuForm >= Form::Avx512;

BIT Forward(const StreamSlot& slot) { return slot.direction == 1 && !slot.cell; }

// The words of a span in registers, with the opacity in 16-bit lanes; pinkFlip: the substitute
// XOR magic pink.
struct Constants
{
    __m128i substitute, keepA, setA, flipA, flipB, flipR, scale, pinkFlip;
};

// The alpha blend of a span: none, by A's alpha, or by A's alpha scaled by the opacity.
enum class Blend
{
    None,
    Alpha,
    Scaled,
};

FusedWords MakeWords(U32 flags, const CoreContext& context)
{
    const BIT text = (flags & FlagTextColor) != 0;
    const auto rgbIf = [flags](U32 flag) { return (flags & flag) ? 0x00FFFFFFu : 0u; };
    return FusedWords{context.substitute,
                      text ? 0xFF000000 : 0xFFFFFFFF,
                      text ? context.parameter & 0x00FFFFFF : 0,
                      rgbIf(FlagInvertA),
                      rgbIf(FlagInvertB),
                      rgbIf(FlagInvertResult)};
}

Constants MakeConstants(const FusedWords& w, const CoreContext& context)
{
    return Constants{Splat(w.substitute), Splat(w.keepA), Splat(w.setA), Splat(w.flipA), Splat(w.flipB), Splat(w.flipR),
                     _mm_set1_epi16(static_cast<short>(context.parameter >> 24)), Splat(w.substitute ^ 0x00FF00FF)};
}

// False only when none of the pixels of the registers a and b is transparent: alpha 0, or magic
// pink (blue and red 0xFF, green 0). Over all the registers at once: the byte minima hold a 0 in
// byte 3 where some alpha is 0 and in byte 1 where some green is 0, the maxima a 0xFF in bytes 0
// and 2 where some blue or red is 0xFF; those bytes, the maxima's inverted, are 0 where a pixel
// in that lane may be transparent. A lane flags where its byte 3 is 0 or its bytes 0 to 2 all are.
// The test is coarse: bytes of different pixels in one lane pass a block too, which is exact
// anyway. Two operations a register, where the key's XOR before one minimum took two and a copy.
// Under an alpha blend, A's alpha 0 needs no test: the blend by weight 0 leaves B, as the merge
// would where B is not transparent.
template <BIT AlphaOfA, std::size_t N>
[[gnu::always_inline]] inline BIT MayBeTransparent(const __m128i (&a)[N], const __m128i (&b)[N])
{
    // One chain of minima and one of maxima over all the registers, A's minima apart where its
    // alpha is not tested.
    __m128i low = b[0], high = b[0];
#pragma GCC unroll 8
    for (std::size_t j = 0; j < N; ++j) {
        if (j > 0) {
            low = _mm_min_epu8(low, b[j]);
            high = _mm_max_epu8(high, b[j]);
        }
        high = _mm_max_epu8(high, a[j]);
        if constexpr (AlphaOfA)
            low = _mm_min_epu8(low, a[j]);
    }
    if constexpr (!AlphaOfA) {
        __m128i lowA = a[0];
#pragma GCC unroll 8
        for (std::size_t j = 1; j < N; ++j)
            lowA = _mm_min_epu8(lowA, a[j]);
        low = _mm_min_epu8(low, _mm_or_si128(lowA, Splat(0xFF000000)));
    }
    const __m128i flags = _mm_or_si128(_mm_and_si128(low, Splat(0xFF00FF00)), _mm_andnot_si128(high, Splat(0x00FF00FF)));
    const U32 zero = U32(_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128())));
    // A nibble of the mask a lane: 1 added to it carries into its bit 3 where its bits 0 to 2 are
    // all set. A carry out of a nibble comes only from one that flags already.
    return ((zero | (zero + 0x1111)) & 0x8888) != 0;
}

// The copy's core: R := A.
struct CopyCore
{
    static constexpr BIT zeroKeepsB = false;
    __m128i operator()(__m128i a, __m128i) const { return a; }
};

// The core, its operand and result modifiers and the blend, for four pixels whose B has had
// its substitution.
template <BIT Modify, Blend B, class Core>
[[gnu::always_inline]] inline __m128i Compose(const Constants& k, Core core, __m128i a, __m128i background)
{
    constexpr BIT scaled = B == Blend::Scaled;
    if constexpr (B != Blend::None && !Modify && std::is_same_v<Core, CopyCore>)
        return BlendValue(a, background, scaled, k.scale); // the blended value is A itself
    __m128i r;
    if constexpr (Modify) {
        const __m128i operand = _mm_xor_si128(_mm_or_si128(_mm_and_si128(a, k.keepA), k.setA), k.flipA);
        r = _mm_xor_si128(core(operand, _mm_xor_si128(background, k.flipB)), k.flipR);
    } else {
        r = core(a, background);
    }
    if constexpr (B != Blend::None)
        r = BlendOver(r, a, background, scaled, k.scale);
    return r;
}

// Every stage on four pixels: the transparency test, the substitution, the core and the merge.
// Where A is transparent the result is B, or magic pink where B is transparent too. A core that
// gives B for an A of 0 (Core::zeroKeepsB) takes that from the core itself: A cleared there and
// B's transparent pixels replaced by magic pink instead of the substitute, one selection in all.
// Otherwise the pink B is the substituted one with the two words' difference flipped back.
template <BIT Modify, Blend B, class Core>
[[gnu::always_inline]] inline __m128i Exact(const Constants& k, Core core, __m128i a, __m128i rawB)
{
    const __m128i ta = TransparentMask(a);
    const __m128i tb = TransparentMask(rawB);
    if constexpr (!Modify && B == Blend::None && Core::zeroKeepsB) {
        const __m128i fill = _mm_xor_si128(k.substitute, _mm_and_si128(ta, k.pinkFlip));
        return core(_mm_andnot_si128(ta, a), Select(tb, fill, rawB));
    }
    const __m128i background = Select(tb, k.substitute, rawB);
    const __m128i r = Compose<Modify, B>(k, core, a, background);
    return Select(ta, _mm_xor_si128(background, _mm_and_si128(tb, k.pinkFlip)), r);
}

// Four pixels of A from pixel i on: a forward row, one read backwards from its first pixel, or
// one colour.
template <FusedSource S>
[[gnu::always_inline]] inline __m128i LoadA(const U32* a, std::size_t i)
{
    if constexpr (S == FusedSource::Mirrored)
        return _mm_shuffle_epi32(Load(a - i - 3), 0x1B);
    else if constexpr (S == FusedSource::Solid)
        return Splat(a[0]);
    else
        return Load(a + i);
}

template <FusedSource S>
[[gnu::always_inline]] inline U32 PixelA(const U32* a, U32 i)
{
    if constexpr (S == FusedSource::Mirrored)
        return a[-static_cast<S64>(i)];
    else if constexpr (S == FusedSource::Solid)
        return a[0];
    else
        return a[i];
}

// 3 KiB ahead of each stream. A step that takes the exact path after a mispredicted test waits for
// its loads, so from memory the lines must already be in L1 when the step reads them: at 1 KiB
// ahead they often were not. 3 KiB keeps the prefetch off the low 12 bits of the step's own
// loads and stores.
constexpr U32 PrefetchAhead = 768;

// Sixteen pixels a step from `start`: where none of them is transparent the test, substitution
// and merge change nothing and are left out. For ADD a step with nothing to merge is 51
// instructions, the prefetches included; eight pixels a step took 44 for half the pixels.
template <BIT Modify, Blend B, FusedSource S, class Core>
U32 Loop(const SpanJob& job, const Constants& constants, Core core, U32 start)
{
    constexpr U32 Step = 16, Registers = Step / 4;
    // Locals: the vector stores may alias anything, the constants' record included.
    const Constants k = constants;
    const U32 n = job.length & ~3u;
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    // A 64-bit index: the offsets of a step's registers then fold into its addresses.
    std::size_t i = start;
    for (; i + Step <= n; i += Step) {
        if constexpr (S == FusedSource::Forward)
            _mm_prefetch(reinterpret_cast<const char*>(a + i + PrefetchAhead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + i + PrefetchAhead), _MM_HINT_T0);
        __m128i as[Registers], bs[Registers];
#pragma GCC unroll 4
        for (U32 j = 0; j < Registers; ++j) {
            as[j] = LoadA<S>(a, i + 4 * j);
            bs[j] = Load(b + i + 4 * j);
        }
        if (MayBeTransparent<B == Blend::None>(as, bs)) {
#pragma GCC unroll 4
            for (U32 j = 0; j < Registers; ++j)
                Store(out + i + 4 * j, Exact<Modify, B>(k, core, as[j], bs[j]));
        } else {
#pragma GCC unroll 4
            for (U32 j = 0; j < Registers; ++j)
                Store(out + i + 4 * j, Compose<Modify, B>(k, core, as[j], bs[j]));
        }
    }
    for (; i < n; i += 4)
        Store(out + i, Exact<Modify, B>(k, core, LoadA<S>(a, i), Load(b + i)));
    // The last one to three pixels in the lanes of one register: each lane is its own pixel, so
    // the lanes past the span change nothing that is stored.
    const U32 rest = job.length - n;
    if (rest > 0) {
        alignas(16) U32 lastA[4] = {}, lastB[4] = {}, result[4];
        for (U32 k2 = 0; k2 < rest; ++k2) {
            lastA[k2] = PixelA<S>(a, n + k2);
            lastB[k2] = b[n + k2];
        }
        Store(result, Exact<Modify, B>(k, core, Load(lastA), Load(lastB)));
        for (U32 k2 = 0; k2 < rest; ++k2)
            out[n + k2] = result[k2];
    }
    return job.length;
}

template <BIT Modify, Blend B, class Core>
U32 DispatchMirror(const SpanJob& job, const Constants& k, Core core, U32 start)
{
    switch (SourceOf(job.a)) {
    case FusedSource::Mirrored: return Loop<Modify, B, FusedSource::Mirrored>(job, k, core, start);
    case FusedSource::Solid: return Loop<Modify, B, FusedSource::Solid>(job, k, core, start);
    default: return Loop<Modify, B, FusedSource::Forward>(job, k, core, start);
    }
}

template <BIT Modify, class Core>
U32 DispatchBlend(const SpanJob& job, const Constants& k, Core core, U32 start)
{
    if (!(job.flags & FlagAlphaBlend))
        return DispatchMirror<Modify, Blend::None>(job, k, core, start);
    return (job.flags & FlagOpacity) ? DispatchMirror<Modify, Blend::Scaled>(job, k, core, start)
                                     : DispatchMirror<Modify, Blend::Alpha>(job, k, core, start);
}

struct AddCore
{
    static constexpr BIT zeroKeepsB = true;
    __m128i operator()(__m128i a, __m128i b) const { return _mm_adds_epu8(a, b); }
};

struct DifferenceCore
{
    static constexpr BIT zeroKeepsB = true;
    __m128i operator()(__m128i a, __m128i b) const { return AbsoluteDifference(a, b); }
};

struct MultiplyCore
{
    static constexpr BIT zeroKeepsB = false;
    __m128i operator()(__m128i a, __m128i b) const { return ScaledProduct(b, a); }
};

struct OverlayCore
{
    static constexpr BIT zeroKeepsB = false;
    __m128i operator()(__m128i a, __m128i b) const { return Overlay(a, b); }
};

// Calls f with the fused core of `core`; false where none is fused.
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
    else if (core == DrawOpsBlendModes::Vector::Overlay)
        f(OverlayCore{});
    else
        return false;
    return true;
}

template <BIT Modify, Blend B, FusedSource S, class Core>
U32 Entry(const SpanJob& job, const void* constants, U32 start)
{
    return Loop<Modify, B, S>(job, *static_cast<const Constants*>(constants), Core{}, start);
}

template <BIT Modify, Blend B, class Core>
void ChooseSources(FusedLoops& loops)
{
    loops.entries[0] = Entry<Modify, B, FusedSource::Forward, Core>;
    loops.entries[1] = Entry<Modify, B, FusedSource::Mirrored, Core>;
    loops.entries[2] = Entry<Modify, B, FusedSource::Solid, Core>;
}

template <class Core>
void ChooseFor(U32 flags, FusedLoops& loops)
{
    const BIT modify = (flags & OperandFlags) != 0;
    const Blend blend = !(flags & FlagAlphaBlend) ? Blend::None : (flags & FlagOpacity) ? Blend::Scaled : Blend::Alpha;
    switch (blend) {
    case Blend::None:
        modify ? ChooseSources<true, Blend::None, Core>(loops) : ChooseSources<false, Blend::None, Core>(loops);
        break;
    case Blend::Alpha:
        modify ? ChooseSources<true, Blend::Alpha, Core>(loops) : ChooseSources<false, Blend::Alpha, Core>(loops);
        break;
    case Blend::Scaled:
        modify ? ChooseSources<true, Blend::Scaled, Core>(loops) : ChooseSources<false, Blend::Scaled, Core>(loops);
        break;
    }
}

// Whether `length` pixels from `from` share memory with the output's other columns: a source
// that the output overlaps a few pixels off would be read after a wider step wrote it; such
// spans stay staged. The same column read and written is fine.
BIT Overlaps(const U32* from, const U32* out, U32 length)
{
    return from != out && from < out + length && out < from + length;
}

// f(a, b) over a span whose A, B and output are forward rows apart from one another or in place:
// sixteen pixels a step, then four, the last one to three in the lanes of one register; 0 where
// A or B overlaps the output other than in place. Each register is stored as soon as it is made:
// all eight loads of a step ahead of its four stores ran at 100 ns a 1024-pixel span in cache on
// Zen 3, this order at 82, a plain 16-byte copy's 80.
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
    for (; i + 16 <= length; i += 16) {
        Store(out + i, f(Load(a + i), Load(b + i)));
        Store(out + i + 4, f(Load(a + i + 4), Load(b + i + 4)));
        Store(out + i + 8, f(Load(a + i + 8), Load(b + i + 8)));
        Store(out + i + 12, f(Load(a + i + 12), Load(b + i + 12)));
    }
    for (; i + 4 <= length; i += 4)
        Store(out + i, f(Load(a + i), Load(b + i)));
    if (i < length) {
        alignas(16) U32 lastA[4] = {}, lastB[4] = {}, result[4];
        const U32 rest = length - i;
        for (U32 k = 0; k < rest; ++k) {
            lastA[k] = a[i + k];
            lastB[k] = b[i + k];
        }
        Store(result, f(Load(lastA), Load(lastB)));
        for (U32 k = 0; k < rest; ++k)
            out[i + k] = result[k];
    }
    return length;
}

// The HD cores as their SSE2 forms compute them.
struct HdAdd
{
    __m128i operator()(__m128i x, __m128i y) const { return _mm_adds_epu8(x, y); }
};

// min(255, K(w, half y) + x), w the source's alpha byte spread over its pixel.
struct HdOver
{
    __m128i operator()(__m128i x, __m128i y) const { return _mm_adds_epu8(FastProduct(AlphaSpread(x), Half(y)), x); }
};

U32 RunHdAdd(const SpanJob& job) { return RunHd(job, HdAdd{}); }
U32 RunHdOver(const SpanJob& job) { return RunHd(job, HdOver{}); }

// The staged HD copy's own run over forward rows: one pass over the span in place, overlapping or
// not, as the staged loop runs it.
U32 RunHdPinkCopy(const SpanJob& job)
{
    DrawOpsHd::Vector::MagicPinkCopyRow(job.a.base, job.b.base, job.out.base, job.length);
    return job.length;
}

// The AVX2 form first where it runs and takes the span, this one for the rest.
template <class Core>
U32 Dispatch(const SpanJob& job, const CoreContext& context, Core core)
{
    const FusedWords words = MakeWords(job.flags, context);
    if (avx512)
        if (const U32 done = SpanFusedAvx512::Run(job, words, context.parameter, SourceOf(job.a)))
            return done;
    const U32 start = avx2 ? SpanFusedAvx2::Run(job, words, context.parameter) : 0;
    if (start == job.length)
        return start;
    const Constants k = MakeConstants(words, context);
    if (job.flags & OperandFlags)
        return DispatchBlend<true>(job, k, core, start);
    return DispatchBlend<false>(job, k, core, start);
}
} // namespace

BIT Supported(Form form) { return form <= CpuForm; }

U32 FormsInUse() { return (avx2 ? 1u : 0u) | (avx512 ? 2u : 0u); }

void UseForms(Form widest)
{
    const Form form = std::min(widest, CpuForm);
    avx2 = form >= Form::Avx2;
    avx512 = form >= Form::Avx512;
}

BIT CopyPixels(U32* out, const U32* from, U32 count)
{
    if (!avx2 || count < 8 || (out < from + count && from < out + count))
        return false;
    SpanFusedAvx2::CopyPixels(out, from, count);
    return true;
}

HdLoop ChooseHd(OpCore core)
{
    // The widest form only: each form runs all of a span or, where A or B overlaps the output other
    // than in place, none of it, and then the narrower ones run none of it either.
    if (core == DrawOpsHd::Vector::MagicPinkCopy)
        return avx512 ? SpanFusedAvx512::RunHdPinkCopy : avx2 ? SpanFusedAvx2::RunHdPinkCopy : RunHdPinkCopy;
    if (core == DrawOpsHd::Vector::Add)
        return avx512 ? SpanFusedAvx512::RunHdAdd : avx2 ? SpanFusedAvx2::RunHdAdd : RunHdAdd;
    if (core == DrawOpsHd::Vector::FastAlpha)
        return avx512 ? SpanFusedAvx512::RunHdOver : avx2 ? SpanFusedAvx2::RunHdOver : RunHdOver;
    return nullptr;
}

U32 Run(const SpanJob& job, const CoreContext& context)
{
    const OpCore core = job.op->core;
    if (job.op->kind == OpKind::Hd) {
        const BIT forward = Forward(job.a) && Forward(job.b) && Forward(job.out) && !job.stepwise;
        const HdLoop loop = forward ? ChooseHd(core) : nullptr;
        return loop ? loop(job) : 0;
    }
    if (job.op->kind != OpKind::Pipeline || job.op->noTransparency || (job.flags & PipelineFlagsMask & ~FusedFlags) ||
        job.stepwise || SourceOf(job.a) == FusedSource::None || !Forward(job.b) || !Forward(job.out))
        return 0;
    U32 done = 0;
    WithCore(core, [&](auto fused) { done = Dispatch(job, context, fused); });
    return done;
}

BIT Choose(const SpanJob& job, const CoreContext& context, Kernel& kernel)
{
    static_assert(sizeof(Constants) <= sizeof(kernel.narrow.constants));
    if (avx512 || job.op->kind != OpKind::Pipeline || job.op->noTransparency ||
        (job.flags & PipelineFlagsMask & ~FusedFlags))
        return false;
    const OpCore core = job.op->core;
    if (!WithCore(core, [&](auto fused) { ChooseFor<decltype(fused)>(job.flags, kernel.narrow); }))
        return false;
    const FusedWords words = MakeWords(job.flags, context);
    new (kernel.narrow.constants) Constants(MakeConstants(words, context));
    kernel.hasWide = avx2 && SpanFusedAvx2::Choose(core, job.flags, words, context.parameter, kernel.wide);
    kernel.forms = FormsInUse();
    return true;
}

BIT Current(const Kernel& kernel) { return kernel.forms == FormsInUse(); }
} // namespace SpanFused

#else

namespace SpanFused
{
BIT Supported(Form form) { return form == Form::Sse2; }
void UseForms(Form) {}
U32 Run(const SpanJob&, const CoreContext&) { return 0; }
BIT Choose(const SpanJob&, const CoreContext&, Kernel&) { return false; }
BIT CopyPixels(U32*, const U32*, U32) { return false; }
BIT Current(const Kernel&) { return true; }
U32 FormsInUse() { return 0; }
HdLoop ChooseHd(OpCore) { return nullptr; }
} // namespace SpanFused
#endif
