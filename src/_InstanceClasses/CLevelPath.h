#pragma once
// Level paths: an ordered list of waypoints, each with a position in level pixels and the kind of
// the stretch of path that ends at it. A level owns its paths outright; waypoints are shared (made
// by the counted allocator, held through Sx), so the object movement can copy a path's list while
// it works. Paths are read once from the level file and then only read. Main thread only.

#include "Fwk/CanThrow.h"
#include "Fwk/GameMemoryBudget.h"
#include "Main/Types/DirtPile.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_InstanceClasses/ILevelLayer.h"

#include <cmath>
#include <vector>

class CFileIO;

// The shape of the segment from a start waypoint S to the next waypoint T, given by T's kind.
// Angles grow clockwise on the screen (y points down).
enum PathNodeKind : U32
{
    PathLine = 0,      // straight from S to T; passing it moves on 1 waypoint
    PathRay = 1,       // from S through T and on without end
    PathOrbitCW = 2,   // clockwise circle around T through S, without end
    PathOrbitCCW = 3,  // counter-clockwise circle around T through S, without end
    PathArcCentre = 4, // T is the centre of an arc from S to the waypoint after T (kind 5 or 6)
    PathArcEndCCW = 5, // end of a counter-clockwise arc around the preceding centre
    PathArcEndCW = 6,  // end of a clockwise arc around the preceding centre
    PathPingPong = 7,  // back and forth between S and T without end
};

// One waypoint: its position and kind, and the state the editing views keep per waypoint.
class BLevelPathPoint
{
public:
    // A waypoint record in a level file: F64 x, F64 y, U32 kind, big-endian.
    static constexpr U64 RecordSize = 20;

    BLevelPathPoint() = default;
    // The remembered position starts at the position.
    BLevelPathPoint(U32 kind, F64 x, F64 y);

    F64 GetX() const { return x_; }
    F64 GetY() const { return y_; }
    void SetX(F64 x) { x_ = x; }
    void SetY(F64 y) { y_ = y; }
    U32 GetKind() const { return kind_; }
    void SetKind(U32 kind) { kind_ = kind; }
    F64 GetLastX() const { return lastX_; }
    F64 GetLastY() const { return lastY_; }

    U08 IsSelected() const { return selected_; }
    U08 IsHighlighted() const { return highlighted_; }
    U08 GetFlagA() const { return flagA_; }
    U08 GetFlagB() const { return flagB_; }
    // Each keeps the argument's low byte.
    void SetSelected(S32 value) { selected_ = U08(value); }
    void SetHighlighted(S32 value) { highlighted_ = U08(value); }
    void SetFlagA(S32 value) { flagA_ = U08(value); }
    void SetFlagB(S32 value) { flagB_ = U08(value); }

    void SetDirtPile(const Sx<DirtPile>& pile) { dirtPile_ = pile; }
    const Sx<DirtPile>& GetDirtPile() const { return dirtPile_; }
    void StepMarkerPhase() { ++markerPhase_; }
    U32 GetMarkerPhase() const { return markerPhase_; }
    U32 GetStillCount() const { return stillCount_; }

    // The 7 x 7 handle around the rounded position: {x1, y1, x2, y2}, each truncated toward zero.
    LayerRect GetHandleRect() const;

    // One waypoint record. Without a handling scope the first read or write is fatal.
    can_throw_t Read(CFileIO& file);
    can_throw_t Write(CFileIO& file) const;

    // Called on the start waypoint of a segment: true for the two shapes that run with negative
    // progress, a counter-clockwise orbit and an arc that ends in kind 5. Either may be null.
    BIT IsCounterClockwise(const BLevelPathPoint* target, const BLevelPathPoint* following) const
    {
        if (target == nullptr)
            return false;
        if (target->kind_ == PathOrbitCCW)
            return true;
        return target->kind_ == PathArcCentre && following != nullptr && following->kind_ == PathArcEndCCW;
    }

    // Called on the start waypoint S of the current segment, T the waypoint after it and F the one
    // after T (either may be null). `progress` x 60 is the signed distance along the segment in
    // level pixels. Writes the position on the segment in path coordinates and the number of
    // waypoints the segment spans; answers the progress left beyond the segment's end, or 0 while
    // it is not passed. Nothing is written for a missing target, a centre without a proper arc end
    // or an unknown kind. Degenerate segments (zero length or radius) and progress beyond what the
    // shapes can place give the start point, never a non-finite position.
    // Inline for the straight segments, which the movement of most objects runs along.
    F64 Advance(F64 progress, F64& x, F64& y, U32& span, const BLevelPathPoint* target,
                const BLevelPathPoint* following) const
    {
        if (target == nullptr || target->kind_ != PathLine)
            return AdvanceShape_(progress, x, y, span, target, following);
        const BLevelPathPoint& t = *target;
        const F64 m = TicksPerSecond_ * progress;
        const F64 dx = t.x_ - x_;
        const F64 dy = t.y_ - y_;
        const F64 d = std::sqrt(dx * dx + dy * dy);
        span = 1;
        if (m >= d) {
            x = t.x_;
            y = t.y_;
            return progress - d / TicksPerSecond_;
        }
        const F64 px = x_ + dx * m / d, py = y_ + dy * m / d;
        const BIT finite = std::isfinite(px) && std::isfinite(py);
        x = finite ? px : x_;
        y = finite ? py : y_;
        return 0;
    }

    // Editing display. Draws the segment that ends here (after prev, and prevPrev for an arc) in
    // white and the marker into the target, whose pixel (0, 0) shows level position (ox, oy).
    void Draw(BITMAP* target, F64 ox, F64 oy, F64 t, const BLevelPathPoint* prev,
              const BLevelPathPoint* prevPrev) const;
    // Marks the segment and the marker in the dirt pile; a segment whose three waypoints have
    // stood still for three passes is left out. Nothing is marked without a pile.
    void MarkDirty(F64 t, const BLevelPathPoint* prev, const BLevelPathPoint* prevPrev);

private:
    static constexpr F64 TicksPerSecond_ = 60.0;
    // Advance for the segments that are not straight.
    F64 AdvanceShape_(F64 progress, F64& x, F64& y, U32& span, const BLevelPathPoint* target,
                      const BLevelPathPoint* following) const;

    F64 x_ = 0.0;
    F64 y_ = 0.0;
    F64 lastX_ = 0.0;
    F64 lastY_ = 0.0;
    U08 selected_ = 0;
    U08 highlighted_ = 0;
    U08 flagA_ = 0;
    U08 flagB_ = 1;
    U32 kind_ = PathLine;
    U32 markerPhase_ = 0;
    U32 stillCount_ = 0;
    Sx<DirtPile> dirtPile_;
};

// One path: its waypoints in file order and the count of objects that use it.
class BLevelPath
{
public:
    // A point count that leaves the waypoint list as it is.
    static constexpr U32 KeepPoints = 0xFFFFFFFFu;

    BLevelPath() = default;
    BLevelPath(const BLevelPath&) = delete;
    BLevelPath& operator=(const BLevelPath&) = delete;

    // One path record: a U32 count, then that many waypoint records. A record cut short throws
    // the read failure with the waypoints read so far kept, the one being read included. The path
    // and each waypoint take what they cost from the game's memory budget, or the read fails;
    // a long read keeps the loading frames coming and ends at a close.
    can_throw_t Load(CFileIO& file);
    can_throw_t Save(CFileIO& file) const;

    // The list itself: the object movement copies it while it works.
    const std::vector<Sx<BLevelPathPoint>>& GetPoints() const { return points_; }
    std::vector<Sx<BLevelPathPoint>>& GetPoints() { return points_; }

    // Shares one pile between the path and all its waypoints.
    void SetDirtPile(const Sx<DirtPile>& pile);
    const Sx<DirtPile>& GetDirtPile() const { return dirtPile_; }
    void StepMarkerPhase();

    // The whole path for the editing display: each waypoint with its two predecessors.
    void Draw(BITMAP* target, F64 ox, F64 oy, F64 t) const;
    void MarkDirty(F64 t);

    U32 GetUseCount() const { return useCount_; }
    void SetUseCount(U32 count) { useCount_ = count; }

private:
    Sx<DirtPile> dirtPile_;
    std::vector<Sx<BLevelPathPoint>> points_;
    U32 useCount_ = 0;
    GameMemoryBudget::Reservation memory_;
};

// Waypoint list operations of the path editor. The preview is a new 32-bit bitmap owned by the
// caller: every marker on magic pink, 32 x 32 for an empty list, null when the waypoints lie too
// far apart. The other two answer the selected waypoints (shared, not copied): taken out of the
// list last first, or copied in list order.
constexpr S64 MaxPathPreviewSide = 16384;
BITMAP* MakePathPreview(const std::vector<Sx<BLevelPathPoint>>& points);
std::vector<Sx<BLevelPathPoint>> TakeSelectedPathPoints(std::vector<Sx<BLevelPathPoint>>& points);
std::vector<Sx<BLevelPathPoint>> CopySelectedPathPoints(const std::vector<Sx<BLevelPathPoint>>& points);
