// The collision segment graph of a level's physics map: placing, corner flags, wall end links,
// crossings and joins over the nine cells around each segment.
#include "_InstanceClasses/CLevel.h"

#include "Support/AllegroTest.h"
#include "Support/TestPhysics.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

namespace
{
using testphysics::Line;

class LevelSegments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
    }
    void TearDown() override
    {
        level.Release();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }

    // A w x h map of 32 x 32 cells, shape 0 empty; `shapes` are the lines of shapes 1, 2, ...;
    // `cells` puts shape s at (x, y) with the flips.
    struct Put
    {
        S32 x, y;
        U32 shape, flips = 0;
    };
    void MakeMap(S32 w, S32 h, const std::vector<std::vector<Line>>& shapes, const std::vector<Put>& cells, F64 x = 0)
    {
        std::vector<Sx<DPhysicsSet>> sets{testphysics::Shape(32, 32)};
        for (const auto& lines : shapes)
            sets.push_back(testphysics::Shape(32, 32, lines));
        LUCID id{};
        id.bytes[0] = U08(++serial_);
        const QGEID physics = testphysics::Register(testphysics::Physics(32, 32, sets), id);
        ASSERT_NE(physics, NoQGEID);
        Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
        map->MakePhysSet(physics);
        map->AllocateGrid(w, h);
        for (S32 cy = 0; cy < h; ++cy)
            for (S32 cx = 0; cx < w; ++cx)
                *map->GetCell(cx, cy) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[0], 0, 0);
        for (const Put& p : cells)
            *map->GetCell(p.x, p.y) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[p.shape], p.flips, 0);
        map->SetX(x);
        level->physicsMap = map;
        level->AddLayer(Sx<ILevelLayer>(map.Get()));
    }
    const RunList<Sx<CollisionSegment>>& At(S32 x, S32 y) { return (*level->physicsMap->GetCell(x, y))->Segments; }

    Sx<BLevel> level{SITE_NEW BLevel()};
    static inline int serial_ = 0;
};

void ExpectAt(const CollisionSegment& s, F64 x1, F64 y1, F64 x2, F64 y2, U32 direction)
{
    EXPECT_EQ(s.Geometry.x1, x1);
    EXPECT_EQ(s.Geometry.y1, y1);
    EXPECT_EQ(s.Geometry.x2, x2);
    EXPECT_EQ(s.Geometry.y2, y2);
    EXPECT_EQ(s.Geometry.direction, direction);
}

BIT Unlinked(const CollisionSegment& s)
{
    return s.StartJunctions.empty() && s.EndJunctions.empty() && !s.FirstLink.Other && !s.SecondLink.Other &&
           s.StartMark == 0 && s.EndMark == 0;
}

TEST_F(LevelSegments, WithoutAMapNothingHappens)
{
    level->BuildCollisionGraph();
    EXPECT_FALSE(level->physicsMap);
}

TEST_F(LevelSegments, PlacingAtTheCellsOriginWithFlipsAndTheMapPosition)
{
    // Cells (1, 0) and (2, 1) of a map at x = 16; the second mirrored left to right.
    MakeMap(3, 2, {{{2, 4, 30, 4}, {5, 0, 5, 20, 1}}}, {{1, 0, 1}, {2, 1, 1, 1}}, 16);
    level->BuildCollisionGraph();
    ASSERT_EQ(At(1, 0).size(), 2u);
    ExpectAt(*At(1, 0)[0], 48 + 2, 4, 48 + 30, 4, CSegment::Rightwards);
    ExpectAt(*At(1, 0)[1], 48 + 5, 0, 48 + 5, 20, CSegment::Downwards);
    EXPECT_EQ(At(1, 0)[0]->Owner, level->physicsMap->GetCell(1, 0)->get());
    ASSERT_EQ(At(2, 1).size(), 2u);
    ExpectAt(*At(2, 1)[0], 80 + 32 - 30, 36, 80 + 32 - 2, 36, CSegment::Rightwards);
    EXPECT_TRUE(At(0, 0).empty()); // an empty shape places nothing
    EXPECT_TRUE(level->physicsMap->GetCell(-1, 0)->get()->Segments.empty());
}

TEST_F(LevelSegments, WallOnAFloorGetsItsFirstEndLink)
{
    // A wall of direction 3 from (0, 132) up to (0, 100) and a floor from (0, 100) to (32, 100),
    // both in cell (0, 3).
    MakeMap(2, 5, {{{0, 36, 0, 4, 1}, {0, 4, 32, 4}}}, {{0, 3, 1}});
    level->BuildCollisionGraph();
    const CollisionSegment& wall = *At(0, 3)[0];
    const CollisionSegment& floor = *At(0, 3)[1];
    ExpectAt(wall, 0, 132, 0, 100, CSegment::Upwards);
    ASSERT_EQ(wall.FirstLink.Other, &floor);
    EXPECT_EQ(wall.FirstLink.X, 0.0);
    EXPECT_EQ(wall.FirstLink.Y, 110.0);
    EXPECT_EQ(wall.FirstLink.Kind, SegmentJunction::Join);
    EXPECT_FALSE(wall.SecondLink.Other);
    EXPECT_TRUE(wall.StartJunctions.empty() && wall.EndJunctions.empty());
    EXPECT_EQ(wall.StartMark + wall.EndMark, 0);
    EXPECT_TRUE(Unlinked(floor));
}

TEST_F(LevelSegments, FloorAtTheFootOfAWallGetsItsPlusBlockFlagAndACrossing)
{
    // A floor from (0, 100) to (32, 100) and a wall of direction 3 from (0, 100) up to (0, 68).
    MakeMap(1, 4, {{{0, 4, 32, 4}}, {{0, 36, 0, 4, 1}}}, {{0, 3, 1}, {0, 2, 2}});
    level->BuildCollisionGraph();
    const CollisionSegment& floor = *At(0, 3)[0];
    const CollisionSegment& wall = *At(0, 2)[0];
    ExpectAt(wall, 0, 100, 0, 68, CSegment::Upwards);
    EXPECT_EQ(floor.EndMark, 1);
    EXPECT_EQ(floor.StartMark, 0);
    ASSERT_EQ(floor.EndJunctions.size(), 1u);
    EXPECT_EQ(floor.EndJunctions[0].Other, &wall);
    EXPECT_EQ(floor.EndJunctions[0].Kind, SegmentJunction::Cross);
    EXPECT_EQ(floor.EndJunctions[0].Flags, 8u);
    EXPECT_EQ(floor.EndJunctions[0].X, 0.0);
    EXPECT_EQ(floor.EndJunctions[0].Y, 100.0);
    EXPECT_TRUE(floor.StartJunctions.empty());
    EXPECT_TRUE(Unlinked(wall));
}

TEST_F(LevelSegments, ContinuingFloorsJoinAndTouch)
{
    struct Row
    {
        const char* name;
        F64 secondY;
        std::vector<S32> kinds; // of the first floor's plus links, after sorting
    };
    const Row rows[] = {{"level", 4, {SegmentJunction::Join, SegmentJunction::Touch}},
                        {"8 lower joins", 12, {SegmentJunction::Join}},
                        {"11 lower stays apart", 15, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        level.Release();
        level = Sx<BLevel>(SITE_NEW BLevel());
        // (0, 100) to (32, 100) in cell (0, 3); (32, 100 + d) to (64, 100 + d) in cell (1, 3).
        MakeMap(3, 5, {{{0, 4, 32, 4}}, {{0, row.secondY, 32, row.secondY}}}, {{0, 3, 1}, {1, 3, 2}});
        level->BuildCollisionGraph();
        const CollisionSegment& first = *At(0, 3)[0];
        const CollisionSegment& second = *At(1, 3)[0];
        ASSERT_EQ(first.EndJunctions.size(), row.kinds.size());
        ASSERT_EQ(second.StartJunctions.size(), row.kinds.size());
        for (std::size_t k = 0; k < row.kinds.size(); ++k) {
            EXPECT_EQ(first.EndJunctions[k].Kind, row.kinds[k]);
            EXPECT_EQ(first.EndJunctions[k].Other, &second);
            EXPECT_EQ(first.EndJunctions[k].X, 32.0);
            EXPECT_EQ(first.EndJunctions[k].Y, 100.0);
            EXPECT_EQ(second.StartJunctions[k].Kind, row.kinds[k]);
            EXPECT_EQ(second.StartJunctions[k].Y, 96.0 + row.secondY);
        }
        EXPECT_TRUE(first.StartJunctions.empty());
        EXPECT_TRUE(second.EndJunctions.empty());
    }
}

TEST_F(LevelSegments, OnlyNeighbourCellsAreLinked)
{
    // The same continuing floors two cells apart never meet; a cell at the border has no
    // neighbours outside the grid.
    MakeMap(3, 1, {{{0, 4, 32, 4}}, {{0, 4, 32, 4}}}, {{0, 0, 1}, {2, 0, 2}});
    level->BuildCollisionGraph();
    EXPECT_TRUE(Unlinked(*At(0, 0)[0]));
    EXPECT_TRUE(Unlinked(*At(2, 0)[0]));
}
} // namespace
