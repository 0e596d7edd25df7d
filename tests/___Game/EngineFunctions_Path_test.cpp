// The path category through the dispatcher: the movement state each function sets and reads,
// the orbit set-up with its three directions, and ids that name no object.
#include "EngineCall.h"
#include "___Game/EngineFunctions_Path.h"
#include "_InstanceClasses/CLevelBackground.h"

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
        layers.push_back(Sx<ILevelLayer>(SITE_NEW BLevelBackground()));
        const S64 centre = S64(layers.size() - 1);
        layers.back()->SetX(100.0);
        layers.back()->SetY(100.0);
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
    layers.push_back(Sx<ILevelLayer>(SITE_NEW BLevelBackground()));
    const S64 sky = S64(layers.size() - 1);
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
