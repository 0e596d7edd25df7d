/*
 * Finds where two segments join or cross and classifies the meeting in an SSegmentHit.
 * SetDirection must run after the end points are set and again when they change, since Joins and
 * Intersect read the stored direction rather than derive it. Joins compares ends within
 * tolerances, while Intersect compares shared ends exactly and otherwise solves the two line
 * equations.
 */
#include "Fwk/Geometry/CSegment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Ends must meet this closely along the axis of a join.
constexpr F64 AlongTolerance = 1.0 / 256.0;

BIT Near(F64 a, F64 b, F64 tolerance) { return std::fabs(a - b) <= tolerance; }

BIT Within(F64 v, F64 a, F64 b) { return std::min(a, b) <= v && v <= std::max(a, b); }

void Clear(SSegmentHit& hit)
{
    hit.x = hit.y = 0;
    hit.flags = 0;
}

void Place(SSegmentHit& hit, F64 x, F64 y)
{
    hit.x = x;
    hit.y = y;
}

} // namespace

// The caller names the axis, and only that axis's coordinates are compared. Equal ends count as
// Upwards or Leftwards.
U32 CSegment::SetDirection(BIT isVertical)
{
    vertical = isVertical ? 1 : 0;
    if (vertical)
        direction = y2 > y1 ? Downwards : Upwards;
    else
        direction = x2 > x1 ? Rightwards : Leftwards;
    return direction;
}

BIT CSegment::IsClockwise(const CSegment& other) const
{
    const F64 dx = x2 - x1, dy = y2 - y1;
    const F64 odx = other.x2 - other.x1, ody = other.y2 - other.y1;
    // The sign of the cross product, with y growing downwards: from rightwards (1,0) to downwards
    // (0,1) it is 0*0 - 1*1 = -1, so clockwise. Parallel segments give 0 and return false.
    return dy * odx - ody * dx < 0;
}

S32 CSegment::Joins(SSegmentHit& hit, const CSegment& other, F64 tolerance) const
{
    Clear(hit);
    if (direction != other.direction)
        return 0;
    const BIT alongX = direction == Rightwards || direction == Leftwards;
    const auto meets = [&](F64 ox, F64 oy, F64 tx, F64 ty) {
        return alongX ? Near(ox, tx, AlongTolerance) && Near(oy, ty, tolerance)
                      : Near(oy, ty, AlongTolerance) && Near(ox, tx, tolerance);
    };
    // The lower end along the axis is the start for rightwards and downwards segments.
    const BIT forwards = direction == Rightwards || direction == Downwards;
    // Swapping the ends of leftwards and upwards segments lets one pair of tests serve all four
    // directions. AtStart therefore means the end with the lower coordinate, which is x2, y2 for a
    // leftwards segment.
    const F64 lowX = forwards ? x1 : x2, lowY = forwards ? y1 : y2;
    const F64 highX = forwards ? x2 : x1, highY = forwards ? y2 : y1;
    const F64 otherHighX = forwards ? other.x2 : other.x1, otherHighY = forwards ? other.y2 : other.y1;
    const F64 otherLowX = forwards ? other.x1 : other.x2, otherLowY = forwards ? other.y1 : other.y2;
    if (meets(otherHighX, otherHighY, lowX, lowY)) {
        Place(hit, lowX, lowY);
        hit.flags = AtStart;
        return -1;
    }
    if (meets(otherLowX, otherLowY, highX, highY)) {
        Place(hit, highX, highY);
        hit.flags = AtEnd;
        return 1;
    }
    return 0;
}

BIT CSegment::Intersect(SSegmentHit& hit, const CSegment& other, BIT pointOnly) const
{
    const CSegment& a = *this;
    const CSegment& b = other;
    const BIT aVertical = a.x1 == a.x2;

    // Infinite ends would turn the general formula below into NaN, so whole lines are solved from
    // A's slope and intercept.
    if (b.x1 == b.x2 && std::isinf(b.y1) && std::isinf(b.y2)) {
        // A whole vertical line: where A's line crosses it; A itself is not bounded here.
        if (aVertical) {
            Clear(hit);
            return false;
        }
        const F64 s = (a.y2 - a.y1) / (a.x2 - a.x1);
        Place(hit, b.x1, s * b.x1 + (a.y1 - a.x1 * s));
        hit.flags = 0;
        return true;
    }
    if (b.y1 == b.y2 && std::isinf(b.x1) && std::isinf(b.x2)) {
        // A whole horizontal line. A horizontal A never crosses it at one point.
        F64 x = a.x1;
        if (!aVertical) {
            const F64 s = (a.y2 - a.y1) / (a.x2 - a.x1);
            if (s == 0) {
                Clear(hit);
                return false;
            }
            // Solves y = s*x + c for x. For A from (0,0) to (4,2) and the line y = 1, s is 0.5 and
            // c is 0, so x = (0 - 1) / -0.5 = 2.
            x = ((a.y1 - a.x1 * s) - b.y1) / (-s);
        }
        Place(hit, x, b.y1);
        hit.flags = 0;
        return true;
    }

    const BIT sameDirection = a.direction == b.direction;
    const BIT endMeetsStart = a.x2 == b.x1 && a.y2 == b.y1;
    const BIT startMeetsEnd = a.x1 == b.x2 && a.y1 == b.y2;
    const F64 denominator = (a.x1 - a.x2) * (b.y1 - b.y2) - (a.y1 - a.y2) * (b.x1 - b.x2);
    if (denominator == 0) {
        // Parallel: only collinear segments that continue each other meet.
        if (sameDirection && endMeetsStart) {
            Place(hit, a.x2, a.y2);
            hit.flags |= AtEnd;
            return true;
        }
        if (sameDirection && startMeetsEnd) {
            Place(hit, a.x1, a.y1);
            hit.flags |= AtStart;
            return true;
        }
        Clear(hit);
        return false;
    }

    hit.flags = 0;
    hit.spare = 0;
    const F64 c1 = a.x1 * a.y2 - a.y1 * a.x2;
    const F64 c2 = b.x1 * b.y2 - b.x2 * b.y1;
    // Cramer's rule on the two lines. A from (0,2) to (4,2) and B from (1,0) to (1,4) give
    // denominator 16, c1 = -8 and c2 = 4, hence x = 16/16 = 1 and y = 32/16 = 2.
    Place(hit, ((b.x1 - b.x2) * c1 - (a.x1 - a.x2) * c2) / denominator,
          (c1 * (b.y1 - b.y2) - (a.y1 - a.y2) * c2) / denominator);

    // A shared end is taken from the end point itself, before the range test, so rounding in the
    // division cannot move or reject it.
    if (sameDirection && endMeetsStart) {
        Place(hit, a.x2, a.y2);
        hit.flags = AtEnd;
        return true;
    }
    if (sameDirection && startMeetsEnd) {
        Place(hit, a.x1, a.y1);
        hit.flags = AtStart;
        return true;
    }

    const BIT inside = Within(hit.x, a.x1, a.x2) && Within(hit.y, a.y1, a.y2) && Within(hit.x, b.x1, b.x2) &&
                       Within(hit.y, b.y1, b.y2);
    if (!inside) {
        Place(hit, 0, 0);
        return false;
    }
    if (pointOnly)
        return true;

    if (!sameDirection) {
        // A crossing at B's end on the side A faces is not a crossing of A's surface.
        BIT refused = false;
        // B must reach past the hit on the left of A's travel. For A rightwards at y = 2, B from
        // (1,2) to (1,4) lies wholly below and is refused, while B from (1,0) to (1,2) is
        // accepted.
        switch (a.direction) {
        case Rightwards: refused = hit.y <= b.y1 && hit.y <= b.y2; break;
        case Downwards: refused = hit.x >= b.x1 && hit.x >= b.x2; break;
        case Leftwards: refused = hit.y >= b.y1 && hit.y >= b.y2; break;
        default: refused = hit.x <= b.x1 && hit.x <= b.x2; break;
        }
        if (refused) {
            Place(hit, 0, 0);
            return false;
        }
    }

    const F64 d = std::fmod(std::atan2(a.y2 - a.y1, a.x2 - a.x1) - std::atan2(b.y2 - b.y1, b.x2 - b.x1),
                            std::numbers::pi);
    // The test is reversed for leftwards and upwards A. For A rightwards and B downwards, d is 0 -
    // pi/2, so turn is false and the flag is CrossStraight; B upwards gives +pi/2 and
    // CrossTurning.
    const BIT turn = (a.direction > 1) != (d > 0);
    if (sameDirection)
        hit.flags = turn ? AtEnd : AtStart;
    else
        hit.flags = turn ? CrossTurning : CrossStraight;
    return true;
}
