// Collision segments: both constructors, the junction order and the crossing search of a segment
// table relative to a start-of-tick position.
#include "_InstanceClasses/CollisionSegment.h"

#include "_DataClasses/DPhysics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A floor from (0, 0) to (10, 0): x grows, so it stops downward movement.
CollisionSegment Floor() { return CollisionSegment(0, 0, 10, 0, 1, 2, 3, 4, 0); }

TEST(CollisionSegment, CrossingsOfATable)
{
    // 40 equal floors, more than the 32 that one call looks at. The rows below pass a count of 1
    // and so use only the first.
    std::vector<CollisionSegment> table(40, Floor());
    struct Row
    {
        const char* what;
        F64 fromX, fromY, toX, toY;
        size_t found;
    };
    // The table is placed at (100, 50), so the floor runs from (100, 50) to (110, 50). Touching it
    // with either end of a downward move counts as a crossing; moving up through it or along it
    // does not.
    const Row rows[] = {
        {"downwards through", 105, 40, 105, 60, 1},
        {"ending on it", 105, 40, 105, 50, 1},
        {"starting on it", 105, 50, 105, 60, 1},
        {"upwards, the free side", 105, 60, 105, 40, 0},
        {"along it", 101, 50, 109, 50, 0},
        {"beside it", 120, 40, 120, 60, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<SegmentCrossing> out;
        EXPECT_EQ(CollectSegmentCrossings(table.data(), 1, 100, 50, r.fromX, r.fromY, r.toX, r.toY, out), r.found > 0);
        ASSERT_EQ(out.size(), r.found);
        if (r.found) {
            EXPECT_EQ(out[0].HitX, 105.0);
            EXPECT_EQ(out[0].HitY, 50.0);
            // The crossing refers to the table's own entry, so the table must stay in place while
            // crossings are in use.
            EXPECT_EQ(out[0].Segment.Get(), &table[0]);
        }
    }
    // Another start-of-tick position shifts the point; no segments, nothing; more than 32 count
    // as 32; the list is appended to, never cleared.
    std::vector<SegmentCrossing> out;
    EXPECT_TRUE(CollectSegmentCrossings(table.data(), 1, 0, 0, 5, -10, 5, 10, out));
    EXPECT_EQ(out.back().HitX, 5.0);
    EXPECT_EQ(out.back().HitY, 0.0);
    // `out` still holds the crossing from the call before, so the false result speaks of this call
    // alone, not of whether the list is empty.
    EXPECT_FALSE(CollectSegmentCrossings(table.data(), 0, 0, 0, 5, -10, 5, 10, out));
    out.clear();
    EXPECT_TRUE(CollectSegmentCrossings(table.data(), 40, 0, 0, 5, -10, 5, 10, out));
    EXPECT_EQ(out.size(), 32u);
    // A null table gives no crossings even with a count above zero.
    EXPECT_FALSE(CollectSegmentCrossings(nullptr, 3, 0, 0, 5, -10, 5, 10, out));
}

TEST(CollisionSegment, Constructors)
{
    const CollisionSegment none;
    EXPECT_EQ(none.Props[2], 0xFFFFFFFFu);
    EXPECT_EQ(none.Owner, nullptr);
    EXPECT_FALSE(none.FirstLink.Other);

    const CollisionSegment floor = Floor();
    EXPECT_EQ(floor.Geometry.direction, CSegment::Rightwards);
    EXPECT_EQ(floor.Props[3], 4u);
    // Equal end points count as vertical; the stored axis flag replaces the computed one.
    const CollisionSegment dot(3, 3, 3, 3, 0, 0, 0, 0, 0x100000000ull);
    // Direction and axis flag part ways here: the direction still follows from the point counting
    // as vertical, while the flag ends up as the stored 0.
    EXPECT_EQ(dot.Geometry.direction, CSegment::Upwards);
    EXPECT_EQ(dot.Geometry.vertical, 0u);

    Sx<DPhysicsItem> item(SITE_NEW DPhysicsItem());
    item->x1 = 2, item->y1 = 12, item->x2 = 14, item->y2 = 12;
    item->properties = {5, 6, 7, 8};
    // Just a non-null address to compare with. There is no PhysCell behind it, so it must not be
    // dereferenced.
    PhysCell* owner = reinterpret_cast<PhysCell*>(&item);
    struct Row
    {
        U08 flips;
        std::array<F64, 4> ends;
        U32 direction;
    };
    // The item is 2 to 14 wide in a cell of 16, so mirroring left to right gives 16 - 14 = 2 and
    // 16 - 2 = 14 again. The ends are swapped as well, which keeps a floor running rightwards.
    // Flip 2 moves y to 32 - 12 = 20 and swaps the ends, turning the floor into a ceiling that
    // runs leftwards. With both flips the two swaps cancel, and the mirrored x alone reverses it.
    for (const Row& r : {Row{0, {102, 212, 114, 212}, CSegment::Rightwards}, Row{1, {102, 212, 114, 212}, CSegment::Rightwards},
                         Row{2, {114, 220, 102, 220}, CSegment::Leftwards}, Row{3, {114, 220, 102, 220}, CSegment::Leftwards}}) {
        SCOPED_TRACE(int(r.flips));
        const CollisionSegment placed(owner, item, 100, 200, 16, 32, r.flips);
        const CSegment& g = placed.Geometry;
        EXPECT_EQ((std::array<F64, 4>{g.x1, g.y1, g.x2, g.y2}), r.ends);
        EXPECT_EQ(g.direction, r.direction);
        EXPECT_EQ(placed.Props[0], 5u);
        EXPECT_EQ(placed.Owner, owner);
    }
    // A point: the item's axis bit picks 2 or 3.
    item->x1 = item->x2 = 4, item->y1 = item->y2 = 4;
    EXPECT_EQ(CollisionSegment(nullptr, item, 0, 0, 16, 16, 0).Geometry.direction, CSegment::Leftwards);
    item->value = 1;
    EXPECT_EQ(CollisionSegment(nullptr, item, 0, 0, 16, 16, 0).Geometry.direction, CSegment::Upwards);
}

TEST(CollisionSegment, JunctionOrderAndTeardown)
{
    Sx<CollisionSegment> s(SITE_NEW CollisionSegment(Floor()));
    Sx<CollisionSegment> t(SITE_NEW CollisionSegment(10, 0, 20, 0, 0, 0, 0, 0, 0));
    const auto hit = [](F64 x) { return SSegmentHit{x, 0, 0, 0}; };
    // Added out of order and at the same x, so that only the kind can decide between them.
    for (S32 kind : {2, 0, 1})
        s->EndJunctions.emplace_back(t.Get(), hit(10), kind);
    s->EndJunctions.emplace_back(t.Get(), hit(4), 2);
    s->StartJunctions.emplace_back(t.Get(), hit(1), 1);
    s->StartJunctions.emplace_back(t.Get(), hit(6), 1);
    s->SortJunctions_();
    std::vector<std::pair<F64, S32>> end, start;
    for (const SegmentJunction& j : s->EndJunctions)
        end.emplace_back(j.X, j.Kind);
    for (const SegmentJunction& j : s->StartJunctions)
        start.emplace_back(j.X, j.Kind);
    // The end list goes by rising x and then by kind, so the hit at 4 comes first although it was
    // added last and has the highest kind. The start list goes the other way, from 6 down to 1.
    EXPECT_EQ(end, (std::vector<std::pair<F64, S32>>{{4, 2}, {10, 0}, {10, 1}, {10, 2}}));
    EXPECT_EQ(start, (std::vector<std::pair<F64, S32>>{{6, 1}, {1, 1}}));

    // A junction names its segment without owning it; clearing the links empties both lists.
    t->StartJunctions.emplace_back(s.Get(), hit(10), 0);
    // Four end junctions and two start junctions of `s` name `t`, yet the local reference is the
    // only one counted. Whoever drops a segment must therefore clear the junctions that name it.
    EXPECT_EQ(t.Count(), 1);
    s->FirstLink = SegmentJunction(t.Get(), hit(3), 0);
    s->ClearLinks();
    EXPECT_TRUE(s->StartJunctions.empty() && s->EndJunctions.empty());
    EXPECT_EQ(s->FirstLink.Other, nullptr);
    // ClearLinks empties one segment's lists and does not look for the other side, so the junction
    // from `t` back to `s` stays.
    EXPECT_EQ(t->StartJunctions.size(), 1u);
}

} // namespace
