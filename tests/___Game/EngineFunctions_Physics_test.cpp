// The physics category through the dispatcher: the easing formulas, the slope rules under the
// current object, and the route query handed on for the current object.
#include "EngineCall.h"
#include "___Game/EngineFunctions_Physics.h"

#include <cmath>

using namespace EngineTest;

namespace {

class PhysicsFunctions : public Level
{
protected:
    void SetUp() override
    {
        Level::SetUp();
        savedId = currentObjectId;
    }
    void TearDown() override
    {
        currentObjectId = savedId;
        Level::TearDown();
    }
    void MakeCurrent(S64 id) { currentObjectId = S32(id); }
    // The segment a route query left on the object.
    static void Standing(BLevelObject& o, F64 x1, F64 y1, F64 x2, F64 y2)
    {
        o.moveSegment = Sx<CollisionSegment>(SITE_NEW CollisionSegment(x1, y1, x2, y2, ~0u, ~0u, ~0u, ~0u, 0));
    }
    S32 savedId = -1;
};

SpeedRule Rule(F64 dx1, F64 dy1, F64 dx2, F64 dy2, F64 factor, F64 offset, F64 divisor)
{
    SpeedRule r;
    r.dx1 = dx1, r.dy1 = dy1, r.dx2 = dx2, r.dy2 = dy2;
    r.multiplier = factor, r.offset = offset, r.divisor = divisor;
    return r;
}

} // namespace

TEST(PhysicsFormulas, CalculateSpeed)
{
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 0.0, 4.0}), 12.5);
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 4.0, 4.0}), 13.5);
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 4.0, 1.0}), 24.0);
    EXPECT_EQ(Flo(0x060B, {10.0, 20.0, 0.0, 0.0}), INFINITY);
    EXPECT_EQ(Flo(0x060B, {10.0, 0.0, 0.0, 0.0}), -INFINITY);
    EXPECT_TRUE(std::isnan(Flo(0x060B, {10.0, 10.0, 0.0, 0.0})));
}

TEST_F(PhysicsFunctions, EasingBySlopeRules)
{
    const S64 o = AddObject(0.0, 0.0);
    MakeCurrent(-1);
    EXPECT_EQ(Flo(0x070B, {5.0, 8.0}), 0.0);
    MakeCurrent(o);
    // No rules: an eighth of the way.
    EXPECT_EQ(Flo(0x070B, {0.0, 8.0}), 1.0);
    EXPECT_EQ(Flo(0x070B, {1.0, 8.0}), 1.875);

    level->physicsParameters = {Rule(1, -1, 1, 1, 2, 0, 4)};
    Standing(ObjectAt(o), 0, 0, 10, 5); // slope 0.5
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.5);
    Standing(ObjectAt(o), 0, 0, 10, 20); // slope 2: outside
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.125);
    // No segment: +infinity, matched only by a rule with a zero dx, in either order and sign.
    ObjectAt(o).moveSegment = {};
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.125);
    level->physicsParameters = {Rule(1, -1, 1, 1, 2, 0, 4), Rule(-0.0, 1, 1, 0, 1, 3, 2), Rule(0, 1, 0, 1, 9, 9, 9)};
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 2.0); // the first match: (1 + 3) / 2
    Standing(ObjectAt(o), 4, 0, 4, 9); // vertical
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 2.0);
    Standing(ObjectAt(o), 0, 0, 10, 5);
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.5);
    // A current id that names no object counts as none.
    MakeCurrent(99);
    EXPECT_EQ(Flo(0x070B, {5.0, 8.0}), 0.0);
}

TEST_F(PhysicsFunctions, RouteQueryForTheCurrentObject)
{
    const S64 o = AddObject(3.0, 4.0);
    MakeCurrent(-1);
    const CValuePacket none = Call(0x010B, {7.0, 8.0});
    ASSERT_EQ(none.GetCount(), 4u);
    for (U32 i = 0; i < 4; ++i)
        EXPECT_EQ(none.GetFlo(i), 0.0);
    // No physics map: the target twice, and the segment the object held is let go.
    MakeCurrent(o);
    Standing(ObjectAt(o), 0, 0, 10, 5);
    const CValuePacket r = Call(0x010B, {7.0, 8.0});
    ASSERT_EQ(r.GetCount(), 4u);
    EXPECT_EQ(r.GetFlo(0), 7.0);
    EXPECT_EQ(r.GetFlo(1), 8.0);
    EXPECT_EQ(r.GetFlo(2), 7.0);
    EXPECT_EQ(r.GetFlo(3), 8.0);
    MakeCurrent(99);
    EXPECT_EQ(Call(0x010B, {7.0, 8.0}).GetFlo(2), 0.0);
}

TEST_F(PhysicsFunctions, BlocksFlagOnlyOfPhysicsMaps)
{
    const Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
    layers().push_back(Sx<ILevelLayer>(map.Get()));
    const S64 o = AddObject(0.0, 0.0);
    EXPECT_TRUE(map->GetBlocks()); // set for a new map
    Do(0x030B, {S64(0)});
    EXPECT_FALSE(map->GetBlocks());
    for (const S64 id : {S64(-1), o, S64(77)})
        Do(0x020B, {id}); // -1, an object, past the list: nothing
    EXPECT_FALSE(map->GetBlocks());
    Do(0x020B, {S64(0x100000000)}); // the low 32 bits name the map
    EXPECT_TRUE(map->GetBlocks());
    Do(0x020B, {S64(0)});
    EXPECT_TRUE(map->GetBlocks()); // enabling an enabled map leaves it enabled
    // The flag goes with the map's copies.
    Do(0x030B, {S64(0)});
    const Sx<ILevelLayer> copy = map->Clone();
    EXPECT_FALSE(dynamic_cast<BLevelPhysMap*>(copy.Get())->GetBlocks());
}
