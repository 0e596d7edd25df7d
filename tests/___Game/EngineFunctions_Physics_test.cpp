// The physics category through the dispatcher: the easing formulas, the slope rules under the
// current object, and the route query handed on for the current object.
#include "EngineCall.h"
#include "___Game/EngineFunctions_Physics.h"

#include <cmath>
#include <map>

using namespace EngineTest;

namespace {

std::map<const BLevelObject*, RouteSegment> segments;
std::optional<RouteSegment> SegmentOf(const BLevelObject& o)
{
    const auto s = segments.find(&o);
    return s == segments.end() ? std::nullopt : std::optional<RouteSegment>(s->second);
}

struct Asked
{
    BLevel* level = nullptr;
    BLevelObject* object = nullptr;
    F64 x = 0.0, y = 0.0;
} asked;
std::array<F64, 4> Query(BLevel& level, BLevelObject& object, F64 x, F64 y)
{
    asked = {&level, &object, x, y};
    return {1.5, 2.5, x, y + 1.0};
}

class PhysicsFunctions : public Level
{
protected:
    void SetUp() override
    {
        Level::SetUp();
        PhysicsRouteTable() = {&Query, &SegmentOf};
        segments.clear();
        savedId = currentObjectId;
    }
    void TearDown() override
    {
        PhysicsRouteTable() = {};
        currentObjectId = savedId;
        Level::TearDown();
    }
    void MakeCurrent(S64 id) { currentObjectId = S32(id); }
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
    segments[&ObjectAt(o)] = {0, 0, 10, 5}; // slope 0.5
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.5);
    segments[&ObjectAt(o)] = {0, 0, 10, 20}; // slope 2: outside
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.125);
    // No segment: +infinity, matched only by a rule with a zero dx, in either order and sign.
    segments.clear();
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.125);
    level->physicsParameters = {Rule(1, -1, 1, 1, 2, 0, 4), Rule(-0.0, 1, 1, 0, 1, 3, 2), Rule(0, 1, 0, 1, 9, 9, 9)};
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 2.0); // the first match: (1 + 3) / 2
    segments[&ObjectAt(o)] = {4, 0, 4, 9}; // vertical
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 2.0);
    segments[&ObjectAt(o)] = {0, 0, 10, 5};
    EXPECT_EQ(Flo(0x070B, {0.0, 1.0}), 0.5);
    // A current id that names no object counts as none.
    MakeCurrent(99);
    EXPECT_EQ(Flo(0x070B, {5.0, 8.0}), 0.0);
}

TEST_F(PhysicsFunctions, RouteQueryForTheCurrentObject)
{
    const S64 o = AddObject(3.0, 4.0);
    MakeCurrent(-1);
    EXPECT_EQ(Call(0x010B, {7.0, 8.0}).GetCount(), 4u);
    for (U32 i = 0; i < 4; ++i)
        EXPECT_EQ(Call(0x010B, {7.0, 8.0}).GetFlo(i), 0.0);
    MakeCurrent(o);
    const CValuePacket r = Call(0x010B, {7.0, 8.0});
    ASSERT_EQ(r.GetCount(), 4u);
    EXPECT_EQ(r.GetFlo(0), 1.5);
    EXPECT_EQ(r.GetFlo(1), 2.5);
    EXPECT_EQ(r.GetFlo(2), 7.0);
    EXPECT_EQ(r.GetFlo(3), 9.0);
    EXPECT_EQ(asked.level, level.Get());
    EXPECT_EQ(asked.object, &ObjectAt(o));
    // Without the level's query: zeros.
    PhysicsRouteTable().moveToPoint = nullptr;
    EXPECT_EQ(Call(0x010B, {7.0, 8.0}).GetFlo(2), 0.0);
}
