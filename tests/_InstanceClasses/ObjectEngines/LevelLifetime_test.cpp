// A level's objects and their engines over the level's life: an entered level gives every
// engine slot's block message 4 once at entry and message 6 once when it goes, leaving it or
// not, and runs its exit script once.
#include "ObjectEngineTest.h"

#include "Support/AllegroTest.h"
#include "Support/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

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

TEST_F(LevelLifetime, EveryBlockIsCreatedAndDestroyedOnce)
{
    const Sx<BLevelObjectEngine> engine = Plugin(1);
    ASSERT_TRUE(engine && engine->IsBound());
    ScriptFunctionsScope functions;
    const AssembledScript exit = AssembleScript("(test_record 9)", TestScriptFunctions());
    for (BIT leaveFirst : {false, true}) {
        SCOPED_TRACE(leaveFirst);
        pluginLog.count = 0;
        TestScriptRecorder().Reset();
        Sx<BLevel> level(SITE_NEW BLevel());
        level->exitScript = {exit.words, exit.literals};
        for (int i = 0; i < 3; ++i) {
            Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(i);
            o->SetFirstEngine(engine);
            o->SetInheritedEngine(engine, 4);
            level->AddLayer(Sx<ILevelLayer>(o.Get()));
        }
        ASSERT_TRUE(level->Enter());
        EXPECT_EQ(Messages(4), 6u);
        if (leaveFirst)
            level->Exit();
        level.Release();
        currentObject = {};
        EXPECT_EQ(Messages(6), 6u);
        EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Record), 1u);
    }
}
} // namespace
