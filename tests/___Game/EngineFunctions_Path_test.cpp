// The path category through the dispatcher: the movement state each function sets and reads,
// the orbit set-up with its three directions, ids that name no object, and scripts of a level
// that start a path and an orbit which its ticks then follow.
#include "EngineCall.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctions_Path.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelPath.h"

#include <cmath>
#include <numbers>

using namespace EngineTest;

namespace {

class PathFunctions : public Level
{
protected:
    // An object at (x, y) that stood at (px, py) when its step began.
    S64 Moved(F64 px, F64 py, F64 x, F64 y)
    {
        const S64 id = AddObject(x, y);
        ObjectAt(id).SetFlo(px, BLevelObject::PrevXIndex);
        ObjectAt(id).SetFlo(py, BLevelObject::PrevYIndex);
        return id;
    }
};

} // namespace

TEST_F(PathFunctions, SpeedEndResetAndWaypoints)
{
    const S64 o = AddObject(0.0, 0.0);
    EXPECT_EQ(Int(0x010E, {o}), 1); // made with speed 1.0
    EXPECT_EQ(Flo(0x060E, {o}), 1.0);
    Do(0x030E, {o});
    EXPECT_EQ(Int(0x010E, {o}), 0);
    Do(0x050E, {o, std::nan("")});
    EXPECT_EQ(Int(0x010E, {o}), 1);
    Do(0x050E, {o, -2.5});
    EXPECT_EQ(Flo(0x060E, {o}), -2.5);

    for (const S64 w : {S64(0), S64(-5), std::numeric_limits<S64>::min()})
        EXPECT_EQ(Int(0x0A0E, {o, w}), 1) << w;
    EXPECT_EQ(Int(0x0A0E, {o, S64(1)}), 0);
    Do(0x0B0E, {o, S64(3)});
    EXPECT_EQ(Int(0x0A0E, {o, S64(3)}), 1);
    EXPECT_EQ(Int(0x0A0E, {o, S64(4)}), 0);
    EXPECT_EQ(ObjectAt(o).pathNode, 3u);
    // A waypoint is its low 32 bits, and the passed count compares widened without sign.
    Do(0x0B0E, {o, S64(0xFFFFFFFF)});
    EXPECT_EQ(Int(0x0A0E, {o, S64(0xFFFFFFFF)}), 1);
    ObjectAt(o).pathProgress = 0.75;
    Do(0x040E, {o});
    EXPECT_EQ(ObjectAt(o).pathNode, 0u);
    EXPECT_EQ(ObjectAt(o).pathPassedNode, 0u);
    EXPECT_EQ(ObjectAt(o).pathProgress, 0.0);
    EXPECT_EQ(ObjectAt(o).pathSpeed, -2.5);
    EXPECT_EQ(Int(0x0A0E, {o, S64(1)}), 0);

    for (const S64 any : {o, S64(-1), S64(99)})
        EXPECT_EQ(Flo(0x070E, {any, S64(0)}), 0.0);
}

TEST_F(PathFunctions, BeginFollowsThePathFromWhereTheObjectStands)
{
    BLevelPath& empty = level->AddPath();
    (void)empty;
    BLevelPath& zigzag = level->AddPath();
    zigzag.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 100.0, 50.0)));
    zigzag.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 200.0, 50.0)));
    const S64 on = AddObject(100.0, 50.0), beside = AddObject(110.0, 50.0);
    ObjectAt(on).SetInt(-1, BLevelObject::PathIndexIndex);
    ObjectAt(on).pathSpeed = 0.0;
    ObjectAt(on).pathProgress = 0.5;
    ObjectAt(on).pathNode = 1;
    Do(0x020E, {on, S64(1)});
    EXPECT_EQ(ObjectAt(on).GetInt(BLevelObject::PathIndexIndex), 1);
    EXPECT_EQ(ObjectAt(on).pathOriginX, 0.0);
    EXPECT_EQ(ObjectAt(on).pathOriginY, 0.0);
    EXPECT_EQ(ObjectAt(on).pathSpeed, 1.0);
    EXPECT_EQ(ObjectAt(on).pathProgress, 0.0);
    EXPECT_EQ(ObjectAt(on).pathNode, 1u); // the waypoints stay
    EXPECT_EQ(Int(0x010E, {on}), 1);
    Do(0x020E, {beside, S64(1)});
    EXPECT_EQ(ObjectAt(beside).pathOriginX, 10.0);
    // A path without points only sets the index; -1 and past the list change nothing.
    ObjectAt(beside).pathSpeed = 0.25;
    Do(0x020E, {beside, S64(0)});
    EXPECT_EQ(ObjectAt(beside).GetInt(BLevelObject::PathIndexIndex), 0);
    EXPECT_EQ(ObjectAt(beside).pathSpeed, 0.25);
    for (const S64 bad : {S64(-1), S64(2), S64(1) << 32 | 2}) {
        Do(0x020E, {beside, bad});
        EXPECT_EQ(ObjectAt(beside).GetInt(BLevelObject::PathIndexIndex), 0) << bad;
    }
    // A path index is its low 32 bits.
    Do(0x020E, {beside, S64(1) << 32 | 1});
    EXPECT_EQ(ObjectAt(beside).GetInt(BLevelObject::PathIndexIndex), 1);
}

TEST_F(PathFunctions, OrbitsStartWhereTheObjectStands)
{
    struct Row
    {
        const char* what;
        F64 px, py, x, y;
        F64 radius, phase, speed;
    };
    const Row rows[] = {
        {"right of the centre, unmoved", 110, 100, 110, 100, 10.0, 0.0, -1.0},
        {"below the centre", 100, 110, 100, 110, 10.0, std::numbers::pi / 2, -1.0},
        {"moved down", 110, 99, 110, 100, 10.0, 0.0, -1.0},
        {"moved up", 110, 101, 110, 100, 10.0, 0.0, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const S64 o = Moved(r.px, r.py, r.x, r.y);
        Do(0x090E, {o, 100.0, 100.0});
        const BLevelObject& a = ObjectAt(o);
        EXPECT_EQ(a.orbitTarget, -2);
        EXPECT_EQ(a.pathOriginX, 100.0);
        EXPECT_EQ(a.pathOriginY, 100.0);
        EXPECT_DOUBLE_EQ(a.orbitRadius, r.radius);
        EXPECT_DOUBLE_EQ(a.pathProgress, r.phase);
        EXPECT_EQ(a.pathSpeed, r.speed);

        // The same around a layer standing at the centre: a background, read through its position.
        layers().push_back(Sx<ILevelLayer>(SITE_NEW BLevelBackground()));
        const S64 centre = S64(layers().size() - 1);
        layers().back()->SetX(100.0);
        layers().back()->SetY(100.0);
        const S64 b = Moved(r.px, r.py, r.x, r.y);
        Do(0x080E, {b, centre});
        EXPECT_EQ(ObjectAt(b).orbitTarget, S32(centre));
        EXPECT_DOUBLE_EQ(ObjectAt(b).orbitRadius, r.radius);
        EXPECT_DOUBLE_EQ(ObjectAt(b).pathProgress, r.phase);
        EXPECT_EQ(ObjectAt(b).pathSpeed, r.speed);
        EXPECT_EQ(ObjectAt(b).pathOriginX, 0.0); // an orbit of a layer leaves the offsets
    }
}

TEST_F(PathFunctions, IdsThatNameNoObject)
{
    const S64 o = AddObject(5.0, 5.0);
    layers().push_back(Sx<ILevelLayer>(SITE_NEW BLevelBackground()));
    const S64 sky = S64(layers().size() - 1);
    for (const S64 bad : {S64(-1), sky, S64(99)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Int(0x010E, {bad}), 0);
        EXPECT_EQ(Flo(0x060E, {bad}), 0.0);
        EXPECT_EQ(Int(0x0A0E, {bad, S64(-5)}), 0);
        Do(0x030E, {bad});
        Do(0x090E, {bad, 1.0, 1.0});
        Do(0x0B0E, {bad, S64(2)});
        // An orbit around nothing changes nothing.
        Do(0x080E, {o, bad == sky ? S64(99) : bad});
    }
    EXPECT_EQ(ObjectAt(o).orbitTarget, -1);
    EXPECT_EQ(ObjectAt(o).pathSpeed, 1.0);
}

TEST_F(PathFunctions, ScriptsStartAPathAndAnOrbitThatSixtyTicksFollow)
{
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    ASSERT_NE(functions, nullptr);
    BLevelPath& line = level->AddPath();
    line.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 0.0, 0.0)));
    line.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 100.0, 0.0)));
    // 0: the centre; 1: starts the path where it stands; 2: starts orbiting 0 from 32 to its right.
    const S64 centre = AddObject(150.0, 100.0), walker = AddObject(50.0, 40.0), orbiter = AddObject(182.0, 100.0);
    const auto give = [&](S64 id, const char* source) {
        const AssembledScript script = AssembleScript(source, *functions);
        ObjectAt(id).ScriptWords() = script.words;
        ObjectAt(id).ScriptData() = script.literals;
    };
    give(walker, "(path_movement_begin 1 0)");
    give(orbiter, "(path_orbit 2 0)");
    for (const S64 id : {centre, walker, orbiter}) {
        ObjectAt(id).SetOrderKey(S32(id));
        ObjectAt(id).SetInt(-1, BLevelObject::PathIndexIndex); // on no path until a script says
    }
    ASSERT_TRUE(level->Enter());
    for (int tick = 0; tick < 60; ++tick)
        level->Update();
    // One pixel per tick along the line from where the walker stood.
    EXPECT_NEAR(ObjectAt(walker).GetX(), 110.0, 1e-9);
    EXPECT_EQ(ObjectAt(walker).GetY(), 40.0);
    EXPECT_EQ(ObjectAt(walker).pathPassedNode, 0u);
    // Unmoved when it began, the orbiter turns at -1 radian per second around the centre.
    EXPECT_EQ(ObjectAt(orbiter).pathSpeed, -1.0);
    EXPECT_NEAR(ObjectAt(orbiter).pathProgress, -1.0, 1e-12);
    EXPECT_NEAR(ObjectAt(orbiter).GetX(), 150.0 + 32.0 * std::cos(-1.0), 1e-9);
    EXPECT_NEAR(ObjectAt(orbiter).GetY(), 100.0 + 32.0 * std::sin(-1.0), 1e-9);
    EXPECT_EQ(ObjectAt(centre).GetX(), 150.0);
}
