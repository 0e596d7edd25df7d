#pragma once
// Wide intermediate values brought back into the 32-bit range of coordinates and sizes.

#include "Main/Types/QTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

constexpr S32 SaturateS32(S64 value)
{
    return S32(std::clamp<S64>(value, std::numeric_limits<S32>::min(), std::numeric_limits<S32>::max()));
}

// Truncated toward zero and held inside the range; NaN gives 0.
inline S32 TruncateS32(F64 value)
{
    // Inside (-2^31 - 1, 2^31) the conversion itself truncates toward zero and fits.
    if (value > -2147483649.0 && value < 2147483648.0)
        return S32(value);
    if (std::isnan(value))
        return 0;
    return value < 0 ? std::numeric_limits<S32>::min() : std::numeric_limits<S32>::max();
}

// Truncated toward zero and held inside the 64-bit range; NaN gives 0.
inline S64 TruncateS64(F64 value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double above the range; every double below it converts exactly.
    constexpr F64 limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<S64>::max();
    if (value < -limit)
        return std::numeric_limits<S64>::min();
    return S64(value);
}
