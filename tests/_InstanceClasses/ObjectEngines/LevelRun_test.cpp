// A whole level run headless: a level file written by the level builder with a base backing, a
// background, a tile map of animated tiles, a physics map of floors, a wall, a slope and a ledge
// ending in a drop, two objects on the built-in physics engine, a path follower and an orbiter,
// loaded through the registry and driven by the level's own tick and drawing with the camera
// following the falling object; the orbiter's box sweeps into the walker's, whose test plug-in
// hears of it by message 10. The physics engine reads and writes its objects through the object
// functions, which the test's dispatcher serves; the physics functions are the library's own. A
// scripted object after a payload template waits, counts the objects in an area into a level
// variable, raises a level event that its second thread waits for, and copies the template, all
// through the library's own functions. When the level goes, every block of the plug-in hears
// message 6 once.
#include "ObjectEngineTest.h"

#include "Fwk/Config/CConfigManager.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "ContainerWriter/LevelBuilder.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/TestPhysics.h"
#include "_DataClasses/DAnimation.h"
#include "_DataClasses/DGraphic.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

using namespace fixtures;
using namespace objectengines;
namespace lb = levelbuilder;

namespace
{
constexpr U32 LevelType = 3;
constexpr F64 e = 0x1p-32;
// Layer ids, in file order.
constexpr U32 FallerId = 4, WalkerId = 5, OrbiterId = 6, TemplateId = 7, ScoutId = 8, HopperId = 9, CopyId = 10;
// Event numbers of the floor, the wall, the ledge and the drop: touch, stay, leave.
constexpr U32 FloorTouch = 1, FloorStay = 2, FloorLeave = 3, WallTouch = 5;
constexpr U32 LedgeTouch = 8, LedgeStay = 9, LedgeLeave = 10, DropTouch = 11, DropStay = 12, DropLeave = 13;

// 16 x 16 cells: 0 empty, 1 a floor along the top, 2 a wall up the left side (open to the left),
// 3 a slope rising to the right, 4 a ledge along the top, 5 a drop falling 16 over 4 pixels from
// the top left corner.
Sx<DPhysics> Ground()
{
    std::vector<Sx<DPhysicsSet>> shapes{testphysics::Shape(16, 16), testphysics::Shape(16, 16, {{0, 0, 16, 0}}),
                                        testphysics::Shape(16, 16, {{0, 16, 0, 0, 1}}),
                                        testphysics::Shape(16, 16, {{0, 16, 16, 0}}),
                                        testphysics::Shape(16, 16, {{0, 0, 16, 0}}),
                                        testphysics::Shape(16, 16, {{0, 0, 4, 16}})};
    shapes[1]->items[0]->properties = {FloorTouch, FloorStay, FloorLeave, 0xFFFFFFFF};
    shapes[2]->items[0]->properties = {WallTouch, 6, 7, 0xFFFFFFFF};
    shapes[4]->items[0]->properties = {LedgeTouch, LedgeStay, LedgeLeave, 0xFFFFFFFF};
    shapes[5]->items[0]->properties = {DropTouch, DropStay, DropLeave, 0xFFFFFFFF};
    return testphysics::Physics(16, 16, shapes);
}

lb::LayerFields Fields(U32 orderKey, const std::string& name)
{
    lb::LayerFields f;
    f.orderKey = orderKey;
    f.name = name;
    return f;
}

lb::Object Object(U32 orderKey, const std::string& name, F64 x, F64 y, S64 path)
{
    lb::Object o;
    o.fields = Fields(orderKey, name);
    o.flos[BLevelObject::XIndex] = x;
    o.flos[BLevelObject::YIndex] = y;
    o.ints[BLevelObject::PathIndexIndex] = path;
    return o;
}

// A 10 x 6 map: floor along row 4 (y 64), a wall rising from it at x 128, a slope in cell (0, 3),
// a ledge in cell (5, 1) at y 16 running on at x 96 into the drop of cell (6, 1).
// The scout's script. The first thread waits until the third tick, counts the objects in the
// area (its own corner of the level) into "Found", copies its payload template into the area,
// raises "Spotted" and counts again into "After". The second waits for the event and notes the
// copy's id in "Heard".
constexpr const char* ScoutScript =
    "(program_simultaneous"
    " (program_sequential"
    "  (program_wait 3)"
    "  (level_set_variable_int \"Found\" 0)"
    "  (program_for_each_object (object_find_all_in_area (object_get_id) 0.0 0.0 70.0 70.0 -1 \"\" 0)"
    "   (level_set_variable_int \"Found\" (program_add (level_get_variable_int \"Found\") 1)))"
    "  (object_set_int (object_get_id) 7 (object_create_payload (object_get_id)))"
    "  (level_raise_event \"Spotted\")"
    "  (level_set_variable_int \"After\" 0)"
    "  (program_for_each_object (object_find_all_in_area (object_get_id) 0.0 0.0 70.0 70.0 -1 \"\" 0)"
    "   (level_set_variable_int \"After\" (program_add (level_get_variable_int \"After\") 1))))"
    " (program_sequential"
    "  (program_wait_until_condition (level_respond_to_event \"Spotted\"))"
    "  (level_set_variable_int \"Heard\" (object_get_int (object_get_id) 7))))";

std::vector<SChunkSpec> Layers(const LUCID& tiles, const LUCID& image, const LUCID& physics, const LUCID& listener,
                               const AssembledScript& script)
{
    lb::Grid backing{Fields(0, "Base"), 0, 0, {160, 96, 10, 6}};
    lb::Background sky;
    sky.fields = Fields(1, "Sky");
    sky.image = image;
    sky.rateX = 0.5, sky.rateY = 0.5;
    lb::TileMap map;
    map.fields = Fields(2, "Tiles");
    map.tileSet = tiles;
    map.w = 10, map.h = 6;
    for (U32 i = 0; i < 60; ++i)
        map.cells.push_back({i % 3, U08(i % 2)});
    lb::PhysMap ground;
    ground.fields = Fields(3, "Ground");
    ground.physics = physics;
    ground.w = 10, ground.h = 6;
    ground.cells.assign(60, {0, 0});
    for (U32 x = 0; x < 10; ++x)
        ground.cells[4 * 10 + x] = {1, 0};
    ground.cells[3 * 10 + 8] = {2, 0};
    ground.cells[3 * 10 + 0] = {3, 0};
    ground.cells[1 * 10 + 5] = {4, 0};
    ground.cells[1 * 10 + 6] = {5, 0};
    lb::Object faller = Object(4, "Faller", 40, 20, -1);
    faller.ints[BLevelObject::PropertyIndex] = BLevelObject::PhysicsBit;
    faller.flos[88] = 4; // the speeds it eases towards: right and down
    faller.flos[89] = 6;
    const lb::Object walker = Object(5, "Walker", 60, 10, 0), orbiter = Object(6, "Orbiter", 100, 30, -1);
    lb::Object seed = Object(TemplateId, "Seed", 30, 50, -1);
    // Awake for good: a copy starts in the state the template entered in, which for an object
    // without the activation lock is asleep, and the queries find no sleeper.
    seed.isPayload = 1;
    seed.ints[BLevelObject::PropertyIndex] = BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit;
    seed.engines[0] = listener; // its copy gets a block of its own
    lb::Object scout = Object(ScoutId, "Scout", 20, 40, -1);
    scout.words = script.words;
    scout.data = script.literals;
    // Out of the scout's area, it drops onto the ledge, walks right off it and down the drop,
    // which falls away faster than it falls, and comes to the floor.
    lb::Object hopper = Object(HopperId, "Hopper", 84, 4, -1);
    hopper.ints[BLevelObject::PropertyIndex] = BLevelObject::PhysicsBit;
    hopper.flos[88] = 2;
    hopper.flos[89] = 6;
    return {lb::Chunk(11, lb::GridPayload(backing)),  lb::Chunk(10, lb::BackgroundPayload(sky)),
            lb::Chunk(9, lb::TileMapPayload(map)),    lb::Chunk(12, lb::PhysMapPayload(ground)),
            lb::Chunk(8, lb::ObjectPayload(faller)),  lb::Chunk(8, lb::ObjectPayload(walker)),
            lb::Chunk(8, lb::ObjectPayload(orbiter)), lb::Chunk(8, lb::ObjectPayload(seed)),
            lb::Chunk(8, lb::ObjectPayload(scout)),   lb::Chunk(8, lb::ObjectPayload(hopper))};
}

class LevelRun : public ObjectEngineTest
{
protected:
    void SetUp() override
    {
        ObjectEngineTest::SetUp();
        EnsureAllegro();
        CGameDataMaster::Init();
        CRender::Init();
        CRender::SetGameResolution(256, 224);
        // The table names its own caller of the engines: the test's dispatcher takes over again.
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
        dispatcher.Install();
        SetLevelSaveSlot(&slot);
        // The object functions the physics engine calls, over the current level's objects.
        const auto object = [](const CValuePacket& a) { return EngineObject(U32(a.GetInt(0))); };
        dispatcher.Answer(10, 1, [](const CValuePacket&, CValuePacket& r) { r.SetResultObjectId(U32(currentObjectId)); });
        dispatcher.Answer(10, 11, [object](const CValuePacket& a, CValuePacket& r) {
            r.SetResultInt(object(a) ? object(a)->GetInt(U32(a.GetInt(1))) : 0);
        });
        dispatcher.Answer(10, 12, [object](const CValuePacket& a, CValuePacket&) {
            if (BLevelObject* o = object(a))
                o->SetFlo(a.GetFlo(2), U32(a.GetInt(1)));
        });
        dispatcher.Answer(10, 13, [object](const CValuePacket& a, CValuePacket& r) {
            r.SetResultFlo(object(a) ? object(a)->GetFlo(U32(a.GetInt(1))) : 0.0);
        });
        for (U08 index : {1, 7})
            dispatcher.Answer(11, index, [](const CValuePacket& a, CValuePacket& r) {
                CValuePacket arguments = a;
                RunEngineFunction(arguments, r);
            });
    }
    void TearDown() override
    {
        currentLevel.Release();
        level.Release();
        physics.Release();
        listener.Release();
        SetLevelSaveSlot(nullptr);
        CRender::Exit();
        // The registry lets the level go, whose objects' farewells make one of them current.
        ObjectEngineTest::TearDown();
        currentObject = {};
    }

    static BLevelObject* EngineObject(U32 id)
    {
        BLevel* current = currentLevel.Get();
        if (!current || id >= current->GetLayerCount())
            return nullptr;
        return dynamic_cast<BLevelObject*>(current->GetLayer(id).Get());
    }
    BLevelObject& At(U32 id) { return *dynamic_cast<BLevelObject*>(level->GetLayer(id).Get()); }

    void Load()
    {
        listener = Plugin(1);
        ASSERT_TRUE(listener && listener->IsBound());
        // Tiles of three frames, one a tick.
        const SContainerSpec tiles = lb::SpriteSpec(12, Lucid(20), 3, 16, 16, 0xFF304050, 3);
        const SContainerSpec image = lb::SpriteSpec(13, Lucid(21), 1, 64, 32, 0xFF0000FF);
        lb::Header header;
        header.width = 160, header.height = 96;
        header.paths = {{{{0, 0, 0}, {40, 0, 0}}}};
        // Saved level variables, sorted by name, and the scout's event.
        lb::Settings settings;
        settings.events = {"Spotted"};
        for (const char* name : {"After", "Found", "Heard"})
            settings.variables.push_back({name, VariableDeclaration::SavedFlag, 0, -1, 0.0, ""});
        const EasyScriptFunctions* functions = GetEasyScriptFunctions();
        ASSERT_NE(functions, nullptr);
        const SContainerSpec file = lb::LevelSpec(
            LevelType, Lucid(23),
            {lb::Chunk(1, lb::HeaderPayload(header)), lb::Chunk(16, lb::SettingsPayload(settings))},
            {Layers(tiles.id, image.id, Lucid(22), Lucid(1), AssembleScript(ScoutScript, *functions))});
        for (const SContainerSpec& spec : {file, tiles, image})
            folder.Write(LUCIDToText(spec.id) + "." + std::string(FileTypeExtension(spec.type)), GameFile(spec));
        Scan();
        ASSERT_NE(testphysics::Register(Ground(), Lucid(22)), NoQGEID);
        levelId = CGameDataMaster::Load(file.id, LevelType, 0);
        level = CGameDataMaster::Get<BLevel>(levelId);
        ASSERT_TRUE(level);
        ASSERT_EQ(level->GetLayerCount(), 10u);
        physics = MakeBuiltIn(2, 30);
        At(FallerId).SetFirstEngine(physics);
        At(HopperId).SetFirstEngine(physics);
        // The walker and the orbiter collide with 16 x 16 boxes; the walker hears of it.
        const Sx<DGraphic> frame(SITE_NEW DGraphic());
        frame->SetBox(FrameBox{0, 0.0, 0.0, 16.0, 16.0}, 0);
        frame->SetBoxCount(1);
        const Sx<DAnimation> box(SITE_NEW DAnimation());
        box->PushFrame(frame);
        At(WalkerId).SetAnimation(box);
        At(OrbiterId).SetAnimation(box);
        At(WalkerId).SetFirstEngine(listener);
        level->MakeCurrent();
    }

    // The request stream of one frame drawn at t = 0.5, hashed with the pixels of the bitmaps
    // drawn rather than their addresses: an animation's step to another frame changes the hash.
    U64 FrameHash()
    {
        CRender::BeginFrame();
        level->Draw(0.5);
        U64 h = 0xcbf29ce484222325u;
        const auto mix = [&](U64 v) { h = (h ^ v) * 0x100000001b3u; };
        for (U32 i = 0; i < CRender::RequestCount(); ++i) {
            const RenderRequest& r = CRender::Requests()[i];
            for (U64 v : {U64(r.kind), U64(r.screen), U64(r.a3), U64(U32(r.a4)), U64(U32(r.a5)), U64(r.colour),
                          U64(r.op), U64(r.opFlags), U64(r.mirror), U64(U32(r.x1)), U64(U32(r.y1)), U64(U32(r.x2)),
                          U64(U32(r.y2))})
                mix(v);
            mix(r.bitmap ? U64(r.bitmap->w) << 32 | U32(r.bitmap->h) : ~U64{0});
            for (S32 y = 0; r.bitmap && y < r.bitmap->h; ++y)
                for (S32 x = 0; x < r.bitmap->w; ++x)
                    mix(U32(getpixel(r.bitmap, x, y)));
        }
        mix(CRender::RequestCount());
        return h;
    }

    struct Run
    {
        std::vector<U64> frames;
        std::vector<F64> fallerY, fallerX, hopperX, hopperY;
        std::vector<U32> events, hopperEvents;
        std::vector<U32> layerCounts;
        // Message 10 to the walker: the other's id and the walker's point of contact.
        std::vector<std::array<U64, 3>> hits;
    };
    // n ticks, a frame after every tenth, the faller's position and event word after every tick.
    Run Ticks(U32 n)
    {
        Run run;
        for (U32 tick = 1; tick <= n; ++tick) {
            level->Update();
            run.fallerX.push_back(At(FallerId).GetX());
            run.fallerY.push_back(At(FallerId).GetY());
            run.events.push_back(At(FallerId).GetEvent(0));
            run.hopperX.push_back(At(HopperId).GetX());
            run.hopperY.push_back(At(HopperId).GetY());
            run.hopperEvents.push_back(At(HopperId).GetEvent(0));
            run.layerCounts.push_back(level->GetLayerCount());
            for (U32 i = 0; i < pluginLog.count; ++i)
                if (pluginLog.entries[i].event == PluginMessage && pluginLog.entries[i].index == 10)
                    run.hits.push_back({pluginLog.entries[i].words[0], pluginLog.entries[i].words[1],
                                        pluginLog.entries[i].words[2]});
            pluginLog.count = 0;
            if (tick % 10 == 0)
                run.frames.push_back(FrameHash());
        }
        return run;
    }

    CConfigManager slot;
    QGEID levelId = NoQGEID;
    Sx<BLevel> level;
    Sx<BLevelObjectEngine> physics, listener;
};

TEST_F(LevelRun, FallLandSlideFollowOrbitAndScriptThenResetRepeatsTheRun)
{
    Load();
    ASSERT_TRUE(level->Enter());
    EXPECT_EQ(level->ActiveById().size(), 6u); // the template is an object on screen like the others
    ASSERT_TRUE(level->physicsMap);
    level->cameraMode = 1;
    level->followedObject = S32(FallerId);
    At(OrbiterId).orbitTarget = S32(WalkerId);
    At(OrbiterId).orbitRadius = 20;
    At(OrbiterId).pathSpeed = 1.0;
    At(OrbiterId).SaveStartState();

    const Run first = Ticks(120);
    // It fell freely, landed just above the floor at y 64 and stayed there.
    std::size_t landed = 0;
    while (landed < first.fallerY.size() && first.fallerY[landed] != 64.0 - e)
        ++landed;
    ASSERT_LT(landed, first.fallerY.size());
    for (std::size_t t = 1; t < landed; ++t)
        EXPECT_GT(first.fallerY[t], first.fallerY[t - 1]) << t;
    EXPECT_NE(first.events[landed] & 1u << FloorTouch, 0u);
    for (std::size_t t = landed + 1; t < first.fallerY.size(); ++t) {
        EXPECT_EQ(first.fallerY[t], 64.0 - e) << t;
        EXPECT_NE(first.events[t] & 1u << FloorStay, 0u) << t;
    }
    // Sliding right along the floor it stopped at the wall's foot.
    EXPECT_EQ(first.fallerX.back(), 128.0 - e);
    EXPECT_EQ(At(FallerId).moveSegment ? At(FallerId).moveSegment->Props[0] : 0u, FloorTouch);
    // The walker went one pixel per tick to the end of its path; the orbiter circled it.
    EXPECT_EQ(At(WalkerId).GetX(), 100.0);
    EXPECT_EQ(At(WalkerId).GetY(), 10.0);
    const F64 angle = At(OrbiterId).pathProgress;
    EXPECT_NEAR(angle, 2.0, 1e-9);
    EXPECT_NEAR(At(OrbiterId).GetX(), 100.0 + 20 * std::cos(angle), 1e-9);
    EXPECT_NEAR(At(OrbiterId).GetY(), 10.0 + 20 * std::sin(angle), 1e-9);
    // The orbiter's box swept into the walker's: each report names the orbiter and a point on the
    // walker's way along y 10.
    ASSERT_FALSE(first.hits.empty());
    for (const auto& [other, x, y] : first.hits) {
        EXPECT_EQ(other, OrbiterId);
        EXPECT_EQ(std::bit_cast<F64>(y), 10.0);
        EXPECT_GE(std::bit_cast<F64>(x), 60.0);
        EXPECT_LE(std::bit_cast<F64>(x), 100.0);
    }
    // The camera followed the faller.
    EXPECT_NE(level->cameraX, 0.0);
    EXPECT_NE(first.frames.front(), first.frames.back());

    // The scout counted the faller, the walker, the template and itself, then its copy of the
    // template at once; the event reached its second thread in the same tick.
    const auto variable = [&](const char* name) { return level->FindVariable(name)->integerValue; };
    EXPECT_EQ(first.layerCounts[1], 10u); // waiting out the first two ticks
    EXPECT_EQ(first.layerCounts[2], 11u);
    EXPECT_EQ(variable("Found"), 4);
    EXPECT_EQ(variable("After"), 5);
    ASSERT_EQ(level->GetLayerCount(), 11u);
    EXPECT_EQ(variable("Heard"), S64(CopyId));
    EXPECT_EQ(At(ScoutId).GetInt(7), S64(CopyId));
    EXPECT_EQ(At(TemplateId).GetPayload(), -1);
    EXPECT_EQ(At(ScoutId).GetPayload(), S32(TemplateId));
    EXPECT_EQ(At(CopyId).GetX(), 30.0);
    EXPECT_EQ(At(CopyId).GetY(), 50.0);

    // The hopper landed on the ledge and walked off its end onto the drop (the ledge's stay and
    // the drop's); the drop fell away faster than the hopper fell, so the next move met nothing
    // and raised the drop's leave event alone. It fell freely to the floor and on to the wall.
    const auto tickOf = [&](U32 event) {
        std::size_t t = 0;
        while (t < first.hopperEvents.size() && !(first.hopperEvents[t] & 1u << event))
            ++t;
        return t;
    };
    const std::size_t onLedge = tickOf(LedgeTouch), onDrop = tickOf(DropStay), off = tickOf(DropLeave);
    const std::size_t onFloor = tickOf(FloorTouch);
    ASSERT_LT(onFloor, first.hopperEvents.size());
    EXPECT_LT(onLedge, onDrop);
    EXPECT_EQ(first.hopperY[onLedge], 16.0 - e);
    EXPECT_EQ(first.hopperEvents[onDrop], 1u << LedgeStay | 1u << DropStay);
    EXPECT_GT(first.hopperY[onDrop], 16.0);
    EXPECT_EQ(off, onDrop + 1);
    EXPECT_EQ(first.hopperEvents[off], 1u << DropLeave);
    for (std::size_t t = off + 1; t < onFloor; ++t) {
        EXPECT_EQ(first.hopperEvents[t], 0u) << t;
        EXPECT_GT(first.hopperY[t], first.hopperY[t - 1]) << t;
    }
    EXPECT_EQ(first.hopperY[onFloor], 64.0 - e);
    EXPECT_EQ(first.hopperX.back(), 128.0 - e);
    for (const U32 events : first.hopperEvents)
        EXPECT_EQ(events & (1u << LedgeLeave | 1u << FloorLeave), 0u);

    // The tiles step a frame a tick through their three frames: once the camera has come to rest
    // to the pixel, frames drawn 10 ticks apart differ and those 30 apart match.
    ASSERT_EQ(first.frames.size(), 12u);
    EXPECT_NE(first.frames[9], first.frames[10]);
    EXPECT_NE(first.frames[10], first.frames[11]);
    EXPECT_NE(first.frames[9], first.frames[11]);
    EXPECT_EQ(first.frames[8], first.frames[11]);

    // A reset starts the level over: the same run, frame for frame.
    level->Reset();
    const Run second = Ticks(120);
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.fallerY, first.fallerY);
    EXPECT_EQ(second.events, first.events);
    EXPECT_EQ(second.hopperEvents, first.hopperEvents);
    EXPECT_EQ(second.hits, first.hits);

    // Leaving writes the phantom flags of the level's layers and its saved variables to the save
    // slot. A reset starts no object again, so the scout's ended script made no second copy and
    // the variables read back from the slot kept the first run's values.
    EXPECT_EQ(level->GetLayerCount(), 11u);
    // The plug-in's blocks: the walker's, the template's and its copy's. The template's engine is
    // the plug-in that the level file names, a second load of it after the folder's new scan.
    std::vector<U64> blocks;
    for (U32 id = 0; id < level->GetLayerCount(); ++id)
        if (const auto* o = dynamic_cast<const BLevelObject*>(level->GetLayer(id).Get()))
            for (U32 k = 0; k < BLevelObject::EngineCount + BLevelObject::InheritedCount; ++k)
                if (const EngineSlot& held = o->GetEngineSlot(k);
                    held.engine && held.engine->GetIdText() && held.data &&
                    std::string_view(held.engine->GetIdText()) == "TEST_PLUGIN")
                    blocks.push_back(reinterpret_cast<U64>(held.data));
    EXPECT_EQ(blocks.size(), 3u);
    pluginLog.count = 0;
    level->Exit();
    const std::string section = LUCIDToText(Lucid(23));
    EXPECT_EQ(slot.GetS32(section, "PHANTOM", -1, 0), 0);
    EXPECT_EQ(slot.GetS64(section, "Found", -2, 0), 4);
    EXPECT_EQ(slot.GetS64(section, "After", -2, 0), 5);
    EXPECT_EQ(slot.GetS64(section, "Heard", -2, 0), S64(CopyId));

    // Leaving frees no block; the level's destruction gives each block message 6 once.
    const auto destroyed = [] {
        std::vector<U64> selected;
        U64 block = 0;
        for (U32 i = 0; i < pluginLog.count; ++i) {
            const PluginLogEntry& entry = pluginLog.entries[i];
            if (entry.event == PluginMessage && entry.index == 3)
                block = entry.words[0];
            else if (entry.event == PluginMessage && entry.index == 6)
                selected.push_back(block);
        }
        std::sort(selected.begin(), selected.end());
        return selected;
    };
    EXPECT_TRUE(destroyed().empty());
    EXPECT_FALSE(CGameDataMaster::Toss(levelId));
    currentLevel.Release();
    level.Release();
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(destroyed(), blocks);
}
} // namespace
