#include "Main/Engine/Render/DrawOpsTone.h"

#include "Main/Engine/Render/DrawOpKernel.h"
#include "Main/Engine/Render/ToneMath.h"

#include <cstring>

using namespace PixelMath;
using namespace ToneMath;
using DrawOpKernel::PerPixel;

namespace DrawOpsTone
{
namespace
{
// The extension as the cores read it. E0 and E1 are its first two words, pixel-shaped; the
// colour box is five packed blue-green-red triples and a mode byte.
struct Settings
{
    U32 e0 = 0;
    U32 e1 = 0;
    U08 upper[3]{}, lower[3]{}, upperFade[3]{}, lowerFade[3]{}, replacement[3]{};
    U32 mode = 0; // 0 linear, 1 approximate linear, 2 clamping
};
static_assert(sizeof(Settings) <= sizeof(CoreContext::state));

const Settings& SettingsOf(const CoreContext& context) { return *reinterpret_cast<const Settings*>(context.state); }

constexpr U32 Sat(U32 v) { return std::min<U32>(255, v); }

// sat(mul(hi, t) + mul(lo, 255 - t)): the two weights sum to 256, so it never clamps.
constexpr U32 Ramp(U32 hi, U32 lo, U32 t) { return ScaledProduct(hi, t) + ScaledProduct(lo, 255 - t); }

// The duotone of grey level t: E1's colour at 0, E0's at 255; alpha 0.
constexpr U32 Duo(U32 e0, U32 e1, U32 t)
{
    return Pack(Ramp(Byte(e0, 0), Byte(e1, 0), t), Ramp(Byte(e0, 1), Byte(e1, 1), t), Ramp(Byte(e0, 2), Byte(e1, 2), t), 0);
}

// Colorize-with: per channel, the grey g levelled by E1.c .. E0.c scales the normalised colour.
U32 LevelledColour(U32 g, U32 normal, const Settings& s)
{
    U32 out = 0;
    for (U32 c = 0; c < 3; ++c)
        out |= ScaledProduct(Byte(normal, c), Levels(g, Byte(s.e1, c), Byte(s.e0, c))) << (8 * c);
    return out;
}

// Luminize: per channel, v.c levelled by E1.c .. E0.c and mapped from E1.alpha to E0.alpha,
// scaled by the normalised colour.
U32 Luminance(U32 v, U32 normal, const Settings& s)
{
    U32 out = 0;
    for (U32 c = 0; c < 3; ++c) {
        const U32 t = Levels(Byte(v, c), Byte(s.e1, c), Byte(s.e0, c));
        out |= ScaledProduct(Ramp(Alpha(s.e0), Alpha(s.e1), t), Byte(normal, c)) << (8 * c);
    }
    return out;
}

// Closeness of x to the box on one channel: 255 inside or where its side has no fade width,
// falling to 0 at the fade limit.
U32 Closeness(U32 x, const Settings& s, U32 c)
{
    const U32 u = s.upper[c], l = s.lower[c], uf = s.upperFade[c], lf = s.lowerFade[c];
    U32 distance = 0, width = 0;
    if (x > u) {
        distance |= std::min(x, uf) > u ? std::min(x, uf) - u : 0;
        width |= uf > u ? uf - u : 0;
    }
    if (x < l) {
        distance |= l > std::max(x, lf) ? l - std::max(x, lf) : 0;
        width |= l > lf ? l - lf : 0;
    }
    return 255 - Ratio(distance, width);
}

// amul(p, q): the fast product of the halves rounded up, about p q / 255.
constexpr U32 ApproximateProduct(U32 p, U32 q) { return FastProduct(Half(p), Half(q)); }

// x moved toward y by weight v (0..255) in the extension's blend mode.
U32 Blend(U32 x, U32 y, U32 v, U32 mode)
{
    switch (mode) {
    case 0: return (x * (256 - (v + (v >> 7))) + y * (v + (v >> 7))) >> 8;
    case 1: return Sat(ApproximateProduct(y, v) + ApproximateProduct(x, 255 - v));
    default: {
        const U32 s = std::min(x, 255 - v);
        const U32 sum = Sat(std::min(y, v) + s);
        return std::max(sum > 255 - v ? sum - (255 - v) : 0, s);
    }
    }
}

// The tested pixel x moved toward colour c by its closeness to the box; the alpha moves toward
// opaque, inverted going in and coming out.
U32 Replace(U32 x, U32 c, const Settings& s)
{
    U32 k[3];
    BIT inside = true;
    for (U32 ch = 0; ch < 3; ++ch) {
        k[ch] = Closeness(Byte(x, ch), s, ch);
        inside = inside && Byte(x, ch) >= s.lower[ch] && Byte(x, ch) <= s.upper[ch];
    }
    const U32 m = ((k[2] + (k[2] >> 7)) * ((k[1] * (k[0] + (k[0] >> 7))) >> 8)) >> 8;
    // With a red closeness from 128 up the weight's low bit is toggled for the colour and set
    // for the alpha, so that a zero product still moves the alpha.
    const BIT toggle = k[2] >= 128;
    const U32 w = inside ? 255 : (toggle ? m ^ 1 : m);
    const U32 wa = inside ? 255 : (toggle ? m | 1 : m);
    U32 out = (255 - Blend(255 - Alpha(x), 0, wa, s.mode)) << 24;
    for (U32 ch = 0; ch < 3; ++ch)
        out |= Blend(Byte(x, ch), Byte(c, ch), w, s.mode) << (8 * ch);
    return out;
}
} // namespace

void ReadExtension(CoreContext& context)
{
    Settings s;
    const U08* e = context.extension->bytes.data();
    std::memcpy(&s.e0, e, 4);
    std::memcpy(&s.e1, e + 4, 4);
    std::memcpy(s.upper, e, 3);
    std::memcpy(s.lower, e + 3, 3);
    std::memcpy(s.upperFade, e + 6, 3);
    std::memcpy(s.lowerFade, e + 9, 3);
    std::memcpy(s.replacement, e + 12, 3);
    s.mode = std::min<U32>(2, e[15] & 3);
    std::memcpy(context.state, &s, sizeof s);
}

void Duotone(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    PerPixel(chunk, [&](U32 a, U32) {
        const U32 t = Levels(Grey(a), Alpha(s.e1), Alpha(s.e0));
        return Duo(s.e0, s.e1, t) | (a & 0xFF000000);
    });
}

void DuotoneWith(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    PerPixel(chunk, [&](U32 a, U32 b) {
        const U32 d = Duo(s.e0, s.e1, Levels(Grey(b), Alpha(s.e1), Alpha(s.e0)));
        // Each byte of A weighs the toned byte against B's; the toned alpha is 0.
        U32 out = 0;
        for (U32 k = 0; k < 4; ++k)
            out |= Ramp(Byte(d, k), Byte(b, k), Byte(a, k)) << (8 * k);
        return out;
    });
}

void Colorize(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    PerPixel(chunk, [&](U32 a, U32) {
        const U32 t = Levels(Grey(a), Alpha(s.e1), Alpha(s.e0));
        return Pack(ScaledProduct(Byte(s.e0, 0), t), ScaledProduct(Byte(s.e0, 1), t), ScaledProduct(Byte(s.e0, 2), t),
                    Alpha(a));
    });
}

void ColorizeWith(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    PerPixel(chunk, [&](U32 a, U32 b) {
        return LevelledColour(Grey(b), Normalised(a), s) | (b & 0xFF000000);
    });
}

void Luminize(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    PerPixel(chunk, [&](U32 a, U32) {
        return Luminance(a, Normalised(a), s) | (a & 0xFF000000);
    });
}

void LuminizeWith(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    PerPixel(chunk, [&](U32 a, U32 b) {
        return Luminance(Grey(a) * 0x010101u, Normalised(b), s) | (a & 0xFF000000);
    });
}

void ReplaceColour(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    const U32 c = Pack(s.replacement[0], s.replacement[1], s.replacement[2], 0);
    PerPixel(chunk, [&](U32 a, U32) { return Replace(a, c, s); });
}

void ReplaceColourWith(CoreContext& context, const CoreChunk& chunk)
{
    const Settings& s = SettingsOf(context);
    PerPixel(chunk, [&](U32 a, U32 b) { return Replace(b, a, s); });
}
} // namespace DrawOpsTone
