#include "Main/Engine/Render/DrawOpsBlendModes.h"

#include "Main/Engine/Render/DrawOpKernel.h"

#include <array>

using namespace PixelMath;
using DrawOpKernel::PerByte;

namespace DrawOpsBlendModes
{
namespace
{
constexpr U32 Less(U32 x, U32 y) { return x > y ? x - y : 0; } // max(0, x - y)

// The largest v in 0..255 for which fits(v) holds, from a guess within a step or two of it;
// fits holds for 0 and for a prefix. The exact tests decide, the guess only saves work.
template <class F>
constexpr U32 LargestFitting(double guess, F fits)
{
    U32 v = guess < 255 ? static_cast<U32>(std::max(guess, 0.0)) : 255;
    while (v > 0 && !fits(v))
        --v;
    while (v < 255 && fits(v + 1))
        ++v;
    return v;
}

// sqrt(x) by Newton's method, for tables built at compile time.
constexpr double Root(double x)
{
    double r = x > 1 ? x : 1;
    for (U32 i = 0; i < 64; ++i)
        r = (r + x / r) / 2;
    return r;
}

using Scales = std::array<double, 256>;

// sqrt(255 (255 - a)), the blend layer's root, per byte a.
constexpr Scales LayerRoot = [] {
    Scales roots{};
    for (U32 a = 0; a < 256; ++a)
        roots[a] = Root(255.0 * (255 - a));
    return roots;
}();

// The base's share of the room left by the blend layer's root: the largest v with
// v (sqrt(m) + 1) <= n, tested in integers as v^2 m <= (n - v)^2.
constexpr U32 BelowRootPlusOne(U32 a, U64 n)
{
    const U64 m = 255 * (255 - a);
    return LargestFitting(n / (LayerRoot[a] + 1),
                          [=](U64 v) { return v <= n && v * v * m <= (n - v) * (n - v); });
}

// The largest v with v (256 - sqrt(m)) <= n, that is 256 v - n <= v sqrt(m).
constexpr U32 Below256MinusRoot(U32 a, U64 n)
{
    const U64 m = 255 * (255 - a);
    return LargestFitting(n / (256 - LayerRoot[a]), [=](U64 v) {
        return 256 * v <= n || (256 * v - n) * (256 * v - n) <= v * v * m;
    });
}
} // namespace

// The base chooses: a product below 128, a screen of the inverted values from 128 on.
void Overlay(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) {
        return b < 128 ? ScaledProduct(2 * b + 1, a) : 255 - ScaledProduct(510 - 2 * b, 255 - a);
    });
}

// A colour burn by the doubled layer below 128, a colour dodge from 128 on.
void VividLight(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) {
        if (a < 128) {
            const U32 t = 2 * a + 1;
            return ScaledQuotient(Less(b + t, 255), t);
        }
        const U32 t = 2 * a - 255;
        return 255 - ScaledQuotient(Less(255 - b, t), 255 - t);
    });
}

void LinearLight(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return ClampByte(static_cast<S32>(b + 2 * a) - 255); });
}

void PinLight(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return a < 128 ? std::min(b, 2 * a + 1) : std::max(b, 2 * a - 255); });
}

// The parameter's byte of the same position is the hardness: 0 keeps about b, 255 thresholds
// b against a.
void HardMix(CoreContext& context, const CoreChunk& chunk)
{
    const U32 parameter = context.parameter;
    DrawOpKernel::PerPixel(chunk, [parameter](U32 a, U32 b) {
        U32 out = 0;
        for (U32 k = 0; k < 4; ++k) {
            const U32 p = Byte(parameter, k);
            const U32 m = Less(Byte(b, k), ScaledProduct(Byte(a, k), p));
            out |= std::min<U32>(255, 256 * m / (256 - p)) << (8 * k);
        }
        return out;
    });
}

void ColorDodgeBurn(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return ScaledQuotient(Less(a, b), 255 - b); });
}

// The dodge-burn core times the same core on inverted, exchanged operands.
void ColorLight(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) {
        const U32 n = Less(a, b);
        return ScaledProduct(ScaledQuotient(n, 255 - b), ScaledQuotient(n, a));
    });
}

// min(255, floor(255 (b + 1) / (sqrt(255 (255 - a)) + 1))).
void Reflect(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return BelowRootPlusOne(a, 255 * (b + 1)); });
}

// min(255, floor(255 (255 - b) / (256 - sqrt(255 (255 - a))))).
void SquareRootQuotient(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return Below256MinusRoot(a, 255 * (255 - b)); });
}
} // namespace DrawOpsBlendModes
