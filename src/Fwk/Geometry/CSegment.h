#pragma once
// CSegment: a line segment of level paths and object physics (y grows downwards). Knows its
// axis direction, the turn between two segments, how two axis-aligned segments join end to end,
// and where and how two segments cross. A plain value type.

#include "Main/Types/QTypes.h"

// The result of CSegment::Joins and CSegment::Intersect.
struct SSegmentHit
{
    F64 x = 0;
    F64 y = 0;
    U32 flags = 0;
    U32 spare = 0;
};

class CSegment
{
public:
    // Direction codes: along which axis and which way the segment runs.
    static constexpr U32 Rightwards = 0;
    static constexpr U32 Downwards = 1;
    static constexpr U32 Leftwards = 2;
    static constexpr U32 Upwards = 3;

    // Hit flags: the other segment adjoins or crosses at the lower (1) or upper (2) end, or a
    // segment of another direction crosses without (4) or with (8) a turn.
    static constexpr U32 AtStart = 1;
    static constexpr U32 AtEnd = 2;
    static constexpr U32 CrossStraight = 4;
    static constexpr U32 CrossTurning = 8;

    // Stores the axis flag and returns the direction code it gives with the end points.
    U32 SetDirection(BIT isVertical);
    // True when the other segment turns clockwise from this one.
    BIT IsClockwise(const CSegment& other) const;
    // -1 when the other segment of the same direction adjoins this one's lower end along the
    // axis, +1 at its upper end, 0 otherwise. The ends must meet within 1/256 along the axis
    // and within the tolerance across it; the hit is this segment's meeting end.
    S32 Joins(SSegmentHit& hit, const CSegment& other, F64 tolerance) const;
    // Where this segment meets the other; a segment with infinite ends stands for a whole
    // vertical or horizontal line. Without pointOnly the hit's flags classify the crossing.
    BIT Intersect(SSegmentHit& hit, const CSegment& other, BIT pointOnly) const;

    F64 x1 = 0, y1 = 0;
    F64 x2 = 0, y2 = 0;
    U32 vertical = 0;
    U32 direction = 0;
};
