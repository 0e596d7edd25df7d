/*
 * Plain integer arithmetic and comparisons without shared state; the clipped test is two calls of
 * PointInRect.
 */
#include "Fwk/Geometry/Geometry.h"

S32 PositiveModulo(S32 x, S32 d)
{
    if (d == 0)
        return 0;
    // 64 bits, so the most negative x and d cannot overflow.
    S64 value = x;
    const S64 divisor = d;
    // For x = -3 and d = 5 this gives 5 - 3 = 2. For x = -5 it gives 5 - 0 = 5, which the last
    // modulo brings back to 0.
    if (value < 0)
        value = divisor - ((-value) % divisor);
    return static_cast<S32>(value % divisor);
}

BIT PointInRect(S32 x, S32 y, S32 left, S32 top, S32 right, S32 bottom)
{
    return left <= x && x < right && top <= y && y < bottom;
}

BIT PointInRectClipped(S32 x, S32 y, S32 left, S32 top, S32 right, S32 bottom, const SIntRect& clip)
{
    return PointInRect(x, y, left, top, right, bottom) &&
           PointInRect(x, y, clip.left, clip.top, clip.right, clip.bottom);
}

BIT RectsOverlap(S32 left1, S32 top1, S32 right1, S32 bottom1, S32 left2, S32 top2, S32 right2, S32 bottom2)
{
    return left1 < right2 && right1 > left2 && top1 < bottom2 && bottom1 > top2;
}
