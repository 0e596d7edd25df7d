// The math category through the dispatcher: the random functions at both ends of the draw, the
// object geometry on a small level, the line intersections and easing, and the ids that name no
// object.
#include "EngineCall.h"
#include "___Game/EngineFunctions_Math.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace EngineTest;

namespace {

U64 drawn = 0;
U64 Fixed() { return drawn; }

constexpr U64 Top = 0xFFFFFFFFu;
constexpr F64 Pi = std::numbers::pi;
const F64 Eps = 1e-9;

class Math : public Level
{
protected:
    void SetUp() override
    {
        Level::SetUp();
        SetRandomSource(&Fixed);
    }
    void TearDown() override
    {
        SetRandomSource(nullptr);
        Level::TearDown();
    }
    // r for the next draws; the high 32 bits must not count.
    static void Draw(U64 r) { drawn = r | 0xABCD000000000000u; }
};

void ExpectNear(std::array<F64, 2> got, F64 x, F64 y)
{
    EXPECT_NEAR(got[0], x, Eps);
    EXPECT_NEAR(got[1], y, Eps);
}

} // namespace

TEST_F(Math, RandomIntegersStayInTheirSpan)
{
    struct Row
    {
        S64 beg, end;
        U64 r;
        S64 expected;
    };
    constexpr S64 Min = std::numeric_limits<S64>::min(), Max = std::numeric_limits<S64>::max();
    const Row rows[] = {
        {5, 5, 0, 5},          {5, 5, Top, 5},
        {0, 1, 0, 0},          {0, 1, Top / 2, 0}, {0, 1, Top / 2 + 1, 1}, {0, 1, Top, 1},
        {10, 9, 0, 10},        {10, 9, Top, 10}, // count 0
        {10, 5, 0, 10},        {10, 5, Top, 6}, // count -4: from end + 1 to beg
        {0, (S64(1) << 40) - 1, Top, (S64(1) << 40) - 1},
        {0, (S64(1) << 40) - 1, Top - 1, (S64(1) << 40) - 257},
        {-(S64(1) << 40), S64(1) << 40, 0, -(S64(1) << 40)},
        {-(S64(1) << 40), S64(1) << 40, Top, S64(1) << 40},
        {Min, Max, Top, Min}, // the full range wraps the count to 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.beg) + ".." + std::to_string(row.end) + " r " + std::to_string(row.r));
        Draw(row.r);
        EXPECT_EQ(Int(0x0313, {row.beg, row.end}), row.expected);
    }
}

TEST_F(Math, RandomFloatsAndPositions)
{
    Draw(0);
    EXPECT_EQ(Flo(0x0413, {2.0, 2.0}), 2.0);
    EXPECT_EQ(Flo(0x0413, {1.0, 0.0}), 1.0);
    EXPECT_EQ(Flo(0x0413, {-3.0, 7.0}), -3.0);
    ExpectNear(Point(0x0513, {1.0, 2.0, 3.0, 4.0}), 1.0, 2.0);
    Draw(Top);
    EXPECT_EQ(Flo(0x0413, {1.0, 0.0}), 0.0);
    EXPECT_EQ(Flo(0x0413, {-3.0, 7.0}), 7.0);
    ExpectNear(Point(0x0513, {1.0, 2.0, 3.0, 4.0}), 3.0, 4.0);
}

TEST_F(Math, AnglesDistancesAndCentroids)
{
    const S64 target = AddObject(10.0, 20.0), right = AddObject(15.0, 20.0), below = AddObject(10.0, 23.0),
              same = AddObject(10.0, 20.0), upLeft = AddObject(7.0, 16.0), five = AddObject(4.0, 2.0);
    EXPECT_EQ(Flo(0x0613, {same, target}), 0.0);
    EXPECT_EQ(Flo(0x0613, {right, target}), 0.0);
    EXPECT_NEAR(Flo(0x0613, {below, target}), Pi / 2, Eps);
    EXPECT_EQ(Flo(0x0713, {upLeft, target}), 5.0);
    ExpectNear(Point(0x0813, {upLeft, target}), -3.0, -4.0);

    ExpectNear(Point(0x0213), 0.0, 0.0);
    ExpectNear(Point(0x0213, {upLeft}), 7.0, 16.0);
    // Ids 3, 3, 5: object 3 counts twice.
    ASSERT_EQ(same, 3);
    ASSERT_EQ(five, 5);
    ExpectNear(Point(0x0213, {same, same, five}), 8.0, 14.0);
}

TEST_F(Math, LinesMeetAndEasingSteps)
{
    const S64 start = AddObject(0.0, 0.0), target = AddObject(5.0, 10.0);
    // Towards the x axis: angle 0 is parallel, pi/4 meets the target's height at (10, 10).
    ExpectNear(Point(0x0913, {start, target, 0.0}), -1.0, 10.0);
    ExpectNear(Point(0x0913, {start, target, Pi / 4}), 10.0, 10.0);
    // Towards the y axis: pi/4 meets x 5 at (5, 5); 3pi/4 at (5, -5).
    ExpectNear(Point(0x0A13, {start, target, 3 * Pi / 4}), 5.0, -5.0);
    ExpectNear(Point(0x0A13, {start, target, Pi / 4}), 5.0, 5.0);
    // Between points: the diagonal x = y against the line y = 2 - x; a line of two equal points.
    ExpectNear(Point(0x0B13, {start, target, Pi / 4, 0.0, 2.0, 2.0, 0.0}), 1.0, 1.0);
    const auto same = Point(0x0B13, {start, target, Pi / 4, 3.0, 4.0, 3.0, 4.0});
    EXPECT_EQ(same[0], 3.0);
    EXPECT_EQ(same[1], 4.0);

    for (const F64 amount : {0.5, 1.0, -7.0})
        ExpectNear(Point(0x0C13, {0.0, 0.0, 10.0, 4.0, amount}), 10.0, 4.0);
    ExpectNear(Point(0x0C13, {0.0, 0.0, 10.0, 4.0, 2.0}), 5.0, 2.0);
    EXPECT_TRUE(std::isnan(Point(0x0C13, {0.0, 0.0, 10.0, 4.0, std::nan("")})[0]));
}

TEST_F(Math, BlendPositionsFollowThePair)
{
    const S64 target = AddObject(10.0, 30.0), a = AddObject(0.0, 0.0), b = AddObject(20.0, 10.0);
    for (const S64 rotate : {S64(0), S64(1), S64(1) << 40}) {
        SCOPED_TRACE(rotate);
        ExpectNear(Point(0x0113, {target, a, b, rotate}), 10.0, 30.0);
    }
    // Moved together by (5, -3): with rotation the result stays about the startup midpoint.
    ObjectAt(a).SetX(5.0), ObjectAt(a).SetY(-3.0);
    ObjectAt(b).SetX(25.0), ObjectAt(b).SetY(7.0);
    ExpectNear(Point(0x0113, {target, a, b, 1}), 10.0, 30.0);
    // Without rotation each axis stretches by the pair's change: M (15, 2), startup M0 (10, 5).
    ExpectNear(Point(0x0113, {target, a, b, 0}), 15.0 + 0.0 * -10.0 / -10.0, 2.0 + (25.0 * -5.0) / -5.0);
    // Turned by pi/2 about a's startup point: the target turns about the startup midpoint.
    ObjectAt(a).SetX(0.0), ObjectAt(a).SetY(0.0);
    ObjectAt(b).SetX(-10.0), ObjectAt(b).SetY(20.0);
    ExpectNear(Point(0x0113, {target, a, b, 1}), 10.0 - 25.0, 5.0);
    // Nodes that started at one x: a division by zero.
    const S64 c = AddObject(0.0, 10.0);
    EXPECT_FALSE(std::isfinite(Point(0x0113, {target, a, c, 0})[0]));
}

TEST_F(Math, IdsThatNameNoObjectGiveZero)
{
    const S64 object = AddObject(3.0, 4.0);
    layers.push_back(Sx<ILevelLayer>(SITE_NEW BLevelTileMap()));
    const S64 map = S64(layers.size() - 1);
    layers.push_back(Sx<ILevelLayer>());
    const S64 empty = S64(layers.size() - 1);
    for (const S64 bad : {S64(-1), S64(99), map, empty}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Flo(0x0613, {bad, object}), 0.0);
        EXPECT_EQ(Flo(0x0713, {object, bad}), 0.0);
        ExpectNear(Point(0x0813, {bad, object}), 0.0, 0.0);
        ExpectNear(Point(0x0213, {object, bad}), 0.0, 0.0);
        ExpectNear(Point(0x0113, {bad, object, object, 1}), 0.0, 0.0);
        ExpectNear(Point(0x0913, {object, bad, 1.0}), 0.0, 0.0);
    }
    // An id is its low 32 bits: 2^32 names object 0.
    EXPECT_EQ(Flo(0x0713, {S64(1) << 32, object}), 0.0);
    ExpectNear(Point(0x0813, {S64(1) << 32, object}), 0.0, 0.0);
    EngineLevel::SetLayers(nullptr);
    EXPECT_EQ(Flo(0x0713, {object, object}), 0.0);
}
