// The physics map's floor query and the crossings of a movement with the segments of the cells
// it walks through: which cells, in which order, and the one-sided crossing test.
#include "_InstanceClasses/CLevelPhysMap.h"

#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include "OldPhysMapCrossings.h"
#include "Support/AllegroTest.h"
#include "Support/TestPhysics.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <random>
#include <utility>

namespace
{
using Cell = std::pair<S32, S32>;

class PhysMapMoves : public ::testing::Test
{
protected:
    static constexpr S32 Columns = 6, Rows = 4;

    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
        const QGEID physics = testphysics::Register(testphysics::Physics(16, 16, {testphysics::Shape(16, 16)}));
        ASSERT_NE(physics, NoQGEID);
        map = Sx<BLevelPhysMap>(SITE_NEW BLevelPhysMap());
        map->MakePhysSet(physics);
        map->AllocateGrid(Columns, Rows);
        for (S32 cy = 0; cy < Rows; ++cy)
            for (S32 cx = 0; cx < Columns; ++cx)
                *map->GetCell(cx, cy) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[0], 0, 0);
    }
    void TearDown() override
    {
        map.Release();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }

    RunList<Sx<CollisionSegment>>& At(S32 cx, S32 cy) { return (*map->GetCell(cx, cy))->Segments; }
    static Sx<CollisionSegment> Segment(F64 x1, F64 y1, F64 x2, F64 y2, U32 direction = CSegment::Rightwards)
    {
        const Sx<CollisionSegment> s(SITE_NEW CollisionSegment());
        s->Geometry.x1 = x1, s->Geometry.y1 = y1, s->Geometry.x2 = x2, s->Geometry.y2 = y2;
        s->Geometry.direction = direction;
        return s;
    }

    // The cells the walk of a movement searches, in order: every cell gets one long segment
    // across the middle of the movement, on its solid side, so each search appends one entry.
    std::vector<Cell> Searched(F64 fromX, F64 fromY, F64 toX, F64 toY)
    {
        std::map<const CollisionSegment*, Cell> owner;
        // Pulled back against the movement on each axis it changes; on both for a move of length 0.
        const BIT still = toX == fromX && toY == fromY;
        const auto back = [&](F64 from, F64 to) {
            return to > from ? from - 0x1p-16 : to < from || still ? from + 0x1p-16 : from;
        };
        const F64 px = back(fromX, toX), py = back(fromY, toY);
        const F64 dx = toX - px, dy = toY - py, mx = (px + toX) / 2, my = (py + toY) / 2;
        const F64 k = 1e3 / std::max(std::abs(dx), std::abs(dy));
        for (S32 cy = 0; cy < Rows; ++cy)
            for (S32 cx = 0; cx < Columns; ++cx) {
                At(cx, cy) = {Segment(mx - k * dy, my + k * dx, mx + k * dy, my - k * dx)};
                owner[At(cx, cy)[0].Get()] = {cx, cy};
            }
        std::vector<SegmentCrossing> out;
        map->CollectCrossings(fromX, fromY, toX, toY, out);
        std::vector<Cell> cells;
        for (const SegmentCrossing& c : out)
            cells.push_back(owner.at(c.Segment.Get()));
        return cells;
    }

    Sx<BLevelPhysMap> map;
};

TEST_F(PhysMapMoves, CellsSearchedAlongAMovement)
{
    struct Case
    {
        const char* what;
        F64 fromX, fromY, toX, toY;
        std::vector<Cell> cells;
    };
    for (const Case& c : std::vector<Case>{
             {"right", 8, 8, 40, 8, {{0, 0}, {1, 0}, {2, 0}}},
             {"left", 40, 8, 8, 8, {{2, 0}, {1, 0}, {0, 0}}},
             // From a cell's edge the probe's pulled-back start lies in the cell behind it, which
             // is searched after the cells of the line; its crossing counts only where it is
             // strictly nearer than the line's nearest (here every cell's crossing is one point).
             {"left from a boundary", 32, 8, 8, 8, {{1, 0}, {0, 0}}},
             {"right from a boundary", 32, 8, 56, 8, {{2, 0}, {3, 0}}},
             {"through corners", 8, 8, 24, 24, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}}},
             {"length 0", 8, 8, 8, 8, {{0, 0}, {1, 0}}},
             {"up", 8, 40, 8, 8, {{0, 2}, {0, 1}, {0, 0}}},
         })
        EXPECT_EQ(Searched(c.fromX, c.fromY, c.toX, c.toY), c.cells) << c.what;
}

TEST_F(PhysMapMoves, FarAndNonFiniteTargetsStayCheap)
{
    // Only the grid and one cell around it are walked, whatever the distance.
    At(3, 0) = {Segment(56, 16, 56, 0, CSegment::Upwards)};
    At(0, 0) = {Segment(4, 16, 4, 0, CSegment::Upwards)};
    const auto start = std::chrono::steady_clock::now();
    std::vector<SegmentCrossing> out;
    map->CollectCrossings(8, 8, 1e15, 8, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Segment.Get(), At(3, 0)[0].Get());
    EXPECT_EQ(out[0].HitX, 56.0);
    out.clear();
    map->CollectCrossings(-1e15, 8, 8, 8, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Segment.Get(), At(0, 0)[0].Get());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const F64 nan = std::numeric_limits<F64>::quiet_NaN(), inf = std::numeric_limits<F64>::infinity();
    for (const auto& [x, y] : {std::pair{nan, 8.0}, {8.0, inf}, {-inf, 8.0}})
        EXPECT_TRUE(Searched(8, 8, x, y).empty());
    // A line that never comes near the grid walks nothing.
    EXPECT_TRUE(Searched(-500, -500, -400, -500).empty());
}

TEST_F(PhysMapMoves, CrossingsOfAFloorAreOneSided)
{
    At(0, 1) = {Segment(0, 20, 16, 20)};
    std::vector<SegmentCrossing> out;
    // Downwards it stops at the floor, also from a start exactly on it.
    for (const F64 fromY : {10.0, 20.0}) {
        out.clear();
        map->CollectCrossings(8, fromY, 8, 30, out);
        ASSERT_EQ(out.size(), 1u) << fromY;
        EXPECT_EQ(out[0].Segment.Get(), At(0, 1)[0].Get());
        EXPECT_NEAR(out[0].HitX, 8.0, 1e-4);
        EXPECT_EQ(out[0].HitY, 20.0);
    }
    // Upwards and along it nothing; appending twice doubles.
    out.clear();
    map->CollectCrossings(8, 30, 8, 10, out);
    map->CollectCrossings(0, 20, 16, 20, out);
    EXPECT_TRUE(out.empty());
    map->CollectCrossings(8, 10, 8, 30, out);
    map->CollectCrossings(8, 10, 8, 30, out);
    EXPECT_EQ(out.size(), 2u);

    // A segment crossing the line in a cell the walk does not visit is not found.
    At(1, 1) = {Segment(0, 20, 16, 20)};
    out.clear();
    map->CollectCrossings(8, 10, 8, 30, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(PhysMapMoves, FloorQueryTakesTheHighestFloorOfTheCell)
{
    const SegmentCrossing none = map->FindFloor(8, 20);
    EXPECT_FALSE(none.Segment);
    EXPECT_EQ(none.HitY, 2147483630.0);

    // Walls and ceilings are no floors.
    At(0, 1) = {Segment(8, 16, 8, 32, CSegment::Downwards), Segment(16, 24, 0, 24, CSegment::Leftwards)};
    EXPECT_FALSE(map->FindFloor(8, 20).Segment);

    // Of the floors at 40 and 24 crossing the column, the one at 24, from anywhere in the cell.
    At(0, 1).push_back(Segment(0, 40, 16, 40));
    At(0, 1).push_back(Segment(0, 24, 8, 24));
    for (const F64 y : {16.0, 20.0, 31.9}) {
        const SegmentCrossing floor = map->FindFloor(8, y); // x = 8 is the second floor's end
        EXPECT_EQ(floor.Segment.Get(), At(0, 1)[3].Get()) << y;
        EXPECT_EQ(floor.HitY, 24.0) << y;
        EXPECT_EQ(floor.HitX, 8.0) << y;
    }
    // The floor at (8, 20) found from on it.
    At(0, 1) = {Segment(0, 20, 16, 20)};
    EXPECT_EQ(map->FindFloor(8, 20).HitY, 20.0);

    // Half a pixel left of the map truncates to column 0; further left and above probe the
    // empty default record.
    At(0, 1) = {Segment(-8, 20, 16, 20)};
    EXPECT_EQ(map->FindFloor(-0.5, 20).HitY, 20.0);
    EXPECT_FALSE(map->FindFloor(-16.5, 20).Segment);
    EXPECT_FALSE(map->FindFloor(8, -16.5).Segment);
    EXPECT_FALSE(map->FindFloor(1e300, 20).Segment);
}

// Moves of the current object against a floor from (0, 20) to (96, 20) in every cell of row 1.
class PhysicsMoves : public PhysMapMoves
{
protected:
    void SetUp() override
    {
        PhysMapMoves::SetUp();
        // Made once Allegro is up: an object makes its preview bitmap.
        level = Sx<BLevel>(SITE_NEW BLevel());
        object = Sx<BLevelObject>(SITE_NEW BLevelObject());
        floor = Segment(0, 20, 96, 20);
        floor->Props = {3, 4, 5, 6};
        for (S32 cx = 0; cx < Columns; ++cx)
            At(cx, 1) = {floor};
        level->physicsMap = map;
        level->AddLayer(Sx<ILevelLayer>(object.Get()));
        currentObjectId = 0;
    }
    void TearDown() override
    {
        floor->ClearLinks();
        floor = {};
        level = {};
        object = {};
        // Closing the level makes its object current once more.
        currentObject = {};
        currentObjectId = 0;
        PhysMapMoves::TearDown();
    }
    std::array<F64, 4> Move(F64 fromX, F64 fromY, F64 x, F64 y)
    {
        object->SetX(fromX), object->SetY(fromY);
        for (U32 w = 0; w < BLevelObject::EventCount; ++w)
            object->SetEvent(0, w);
        return level->PhysicsMoveToPoint(object, x, y);
    }

    // The hit up to the probe's pull-back, the reached point exactly.
    static void Expect(const std::array<F64, 4>& got, F64 hx, F64 hy, F64 rx, F64 ry)
    {
        EXPECT_NEAR(got[0], hx, 1e-3);
        EXPECT_NEAR(got[1], hy, 1e-3);
        EXPECT_EQ(got[2], rx);
        EXPECT_EQ(got[3], ry);
    }

    static constexpr F64 e = 0x1p-32;
    Sx<BLevel> level;
    Sx<BLevelObject> object;
    Sx<CollisionSegment> floor;
};

TEST_F(PhysicsMoves, FreeMovesAndTheLeaveEvent)
{
    EXPECT_EQ(Move(30, 40, 50, 60), (std::array{50.0, 60.0, 50.0, 60.0}));
    object->moveSegment = floor;
    EXPECT_EQ(Move(30, 40, 50, 60), (std::array{50.0, 60.0, 50.0, 60.0}));
    EXPECT_EQ(object->GetEvent(0), 1u << 5);
    EXPECT_FALSE(object->moveSegment);
    // A non-finite target is no move; without a map every move is free.
    const F64 nan = std::numeric_limits<F64>::quiet_NaN();
    EXPECT_EQ(Move(30, 10, nan, 30), (std::array{30.0, 10.0, 30.0, 10.0}));
    level->physicsMap = {};
    EXPECT_EQ(Move(30, 10, 30, 30), (std::array{30.0, 30.0, 30.0, 30.0}));
}

TEST_F(PhysicsMoves, SlidesAlongTheFloor)
{
    // Continuing past the wanted x: on the floor there, the floor the contact, touched.
    Expect(Move(8, 10, 40, 30), 24, 20, 40.0 - e, 20.0 - e);
    EXPECT_EQ(object->moveSegment.Get(), floor.Get());
    EXPECT_EQ(object->GetEvent(0), 1u << 3);
    // Again from on it: the stay event.
    EXPECT_EQ(Move(8, 20, 40, 30)[3], 20.0 - e);
    EXPECT_EQ(object->GetEvent(0), 1u << 4);

    // Off its start to the left: the wanted x at the floor's height, no contact.
    object->moveSegment = {};
    Expect(Move(30, 10, -10, 30), 10, 20, -10.0 + e, 20.0 - e);
    EXPECT_FALSE(object->moveSegment);
    EXPECT_EQ(object->GetEvent(0), 1u << 3);
    // A wanted x exactly at either end counts as off the floor.
    for (const F64 x : {0.0, 96.0}) {
        object->moveSegment = {};
        Expect(Move(30, 10, x, 30), (30 + x) / 2, 20, x == 0 ? e : 96 - e, 20.0 - e);
        EXPECT_FALSE(object->moveSegment) << x;
    }
}

// Resting on a slope, exactly on it (as the startup placement leaves an object) or just above it
// (as a slide does), a move straight down or straight along the other axis into it stops on it.
TEST_F(PhysicsMoves, AMoveAlongOneAxisFromRestingOnASlopeStopsOnIt)
{
    struct Slope
    {
        const char* what;
        F64 x1, y1, x2, y2;
    };
    const Slope slopes[] = {{"rising right, 45 degrees", 0, 60, 64, -4},
                            {"rising right, steep", 16, 64, 32, 0},
                            {"rising right, gentle", 0, 40, 96, 8},
                            {"rising left, 45 degrees", 0, -4, 64, 60}};
    for (const Slope& slope : slopes) {
        const Sx<CollisionSegment> s = Segment(slope.x1, slope.y1, slope.x2, slope.y2);
        for (S32 cy = 0; cy < Rows; ++cy)
            for (S32 cx = 0; cx < Columns; ++cx)
                At(cx, cy) = {s};
        const auto surface = [&](F64 x) { return slope.y1 + (x - slope.x1) * (slope.y2 - slope.y1) / (slope.x2 - slope.x1); };
        const auto below = [&](F64 x, F64 y) { return y > surface(x); };
        for (const F64 x : {20.0, 23.25, 24.0, 27.3, 29.9}) {
            for (const F64 above : {0.0, e}) {
                SCOPED_TRACE(::testing::Message() << slope.what << " at x " << x << (above != 0 ? ", just above" : ", on it"));
                const F64 y = surface(x) - above;
                std::vector<SegmentCrossing> hits;
                map->CollectCrossings(x, y, x, y + 3, hits);
                EXPECT_FALSE(hits.empty()) << "straight down";
                const std::array<F64, 4> down = Move(x, y, x, y + 3);
                EXPECT_FALSE(below(down[2], down[3])) << "straight down reached " << down[2] << ", " << down[3];
                // Along x into the slope: uphill.
                const F64 uphill = slope.y2 < slope.y1 ? 2.0 : -2.0;
                hits.clear();
                map->CollectCrossings(x, y, x + uphill, y, hits);
                EXPECT_FALSE(hits.empty()) << "along x";
            }
        }
        s->ClearLinks();
    }
}

TEST_F(PhysicsMoves, BlockedByAFlagOrALinkOfKindTwo)
{
    const Sx<CollisionSegment> wall = Segment(4, 20, 4, 0, CSegment::Upwards);
    wall->Props = {7, 8, 9, 10};
    for (const BIT byKind : {false, true}) {
        wall->StartMark = byKind ? 0 : 1;
        SegmentJunction link(wall.Get(), SSegmentHit{4, 20, 0, 0}, byKind ? SegmentJunction::Cross : SegmentJunction::Touch);
        floor->StartJunctions = {link};
        object->moveSegment = {};
        Expect(Move(30, 10, -10, 30), 10, 20, 4.0 + e, 20.0 - e);
        EXPECT_EQ(object->moveSegment.Get(), floor.Get()) << byKind;
        EXPECT_EQ(object->GetEvent(0), 1u << 3 | 1u << 7) << byKind;
    }
    // Walking onto a link that is open: the walk follows it to the wanted x.
    wall->StartMark = 0;
    const Sx<CollisionSegment> lower = Segment(-50, 20, 4, 20);
    floor->StartJunctions = {SegmentJunction(lower.Get(), SSegmentHit{4, 20, 0, 0}, SegmentJunction::Join)};
    object->moveSegment = {};
    Expect(Move(30, 10, -10, 30), 10, 20, -10.0 + e, 20.0 - e);
    EXPECT_EQ(object->moveSegment.Get(), lower.Get());
    floor->StartJunctions.clear();
    object->moveSegment = {};
}

TEST_F(PhysicsMoves, StartupPlacementOnlyAtTheStartPosition)
{
    // Standing at its start below the floor of its cell: placed on the floor first, and the wanted
    // y keeps its distance; the move then lands on the floor it stands on.
    object->SetX(8), object->SetY(24);
    object->SaveStartState();
    Expect(level->PhysicsMoveToPoint(object, 8, 40), 8, 20, 8.0 - e, 20.0 - e);
    EXPECT_EQ(object->GetY(), 20.0);
    EXPECT_EQ(object->moveSegment.Get(), floor.Get());
    // Anywhere else no placement: below the floor a move down is free.
    object->moveSegment = {};
    EXPECT_EQ(Move(9, 24, 9, 40), (std::array{9.0, 40.0, 9.0, 40.0}));
    EXPECT_EQ(object->GetY(), 24.0);
}

TEST_F(PhysicsMoves, WallHitsInTheBandGoToTheSegmentJoinedAtTheTop)
{
    // A wall of direction 1 from (40, 10) down to (40, 40), open to the right, whose upper end is
    // joined at y 14 to a floor from (20, 14) to (40, 14).
    const Sx<CollisionSegment> wall = Segment(40, 10, 40, 40, CSegment::Downwards);
    const Sx<CollisionSegment> top = Segment(20, 14, 40, 14);
    wall->Props = {7, 8, 9, 10};
    top->Props = {11, 12, 13, 14};
    wall->FirstLink = SegmentJunction(top.Get(), SSegmentHit{40, 14, 0, 0}, SegmentJunction::Join);
    At(2, 0) = {wall};
    At(2, 1).push_back(wall);
    struct Row
    {
        F64 y;
        const Sx<CollisionSegment>* contact;
        F64 rx, ry;
        U32 events;
    };
    const Row rows[] = {
        {12, &top, 30.0 + e, 14.0 - e, 1u << 7 | 1u << 11}, // in the band: along the floor to x 30
        {13.5, &top, 30.0 + e, 14.0 - e, 1u << 7 | 1u << 11},
        {30, &wall, 40.0 + e, 30.0 - e, 1u << 7},           // below it: on the wall
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        object->moveSegment = {};
        Expect(Move(50, r.y, 30, r.y), 40, r.y, r.rx, r.ry);
        EXPECT_EQ(object->moveSegment.Get(), r.contact->Get());
        EXPECT_EQ(object->GetEvent(0), r.events);
    }
    // A top segment blocked from below keeps the hit on the wall.
    top->StartMark = 1;
    object->moveSegment = {};
    Expect(Move(50, 12, 30, 12), 40, 12, 40.0 + e, 12.0 - e);
    EXPECT_EQ(object->moveSegment.Get(), wall.Get());
    object->moveSegment = {};
    wall->ClearLinks();
}

TEST_F(PhysicsMoves, OfEquallyNearHitsTheLaterInTheListWins)
{
    const Sx<CollisionSegment> twin = Segment(0, 20, 96, 20);
    twin->Props = {20, 21, 22, 23};
    for (const BIT twinLast : {true, false}) {
        SCOPED_TRACE(twinLast);
        At(0, 1) = twinLast ? RunList<Sx<CollisionSegment>>{floor, twin} : RunList<Sx<CollisionSegment>>{twin, floor};
        object->moveSegment = {};
        Expect(Move(8, 10, 8, 30), 8, 20, 8.0 - e, 20.0 - e);
        EXPECT_EQ(object->moveSegment.Get(), (twinLast ? twin : floor).Get());
        EXPECT_EQ(object->GetEvent(0), twinLast ? 1u << 20 : 1u << 3);
    }
}

TEST_F(PhysicsMoves, OnAPlatformTheReachedPointFollowsItsCurrentPosition)
{
    // A platform that stood at (100, 50) when the tick began and stands at (110, 50) now, with a
    // floor from 20 left to 20 right of it.
    const Sx<BLevelObject> platform(SITE_NEW BLevelObject());
    platform->SetSegment(CollisionSegment(-20, 0, 20, 0, 30, 31, 32, 33, 0), 0);
    platform->SetSegmentCount(1);
    platform->SetPropertyWord(platform->GetPropertyWord() | BLevelObject::PlatformBit);
    platform->SetFlo(100, BLevelObject::PrevXIndex);
    platform->SetFlo(50, BLevelObject::PrevYIndex);
    platform->SetX(110), platform->SetY(50);
    level->AddLayer(Sx<ILevelLayer>(platform.Get()));
    level->ChangeActiveById() = {Sx<ILevelLayer>(platform.Get())};
    // Hit where the platform was, reached in its frame and carried to where it is.
    Expect(Move(95, 40, 95, 60), 95, 50, 105.0 - e, 50.0 - e);
    ASSERT_TRUE(object->moveSegment);
    EXPECT_EQ(object->moveSegment->Props[0], 30u);
    EXPECT_EQ(object->GetEvent(0), 1u << 30);
    // Without its platform flag the platform is not searched.
    object->moveSegment = {};
    platform->SetPropertyWord(platform->GetPropertyWord() & ~U64(BLevelObject::PlatformBit));
    EXPECT_EQ(Move(95, 40, 95, 60), (std::array{95.0, 60.0, 95.0, 60.0}));
    level->ChangeActiveById().clear();
}

// Moves over a floor built from cells and linked by the level: row 2 of 16-pixel cells holds a
// flat floor along the cells' top edges in columns 0 to 3, a slope down from (64, 32) to (80, 48)
// in column 4 and a floor along the bottom edge of column 5.
class JointMoves : public PhysMapMoves
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
        const QGEID physics = testphysics::Register(testphysics::Physics(
            16, 16,
            {testphysics::Shape(16, 16), testphysics::Shape(16, 16, {{0, 0, 16, 0}}),
             testphysics::Shape(16, 16, {{0, 0, 16, 16}}), testphysics::Shape(16, 16, {{0, 16, 16, 16}})}));
        ASSERT_NE(physics, NoQGEID);
        map = Sx<BLevelPhysMap>(SITE_NEW BLevelPhysMap());
        map->MakePhysSet(physics);
        map->AllocateGrid(Columns, Rows);
        for (S32 cy = 0; cy < Rows; ++cy)
            for (S32 cx = 0; cx < Columns; ++cx) {
                const U32 shape = cy != 2 ? 0 : cx < 4 ? 1 : cx == 4 ? 2 : 3;
                *map->GetCell(cx, cy) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[shape], 0, 0);
            }
        level = Sx<BLevel>(SITE_NEW BLevel());
        object = Sx<BLevelObject>(SITE_NEW BLevelObject());
        level->physicsMap = map;
        level->AddLayer(Sx<ILevelLayer>(object.Get()));
        level->AddLayer(Sx<ILevelLayer>(map.Get()));
        level->BuildCollisionGraph();
        currentObjectId = 0;
    }
    void TearDown() override
    {
        for (S32 cy = 0; cy < Rows; ++cy)
            for (S32 cx = 0; cx < Columns; ++cx)
                for (const Sx<CollisionSegment>& s : At(cx, cy))
                    s->ClearLinks();
        object->moveSegment = {};
        level = {};
        object = {};
        currentObject = {};
        currentObjectId = 0;
        PhysMapMoves::TearDown();
    }
    std::array<F64, 4> Move(F64 fromX, F64 fromY, F64 x, F64 y)
    {
        object->SetX(fromX), object->SetY(fromY);
        return level->PhysicsMoveToPoint(object, x, y);
    }

    static constexpr F64 e = 0x1p-32;
    Sx<BLevel> level;
    Sx<BLevelObject> object;
};

TEST_F(JointMoves, AStepFromOnOrNearAJointStaysOnTheFloor)
{
    // Standing on the floor (as a slide leaves it, or exactly on it) at or near a joint, a step of
    // 2 pixels to either side with 3 pixels of fall lands on the floor there.
    const F64 offsets[] = {0, 29 * e, -29 * e, 0x1p-17, -0x1p-17, 0x1p-16, -0x1p-16, 1e-3, -1e-3, 0.5, -0.5};
    struct Joint
    {
        const char* what;
        F64 x, y;
    };
    const Joint joints[] = {{"flat", 32, 32}, {"flat", 48, 32}, {"flat to slope", 64, 32}, {"slope to flat", 80, 48}};
    // The floor's height at x: flat to 64, then down the slope to 80, flat again beyond.
    const auto floorY = [](F64 x) { return x <= 64 ? 32.0 : x >= 80 ? 48.0 : 32.0 + (x - 64); };
    for (const Joint& j : joints)
        for (const F64 dx : offsets)
            for (const F64 gap : {e, 0.0})
                for (const F64 step : {2.0, -2.0}) {
                    const F64 x = j.x + dx, y = floorY(x) - gap;
                    // Whether a start exactly on a slope's line is crossed hangs on rounding.
                    if (gap == 0 && x > 64 && x < 80)
                        continue;
                    SCOPED_TRACE(::testing::Message() << j.what << " x " << x << " y " << y << " step " << step);
                    object->moveSegment = {};
                    const std::array<F64, 4> got = Move(x, y, x + step, y + 3);
                    EXPECT_TRUE(object->moveSegment);
                    EXPECT_NEAR(got[2], x + step, 1e-6);
                    EXPECT_NEAR(got[3], floorY(x + step), 1e-6);
                    EXPECT_LE(got[3], floorY(got[2]));
                }
    // Falling straight down beside a joint also lands.
    for (const F64 dx : offsets) {
        SCOPED_TRACE(dx);
        object->moveSegment = {};
        const std::array<F64, 4> got = Move(32 + dx, 20, 32 + dx, 40);
        EXPECT_TRUE(object->moveSegment);
        EXPECT_NEAR(got[3], 32, 1e-6);
    }
}

TEST_F(JointMoves, AwayFromTheCellsEdgesTheCrossingsAreAsBefore)
{
    // Random movements over the linked floor, walls through the cells and a map moved off the
    // level's cell grid: every start at least 2^-8 from a cell's edge gives the same entries in the
    // same order as the walk over the line's own cells alone. Moves along one axis take a probe
    // of their own (the slope test below) and are left out.
    At(1, 1).push_back(Sx<CollisionSegment>(SITE_NEW CollisionSegment()));
    At(1, 1).back()->Geometry.x1 = 20, At(1, 1).back()->Geometry.y1 = 30;
    At(1, 1).back()->Geometry.x2 = 20, At(1, 1).back()->Geometry.y2 = 16;
    At(1, 1).back()->Geometry.direction = CSegment::Upwards;
    At(3, 0).push_back(Sx<CollisionSegment>(SITE_NEW CollisionSegment()));
    At(3, 0).back()->Geometry.x1 = 60, At(3, 0).back()->Geometry.y1 = 2;
    At(3, 0).back()->Geometry.x2 = 60, At(3, 0).back()->Geometry.y2 = 14;
    At(3, 0).back()->Geometry.direction = CSegment::Downwards;
    std::mt19937_64 random(89);
    std::uniform_real_distribution<F64> along(-20, 120), step(-40, 40);
    const auto awayFromEdges = [](F64 v) {
        const F64 r = v - 16 * std::floor(v / 16);
        return r > 0x1p-8 && r < 16 - 0x1p-8;
    };
    S32 compared = 0, hits = 0;
    for (const F64 mapX : {0.0, 5.0}) {
        map->SetX(mapX);
        for (S32 i = 0; i < 20000; ++i) {
            const F64 x = along(random), y = along(random) * 0.6;
            if (!awayFromEdges(x) || !awayFromEdges(y))
                continue;
            const F64 tx = x + step(random), ty = y + step(random);
            if (tx == x || ty == y)
                continue;
            std::vector<SegmentCrossing> before, now;
            oldphysmap::CollectCrossings(*map, x, y, tx, ty, before);
            map->CollectCrossings(x, y, tx, ty, now);
            ASSERT_EQ(now.size(), before.size()) << x << " " << y << " " << tx << " " << ty;
            for (std::size_t k = 0; k < now.size(); ++k) {
                EXPECT_EQ(now[k].Segment.Get(), before[k].Segment.Get());
                EXPECT_EQ(now[k].HitX, before[k].HitX);
                EXPECT_EQ(now[k].HitY, before[k].HitY);
                EXPECT_EQ(now[k].HitFlags, before[k].HitFlags);
            }
            ++compared;
            hits += !now.empty();
        }
    }
    map->SetX(0);
    EXPECT_GT(compared, 20000);
    EXPECT_GT(hits, 2000);
}

// The cells searched beyond the movement's own line change the first hit only where their
// crossing is strictly nearer than the nearest of the line's cells: a tie the line's walk settled
// (the latest of equally near hits) stays settled, as for 45-degree moves from the joints onto
// the slope and off it, from starts on the cells' edges and just beside them.
TEST_F(JointMoves, TheFurtherCellsWinOnlyWhereStrictlyNearer)
{
    const auto first = [](const std::vector<SegmentCrossing>& hits, F64 ox, F64 oy) {
        std::size_t best = hits.size();
        F64 distance = std::numeric_limits<F64>::infinity();
        for (std::size_t i = hits.size(); i-- > 0;) {
            const F64 dx = hits[i].HitX - ox, dy = hits[i].HitY - oy;
            if (dx * dx + dy * dy < distance)
                distance = dx * dx + dy * dy, best = i;
        }
        return std::pair{best, distance};
    };
    S32 settled = 0;
    for (const F64 jx : {64.0, 80.0})
        for (const F64 dx : {0.0, 29 * e, -29 * e, 0x1p-20, -0x1p-20})
            for (const F64 dy : {0.0, -e, e, -0x1p-20})
                for (const F64 step : {1.0, 3.0, 8.0})
                    for (const S32 way : {-1, 1}) {
                        const F64 x = jx + dx, y = (jx == 64 ? 32.0 : 48.0) + dy;
                        const F64 tx = x + way * step, ty = y + step;
                        std::vector<SegmentCrossing> before, now;
                        oldphysmap::CollectCrossings(*map, x, y, tx, ty, before);
                        map->CollectCrossings(x, y, tx, ty, now);
                        if (before.empty())
                            continue;
                        SCOPED_TRACE(::testing::Message() << x << " " << y << " to " << tx << " " << ty);
                        const auto [b, bd] = first(before, x, y);
                        const auto [n, nd] = first(now, x, y);
                        ASSERT_LT(n, now.size());
                        EXPECT_LE(nd, bd);
                        if (nd == bd) {
                            EXPECT_EQ(now[n].Segment.Get(), before[b].Segment.Get());
                            EXPECT_EQ(now[n].HitX, before[b].HitX);
                            EXPECT_EQ(now[n].HitY, before[b].HitY);
                            ++settled;
                        }
                    }
    EXPECT_GT(settled, 20);
}

TEST_F(PhysicsMoves, RaisingEventsNeedsACurrentObject)
{
    level->RaiseCurrentObjectEvent(37);
    EXPECT_EQ(object->GetEvent(1), 1u << 5);
    for (const U32 n : {0xFFFFFFFFu, 256u, 1000u})
        level->RaiseCurrentObjectEvent(n);
    currentObjectId = 5; // names no layer
    level->RaiseCurrentObjectEvent(0);
    EXPECT_EQ(object->GetEvent(0), 0u);
    EXPECT_EQ(Move(8, 10, 8, 5), (std::array{0.0, 0.0, 0.0, 0.0}));
}
} // namespace
