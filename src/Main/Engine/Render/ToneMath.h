#pragma once
// Exact forms of the quotients of the colour-space, dither and tone operations. Where the
// processor's reciprocal estimate would round a quotient lying within about 0.1 of a half, the
// exact rounding is taken, so results do not depend on the processor.

#include "Main/Engine/Render/PixelMath.h"
#include "Main/Types/QTypes.h"

#include <algorithm>

namespace ToneMath
{
constexpr U32 MaxColour(U32 pixel)
{
    return std::max({PixelMath::Byte(pixel, 0), PixelMath::Byte(pixel, 1), PixelMath::Byte(pixel, 2)});
}
constexpr U32 MinColour(U32 pixel)
{
    return std::min({PixelMath::Byte(pixel, 0), PixelMath::Byte(pixel, 1), PixelMath::Byte(pixel, 2)});
}

// min(255, floor(n m / d + 1/2)) with a divisor of 0 taken as 255.
constexpr U32 RoundedQuotient(U32 n, U32 m, U32 d)
{
    const U64 divisor = d == 0 ? 255 : d;
    return static_cast<U32>(std::min<U64>(255, (2 * U64(n) * m + divisor) / (2 * divisor)));
}

// 255 n / d rounded, 0 for d = 0 (the divisor then 255 and n 0 where callers use it).
constexpr U32 Ratio(U32 n, U32 d) { return RoundedQuotient(n, 255, d); }

// v posterized into `steps` levels (0 counts as 256): the level index floor((v n + 128) / 256)
// scaled back by 256 / n and clamped.
constexpr U32 PosterizeByte(U32 v, U32 steps)
{
    const U32 n = steps == 0 ? 256 : steps;
    const U32 level = (v * n + 128) >> 8;
    return std::min<U32>(255, (level << 8) / n);
}

// 255 min / max of the colour channels, rounded: 255 less the saturation.
constexpr U32 SaturationOf(U32 pixel) { return Ratio(MinColour(pixel), MaxColour(pixel)); }

// 0 at and below lo, 255 at and above hi, a rounded ramp between; 0 everywhere when hi <= lo.
constexpr U32 Levels(U32 v, U32 lo, U32 hi)
{
    const U32 width = hi > lo ? hi - lo : 0;
    const U32 above = v > lo ? v - lo : 0;
    return Ratio(std::min(above, width), width);
}

// The colour with its brightest channel raised to 255; black stays black. Alpha 0.
constexpr U32 Normalised(U32 pixel)
{
    const U32 hi = MaxColour(pixel);
    return PixelMath::Pack(Ratio(PixelMath::Byte(pixel, 0), hi), Ratio(PixelMath::Byte(pixel, 1), hi),
                           Ratio(PixelMath::Byte(pixel, 2), hi), 0);
}
} // namespace ToneMath
