#pragma once
// Integer rectangle tests of hit testing and a modulo that never goes negative. Rectangles are
// half-open: a point belongs when left <= x < right and top <= y < bottom.

#include "Main/Types/QTypes.h"

struct SIntRect
{
    S32 left, top, right, bottom;
};

// x modulo d in 0..d-1 for d > 0 (-3 mod 5 is 2). d = 0 gives 0; d < 0 keeps the sign
// rules of truncating division.
S32 PositiveModulo(S32 x, S32 d);

BIT PointInRect(S32 x, S32 y, S32 left, S32 top, S32 right, S32 bottom);
// Inside the rectangle and inside the clip rectangle.
BIT PointInRectClipped(S32 x, S32 y, S32 left, S32 top, S32 right, S32 bottom, const SIntRect& clip);
// Rectangles that only touch do not overlap.
BIT RectsOverlap(S32 left1, S32 top1, S32 right1, S32 bottom1, S32 left2, S32 top2, S32 right2, S32 bottom2);
