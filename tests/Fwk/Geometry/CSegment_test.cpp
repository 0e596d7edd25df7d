/*
 * Checks the segment operations that work on end points and a direction code, and a few rectangle
 * and modulo helpers. Joins tells whether two segments of one direction continue each other at an
 * end, and Intersect finds a common point. Both leave their result in an SSegmentHit, which the
 * tests fill with odd values first to see what is overwritten and what is kept. y grows downwards.
 */
#include "Fwk/Geometry/CSegment.h"
#include "Fwk/Geometry/Geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr F64 Inf = std::numeric_limits<F64>::infinity();

// The direction is worked out from the coordinates, so they are set before SetDirection; vertical
// chooses whether the y pair or the x pair decides.
CSegment Seg(F64 x1, F64 y1, F64 x2, F64 y2, BIT vertical = false)
{
    CSegment s;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    s.SetDirection(vertical);
    return s;
}

// A segment of length zero counts as Leftwards or Upwards, since it takes a greater second
// coordinate to give Rightwards or Downwards.
TEST(CSegment, DirectionCodes)
{
    EXPECT_EQ(Seg(0, 0, 5, 0).direction, CSegment::Rightwards);
    EXPECT_EQ(Seg(5, 0, 0, 0).direction, CSegment::Leftwards);
    EXPECT_EQ(Seg(3, 0, 3, 0).direction, CSegment::Leftwards);
    EXPECT_EQ(Seg(0, 0, 0, 5, true).direction, CSegment::Downwards);
    EXPECT_EQ(Seg(0, 5, 0, 0, true).direction, CSegment::Upwards);
    EXPECT_EQ(Seg(0, 3, 0, 3, true).direction, CSegment::Upwards);
    EXPECT_TRUE(Seg(0, 0, 10, 0).IsClockwise(Seg(0, 0, 0, 10, true)));
    EXPECT_FALSE(Seg(0, 0, 0, 10, true).IsClockwise(Seg(0, 0, 10, 0)));
}

// AtStart and AtEnd go by coordinate, not by travel: 20 to 10 followed by 10 to 0 meets at the
// lower end and gives -1. The tolerance applies across the direction; along it the limit is 1/256
// = 0.00390625, so 10.0039 joins 10 while 9.99 does not. The point reported is the segment's own
// end, (10, 0) and not (10, 0.5).
TEST(CSegment, Joins)
{
    struct Case
    {
        const char* name;
        CSegment self, other;
        F64 tolerance;
        S32 result;
        F64 x, y;
        U32 flags;
    };
    const Case cases[] = {
        {"rightwards at the upper end", Seg(0, 0, 10, 0), Seg(10, 0.5, 20, 0.5), 1, 1, 10, 0, CSegment::AtEnd},
        {"across beyond the tolerance", Seg(0, 0, 10, 0), Seg(10, 0.5, 20, 0.5), 0.25, 0, 0, 0, 0},
        {"rightwards at the lower end", Seg(10, 0, 20, 0), Seg(0, 0, 10.0039, 0), 0, -1, 10, 0, CSegment::AtStart},
        {"along beyond 1/256", Seg(10, 0, 20, 0), Seg(0, 0, 9.99, 0), 1, 0, 0, 0, 0},
        {"leftwards at the lower end", Seg(20, 0, 10, 0), Seg(10, 0, 0, 0), 0, -1, 10, 0, CSegment::AtStart},
        {"upwards at the upper end", Seg(0, 10, 0, 0, true), Seg(0.5, 20, 0.5, 10, true), 1, 1, 0, 10, CSegment::AtEnd},
        {"different directions", Seg(0, 0, 10, 0), Seg(10, 0, 10, 10, true), 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from 7s so that an untouched hit shows up: a failed join must clear the point and
        // the flags.
        SSegmentHit hit{7, 7, 7, 0};
        EXPECT_EQ(c.self.Joins(hit, c.other, c.tolerance), c.result);
        EXPECT_EQ(hit.x, c.x);
        EXPECT_EQ(hit.y, c.y);
        EXPECT_EQ(hit.flags, c.flags);
    }
}

// The diagonals y = x and y = 10 - x meet at x = 5. When pointOnly is false the directions matter
// too: that crossing is AtEnd or AtStart depending on the order of the two segments, and a meeting
// at B's upper end is refused though pointOnly accepts it.
TEST(CSegment, IntersectionClasses)
{
    struct Case
    {
        const char* name;
        CSegment a, b;
        BIT pointOnly;
        BIT result;
        F64 x, y;
        U32 flags;
    };
    const Case cases[] = {
        {"crossing diagonals", Seg(0, 0, 10, 10), Seg(0, 10, 10, 0), true, true, 5, 5, 0},
        {"lines cross outside both", Seg(0, 0, 1, 1), Seg(10, 0, 9, 1), true, false, 0, 0, 0},
        {"same direction, turning", Seg(0, 0, 10, 10), Seg(0, 10, 10, 0), false, true, 5, 5, CSegment::AtEnd},
        {"same direction, not turning", Seg(0, 10, 10, 0), Seg(0, 0, 10, 10), false, true, 5, 5, CSegment::AtStart},
        {"across a downwards segment", Seg(0, 5, 10, 5), Seg(5, 0, 5, 10, true), false, true, 5, 5,
         CSegment::CrossStraight},
        {"across an upwards segment", Seg(0, 5, 10, 5), Seg(5, 10, 5, 0, true), false, true, 5, 5,
         CSegment::CrossTurning},
        {"at the upper end of B, refused", Seg(0, 0, 10, 0), Seg(5, 0, 5, 10, true), false, false, 0, 0, 0},
        {"at the upper end of B, point only", Seg(0, 0, 10, 0), Seg(5, 0, 5, 10, true), true, true, 5, 0, 0},
        {"continuing, not parallel", Seg(0, 0, 10, 0), Seg(10, 0, 20, 5), false, true, 10, 0, CSegment::AtEnd},
        {"continued at the start", Seg(10, 0, 20, 5), Seg(0, 0, 10, 0), true, true, 10, 0, CSegment::AtStart},
        {"parallel apart", Seg(0, 0, 10, 0), Seg(0, 1, 10, 1), true, false, 0, 0, 0},
        {"collinear, opposite directions", Seg(0, 0, 10, 0), Seg(20, 0, 10, 0), true, false, 0, 0, 0},
        {"infinite vertical line", Seg(0, 0, 10, 10), Seg(3, -Inf, 3, Inf), true, true, 3, 3, 0},
        {"infinite vertical line, vertical A", Seg(2, 0, 2, 9), Seg(3, -Inf, 3, Inf), true, false, 0, 0, 0},
        {"infinite horizontal line", Seg(0, 0, 10, 10), Seg(-Inf, 4, Inf, 4), true, true, 4, 4, 0},
        {"infinite horizontal line, vertical A", Seg(2, 0, 2, 9), Seg(-Inf, 4, Inf, 4), true, true, 2, 4, 0},
        {"infinite horizontal line, horizontal A", Seg(0, 1, 9, 1), Seg(-Inf, 4, Inf, 4), true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags start at 0 because Intersect can add to what the caller passed.
        SSegmentHit hit{7, 7, 0, 9};
        EXPECT_EQ(c.a.Intersect(hit, c.b, c.pointOnly), c.result);
        EXPECT_EQ(hit.x, c.x);
        EXPECT_EQ(hit.y, c.y);
        EXPECT_EQ(hit.flags, c.flags);
    }
}

TEST(CSegment, CollinearJoinKeepsTheCallersFlags)
{
    SSegmentHit hit{0, 0, 0x10, 9};
    EXPECT_TRUE(Seg(0, 0, 10, 0).Intersect(hit, Seg(10, 0, 20, 0), false));
    EXPECT_EQ(hit.x, 10);
    EXPECT_EQ(hit.flags, 0x10u | CSegment::AtEnd);
    EXPECT_EQ(hit.spare, 9u);
    // Bits kept from the first call would make the exact comparison below fail.
    hit.flags = 0;
    EXPECT_TRUE(Seg(10, 0, 20, 0).Intersect(hit, Seg(0, 0, 10, 0), false));
    EXPECT_EQ(hit.flags, CSegment::AtStart);
}

// Left and top edges belong to a rectangle, right and bottom edges do not, so two rectangles that
// merely share an edge do not overlap.
TEST(Geometry, RectanglesAndModulo)
{
    EXPECT_FALSE(PointInRect(10, 0, 0, 0, 10, 10));
    EXPECT_TRUE(PointInRect(0, 0, 0, 0, 10, 10));
    EXPECT_FALSE(PointInRect(0, 10, 0, 0, 10, 10));
    EXPECT_TRUE(PointInRectClipped(5, 5, 0, 0, 10, 10, {4, 4, 6, 6}));
    EXPECT_FALSE(PointInRectClipped(3, 5, 0, 0, 10, 10, {4, 4, 6, 6}));
    EXPECT_FALSE(RectsOverlap(0, 0, 10, 10, 10, 0, 20, 10));
    EXPECT_TRUE(RectsOverlap(0, 0, 10, 10, 9, 9, 20, 20));
    EXPECT_FALSE(RectsOverlap(0, 0, 10, 10, 0, 10, 10, 20));

    // The lowest S32 is -2^31, and 2^31 leaves 2 on division by 7, so the result is 7 - 2 = 5. A
    // divisor of 0 gives 0.
    const struct { S32 x, d, result; } mods[] = {
        {-3, 5, 2}, {-5, 5, 0}, {7, 5, 2}, {0, 5, 0}, {std::numeric_limits<S32>::min(), 7, 5}, {4, 0, 0},
    };
    for (const auto& m : mods)
        EXPECT_EQ(PositiveModulo(m.x, m.d), m.result) << m.x << " mod " << m.d;
}

} // namespace
