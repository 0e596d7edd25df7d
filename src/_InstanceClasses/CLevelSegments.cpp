// The level's collision segment graph: every shape segment of the physics map placed in level
// coordinates in its cell, and linked to the segments of its own cell and the eight around it.
#include "_InstanceClasses/CLevel.h"

#include "_DataClasses/DPhysics.h"

#include <algorithm>
#include <array>
#include <memory>

namespace
{
BIT At(const SSegmentHit& p, F64 x, F64 y) { return p.x == x && p.y == y; }
BIT AtStart(const SSegmentHit& p, const CSegment& s) { return At(p, s.x1, s.y1); }
BIT AtEnd(const SSegmentHit& p, const CSegment& s) { return At(p, s.x2, s.y2); }

// Where two segments form a corner: a contact at the same named end of both, b running one of
// two directions, sets one of a's block flags.
struct CornerRow
{
    U32 aDirection;
    BIT atEnd;          // the named end of both segments: end, else start
    U32 bDirections[2];
    BIT plus;           // the flag set: plus, else minus
};
constexpr std::array<CornerRow, 8> Corners = {{
    {CSegment::Rightwards, true, {CSegment::Downwards, CSegment::Leftwards}, false},
    {CSegment::Rightwards, false, {CSegment::Leftwards, CSegment::Upwards}, true},
    {CSegment::Downwards, true, {CSegment::Leftwards, CSegment::Upwards}, false},
    {CSegment::Downwards, false, {CSegment::Rightwards, CSegment::Upwards}, true},
    {CSegment::Leftwards, false, {CSegment::Rightwards, CSegment::Downwards}, false},
    {CSegment::Leftwards, true, {CSegment::Rightwards, CSegment::Upwards}, true},
    {CSegment::Upwards, false, {CSegment::Downwards, CSegment::Leftwards}, false},
    {CSegment::Upwards, true, {CSegment::Rightwards, CSegment::Downwards}, true},
}};

void SetCornerFlags(CollisionSegment& a, const CSegment& b, const SSegmentHit& p)
{
    const CSegment& g = a.Geometry;
    for (const CornerRow& row : Corners) {
        if (g.direction != row.aDirection || (b.direction != row.bDirections[0] && b.direction != row.bDirections[1]))
            continue;
        const BIT meets = row.atEnd ? AtEnd(p, g) && AtEnd(p, b) : AtStart(p, g) && AtStart(p, b);
        if (meets)
            (row.plus ? a.EndMark : a.StartMark) = 1;
    }
}

// A wall's end links: the floor met at its upper end, the ceiling at its lower end, each joined
// `spacing` inside the wall's length.
void SetEndLinks(CollisionSegment& a, const Sx<CollisionSegment>& b, const SSegmentHit& p, F64 spacing)
{
    const CSegment& g = a.Geometry;
    const CSegment& o = b->Geometry;
    const BIT upwards = g.direction == CSegment::Upwards, downwards = g.direction == CSegment::Downwards;
    if (!upwards && !downwards)
        return;
    if (o.direction == CSegment::Rightwards && (upwards ? AtEnd(p, g) && AtStart(p, o) : AtStart(p, g) && AtEnd(p, o)))
        a.FirstLink = SegmentJunction(b.Get(), SSegmentHit{p.x, p.y + spacing, 0, 0}, SegmentJunction::Join);
    else if (o.direction == CSegment::Leftwards && (upwards ? AtStart(p, g) && AtEnd(p, o) : AtEnd(p, g) && AtStart(p, o)))
        a.SecondLink = SegmentJunction(b.Get(), SSegmentHit{p.x, p.y - spacing, 0, 0}, SegmentJunction::Join);
}

// The links of one segment, collected before they are stored: a segment of the store takes each
// list as one run of the store's junctions, any other a block of its own.
struct Links
{
    std::vector<SegmentJunction> minus, plus;

    // The crossing's flags: at the start or end (touching), or crossing straight or turning.
    void AddCrossing(CollisionSegment* b, const SSegmentHit& p)
    {
        if (p.flags & CSegment::AtStart)
            minus.emplace_back(b, p, SegmentJunction::Touch);
        if (p.flags & CSegment::AtEnd)
            plus.emplace_back(b, p, SegmentJunction::Touch);
        if (p.flags & CSegment::CrossStraight)
            minus.emplace_back(b, p, SegmentJunction::Cross);
        if (p.flags & CSegment::CrossTurning)
            plus.emplace_back(b, p, SegmentJunction::Cross);
    }
    static void MoveInto(std::vector<SegmentJunction>& from, JunctionList& to, SegmentStore* store)
    {
        if (store != nullptr && to.empty() && !from.empty())
            to.Borrow(store->TakeRun(from.data(), from.size()), U32(from.size()));
        else
            to.Append(from.data(), from.size());
        from.clear();
    }
    void MoveInto(CollisionSegment& a, SegmentStore& store)
    {
        SegmentStore* const own = store.Holds(&a) ? &store : nullptr;
        MoveInto(minus, a.StartJunctions, own);
        MoveInto(plus, a.EndJunctions, own);
    }
};

// The segments of the cell at (x, y); none for a cell without segments, such as the default
// record's outside the grid.
const RunList<Sx<CollisionSegment>>* SegmentsAt(const BLevelPhysMap& map, INT x, INT y)
{
    const PhysCell* cell = map.PeekCell(x, y);
    return cell != nullptr && !cell->Segments.empty() ? &cell->Segments : nullptr;
}
} // namespace

void BLevel::BuildCollisionGraph()
{
    if (!physicsMap || (physicsMap.IsCounted() && physicsMap.Count() <= 0))
        return;
    BLevelPhysMap& map = *physicsMap;

    // Placing: each shape segment at its cell's origin, mirrored by the cell's flips, into one
    // store sized for them all first, so that no segment moves once placed.
    const auto placesSegments = [&](INT x, INT y) -> const DPhysicsSet* {
        // A cell whose shape has no segments keeps its record as it is (none for a packed cell).
        const PhysCell* seen = map.PeekCell(x, y);
        if (seen == nullptr || !seen->Shape || !seen->Shape->Set || seen->Shape->Set->items.empty())
            return nullptr;
        return seen->Shape->Set.Get();
    };
    std::size_t placed = 0;
    for (INT y = 0; y < map.GetHeight(); ++y)
        for (INT x = 0; x < map.GetWidth(); ++x)
            if (const DPhysicsSet* set = placesSegments(x, y))
                placed += set->items.size();
    const auto store = std::make_shared<SegmentStore>();
    store->segments.reserve(placed);
    store->handles.reserve(placed);
    for (INT y = 0; y < map.GetHeight(); ++y)
        for (INT x = 0; x < map.GetWidth(); ++x) {
            if (placesSegments(x, y) == nullptr)
                continue;
            PhysCell& cell = *map.CellRecord(x, y);
            const DPhysicsSet& set = *cell.Shape->Set;
            if (cell.Store && std::find(store->earlier.begin(), store->earlier.end(), cell.Store) == store->earlier.end())
                store->earlier.push_back(cell.Store);
            cell.Store = store;
            const F64 originX = F64(U32(U32(x) * set.cellWidth)) + map.GetX();
            const F64 originY = F64(U32(U32(y) * set.cellHeight)) + map.GetY();
            const std::size_t first = store->handles.size();
            for (const Sx<DPhysicsItem>& item : set.items) {
                store->segments.emplace_back(&cell, item, originX, originY, F64(set.cellWidth), F64(set.cellHeight),
                                             U08(cell.Flags));
                store->handles.push_back(Sx<CollisionSegment>::Borrowed(&store->segments.back()));
            }
            // A record placed before (a second entry) keeps its segments, the new ones after them.
            if (cell.Segments.empty())
                cell.Segments.Borrow(&store->handles[first], set.items.size());
            else
                cell.Segments.Append(&store->handles[first], set.items.size());
        }

    // Linking each segment with those of the nine cells around its own.
    Links links;
    for (INT r = 0; r < map.GetHeight(); ++r)
        for (INT c = 0; c < map.GetWidth(); ++c) {
            const RunList<Sx<CollisionSegment>>* own = SegmentsAt(map, c, r);
            if (own == nullptr)
                continue;
            for (std::size_t i = 0; i < own->size(); ++i) {
                const Sx<CollisionSegment> a = (*own)[i];
                for (INT nr = r - 1; nr <= r + 1; ++nr)
                    for (INT nc = c - 1; nc <= c + 1; ++nc) {
                        const RunList<Sx<CollisionSegment>>* other = SegmentsAt(map, nc, nr);
                        if (other == nullptr)
                            continue;
                        for (std::size_t j = 0; j < other->size(); ++j) {
                            if (other == own && j == i)
                                continue;
                            const Sx<CollisionSegment>& b = (*other)[j];
                            SSegmentHit p;
                            if (a->Geometry.Intersect(p, b->Geometry, true)) {
                                SetCornerFlags(*a, b->Geometry, p);
                                if (a->Geometry.x1 == a->Geometry.x2)
                                    SetEndLinks(*a, b, p, segmentSpacing);
                            }
                            p.flags = 0;
                            if (a->Geometry.Intersect(p, b->Geometry, false))
                                links.AddCrossing(b.Get(), p);
                            const S32 join = a->Geometry.Joins(p, b->Geometry, segmentSpacing);
                            if (join < 0)
                                links.minus.emplace_back(b.Get(), p, SegmentJunction::Join);
                            else if (join > 0)
                                links.plus.emplace_back(b.Get(), p, SegmentJunction::Join);
                        }
                    }
                links.MoveInto(*a, *store);
                a->SortJunctions_();
            }
        }
}
