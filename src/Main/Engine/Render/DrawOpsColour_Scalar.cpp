/*
 * Computes the greyscale, posterize, hue, saturation, value and light operations one pixel at a
 * time. Each operation hands PerPixel or PerByte a small function that takes packed values of A
 * and B and returns the packed result. Nothing is carried from one pixel to the next; the one
 * input besides the pixels is context.parameter, which some operations read once per chunk. The
 * four light effects share one body and differ just in their weight.
 */
#include "Main/Engine/Render/DrawOpsColour.h"

#include "Main/Engine/Render/DrawOpKernel.h"
#include "Main/Engine/Render/ToneMath.h"

using namespace PixelMath;
using namespace ToneMath;
using DrawOpKernel::PerByte;
using DrawOpKernel::PerPixel;

namespace DrawOpsColour
{
namespace
{
// The mask comes first, as higher bits would carry into the neighbouring copies; 0x40 becomes
// 0x40404040.
constexpr U32 Replicate(U32 v) { return (v & 0xFF) * 0x01010101u; }
constexpr U32 WithAlpha(U32 rgb, U32 alpha) { return (rgb & RgbMask) | (alpha << 24); }
constexpr BIT IsGrey(U32 a) { return Byte(a, 0) == Byte(a, 1) && Byte(a, 1) == Byte(a, 2); }

// f(byte, k) on each of A's four bytes.
template <class F>
U32 EachByte(U32 a, F f)
{
    U32 out = 0;
    // The alpha byte goes through f like the colours. Its result is cut to eight bits so that a
    // wide value cannot spill into the next byte.
    for (U32 k = 0; k < 4; ++k)
        out |= (f(Byte(a, k)) & 0xFF) << (8 * k);
    return out;
}

// The light effects: colour min(255, sp(B.c, k) + A.c), alpha sp(B.alpha, k).
template <class Weight>
void Light(const CoreChunk& chunk, Weight weight)
{
    PerPixel(chunk, [&](U32 a, U32 b) {
        const U32 k = weight(a, b);
        U32 out = ScaledProduct(Alpha(b), k) << 24;
        // A is added unscaled, so the sum can pass 255 and must be clamped before the shift, or it
        // would carry into the next channel. A's alpha counts here just through the weight.
        for (U32 c = 0; c < 3; ++c)
            out |= std::min<U32>(255, ScaledProduct(Byte(b, c), k) + Byte(a, c)) << (8 * c);
        return out;
    });
}

// sp(A.alpha, A.c) per colour channel: A premultiplied, the colour as the widened factor.
constexpr U32 Premultiplied(U32 a, U32 c) { return ScaledProduct(Alpha(a), Byte(a, c)); }
} // namespace

void Grey(CoreContext&, const CoreChunk& chunk)
{
    // The qualifier is needed: inside this namespace plain Grey names the operation itself.
    PerPixel(chunk, [](U32 a, U32) { return WithAlpha(PixelMath::Grey(a) * 0x010101u, Alpha(a)); });
}

void GreyWith(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32 b) {
        const U32 g = PixelMath::Grey(b);
        U32 out = b & 0xFF000000;
        for (U32 c = 0; c < 3; ++c) {
            // A's channel is the mixing weight: 255 favours the grey, 0 favours B's own colour.
            const U32 share = Byte(a, c);
            out |= std::min<U32>(255, ScaledProduct(g, share) + ScaledProduct(Byte(b, c), 255 - share)) << (8 * c);
        }
        return out;
    });
}

void Posterize(CoreContext& context, const CoreChunk& chunk)
{
    const U32 p = context.parameter;
    PerPixel(chunk, [p](U32 a, U32) {
        U32 out = 0;
        // P supplies the values and A the step counts, alpha included, so A acts as a map of how
        // coarse each byte becomes.
        for (U32 k = 0; k < 4; ++k)
            out |= PosterizeByte(Byte(p, k), Byte(a, k)) << (8 * k);
        return out;
    });
}

void PosterizeWith(CoreContext&, const CoreChunk& chunk)
{
    // The arguments are swapped because PosterizeByte takes the value first and the step count
    // second.
    PerByte(chunk, [](U32 a, U32 b) { return PosterizeByte(b, a); });
}

void Hue(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32) {
        const U32 lo = MinColour(a), range = MaxColour(a) - lo;
        // Colours 50, 70, 150 give lo 50 and range 100, hence 0, 51, 255. Alpha takes no part in
        // lo and may lie below it, so the difference is floored at 0.
        const U32 r = EachByte(a, [&](U32 x) { return RoundedQuotient(x > lo ? x - lo : 0, 255, range); });
        // A result without colour becomes opaque white; the test ignores alpha.
        return (r & RgbMask) == 0 ? 0xFFFFFFFF : r;
    });
}

void HueRaw(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32) {
        const U32 lo = MinColour(a);
        return EachByte(a, [&](U32 x) { return x > lo ? x - lo : 0; });
    });
}

void HueSaturated(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32) {
        const U32 hi = MaxColour(a);
        // Colours 40, 80, 100 become 102, 204, 255: the ratios between channels stay and the
        // largest reaches full scale.
        const U32 r = EachByte(a, [&](U32 x) { return RoundedQuotient(x, 255, hi); });
        return (r & RgbMask) == 0 ? 0xFFFFFFFF : r;
    });
}

void HueValued(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32) {
        // Greys pass through unchanged, which also keeps the divisor hi - lo below from being
        // zero.
        if (IsGrey(a))
            return a;
        // Colours 50, 70, 150 become 0, 30, 150, so the largest channel keeps its value.
        const U32 lo = MinColour(a), hi = MaxColour(a);
        // The alpha byte's difference wraps below the smallest channel; the quotient clamps.
        return EachByte(a, [&](U32 x) { return RoundedQuotient((x - lo) & 0xFF, hi, hi - lo); });
    });
}

void Saturation(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32) { return Replicate(SaturationOf(a)); });
}

void SaturationColour(CoreContext& context, const CoreChunk& chunk)
{
    const U32 p = context.parameter;
    PerPixel(chunk, [p](U32 a, U32) {
        const U32 s = SaturationOf(a);
        // Screen: the inverses are multiplied and the product inverted. All four bytes, alpha too,
        // come from P; A gives just s.
        return EachByte(p, [&](U32 pc) { return 255 - ScaledProduct(255 - s, 255 - pc); });
    });
}

void Value(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32) { return Replicate(MaxColour(a)); });
}

void ValueColour(CoreContext& context, const CoreChunk& chunk)
{
    const U32 p = context.parameter;
    PerPixel(chunk, [p](U32 a, U32) {
        const U32 v = MaxColour(a);
        return EachByte(p, [&](U32 pc) { return ScaledProduct(v, pc); });
    });
}

void LightFx(CoreContext&, const CoreChunk& chunk)
{
    Light(chunk, [](U32 a, U32) { return Alpha(a); });
}

void DarkFx(CoreContext&, const CoreChunk& chunk)
{
    Light(chunk, [](U32 a, U32) { return 255 - Alpha(a); });
}

void LightFxBackground(CoreContext&, const CoreChunk& chunk)
{
    // B is weighted by its own alpha, so that alpha is also scaled by itself.
    Light(chunk, [](U32, U32 b) { return Alpha(b); });
}

void DarkFxBackground(CoreContext&, const CoreChunk& chunk)
{
    Light(chunk, [](U32, U32 b) { return 255 - Alpha(b); });
}

void Ghost(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32 b) {
        U32 out = b & 0xFF000000;
        for (U32 c = 0; c < 3; ++c)
            out |= std::min<U32>(255, Byte(b, c) + Premultiplied(a, c)) << (8 * c);
        return out;
    });
}

void Silhouette(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32 b) {
        U32 out = 0;
        for (U32 c = 0; c < 3; ++c) {
            const U32 sum = Byte(b, c) + Premultiplied(a, c);
            // Keeps just what exceeds 255: 200 + 100 gives 45, and a sum up to 255 gives 0. The
            // largest sum, 510, still fits a byte.
            out |= (sum > 255 ? sum - 255 : 0) << (8 * c);
        }
        return out;
    });
}
} // namespace DrawOpsColour
