/*
 * Builds one-sided segments in level or object coordinates, keeps their junctions in order and
 * finds where a movement line runs against them. A segment's direction is set when it is built,
 * and the junction sort later picks its coordinate from it. The store hands out junction runs from
 * large blocks that stay in place.
 */
#include "_InstanceClasses/CollisionSegment.h"

#include "_DataClasses/DPhysics.h"

#include <algorithm>

CollisionSegment::CollisionSegment(F64 x1, F64 y1, F64 x2, F64 y2, U32 prop0, U32 prop1, U32 prop2, U32 prop3,
                                   U64 axis)
    : Props{prop0, prop1, prop2, prop3}
{
    Geometry.x1 = x1, Geometry.y1 = y1, Geometry.x2 = x2, Geometry.y2 = y2;
    Geometry.SetDirection(x2 == x1);
    Geometry.vertical = U32(axis);
}

CollisionSegment::CollisionSegment(PhysCell* owner, const Sx<DPhysicsItem>& item, F64 x, F64 y, F64 width,
                                   F64 height, U08 flips)
    : Owner(owner)
{
    // Without an item the segment keeps its owner but has default geometry and properties.
    if (!item)
        return;
    const DPhysicsItem& t = *item;
    CSegment& g = Geometry;
    // Flip 1 with width 32 turns (0, 0)-(32, 16) into (0, 16)-(32, 0): each point is mirrored and
    // the ends change places. Both flips together are a half turn, which keeps the side, so the
    // ends stay in order.
    switch (flips & 3) {
    case 0:
        g.x1 = x + t.x1, g.y1 = y + t.y1, g.x2 = x + t.x2, g.y2 = y + t.y2;
        break;
    case 1:
        g.x1 = x + width - t.x2, g.y1 = y + t.y2, g.x2 = x + width - t.x1, g.y2 = y + t.y1;
        break;
    case 2:
        g.x1 = x + t.x2, g.y1 = y + height - t.y2, g.x2 = x + t.x1, g.y2 = y + height - t.y1;
        break;
    default:
        g.x1 = x + width - t.x1, g.y1 = y + height - t.y1, g.x2 = x + width - t.x2, g.y2 = y + height - t.y2;
        break;
    }
    // Set from the placed ends, because a flip can reverse the template's direction.
    g.SetDirection((t.value & 1) != 0);
    Props = t.properties;
}

namespace {

// One family of orders: by one coordinate, descending or ascending, ties by kind.
template <F64 SegmentJunction::*Coordinate, bool Descending>
bool By_(const SegmentJunction& a, const SegmentJunction& b)
{
    if (a.*Coordinate != b.*Coordinate)
        return Descending ? a.*Coordinate > b.*Coordinate : a.*Coordinate < b.*Coordinate;
    return a.Kind < b.Kind;
}

} // namespace

void CollisionSegment::SortJunctions_()
{
    // Opposite directions sort alike, since the order follows the coordinate and not the travel: X
    // values 3, 8, 5 become 8, 5, 3 at the start and 3, 5, 8 at the end.
    switch (Geometry.direction) {
    case CSegment::Rightwards:
    case CSegment::Leftwards:
        std::sort(StartJunctions.begin(), StartJunctions.end(), By_<&SegmentJunction::X, true>);
        std::sort(EndJunctions.begin(), EndJunctions.end(), By_<&SegmentJunction::X, false>);
        break;
    case CSegment::Downwards:
    case CSegment::Upwards:
        std::sort(StartJunctions.begin(), StartJunctions.end(), By_<&SegmentJunction::Y, true>);
        std::sort(EndJunctions.begin(), EndJunctions.end(), By_<&SegmentJunction::Y, false>);
        break;
    default:
        break;
    }
}

void CollisionSegment::ClearLinks()
{
    // Only this side is dropped; junctions of other segments that name this one remain.
    StartJunctions.clear();
    EndJunctions.clear();
    FirstLink = SegmentJunction();
    SecondLink = SegmentJunction();
}

SegmentJunction* SegmentStore::TakeRun(const SegmentJunction* from, std::size_t count)
{
    // A run must be contiguous, so one that does not fit leaves the rest of the block unused: with
    // 100 left, a run of 150 opens a block of 4096 and leaves 3946. Older blocks are kept, so
    // earlier runs stay valid.
    if (count > roomLeft) {
        const std::size_t size = std::max(count, JunctionBlock);
        junctionBlocks.push_back(std::make_unique<SegmentJunction[]>(size));
        room = junctionBlocks.back().get();
        roomLeft = size;
    }
    SegmentJunction* run = room;
    std::copy(from, from + count, run);
    room += count;
    roomLeft -= count;
    return run;
}

BIT CollectSegmentCrossings(CollisionSegment* segments, U32 count, F64 originX, F64 originY, F64 fromX, F64 fromY,
                            F64 toX, F64 toY, std::vector<SegmentCrossing>& out)
{
    if (!segments)
        return false;
    CSegment line;
    // The line moves into the table's coordinates and each hit moves back: with origin 100, an x
    // of 110 is tested as 10, and a hit at 20 is reported as 120.
    line.x1 = fromX - originX, line.y1 = fromY - originY;
    line.x2 = toX - originX, line.y2 = toY - originY;
    BIT found = false;
    for (U32 i = 0; i < std::min(count, CollisionSegment::MaxObjectSegments); ++i) {
        const CSegment& s = segments[i].Geometry;
        if (!s.IsClockwise(line))
            continue;
        SSegmentHit hit;
        if (!s.Intersect(hit, line, true))
            continue;
        hit.x += originX;
        hit.y += originY;
        // The crossing borrows the record, so the table must outlive the entries in out.
        out.emplace_back(hit, Sx<CollisionSegment>::Borrowed(&segments[i]));
        found = true;
    }
    return found;
}
