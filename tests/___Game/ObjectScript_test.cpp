// Object functions as a compiled object script reaches them: an entered level steps an object
// whose script searches its neighbours, raises an event on each, moves itself, places the
// camera and makes a copy of its payload template, all through the library's own dispatcher
// with the object current.
#include "EngineCall.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "___Game/EngineFunctionRegistry.h"

using namespace EngineTest;

namespace {

constexpr U64 Awake = BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit;

Sx<BLevelObject> Placed(F64 x, F64 y, U64 flags)
{
    Sx<BLevelObject> o = NewObject(x, y);
    o->SetPropertyWord(flags);
    return o;
}

} // namespace

TEST(ObjectScript, StepsThroughTheObjectFunctions)
{
    EnsureAllegro();
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    ASSERT_NE(functions, nullptr);
    const AssembledScript script = AssembleScript(
        "(program_sequential"
        " (program_for_each_object (object_find_all_in_radius (object_get_id) 0.0 0.0 20.0 -1 \"\" 0)"
        "  (object_raise_event (program_for_each_object_get_id) 9))"
        " (object_set_position (object_get_id) 12.5 -3.0)"
        " (camera_set_position_by_center 200.0 150.0)"
        " (object_set_int (object_get_id) 7 (object_create_payload (object_get_id))))",
        *functions);

    // 0 the template, 1 the scripted object (its payload the template, given at entry), 2 a
    // neighbour within the radius, 3 one beyond it.
    Sx<BLevel> level(SITE_NEW BLevel());
    const Sx<BLevelObject> templ = Placed(300, 300, Awake);
    templ->SetIsPayload(true);
    const Sx<BLevelObject> self = Placed(0, 0, Awake), near = Placed(10, 0, Awake), far = Placed(30, 30, Awake);
    self->ScriptWords() = script.words;
    self->ScriptData() = script.literals;
    for (const Sx<BLevelObject>& o : {templ, self, near, far}) {
        o->SetOrderKey(S32(level->GetLayerCount())); // the level file gives each its id
        o->SaveStartState();
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
    }
    ASSERT_TRUE(level->Enter());
    level->MakeCurrent();
    ASSERT_EQ(self->GetPayload(), 0);
    templ->SetX(-1); // the copy takes the state at entry

    level->Update();
    EXPECT_EQ(near->GetEvent(0), 1u << 9);
    EXPECT_EQ(self->GetEvent(0), 0u); // on the point itself: far away
    EXPECT_EQ(far->GetEvent(0), 0u);
    EXPECT_EQ(self->GetX(), 12.5);
    EXPECT_EQ(self->GetY(), -3.0);
    EXPECT_EQ(level->cameraX, 72.0);
    EXPECT_EQ(level->cameraY, 38.0);
    ASSERT_EQ(level->GetLayerCount(), 5u);
    EXPECT_EQ(self->GetInt(7), 4);
    EXPECT_EQ(level->GetLayer(4)->GetX(), 300.0);

    currentLevel.Release();
    level.Release();
    currentObject.Release();
}

// An object script's loop of 20,000 rounds through the object functions (some 25 ms) that never
// waits ends in the object's first pass, with the program's tick guard in place: its work is
// done in the first tick, every run alike.
TEST(ObjectScript, AFiniteLoopEndsInTheFirstTick)
{
    EnsureAllegro();
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    ASSERT_NE(functions, nullptr);
    const AssembledScript script = AssembleScript(
        "(program_sequential"
        " (program_while (program_not (program_are_equal (object_get_int (object_get_id) 5) 20000))"
        "  (object_set_int (object_get_id) 5 (program_add (object_get_int (object_get_id) 5) 1)))"
        " (object_set_int (object_get_id) 6 1))",
        *functions);
    const U32 kept = CEasyScriptRunner::TickGuard();
    CEasyScriptRunner::SetTickGuard(CEasyScriptRunner::DefaultTickMilliseconds);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Sx<BLevel> level(SITE_NEW BLevel());
        const Sx<BLevelObject> self = Placed(0, 0, Awake);
        self->ScriptWords() = script.words;
        self->ScriptData() = script.literals;
        self->SetOrderKey(0);
        self->SaveStartState();
        level->AddLayer(Sx<ILevelLayer>(self.Get()));
        ASSERT_TRUE(level->Enter());
        level->MakeCurrent();
        level->Update();
        CEasyScriptRunner::EndTick();
        EXPECT_EQ(self->GetInt(5), 20000);
        EXPECT_EQ(self->GetInt(6), 1);
        currentLevel.Release();
        level.Release();
        currentObject.Release();
    }
    CEasyScriptRunner::SetTickGuard(kept);
}
