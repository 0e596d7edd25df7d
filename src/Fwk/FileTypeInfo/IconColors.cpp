/*
 * Converts between RGB and HSV in integer arithmetic, where quotients are truncated, so a round
 * trip can be slightly off. The three colour getters run a full RgbToHsv through HsvOf for one
 * component, while HueColor goes the other way through HsvToRgb.
 */
#include "Fwk/FileTypeInfo/IconColors.h"

#include <algorithm>

namespace {

SHsv HsvOf(U32 colour)
{
    SHsv hsv;
    RgbToHsv(hsv, {U08(colour >> 16), U08(colour >> 8), U08(colour)});
    return hsv;
}

} // namespace

void RgbToHsv(SHsv& hsv, const SRgb& rgb)
{
    const S32 r = rgb.r, g = rgb.g, b = rgb.b;
    const S32 max = std::max({r, g, b});
    const S32 min = std::min({r, g, b});
    hsv = {0, 0, U08(max)};
    if (max == 0)
        return;
    const S32 d = max - min;
    hsv.s = U08(d * 255 / max);
    // The saturation is 0 exactly when d is 0, since max is at most 255, so greys leave with hue 0
    // before the divisions by d.
    if (hsv.s == 0)
        return;
    // Negative hues wrap round the circle when stored as a byte.
    if (max == r)
        hsv.h = U08((g - b) * 43 / d);
    else if (max == g)
        hsv.h = U08((b - r) * 43 / d + 85);
    else
        hsv.h = U08((r - g) * 43 / d - 85);
}

void HsvToRgb(SRgb& rgb, const SHsv& hsv)
{
    const S32 h = hsv.h, s = hsv.s, v = hsv.v;
    if (s == 0) {
        rgb = {U08(v), U08(v), U08(v)};
        return;
    }
    const S32 sector = h / 43;
    // At full saturation and value, hue 85 (pure green from RgbToHsv) gives sector 1 and f = 252,
    // so q is 3 and the result {3, 255, 0}.
    const S32 f = (h % 43) * 6;
    const U08 p = U08((255 - s) * v >> 8);
    const U08 q = U08((255 - (s * f >> 8)) * v >> 8);
    const U08 t = U08((255 - (s * (255 - f) >> 8)) * v >> 8);
    const U08 V = U08(v);
    switch (sector) {
    case 0: rgb = {V, t, p}; break;
    case 1: rgb = {q, V, p}; break;
    case 2: rgb = {p, V, t}; break;
    case 3: rgb = {p, q, V}; break;
    case 4: rgb = {t, p, V}; break;
    default: rgb = {V, p, q}; break;
    }
}

U08 ColorHue(U32 colour) { return HsvOf(colour).h; }
U08 ColorSaturation(U32 colour) { return HsvOf(colour).s; }
U08 ColorValue(U32 colour) { return HsvOf(colour).v; }

U32 HueColor(U08 hue)
{
    SRgb rgb;
    HsvToRgb(rgb, {hue, 255, 255});
    return 0xFF000000u | U32(rgb.r) << 16 | U32(rgb.g) << 8 | rgb.b;
}
