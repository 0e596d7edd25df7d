#include "Main/Engine/Render/SpanFused.h"

#include "Main/Engine/Render/DrawOpsAdditive.h"
#include "Main/Engine/Render/DrawOpsMultiplicative.h"
#include "Main/Engine/Render/DrawOpsPlain.h"

#ifdef __SSE2__
#include "Main/Engine/Render/PixelSse2.h"

using namespace PixelSse2;

namespace SpanFused
{
namespace
{
// The flags a fused loop handles; any other flag takes the staged pipeline.
constexpr U32 FusedFlags = FlagInvertA | FlagInvertB | FlagInvertResult | FlagAlphaBlend | FlagOpacity;

BIT Forward(const StreamSlot& slot) { return slot.direction == 1 && !slot.cell; }

template <class Core>
U32 Loop(const SpanJob& job, const CoreContext& context, Core core)
{
    const U32 flags = job.flags;
    const U32 n = job.length & ~3u;
    const __m128i rgb = Splat(0x00FFFFFF);
    const __m128i pink = Splat(0x00FF00FF);
    const __m128i substitute = Splat(context.substitute);
    const __m128i flipA = (flags & FlagInvertA) ? rgb : _mm_setzero_si128();
    const __m128i flipB = (flags & FlagInvertB) ? rgb : _mm_setzero_si128();
    const __m128i flipR = (flags & FlagInvertResult) ? rgb : _mm_setzero_si128();
    const BIT blend = (flags & FlagAlphaBlend) != 0;
    const BIT scaled = (flags & FlagOpacity) != 0;
    const __m128i scale = _mm_set1_epi16(static_cast<short>(context.parameter >> 24));
    const U32* a = job.a.base;
    const U32* b = job.b.base;
    U32* out = job.out.base;
    for (U32 i = 0; i < n; i += 4) {
        const __m128i va = Load(a + i);
        const __m128i rawB = Load(b + i);
        const __m128i ta = TransparentMask(va);
        const __m128i tb = TransparentMask(rawB);
        const __m128i background = Select(tb, substitute, rawB);
        __m128i r = core(_mm_xor_si128(va, flipA), _mm_xor_si128(background, flipB));
        r = _mm_xor_si128(r, flipR);
        if (blend)
            r = BlendOver(r, va, background, scaled, scale);
        Store(out + i, Select(ta, Select(tb, pink, background), r));
    }
    return n;
}
} // namespace

U32 Run(const SpanJob& job, const CoreContext& context)
{
    const OpCore core = job.op->core;
    if (job.op->kind != OpKind::Pipeline || job.op->noTransparency || (job.flags & PipelineFlagsMask & ~FusedFlags) ||
        job.stepwise || !Forward(job.a) || !Forward(job.b) || !Forward(job.out))
        return 0;
    if (core == DrawOpsPlain::Copy)
        return Loop(job, context, [](__m128i a, __m128i) { return a; });
    if (core == DrawOpsAdditive::Vector::AddSaturated)
        return Loop(job, context, [](__m128i a, __m128i b) { return _mm_adds_epu8(a, b); });
    if (core == DrawOpsAdditive::Vector::Difference)
        return Loop(job, context, [](__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); });
    if (core == DrawOpsMultiplicative::Vector::Multiply)
        return Loop(job, context, [](__m128i a, __m128i b) { return ScaledProduct(b, a); });
    return 0;
}
} // namespace SpanFused

#else

namespace SpanFused
{
U32 Run(const SpanJob&, const CoreContext&) { return 0; }
} // namespace SpanFused
#endif
