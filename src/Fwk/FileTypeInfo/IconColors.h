#pragma once
// RGB and HSV conversions with every component in 0 ... 255 (hue in sectors of 43 steps), and
// the hue, saturation and value of 32-bit colours 0xAARRGGBB (alpha ignored).

#include "Main/Types/QTypes.h"

struct SRgb
{
    U08 r = 0, g = 0, b = 0;
    BIT operator==(const SRgb&) const = default;
};

struct SHsv
{
    U08 h = 0, s = 0, v = 0;
    BIT operator==(const SHsv&) const = default;
};

void RgbToHsv(SHsv& hsv, const SRgb& rgb);
void HsvToRgb(SRgb& rgb, const SHsv& hsv);

U08 ColorHue(U32 colour);
U08 ColorSaturation(U32 colour);
U08 ColorValue(U32 colour);
// The colour of the hue at full saturation and value, opaque.
U32 HueColor(U08 hue);
