#include "Main/Engine/Render/DrawOpsDither.h"

#include "Main/Engine/Render/DissolveRandom.h"
#include "Main/Engine/Render/ToneMath.h"


using namespace PixelMath;

namespace DrawOpsDither
{
namespace
{
// The step dither's noise amplitude per byte, min(255, floor(256 / n)), kept in the context.
struct Amplitudes
{
    U08 level[4];
};
static_assert(sizeof(Amplitudes) <= sizeof(CoreContext::state));

Amplitudes& AmplitudesOf(CoreContext& context) { return *reinterpret_cast<Amplitudes*>(context.state); }

void ComputeAmplitudes(CoreContext& context)
{
    Amplitudes& amplitudes = AmplitudesOf(context);
    for (U32 k = 0; k < 4; ++k) {
        const U32 n = Byte(context.parameter, k) == 0 ? 256 : Byte(context.parameter, k);
        amplitudes.level[k] = static_cast<U08>(std::min<U32>(255, 256 / n));
    }
}

// The noise seed: the address value negated, so these patterns differ from the dissolve's.
void SeedNoise(CoreContext& context)
{
    context.random->working = DissolveRandom::SeedFromAddress(0u - (context.seedValue >> 3));
}

// Noise a + e, e below the dropped bits, masked to the kept ones and stretched back to 0..255.
U32 MaskByte(U32 a, U32 keep, U32 draw)
{
    const U32 dropped = 255 - keep;
    const U32 half = dropped >> 1;
    const U32 masked = draw & dropped;
    const U32 e = masked > 0 ? masked - 1 : 0;
    const U32 v = std::min<U32>(255, std::max(half, a + e));
    return ToneMath::RoundedQuotient(v & keep, 255, keep);
}

// Centred noise about one step wide, then the posterize into `steps` levels.
U32 StepByte(U32 a, U32 steps, U32 amplitude, U32 draw)
{
    const U32 e = ScaledProduct(draw, amplitude);
    const S32 noised = static_cast<S32>(a) + static_cast<S32>(e > 0 ? e - 1 : 0) - static_cast<S32>(amplitude >> 1);
    return ToneMath::PosterizeByte(static_cast<U32>(std::clamp(noised, 0, 255)), steps);
}

U32 MaskPixel(U32 a, U32 p, U32 noise)
{
    U32 out = 0;
    for (U32 k = 0; k < 4; ++k)
        out |= MaskByte(Byte(a, k), Byte(p, k), Byte(noise, k)) << (8 * k);
    return out;
}

U32 StepPixel(U32 a, U32 p, const Amplitudes& amplitudes, U32 noise, U32 bytes)
{
    U32 out = a;
    for (U32 k = 0; k < bytes; ++k) {
        const U32 v = StepByte(Byte(a, k), Byte(p, k), amplitudes.level[k], Byte(noise, k));
        out = (out & ~(0xFFu << (8 * k))) | (v << (8 * k));
    }
    return out;
}

// Per pixel: W1 (and for the GIF modes W2) advance at the first pixel of every step; the
// lane's four noise bytes and its dissolve draw go to `pixel`.
template <BIT Gif, class F>
void Steps(CoreContext& context, const CoreChunk& chunk, F pixel)
{
    DissolveState& random = *context.random;
    for (U32 i = 0; i < chunk.count; ++i) {
        const U32 lane = StepLane(context.spanIndex + i, context.oddFirst);
        if (lane == 0) {
            random.working = DissolveRandom::Step(random.working);
            if constexpr (Gif)
                random.second = DissolveRandom::Step(random.second);
        }
        const U32 noise = static_cast<U32>(random.working >> (32 * lane));
        const U32 x = pixel(chunk.a[i], noise);
        if constexpr (Gif) {
            U32 draw = DissolveRandom::LaneByte(random.second, lane);
            if (Alpha(x) == 255)
                draw &= 0xFE;
            chunk.result[i] = Alpha(x) > draw ? x : chunk.b[i];
        } else {
            chunk.result[i] = x;
        }
    }
}
} // namespace

void SeedMask(CoreContext& context) { SeedNoise(context); }

void SeedStep(CoreContext& context)
{
    SeedNoise(context);
    ComputeAmplitudes(context);
}

void SeedMaskGif(CoreContext& context)
{
    SeedNoise(context);
    context.random->second = context.random->working;
}

void SeedMaskGifChanging(CoreContext& context)
{
    SeedNoise(context);
    context.random->second = DissolveRandom::SeedChanging(context.random->changing);
}

void SeedStepGif(CoreContext& context)
{
    SeedMaskGif(context);
    ComputeAmplitudes(context);
}

void SeedStepGifChanging(CoreContext& context)
{
    SeedMaskGifChanging(context);
    ComputeAmplitudes(context);
}

void MaskDither(CoreContext& context, const CoreChunk& chunk)
{
    const U32 p = context.parameter;
    Steps<false>(context, chunk, [p](U32 a, U32 noise) { return MaskPixel(a, p, noise); });
}

void StepDither(CoreContext& context, const CoreChunk& chunk)
{
    const U32 p = context.parameter;
    const Amplitudes amplitudes = AmplitudesOf(context);
    Steps<false>(context, chunk, [&](U32 a, U32 noise) { return StepPixel(a, p, amplitudes, noise, 4); });
}

void MaskGif(CoreContext& context, const CoreChunk& chunk)
{
    const U32 p = context.parameter;
    Steps<true>(context, chunk, [p](U32 a, U32 noise) { return MaskPixel(a, p, noise); });
}

void StepGif(CoreContext& context, const CoreChunk& chunk)
{
    const U32 p = context.parameter;
    const Amplitudes amplitudes = AmplitudesOf(context);
    // The alpha byte is neither noised nor posterized.
    Steps<true>(context, chunk, [&](U32 a, U32 noise) { return StepPixel(a, p, amplitudes, noise, 3); });
}
} // namespace DrawOpsDither
