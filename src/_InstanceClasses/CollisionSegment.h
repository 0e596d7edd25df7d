#pragma once
// One-sided collision segments: an object's own segments (embedded in the object, relative to
// its position) and the placed copies of a physics shape's template segments, which the level
// links to the segments they meet through junctions. A movement is stopped only where it runs
// against a segment. A junction names the segment it leads to without owning it: the level's
// placed segments live in one store per build of the graph, kept by every cell record whose
// segments it holds, so the segments a junction leads to live as long as the records that reach
// them. Main thread only.

#include "Fwk/Geometry/CSegment.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_InstanceClasses/RunList.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class DPhysicsItem;
struct PhysCell;
class CollisionSegment;

struct SegmentJunction
{
    SegmentJunction() = default;
    SegmentJunction(CollisionSegment* other, const SSegmentHit& hit, S32 kind)
        : Other(other), X(hit.x), Y(hit.y), Flags(hit.flags), Extra(hit.spare), Kind(kind)
    {
    }

    // Junction kinds: end to end, touching (or crossing with equal directions), crossing.
    static constexpr S32 Join = 0;
    static constexpr S32 Touch = 1;
    static constexpr S32 Cross = 2;

    CollisionSegment* Other = nullptr;
    F64 X = 0.0, Y = 0.0;
    U32 Flags = 0;
    U32 Extra = 0;
    S32 Kind = 0;
};

// A segment's list of junctions: a run of its build's store, or a block of its own.
using JunctionList = RunList<SegmentJunction>;

struct SegmentCrossing
{
    SegmentCrossing(const SSegmentHit& hit, const Sx<CollisionSegment>& segment)
        : Segment(segment), HitX(hit.x), HitY(hit.y), HitFlags(hit.flags), HitExtra(hit.spare)
    {
    }

    Sx<CollisionSegment> Segment;
    F64 HitX = 0.0, HitY = 0.0;
    U32 HitFlags = 0;
    U32 HitExtra = 0;
};

class CollisionSegment
{
public:
    // The most segments an object carries.
    static constexpr U32 MaxObjectSegments = 32;

    CollisionSegment() = default;
    // A segment of an object's table: the direction from the end points (equal x counts as
    // vertical), then the stored axis flag (its low 32 bits) replaces the computed one.
    CollisionSegment(F64 x1, F64 y1, F64 x2, F64 y2, U32 prop0, U32 prop1, U32 prop2, U32 prop3, U64 axis);
    // A template segment placed in a cell whose top-left corner is (x, y) and whose shape is
    // width x height; flips bit 0 mirrors left-right, bit 1 top-bottom. A single mirror swaps the
    // ends, so the solid side stays where the flip puts it.
    CollisionSegment(PhysCell* owner, const Sx<DPhysicsItem>& item, F64 x, F64 y, F64 width, F64 height, U08 flips);
    ~CollisionSegment() { ClearLinks(); }
    CollisionSegment(const CollisionSegment&) = default;
    CollisionSegment& operator=(const CollisionSegment&) = default;

    // Orders the start junctions against the segment's axis and the end junctions along it;
    // ties go join, touch, crossing. An unknown direction leaves both lists as they are.
    void SortJunctions_();
    // Drops both links and every junction.
    void ClearLinks();

    U32 Reserved0 = 0;
    U32 Reserved1 = 0;
    CSegment Geometry;
    std::array<U32, 4> Props{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    PhysCell* Owner = nullptr;
    SegmentJunction FirstLink;
    SegmentJunction SecondLink;
    JunctionList StartJunctions;
    JunctionList EndJunctions;
    U08 StartMark = 0;
    U08 EndMark = 0;
};

// The segments one build of a level's graph places, and the junctions that link them, in a few
// large blocks rather than one (or three) a segment. The segments never move once placed. A cell
// record holding segments of the store keeps it; a store keeps the stores of earlier builds whose
// segments its junctions, or the same records, also reach.
struct SegmentStore
{
    // Junctions a block of the store holds (a longer run takes a block of its own size).
    static constexpr std::size_t JunctionBlock = 4096;

    std::vector<std::shared_ptr<SegmentStore>> earlier;
    // Both reserved for every segment of the build before the first is placed; a cell's list
    // borrows its run of the handles.
    std::vector<CollisionSegment> segments;
    std::vector<Sx<CollisionSegment>> handles;
    std::vector<std::unique_ptr<SegmentJunction[]>> junctionBlocks;
    SegmentJunction* room = nullptr;
    std::size_t roomLeft = 0;

    BIT Holds(const CollisionSegment* s) const
    {
        return !segments.empty() && s >= segments.data() && s < segments.data() + segments.size();
    }
    // A run of count junctions of the store's blocks, copied from `from`.
    SegmentJunction* TakeRun(const SegmentJunction* from, std::size_t count);
};

// The crossings of the line from (fromX, fromY) to (toX, toY) with the first min(count, 32)
// segments of a table kept relative to the origin (an object's start-of-tick position): only
// segments the line runs against, end points included, each appended to `out` in table order at
// its level position with a non-owning reference to the record. `out` is never cleared. True
// when anything was appended.
BIT CollectSegmentCrossings(CollisionSegment* segments, U32 count, F64 originX, F64 originY, F64 fromX, F64 fromY,
                            F64 toX, F64 toY, std::vector<SegmentCrossing>& out);
