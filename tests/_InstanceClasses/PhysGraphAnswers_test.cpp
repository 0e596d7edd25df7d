// What a level's collision segment graph answers on random maps, as digests recorded from the
// form in which every segment and junction list was a block of its own: the graph itself (every
// segment, its marks, links and junction lists, placed once and placed again at a second entry),
// the crossings of moves and the floor queries, and whole physics moves with their contacts and
// events. A change to how the graph is held must leave every digest as it is.
#include "_InstanceClasses/CLevel.h"

#include "_InstanceClasses/CLevelObject.h"

#include "Support/AllegroTest.h"
#include "Support/TestPhysics.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

namespace
{
using testphysics::Line;

// FNV-1a over the bytes of every value fed in.
struct Digest
{
    U64 value = 0xCBF29CE484222325ull;
    template <class T>
    void operator()(const T& v)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes)
            value = (value ^ b) * 0x100000001B3ull;
    }
};

const CollisionSegment* Raw(const Sx<CollisionSegment>& s) { return s.Get(); }
[[maybe_unused]] const CollisionSegment* Raw(const CollisionSegment* s) { return s; }

class PhysGraphAnswers : public ::testing::Test
{
protected:
    static constexpr F64 Cell = 16;

    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
    }
    void TearDown() override
    {
        if (object)
            object->moveSegment = {};
        level = {};
        object = {};
        currentObject = {};
        currentObjectId = 0;
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }

    // A w x h map of random shapes: lines between points of a 4-pixel lattice of the cell (ends
    // that meet, touch and cross), floors, walls and slopes, random properties and flips.
    void MakeLevel(std::mt19937& random, S32 w, S32 h, F64 x, F64 y)
    {
        const auto pick = [&](U32 n) { return U32(random() % n); };
        std::vector<Sx<DPhysicsSet>> sets{testphysics::Shape(16, 16)};
        sets.push_back(testphysics::Shape(16, 16, {{0, 0, 16, 0}, {16, 0, 16, 16, 1}, {16, 16, 0, 16}, {0, 16, 0, 0, 1}}));
        sets.push_back(testphysics::Shape(16, 16, {{0, 16, 16, 0}, {16, 0, 16, 16, 1}}));
        for (int s = 0; s < 6; ++s) {
            std::vector<Line> lines;
            for (U32 n = 1 + pick(5); n > 0; --n) {
                const F64 x1 = 4.0 * pick(5), y1 = 4.0 * pick(5);
                F64 x2 = 4.0 * pick(5), y2 = 4.0 * pick(5);
                if (x2 == x1 && y2 == y1)
                    x2 = 16 - x1, y2 = 16 - y1;
                lines.push_back({x1, y1, x2, y2, x1 == x2 ? 1u : U64(pick(4) == 0)});
            }
            sets.push_back(testphysics::Shape(16, 16, lines));
        }
        for (const Sx<DPhysicsSet>& set : sets)
            for (const Sx<DPhysicsItem>& item : set->items)
                item->properties = {pick(40), pick(40), pick(40), pick(3) == 0 ? 0xFFFFFFFFu : pick(40)};
        LUCID id{};
        id.bytes[0] = U08(++serial_);
        const QGEID physics = testphysics::Register(testphysics::Physics(16, 16, sets), id);
        ASSERT_NE(physics, NoQGEID);
        map = Sx<BLevelPhysMap>(SITE_NEW BLevelPhysMap());
        map->MakePhysSet(physics);
        map->AllocateGrid(w, h);
        for (S32 cy = 0; cy < h; ++cy)
            for (S32 cx = 0; cx < w; ++cx) {
                const U32 shape = pick(3) == 0 ? 0 : pick(U32(sets.size()));
                *map->GetCell(cx, cy) =
                    std::make_shared<PhysCell>(map->GetPhysSet()->Entries[shape], pick(4), 0);
            }
        map->SetX(x);
        map->SetY(y);
        level = Sx<BLevel>(SITE_NEW BLevel());
        object = Sx<BLevelObject>(SITE_NEW BLevelObject());
        level->physicsMap = map;
        level->AddLayer(Sx<ILevelLayer>(object.Get()));
        level->AddLayer(Sx<ILevelLayer>(map.Get()));
        level->BuildCollisionGraph();
        currentObjectId = 0;
        Number();
    }

    // Every placed segment numbered in cell and list order.
    void Number()
    {
        ids.clear();
        for (S32 cy = 0; cy < map->GetHeight(); ++cy)
            for (S32 cx = 0; cx < map->GetWidth(); ++cx)
                for (const auto& s : (*map->GetCell(cx, cy))->Segments)
                    ids.emplace(Raw(s), U32(ids.size()));
    }
    U32 Id(const CollisionSegment* s) const
    {
        if (s == nullptr)
            return 0xFFFFFFFF;
        const auto at = ids.find(s);
        return at == ids.end() ? 0xFFFFFFFE : at->second;
    }
    void Feed(Digest& d, const SegmentJunction& j) const
    {
        d(Id(Raw(j.Other))), d(j.X), d(j.Y), d(j.Flags), d(j.Extra), d(j.Kind);
    }
    void FeedGraph(Digest& d)
    {
        for (S32 cy = 0; cy < map->GetHeight(); ++cy)
            for (S32 cx = 0; cx < map->GetWidth(); ++cx) {
                const PhysCell* cell = map->GetCell(cx, cy)->get();
                d(cell->Segments.size());
                for (const auto& held : cell->Segments) {
                    const CollisionSegment& s = *Raw(held);
                    d(Id(&s)), d(s.Owner == cell), d(s.Geometry.x1), d(s.Geometry.y1), d(s.Geometry.x2),
                        d(s.Geometry.y2), d(s.Geometry.direction), d(s.Geometry.vertical), d(s.Props), d(s.StartMark),
                        d(s.EndMark);
                    Feed(d, s.FirstLink);
                    Feed(d, s.SecondLink);
                    ++segments, junctions += s.StartJunctions.size() + s.EndJunctions.size();
                    d(s.StartJunctions.size());
                    for (const SegmentJunction& j : s.StartJunctions)
                        Feed(d, j);
                    d(s.EndJunctions.size());
                    for (const SegmentJunction& j : s.EndJunctions)
                        Feed(d, j);
                }
            }
    }
    void FeedCrossings(Digest& d, F64 fromX, F64 fromY, F64 toX, F64 toY) const
    {
        std::vector<SegmentCrossing> out;
        map->CollectCrossings(fromX, fromY, toX, toY, out);
        d(out.size());
        for (const SegmentCrossing& c : out)
            d(Id(c.Segment.Get())), d(c.HitX), d(c.HitY), d(c.HitFlags), d(c.HitExtra);
    }

    // A point of the map and one cell around it: often on the lattice of the shapes' ends, else
    // anywhere.
    static F64 Coordinate(std::mt19937& random, F64 origin, S32 cells)
    {
        const F64 span = (cells + 2) * Cell;
        if (random() % 2 == 0)
            return origin - Cell + 4.0 * F64(random() % U32(span / 4 + 1));
        return origin - Cell + std::uniform_real_distribution<F64>(0, span)(random);
    }

    Sx<BLevel> level;
    Sx<BLevelObject> object;
    Sx<BLevelPhysMap> map;
    std::map<const CollisionSegment*, U32> ids;
    size_t segments = 0, junctions = 0;
    static inline int serial_ = 0;
};

// Moves along one axis (straight down, straight across) have a digest of their own: they take a
// probe of their own.
TEST_F(PhysGraphAnswers, RandomMapsAnswerAsRecorded)
{
    Digest graph, crossings, alongAxis, moves;
    std::mt19937 random(2026);
    for (int m = 0; m < 12; ++m) {
        SCOPED_TRACE(m);
        const S32 w = 6 + S32(random() % 10), h = 4 + S32(random() % 8);
        const F64 x = m % 3 == 0 ? 0.0 : F64(S32(random() % 65) - 32), y = m % 4 == 0 ? 0.0 : F64(S32(random() % 65) - 32);
        MakeLevel(random, w, h, x, y);
        if (HasFatalFailure())
            return;
        FeedGraph(graph);
        for (int q = 0; q < 600; ++q) {
            const F64 fx = Coordinate(random, x, w), fy = Coordinate(random, y, h);
            const U32 kind = random() % 4;
            F64 tx = kind == 1 ? fx : Coordinate(random, x, w), ty = kind == 2 ? fy : Coordinate(random, y, h);
            if (kind == 3)
                tx = fx + std::uniform_real_distribution<F64>(-3, 3)(random), ty = fy + 3;
            if (tx == fx && ty == fy)
                ty += 1;
            const BIT axis = tx == fx || ty == fy;
            FeedCrossings(axis ? alongAxis : crossings, fx, fy, tx, ty);
            const SegmentCrossing floor = map->FindFloor(fx, fy);
            crossings(Id(floor.Segment.Get())), crossings(floor.HitX), crossings(floor.HitY);
            if (tx == fx)
                continue;
            // Each move from no contact, so that one digest's moves never hang on the other's.
            object->SetX(fx), object->SetY(fy);
            object->moveSegment = {};
            for (U32 e = 0; e < BLevelObject::EventCount; ++e)
                object->SetEvent(0, e);
            const std::array<F64, 4> got = level->PhysicsMoveToPoint(object, tx, ty);
            Digest& into = axis ? alongAxis : moves;
            into(got), into(Id(object->moveSegment.Get()));
            for (U32 e = 0; e < BLevelObject::EventCount; ++e)
                into(object->GetEvent(e));
        }
        // A second entry places the segments again beside the first ones.
        if (m % 4 == 1) {
            level->BuildCollisionGraph();
            Number();
            FeedGraph(graph);
        }
        object->moveSegment = {};
    }
    // Enough of the graph to mean something: thousands of segments, two junctions each on average.
    EXPECT_GT(segments, 2000u);
    EXPECT_GT(junctions, 2 * segments);
    EXPECT_EQ(graph.value, 4363129282762249197ull);
    EXPECT_EQ(crossings.value, 17687133089572347142ull);
    EXPECT_EQ(alongAxis.value, 3376065561555043681ull);
    EXPECT_EQ(moves.value, 9792385184489247172ull);
}

} // namespace
