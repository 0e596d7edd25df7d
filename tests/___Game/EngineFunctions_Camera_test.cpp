// The camera category through the dispatcher on an entered level that the test steps: placing,
// centring, following, the easing by the smoothing level, the activation margins, floats that
// reach the S32 anchor, and no current level.
#include "EngineCall.h"
#include "___Game/EngineFunctions_Camera.h"

#include <cmath>
#include <limits>

using namespace EngineTest;

namespace {

using XY = std::array<F64, 2>;

class CameraFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        InitEngineFunctionTable();
        Enter();
    }
    void TearDown() override
    {
        currentLevel.Release();
        level.Release();
        currentObject.Release();
    }
    // A new level, entered with the default 256 x 224 screen and made current.
    void Enter()
    {
        level = Sx<BLevel>(SITE_NEW BLevel());
        ASSERT_TRUE(level->Enter());
        level->MakeCurrent();
    }
    void Ticks(U32 n)
    {
        for (U32 i = 0; i < n; ++i)
            level->Update();
    }

    Sx<BLevel> level;
};

} // namespace

TEST_F(CameraFunctions, PlacedByItsCentre)
{
    ASSERT_EQ(level->screenWidth, 256);
    ASSERT_EQ(level->screenHeight, 224);
    Do(0x0416, {200.0, 150.0});
    for (U32 tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(Point(0x0716), (XY{72.0, 38.0})) << tick;
        EXPECT_EQ(Point(0x0816), (XY{200.0, 150.0})) << tick;
        Ticks(1);
    }
    // An odd width loses its last half pixel.
    level->screenWidth = 255;
    Do(0x0416, {200.0, 150.0});
    EXPECT_EQ(Point(0x0716), (XY{73.0, 38.0}));
    EXPECT_EQ(Point(0x0816), (XY{200.0, 150.0}));
    // The mode stays: centred on a point, the camera eases away again.
    Do(0x0216, {0.0, 0.0});
    Do(0x0416, {200.0, 150.0});
    EXPECT_EQ(level->cameraMode, 2u);
    Ticks(1);
    EXPECT_LT(Point(0x0716)[0], 73.0);
}

TEST_F(CameraFunctions, PlacedByItsCorner)
{
    Do(0x0216, {50.0, 50.0});
    Do(0x0316, {10.5, 20.25});
    EXPECT_EQ(level->cameraMode, 0u);
    for (U32 tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(Point(0x0716), (XY{10.5, 20.25})) << tick;
        Ticks(1);
    }
}

TEST_F(CameraFunctions, CentredOnAPointInWholeUnits)
{
    Do(0x0216, {10.9, -3.9});
    EXPECT_EQ(level->cameraMode, 2u);
    EXPECT_EQ(level->followedObject, -1);
    EXPECT_EQ(level->cameraOffsetX, 10);
    EXPECT_EQ(level->cameraOffsetY, -3);
    Ticks(1);
    EXPECT_EQ(level->cameraTargetX, 10.0 - 128.0);
    EXPECT_EQ(level->cameraTargetY, -3.0 - 112.0);
    // Out of range, NaN and infinite coordinates are held in the S32 anchor.
    struct Row
    {
        F64 in;
        S32 anchor;
    };
    for (const Row& r : std::vector<Row>{{std::nan(""), 0},
                                         {1e300, std::numeric_limits<S32>::max()},
                                         {-INFINITY, std::numeric_limits<S32>::min()},
                                         {-2147483648.9, std::numeric_limits<S32>::min()},
                                         {2147483647.9, std::numeric_limits<S32>::max()}}) {
        Do(0x0216, {r.in, r.in});
        EXPECT_EQ(level->cameraOffsetX, r.anchor) << r.in;
        Do(0x0116, {S64(0), r.in, 0.0});
        EXPECT_EQ(level->cameraOffsetX, r.anchor) << r.in;
    }
}

TEST_F(CameraFunctions, SmoothingEasesTowardsTheTarget)
{
    EXPECT_EQ(Flo(0x0516), 11.11);
    Do(0x0616, {2.0});
    EXPECT_EQ(Flo(0x0516), 2.0);
    Do(0x0316, {0.0, 0.0});
    Do(0x0216, {228.0, 112.0}); // target (100, 0)
    for (const F64 x : {50.0, 75.0, 87.5}) {
        Ticks(1);
        EXPECT_EQ(Point(0x0716), (XY{x, 0.0}));
    }
    // Kept by placing the camera; a new level starts at 11.11.
    Do(0x0316, {1.0, 1.0});
    EXPECT_EQ(Flo(0x0516), 2.0);
    Enter();
    EXPECT_EQ(Flo(0x0516), 11.11);
    // Stored unchecked.
    Do(0x0616, {-0.5});
    EXPECT_EQ(Flo(0x0516), -0.5);
}

TEST_F(CameraFunctions, FollowsAnObjectWithItsAnchor)
{
    Sx<BLevelObject> o = NewObject(300.0, 400.0);
    o->SetPropertyWord(BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
    o->SaveStartState();
    level->AddObject(Sx<ILevelLayer>(o.Get()));
    Do(0x0616, {1.0});
    Do(0x0116, {S64(0), 4.7, -2.2});
    EXPECT_EQ(level->cameraMode, 1u);
    EXPECT_EQ(level->followedObject, 0);
    Ticks(1);
    EXPECT_EQ(Point(0x0716), (XY{300.0 + 4 - 128, 400.0 - 2 - 112}));
    EXPECT_EQ(Point(0x0816), (XY{304.0, 398.0}));
    // -1 keeps the last target.
    Do(0x0116, {S64(4294967295), 0.0, 0.0});
    EXPECT_EQ(level->followedObject, -1);
    Ticks(2);
    EXPECT_EQ(Point(0x0716), (XY{300.0 + 4 - 128, 400.0 - 2 - 112}));
}

TEST_F(CameraFunctions, MarginsAndTheirResetOnEntry)
{
    Do(0x0916, {S64(0), S64(0), S64(0), S64(0)});
    Do(0x0A16, {S64(-1), (S64(1) << 32) + 2, S64(3), S64(-4)});
    EXPECT_EQ(level->activationMargin, (std::array<S32, 4>{0, 0, 0, 0}));
    EXPECT_EQ(level->deactivationMargin, (std::array<S32, 4>{-1, 2, 3, -4}));
    Enter();
    EXPECT_EQ(level->activationMargin, (std::array<S32, 4>{-64, -64, 64, 64}));
    EXPECT_EQ(level->deactivationMargin, (std::array<S32, 4>{-96, -96, 96, 96}));

    // An object far from the entry view wakes once the camera brings it into the view, with
    // margins of 0; its left margin of -64 wakes it from beside the view.
    const auto wakes = [&](F64 cameraX, S64 left) {
        level = Sx<BLevel>(SITE_NEW BLevel());
        Sx<BLevelObject> o = NewObject(1000.0, 10.0);
        o->SaveStartState();
        level->layers.push_back(Sx<ILevelLayer>(o.Get()));
        EXPECT_TRUE(level->Enter());
        level->MakeCurrent();
        EXPECT_FALSE(o->IsEnabled());
        Do(0x0916, {left, S64(0), S64(0), S64(0)});
        Do(0x0316, {cameraX, 0.0});
        Ticks(1);
        return o->IsEnabled();
    };
    EXPECT_TRUE(wakes(800.0, 0));
    EXPECT_FALSE(wakes(1000.5, 0));
    EXPECT_TRUE(wakes(1000.5, -64));
    EXPECT_FALSE(wakes(1064.5, -64));
}

TEST(CameraWithoutLevel, NothingAndZeros)
{
    InitEngineFunctionTable();
    currentLevel.Release();
    for (U16 id : {0x0116, 0x0216, 0x0316, 0x0416, 0x0616, 0x0916, 0x0A16})
        Do(id, {S64(1), 2.0, 3.0, S64(4)});
    EXPECT_EQ(Flo(0x0516), 0.0);
    EXPECT_EQ(Point(0x0716), (XY{0.0, 0.0}));
    EXPECT_EQ(Point(0x0816), (XY{0.0, 0.0}));
}
