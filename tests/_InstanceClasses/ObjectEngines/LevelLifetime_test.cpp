// A level's objects and their engines over the level's life: an entered level gives every
// engine slot's block message 4 once at entry and message 6 once when it goes, leaving it or
// not, and runs its exit script once; its segment graph goes with it (the sanitised build of
// this suite checks that nothing leaks).
#include "ObjectEngineTest.h"

#include "Support/AllegroTest.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "Support/TestPhysics.h"
#include "Support/TestSprites.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <cstdint>
#include <memory>

using namespace fixtures;
using namespace objectengines;

namespace
{
class LevelLifetime : public ObjectEngineTest
{
protected:
    void SetUp() override
    {
        ObjectEngineTest::SetUp();
        EnsureAllegro();
    }
    void TearDown() override
    {
        currentObject = {};
        ObjectEngineTest::TearDown();
    }
    Sx<BLevelObjectEngine> Plugin(U08 seed)
    {
        const SContainerSpec spec = Spec(9, Lucid(seed), {Chunk(1, Blob(PluginImage_full()))});
        folder.Write("engine" + std::to_string(seed) + ".qlo", GameFile(spec));
        Scan();
        return CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(spec.id, 9, 0));
    }
    static U32 Messages(U08 index)
    {
        U32 n = 0;
        for (U32 i = 0; i < pluginLog.count; ++i)
            n += pluginLog.entries[i].event == PluginMessage && pluginLog.entries[i].index == index;
        return n;
    }
};

// A 2 x 1 physics map whose cells hold a floor along their top and a wall down their left side.
Sx<BLevelPhysMap> GroundMap()
{
    static U08 serial = 0;
    LUCID id{};
    id.bytes[0] = ++serial;
    const QGEID physics = testphysics::Register(
        testphysics::Physics(16, 16, {testphysics::Shape(16, 16, {{0, 0, 16, 0}, {0, 16, 0, 0, 1}})}), id);
    EXPECT_NE(physics, NoQGEID);
    Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
    map->MakePhysSet(physics);
    map->AllocateGrid(2, 1);
    for (S32 x = 0; x < 2; ++x)
        *map->GetCell(x, 0) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[0], 0, 0);
    return map;
}

TEST_F(LevelLifetime, EveryBlockIsCreatedAndDestroyedOnce)
{
    const Sx<BLevelObjectEngine> engine = Plugin(1);
    ASSERT_TRUE(engine && engine->IsBound());
    ScriptFunctionsScope functions;
    const AssembledScript exit = AssembleScript("(test_record 9)", TestScriptFunctions());
    // Left first or not; the third time with the frees deferred: the messages come within the
    // teardown, the blocks wait for the frees, which the engine outlives.
    for (int run = 0; run < 3; ++run) {
        const BIT leaveFirst = run == 1, deferred = run == 2;
        SCOPED_TRACE(run);
        pluginLog.count = 0;
        TestScriptRecorder().Reset();
        Sx<BLevel> level(SITE_NEW BLevel());
        level->exitScript = {exit.words, exit.literals};
        std::vector<BLevelObject*> objects;
        for (int i = 0; i < 3; ++i) {
            Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(i);
            o->SetFirstEngine(engine);
            o->SetInheritedEngine(engine, 4);
            level->AddLayer(Sx<ILevelLayer>(o.Get()));
            objects.push_back(o.Get());
        }
        level->AddLayer(Sx<ILevelLayer>(GroundMap().Get()));
        ASSERT_TRUE(level->Enter());
        EXPECT_EQ(Messages(4), 6u);
        // The graph is built: the first cell's floor runs on into the second's.
        const PhysCellRef& first = *level->physicsMap->GetCell(0, 0);
        const PhysCellRef& second = *level->physicsMap->GetCell(1, 0);
        ASSERT_EQ(first->Segments.size(), 2u);
        ASSERT_FALSE(first->Segments[0]->EndJunctions.empty());
        EXPECT_EQ(first->Segments[0]->EndJunctions[0].Other, second->Segments[0].Get());
        objects[0]->moveSegment = first->Segments[0]; // an object standing on the graph
        if (leaveFirst)
            level->Exit();
        {
            const std::unique_ptr<BLevel::DeferObjectFrees> later(deferred ? new BLevel::DeferObjectFrees : nullptr);
            level.Release();
        }
        currentObject = {};
        EXPECT_EQ(Messages(6), 6u);
        EXPECT_EQ(BLevelObjectEngine::LeftBlocks(), deferred ? 6u : 0u);
        (void)BLevel::FreeLeftObjects(SIZE_MAX);
        EXPECT_EQ(BLevel::LeftToFree(), 0u);
        EXPECT_EQ(Messages(6), 6u);
        EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Record), 1u);
    }
}

TEST_F(LevelLifetime, AnObjectLetGoOrClonedByItsEngineLivesThroughTheVisit)
{
    const Sx<BLevelObjectEngine> engine = Plugin(2);
    ASSERT_TRUE(engine && engine->IsBound());
    Sx<BLevelObject> owner(SITE_NEW BLevelObject());
    owner->SetOrderKey(3);
    owner->SetFirstEngine(engine);
    owner->SetThirdEngine(engine);
    owner->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
    // Each message 7 calls back: the answer clones the current object, as object_create_payload
    // does, and the first one lets go of the only handle besides the visit's.
    std::vector<Sx<ILevelLayer>> clones;
    dispatcher.Answer(10, 1, [&](const CValuePacket&, CValuePacket& r) {
        clones.push_back(currentObject->Clone());
        owner.Release();
        r.SetResultObjectId(U32(currentObjectId));
    });
    BLevelObject* const raw = owner.Get();
    const U32 mark = pluginLog.count;
    {
        // The visit holds the object, as the level's walks hold every layer they visit.
        const Sx<BLevelObject> visit = owner;
        visit->UpdatePass1(0, 0);
        EXPECT_EQ(currentObject.Get(), raw);
        EXPECT_EQ(currentObjectId, 3);
        visit->OnLevelClose();
    }
    // The object went with the visit, and the current object is empty, not left dangling.
    EXPECT_FALSE(currentObject);
    U32 passes = 0, answers = 0;
    for (U32 i = mark; i < pluginLog.count; ++i) {
        const PluginLogEntry& e = pluginLog.entries[i];
        passes += e.event == PluginMessage && e.index == 7;
        if (e.event == PluginCallback) {
            ++answers;
            EXPECT_EQ(e.words[0], 3u); // the caller current again after its clone was made
        }
    }
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(answers, 2u);
    ASSERT_EQ(clones.size(), 2u);
    for (const Sx<ILevelLayer>& clone : clones)
        clone->OnLevelClose();
    clones.clear();
    EXPECT_FALSE(currentObject);
    // Message 4 and message 6 once for each of the six blocks.
    EXPECT_EQ(Messages(4), 6u);
    EXPECT_EQ(Messages(6), 6u);
}

Sx<DSprite> Pending;

// The sprite as an in-memory qpx record of the registry.
QGEID RegisterSprite(const Sx<DSprite>& sprite, const std::string& path)
{
    Pending = sprite;
    CGameDataMaster::SetHandlerSource([](U32) {
        class Maker final : public IQuilmFileHandler
        {
        public:
            Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(Pending.Get()); }
            Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
        };
        return Sx<IQuilmFileHandler>(SITE_NEW Maker());
    });
    const QGEID id = CGameDataMaster::Make(checked_string(path), 4, 0, 0, LUCID{});
    CGameDataMaster::SetHandlerSource(nullptr);
    Pending.Release();
    return id;
}

TEST_F(LevelLifetime, ObjectFromASprite)
{
    using namespace testsprites;
    for (U08 seed : {3, 4})
        folder.Write("engine" + std::to_string(seed) + ".qlo", GameFile(Spec(9, Lucid(seed), {Chunk(1, Blob(PluginImage_full()))})));
    Scan();
    const Sx<BLevelObjectEngine> own = CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(Lucid(3), 9, 0));
    const Sx<BLevelObjectEngine> given = CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(Lucid(4), 9, 0));
    const Sx<DSprite> sprite = Sprite({Animation({Frame(4, 4, 0xFF00FF00)}), Animation({Frame(2, 2, 0xFF0000FF)})});
    sprite->SetLucid(Lucid(3));
    sprite->GetValuesA() = {1, 2};
    sprite->GetValuesB() = {3};
    const QGEID id = RegisterSprite(sprite, "memory/hero.qpx");
    ASSERT_NE(id, NoQGEID);
    sprite->SetId(CFileInfoManager::FindPath("memory/hero.qpx"));
    const QGEID givenId = CGameDataMaster::Load(Lucid(4), 9, 0);
    const BLevelObject o(givenId, givenId, NoQGEID, id, 10, -4);
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(sprite->GetId());
    ASSERT_TRUE(info);
    EXPECT_EQ(o.GetName(), info->GetName());
    EXPECT_EQ(o.GetFirstEngine().Get(), given.Get());
    EXPECT_EQ(o.GetSecondEngine().Get(), own.Get()); // the sprite's engine replaces the argument
    EXPECT_FALSE(o.GetThirdEngine());
    EXPECT_EQ(o.ScriptWords(), (std::vector<U64>{1, 2}));
    EXPECT_EQ(o.ScriptData(), (std::vector<U64>{3}));
    EXPECT_EQ(o.GetAnimation().Get(), sprite->GetAnimation(0).Get());
    EXPECT_EQ(o.GetAnimationNumber(), 0u);
    EXPECT_EQ(o.GetPropertyWord(), 0x0480001Au);
    EXPECT_EQ(o.GetDrawParamHigh(), 9);
    EXPECT_EQ(o.GetDrawParam1(), 2);
    EXPECT_EQ(o.GetDrawColour(), 0xFFFFFFFFu);
    EXPECT_EQ(o.GetTag(), -1);
    EXPECT_EQ(o.GetX(), 10.0);
    EXPECT_EQ(o.GetFlo(BLevelObject::PrevYIndex), -4.0);
    EXPECT_EQ(o.GetAnimationSpeed(), 1.0);
    EXPECT_EQ(o.orbitTarget, -1);

    // A sprite without an engine keeps the argument; no sprite leaves the defaults.
    const Sx<DSprite> plain = Sprite({});
    const BLevelObject p(NoQGEID, givenId, NoQGEID, RegisterSprite(plain, "memory/plain.qpx"), 0, 0);
    EXPECT_EQ(p.GetSecondEngine().Get(), given.Get());
    EXPECT_FALSE(p.GetAnimation());
    EXPECT_TRUE(p.ScriptWords().empty());
    const BLevelObject none(NoQGEID, NoQGEID, NoQGEID, NoQGEID, 1, 2);
    EXPECT_FALSE(none.GetSprite());
    EXPECT_EQ(none.GetName(), "New Layer");
}
} // namespace
