/*
 * Fills a result row from rows A and B for the simple operations. Stateless ones pass a function
 * to PerPixel or PerByte, while Dissolve and LayerMix walk the row themselves, the first because
 * it needs each pixel's lane and the second because it also writes the background. Dissolve
 * continues from context.random->working, so one of the seed functions has to set that state
 * first.
 */
#include "Main/Engine/Render/DrawOpsPlain.h"

#include "Main/Engine/Render/DrawOpKernel.h"

#include <cstring>

using namespace PixelMath;

namespace DrawOpsPlain
{
// The pipeline's result row never overlaps A.
void Copy(CoreContext&, const CoreChunk& chunk) { std::memcpy(chunk.result, chunk.a, chunk.count * sizeof(U32)); }

void And(CoreContext&, const CoreChunk& chunk)
{
    DrawOpKernel::PerPixel(chunk, [](U32 a, U32 b) { return a & b; });
}

void Xor(CoreContext&, const CoreChunk& chunk)
{
    DrawOpKernel::PerPixel(chunk, [](U32 a, U32 b) { return a ^ b; });
}

void True(CoreContext&, const CoreChunk& chunk)
{
    DrawOpKernel::PerPixel(chunk, [](U32, U32) { return 0xFFFFFFFFu; });
}

// Both bytes centred on 128: max(0, 126 - floor((a - 128)(b - 128) / 128)).
void Exclusion(CoreContext&, const CoreChunk& chunk)
{
    DrawOpKernel::PerByte(chunk, [](U32 a, U32 b) {
        const S32 product = (static_cast<S32>(a) - 128) * (static_cast<S32>(b) - 128);
        // The shift rounds down for negative products too. Opposite extremes 0 and 255 give 126 +
        // 127 = 253, so no upper clamp is needed.
        return static_cast<U32>(std::max(0, 126 - (product >> 7)));
    });
}

// One generator step per pipeline step; lane 0 draws bits 0..7, lane 1 bits 32..39.
void Dissolve(CoreContext& context, const CoreChunk& chunk)
{
    // Held by reference so the state carries into the next chunk, which may begin on lane 1 and
    // reuse the last step.
    U64& working = context.random->working;
    for (U32 i = 0; i < chunk.count; ++i) {
        const U32 lane = StepLane(context.spanIndex + i, context.oddFirst);
        if (lane == 0)
            working = DissolveRandom::Step(working);
        const U32 a = chunk.a[i];
        U32 draw = DissolveRandom::LaneByte(working, lane);
        // Caps the draw at 254, so an opaque A always wins; alpha 0 never exceeds a draw and
        // always leaves B.
        if (Alpha(a) == 255)
            draw &= 0xFE;
        chunk.result[i] = Alpha(a) > draw ? a : chunk.b[i];
    }
}

void SeedFromSource(CoreContext& context)
{
    // Addresses within the same eight bytes share a seed.
    context.random->working = DissolveRandom::SeedFromAddress(context.seedValue >> 3);
}

void SeedChanging(CoreContext& context)
{
    context.random->working = DissolveRandom::SeedChanging(context.random->changing);
}

// B's alpha counts the layers mixed so far; A mixes in with weight 1 / (count + 1). The
// reciprocal is exact.
void LayerMix(CoreContext&, const CoreChunk& chunk)
{
    for (U32 i = 0; i < chunk.count; ++i) {
        const U32 a = chunk.a[i];
        const U32 b = chunk.b[i];
        const U32 n = Alpha(b);
        // With n = 0 the cap gives 255, widened below to 256, so the first layer replaces B
        // entirely. With n = 2, k = 86, about a third of 256.
        const U32 k = std::min<U32>(255, 255 / (n + 1) + 1);
        const U32 v = k + (k >> 7);
        const U32 count = std::min<U32>(255, n + 1);
        U32 r = count << 24;
        for (U32 c = 0; c < 3; ++c)
            r |= ((Byte(b, c) * (256 - v) + Byte(a, c) * v) >> 8) << (8 * c);
        chunk.result[i] = r;
        chunk.background[i] = (chunk.background[i] & RgbMask) | (count << 24);
    }
}

void ChannelCopy(CoreContext& context, const CoreChunk& chunk)
{
    // The mask keeps the shift below 32, since a wider one is undefined. A shift of 16 spreads red
    // to all four bytes.
    const U32 shift = context.parameter & 31;
    DrawOpKernel::PerPixel(chunk, [shift](U32 a, U32) { return ((a >> shift) & 0xFF) * 0x01010101u; });
}

void ReplaceMasked(CoreContext& context, const CoreChunk& chunk)
{
    const U32 mask = context.parameter;
    DrawOpKernel::PerPixel(chunk, [mask](U32 a, U32 b) { return (a & mask) | (b & ~mask); });
}

void MappingBlend(CoreContext&, const CoreChunk& chunk)
{
    DrawOpKernel::PerPixel(chunk, [](U32 a, U32 b) { return IsTransparent(a) ? b : BlendPixel(a, b, Alpha(a)); });
}
} // namespace DrawOpsPlain
