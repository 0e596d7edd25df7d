// Entering, leaving and resetting a level: the working lists, the object rules, the run-once
// scripts, the music, the saved state in a save slot in memory; the activation step around the
// camera; and the objects' pass 1 along paths and orbits.
#include "_InstanceClasses/CLevel.h"

#include "Fwk/Config/CConfigManager.h"
#include "Support/AllegroTest.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "_DataClasses/DGameSettings.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "_InstanceClasses/CLevelObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
struct MusicCall
{
    char what; // L load, P play, S stop, U unload
    U64 a, b;
    BIT operator==(const MusicCall&) const = default;
};

class RecordingMusic final : public ILevelMusic
{
public:
    MUSIC Load(QGEID collection, U32 track) override
    {
        calls.push_back({'L', collection, track});
        return 40 + track;
    }
    void Play(MUSIC music, U32 mode) override { calls.push_back({'P', music, mode}); }
    void Stop(MUSIC music, U32 ticks) override { calls.push_back({'S', music, ticks}); }
    void UnLoad(MUSIC music) override { calls.push_back({'U', music, 0}); }
    std::vector<MusicCall> calls;
};

class LevelEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        settings->gameWidth = 320;
        settings->gameHeight = 240;
        settings->musicId = 0x01000005;
        SetLevelGameSettings(settings.Get());
        SetLevelMusic(&music);
        SetLevelSaveSlot(&slot);
    }
    void TearDown() override
    {
        level.Release();
        currentObject = {};
        SetLevelGameSettings(nullptr);
        SetLevelMusic(nullptr);
        SetLevelSaveSlot(nullptr);
    }

    // An object at (x, y); lock and awake flags as given, group g.
    Sx<BLevelObject> Object(F64 x, F64 y, BIT locked = false, BIT awake = false, S32 group = 0)
    {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(S32(level->GetLayerCount()));
        o->SetX(x);
        o->SetY(y);
        o->SetAlwaysEnabled(locked);
        o->SetEnabled(awake);
        (void)o->SetGroup(group);
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
        return o;
    }
    static BIT In(const LayerList& list, const Sx<BLevelObject>& o)
    {
        return std::any_of(list.begin(), list.end(), [&](const Sx<ILevelLayer>& l) { return l.Get() == o.Get(); });
    }
    BIT Active(const Sx<BLevelObject>& o) const
    {
        const BIT x = In(level->activeByX, o), y = In(level->activeByY, o), id = In(level->ActiveById(), o);
        EXPECT_EQ(x, id);
        EXPECT_EQ(y, id);
        return id;
    }
    static AssembledScript Script(const char* source) { return AssembleScript(source, TestScriptFunctions()); }
    static std::vector<S64> Recorded()
    {
        std::vector<S64> values;
        for (const ScriptCall& call : TestScriptRecorder().calls)
            if (call.id == TestFunctionId::Record)
                values.push_back(call.ints.empty() ? -999 : call.ints[0]);
        return values;
    }

    Sx<DGameSettings> settings{SITE_NEW DGameSettings()};
    RecordingMusic music;
    CConfigManager slot;
    Sx<BLevel> level{SITE_NEW BLevel()};
};

TEST_F(LevelEntry, EnterBuildsTheListsAndAppliesTheObjectRules)
{
    const Sx<BLevelObject> asleep = Object(1000, 1000);
    const Sx<BLevelObject> lockedAwake = Object(5000, 5000, true, true, 3);
    const Sx<BLevelObject> lockedAsleep = Object(10, 10, true, false);
    const Sx<BLevelObject> near = Object(100, 100, false, true, 3);
    Sx<BLevelPhysMap> firstMap(SITE_NEW BLevelPhysMap()), secondMap(SITE_NEW BLevelPhysMap());
    level->AddLayer(Sx<ILevelLayer>(firstMap.Get()));
    level->AddLayer(Sx<ILevelLayer>(secondMap.Get()));
    ASSERT_TRUE(level->Enter());
    EXPECT_TRUE(level->IsEntered());
    EXPECT_EQ(level->screenWidth, 320);
    EXPECT_EQ(level->activationMargin, (std::array<S32, 4>{-64, -64, 64, 64}));
    EXPECT_EQ(level->deactivationMargin, (std::array<S32, 4>{-96, -96, 96, 96}));
    EXPECT_EQ(level->radixSorter.Table.size(), 1048576u);
    EXPECT_EQ(level->radixSorter.PassCount, 8u);
    EXPECT_EQ(level->allObjects.size(), 4u);
    EXPECT_EQ(level->otherLayers.size(), 2u);
    EXPECT_EQ(level->physicsMap.Get(), secondMap.Get()); // the later map wins
    EXPECT_EQ(level->groupLists[3].size(), 2u);
    EXPECT_EQ(asleep->GetOwnerLevel(), level.Get());
    // Unlocked objects start asleep; the activation step wakes the one in view with its group,
    // which brings the locked member along.
    EXPECT_FALSE(Active(asleep));
    EXPECT_FALSE(asleep->IsEnabled());
    EXPECT_TRUE(Active(near));
    EXPECT_TRUE(Active(lockedAwake));
    EXPECT_FALSE(Active(lockedAsleep));
    EXPECT_FALSE(lockedAsleep->IsEnabled());
    // Startup copies taken before the activation step.
    ASSERT_TRUE(near->GetStartState());
    EXPECT_FALSE(near->GetStartState()->IsEnabled());
    // A second entry of the same level object is refused.
    EXPECT_FALSE(level->Enter());
    EXPECT_EQ(level->groupLists[3].size(), 2u);
}

TEST_F(LevelEntry, PayloadOfThePrecedingObject)
{
    const Sx<BLevelObject> carrier = Object(0, 0);
    carrier->SetIsPayload(true);
    // The payload mark is the payload flag, not bit 32 of the property word.
    carrier->SetPropertyWord(carrier->GetPropertyWord() & ~BLevelObject::PayloadBit);
    const Sx<BLevelObject> carried = Object(0, 0);
    const Sx<BLevelObject> bitOnly = Object(0, 0);
    bitOnly->SetPropertyWord(bitOnly->GetPropertyWord() | BLevelObject::PayloadBit);
    const Sx<BLevelObject> afterBit = Object(0, 0);
    level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelPhysMap()));
    const Sx<BLevelObject> afterMap = Object(0, 0);
    ASSERT_TRUE(carried->IsPayload() == false && bitOnly->IsPayload() == false);
    ASSERT_TRUE(level->Enter());
    EXPECT_EQ(carrier->GetPayload(), -1); // layer 0 never gets one
    EXPECT_EQ(carried->GetPayload(), 0);
    EXPECT_EQ(afterBit->GetPayload(), -1);
    EXPECT_EQ(afterMap->GetPayload(), -1);
    carried->SetPayload(-1);
    level->Reset();
    EXPECT_EQ(carried->GetPayload(), 0);
}

TEST_F(LevelEntry, ScriptsRunOnceForOneStep)
{
    ScriptFunctionsScope functions;
    const AssembledScript entry = Script("(program_sequential (test_record 1) (program_wait 2) (test_record 2))");
    const AssembledScript exit = Script("(test_record 9)");
    level->entryScript = {entry.words, entry.literals};
    level->exitScript = {exit.words, exit.literals};
    ASSERT_TRUE(level->Enter());
    EXPECT_EQ(Recorded(), (std::vector<S64>{1})); // only the steps before the wait
    EXPECT_FALSE(level->entryRunner);
    level->Reset();
    EXPECT_EQ(Recorded(), (std::vector<S64>{1, 9, 1}));
    level->Exit();
    EXPECT_FALSE(level->IsEntered());
    EXPECT_FALSE(level->exitRunner);
    // The destructor does not leave a level that was left.
    level.Release();
    EXPECT_EQ(Recorded(), (std::vector<S64>{1, 9, 1, 9}));

    // Empty scripts make no runner and run nothing; a level still entered is left once when it
    // goes.
    TestScriptRecorder().Reset();
    level = Sx<BLevel>(SITE_NEW BLevel());
    ASSERT_TRUE(level->Enter());
    level->Reset();
    level->exitScript = {exit.words, exit.literals};
    level.Release();
    EXPECT_EQ(Recorded(), (std::vector<S64>{9}));
}

// An entry script's loop of 150,000 rounds runs to its end in the script's one pass.
TEST_F(LevelEntry, AFiniteLoopOfTheEntryScriptRunsToItsEnd)
{
    ScriptFunctionsScope functions;
    const AssembledScript entry = Script("(program_sequential (program_while (test_less (test_get) 150000) "
                                         "(test_set (program_add (test_get) 1))) (test_record 1))");
    level->entryScript = {entry.words, entry.literals};
    CEasyScriptRunner::SetTickGuard(CEasyScriptRunner::DefaultTickMilliseconds); // as the program runs
    ASSERT_TRUE(level->Enter());
    CEasyScriptRunner::SetTickGuard(0);
    EXPECT_EQ(TestScriptRecorder().counter, 150000);
    EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Record), 1u);
    level->Exit();
}

TEST_F(LevelEntry, Music)
{
    ASSERT_TRUE(level->Enter()); // music -1: nothing
    level->Reset();
    level->Exit();
    EXPECT_TRUE(music.calls.empty());
    EXPECT_EQ(level->musicHandle, MUSIC(-1));

    level = Sx<BLevel>(SITE_NEW BLevel());
    level->musicNumber = 3;
    level->musicPlayMode = 0x40;
    ASSERT_TRUE(level->Enter());
    EXPECT_EQ(level->musicHandle, 43u);
    level->Reset(); // played again from the start, same track and mode
    EXPECT_EQ(level->musicNumber, 3);
    level->Exit();
    EXPECT_EQ(level->musicNumber, -1);
    EXPECT_EQ(level->musicHandle, MUSIC(-1));
    const std::vector<MusicCall> expected = {{'L', 0x01000005, 3}, {'P', 43, 0x40}, {'S', 43, 0}, {'U', 43, 0},
                                             {'L', 0x01000005, 3}, {'P', 43, 0x40}, {'S', 43, 0}, {'U', 43, 0}};
    EXPECT_EQ(music.calls, expected);
    level.Release(); // the destructor's exit finds no music
    EXPECT_EQ(music.calls.size(), expected.size());
}

TEST_F(LevelEntry, PhantomsAndVariablesInTheSaveSlot)
{
    // 33 layers: objects at 0 and 32 are phantoms, layer 1 is no object.
    std::vector<Sx<BLevelObject>> objects;
    const auto make = [&] {
        objects.clear();
        for (U32 i = 0; i < 33; ++i) {
            if (i == 1) {
                level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelPhysMap()));
                objects.emplace_back();
                continue;
            }
            objects.push_back(Object(0, 0));
        }
    };
    make();
    VariableDeclaration saved{"coins", VariableDeclaration::SavedFlag, 0, 7, 0, ""};
    VariableDeclaration suffixed{"name", VariableDeclaration::SavedFlag | VariableDeclaration::SuffixedFlag, 2, 0, 0, "Ann"};
    VariableDeclaration floating{"speed", VariableDeclaration::SavedFlag, 1, 0, 0.1, ""};
    VariableDeclaration kept{"temp", 0, 0, 5, 0, ""};
    level->variables = {saved, suffixed, floating, kept};
    ASSERT_TRUE(level->Enter()); // nothing saved yet: every phantom flag cleared
    for (U32 i : {0u, 32u})
        objects[i]->SetPropertyWord(objects[i]->GetPropertyWord() | BLevelObject::LevelFlagBit);
    level->Exit();
    const std::string section = LUCIDToText(LUCID{}); // the level has no catalogue entry
    EXPECT_EQ(slot.GetS32(section, "PHANTOM", -1, 0), 1);
    EXPECT_EQ(slot.GetS32(section, "PHANTOM", -1, 1), 1); // bit 0 of the second value: layer 32
    EXPECT_EQ(slot.GetS32(section, "PHANTOM", -1, 2), -1);
    EXPECT_EQ(slot.GetS64(section, "coins", 0, 0), 7);
    EXPECT_EQ(slot.GetString(section, "name@0", ""), "Ann");
    EXPECT_EQ(slot.GetString(section, "temp", "none"), "none");

    // Read back into a fresh level: phantom bits, the non-object's bit ignored, variables.
    (void)slot.SetS32(section, "PHANTOM", 0x6, 0); // layers 1 (no object) and 2
    level = Sx<BLevel>(SITE_NEW BLevel());
    make();
    level->variables = {saved, suffixed, floating, kept};
    level->variables[0].integerValue = 0;
    level->variables[2].floatValue = 0;
    level->variables[3].integerValue = 99;
    ASSERT_TRUE(level->Enter());
    EXPECT_NE(objects[2]->GetPropertyWord() & BLevelObject::LevelFlagBit, 0u);
    EXPECT_EQ(objects[0]->GetPropertyWord() & BLevelObject::LevelFlagBit, 0u);
    EXPECT_NE(objects[32]->GetPropertyWord() & BLevelObject::LevelFlagBit, 0u);
    EXPECT_EQ(level->variables[0].integerValue, 7);
    EXPECT_EQ(level->variables[2].floatValue, 0.1);
    EXPECT_EQ(level->variables[3].integerValue, 99);
    // The startup copies hold the file's flags, not the saved ones.
    EXPECT_EQ(objects[2]->GetStartState()->GetPropertyWord() & BLevelObject::LevelFlagBit, 0u);
}

TEST_F(LevelEntry, NoLayersStillKeepTheVariables)
{
    level->variables = {VariableDeclaration{"v", VariableDeclaration::SavedFlag, 0, 3, 0, ""}};
    ASSERT_TRUE(level->Enter());
    level->Exit();
    const std::string section = LUCIDToText(LUCID{});
    EXPECT_EQ(slot.GetS32(section, "PHANTOM", -7, 0), -7);
    EXPECT_EQ(slot.GetS64(section, "v", 0, 0), 3);
}

// The activation step around a 320 x 240 view at the camera, margins (-64, -64, 64, 64) and
// (-96, -96, 96, 96): waking x from cx - 64 to cx + 384, y from cy - 64 to cy + 304.
class Activation : public LevelEntry
{
protected:
    void Step(F64 cx, F64 cy)
    {
        level->cameraX = cx;
        level->cameraY = cy;
        level->UpdateActivation();
    }
    BIT Waiting(const Sx<BLevelObject>& o) const { return In(level->respawnWaitList, o); }
};

TEST_F(Activation, RangeEndsAndTheEmptyRange)
{
    const Sx<BLevelObject> right = Object(384, 0), beyond = Object(385, 0), bottom = Object(0, 304),
                           below = Object(0, 305), onlyY = Object(2000, 100);
    ASSERT_TRUE(level->Enter());
    EXPECT_TRUE(Active(right));
    EXPECT_FALSE(Active(beyond));
    EXPECT_TRUE(Active(bottom));
    EXPECT_FALSE(Active(below));
    EXPECT_FALSE(Active(onlyY));
    // Nothing in the x range: nothing wakes, whatever the y range holds.
    level->frameCounter = 1;
    Step(-1000, 0);
    EXPECT_FALSE(Active(onlyY));
    EXPECT_FALSE(Active(beyond));
}

TEST_F(Activation, SleepingResetsAndParksUntilTheStartLeavesTheRegion)
{
    const Sx<BLevelObject> o = Object(100, 100);
    ASSERT_TRUE(level->Enter());
    ASSERT_TRUE(Active(o));
    o->SetX(130); // moved during play
    o->SetEvent(0xFF, 3);
    level->flagBits = {5, 6};
    level->frameCounter = 1;
    Step(0, 0);
    EXPECT_EQ(o->GetEvent(3), 0u); // per-tick signals end here
    EXPECT_EQ(level->flagBits, (std::vector<U32>{0, 0}));
    // Far away: asleep, reset to its startup state and waiting.
    level->frameCounter = 2;
    Step(5000, 0);
    EXPECT_FALSE(Active(o));
    EXPECT_TRUE(Waiting(o));
    EXPECT_EQ(o->GetX(), 100.0);
    EXPECT_TRUE(o->IsChanged());
    // Its start in view again does not wake it while it waits.
    level->frameCounter = 3;
    Step(0, 0);
    EXPECT_FALSE(Active(o));
    EXPECT_TRUE(Waiting(o));
    // A start exactly at the right end leaves the wait list (the direct test excludes it) and
    // wakes in the same step (the range search includes it).
    level->frameCounter = 4;
    Step(100 - 384, 0);
    EXPECT_FALSE(Waiting(o));
    EXPECT_FALSE(o->IsChanged());
    EXPECT_TRUE(Active(o));
}

TEST_F(Activation, LocksScreenCoordinatesAndDisabling)
{
    const Sx<BLevelObject> lockedAsleep = Object(100, 100, true, false);
    const Sx<BLevelObject> lockedAwake = Object(100, 100, true, true);
    const Sx<BLevelObject> screen = Object(100, 100);
    const Sx<BLevelObject> disabled = Object(100, 100);
    const Sx<BLevelObject> disabledLocked = Object(100, 100);
    ASSERT_TRUE(level->Enter());
    EXPECT_FALSE(Active(lockedAsleep));
    EXPECT_TRUE(Active(lockedAwake));
    screen->SetPropertyWord(screen->GetPropertyWord() | BLevelObject::ScreenCoordinatesBit);
    // object_disable, without and with the lock.
    disabled->SetEnabled(false);
    disabledLocked->SetEnabled(false);
    disabledLocked->SetAlwaysEnabled(true);
    disabled->SetX(150);
    level->frameCounter = 1;
    Step(9000, 9000);
    EXPECT_FALSE(Active(lockedAsleep));
    EXPECT_TRUE(Active(lockedAwake)); // never put to sleep by the camera
    EXPECT_TRUE(Active(screen));
    EXPECT_FALSE(Active(disabled));
    EXPECT_TRUE(Waiting(disabled));
    EXPECT_EQ(disabled->GetX(), 100.0);
    EXPECT_FALSE(Active(disabledLocked));
    EXPECT_FALSE(Waiting(disabledLocked));
    EXPECT_FALSE(disabledLocked->IsChanged());
}

TEST_F(Activation, GroupsWakeAndSleepTogether)
{
    const Sx<BLevelObject> first = Object(100, 100, false, false, 2);
    const Sx<BLevelObject> waiting = Object(120, 100, false, false, 2);
    const Sx<BLevelObject> far = Object(3000, 3000, true, false, 2); // locked: woken with its group
    const Sx<BLevelObject> alone = Object(140, 100);
    level->frameCounter = 0;
    ASSERT_TRUE(level->Enter());
    EXPECT_TRUE(Active(first) && Active(waiting) && Active(far) && Active(alone));
    // Put two to sleep by hand into the wait list inside the view.
    level->frameCounter = 1;
    Step(5000, 5000);
    EXPECT_FALSE(Active(first)); // no member inside: the whole group sleeps, the locked one too
    EXPECT_FALSE(Active(far));
    EXPECT_TRUE(Waiting(first) && Waiting(waiting) && Waiting(alone));
    EXPECT_FALSE(Waiting(far)); // locked: only out of the lists
    // With the far member in view the group stays awake even though the others are outside.
    level->frameCounter = 2;
    Step(-10000, -10000); // every start out of the region: the wait list empties
    EXPECT_TRUE(level->respawnWaitList.empty());
    // A waiting member wakes with another member of its group; a waiting object alone does not.
    waiting->RestoreStartState(1);
    alone->RestoreStartState(1);
    level->respawnWaitList = {Sx<ILevelLayer>(waiting.Get()), Sx<ILevelLayer>(alone.Get())};
    level->frameCounter = 3;
    Step(0, 0);
    EXPECT_TRUE(Active(first));
    EXPECT_TRUE(Active(waiting));
    EXPECT_TRUE(Active(far));
    EXPECT_FALSE(Active(alone));
    // Grouped objects are not put to sleep one by one, only with the group.
    level->frameCounter = 4;
    Step(2900, 2900); // only the far member is inside
    EXPECT_TRUE(Active(first));
    EXPECT_TRUE(Active(far));
}

TEST_F(Activation, MarksOfTheSameCounterStillMatch)
{
    const Sx<BLevelObject> o = Object(100, 1000);  // x in view, y not
    const Sx<BLevelObject> q = Object(1000, 5000); // keeps the later x range from being empty
    ASSERT_TRUE(level->Enter());                    // counter 0: o is marked
    EXPECT_FALSE(Active(o));
    Step(1000, 900); // o's x is out of the range now, but its mark of counter 0 still matches
    EXPECT_TRUE(Active(o));
    EXPECT_FALSE(Active(q));
    // The reset takes the startup marks back, puts o to sleep and marks it again with counter 0,
    // which the first tick after it still matches.
    level->Reset();
    EXPECT_EQ(level->frameCounter, 0u);
    EXPECT_FALSE(Active(o));
    EXPECT_EQ(o->GetActivationMark(), 0u);
    EXPECT_EQ(q->GetActivationMark(), ~U64{0});
    Step(1000, 900);
    EXPECT_TRUE(Active(o));
    EXPECT_FALSE(Active(q));
}

// Pass 1 of objects on paths and orbits.
class ObjectPass1 : public LevelEntry
{
protected:
    BLevelPath& Path(const std::vector<std::array<F64, 3>>& points)
    {
        BLevelPath& path = level->AddPath();
        for (const auto& p : points)
            path.GetPoints().emplace_back(SITE_NEW BLevelPathPoint(U32(p[2]), p[0], p[1]));
        return path;
    }
    Sx<BLevelObject> OnPath(S64 path, F64 x, F64 y)
    {
        Sx<BLevelObject> o = Object(x, y, true, true);
        o->SetTag(path);
        return o;
    }
};

TEST_F(ObjectPass1, PathsOfOneTwoAndManyPoints)
{
    Path({{10, 10, 0}});
    Path({{0, 0, 0}, {5, 0, 0}});
    Path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {20, 0, 0}});
    const Sx<BLevelObject> one = OnPath(0, 50, 60), two = OnPath(1, 100, 50), many = OnPath(2, 0, 0);
    const Sx<BLevelObject> none = OnPath(7, 3, 4); // no such path: no movement
    ASSERT_TRUE(level->Enter());
    EXPECT_EQ(two->pathOriginX, 100.0);
    EXPECT_EQ(two->pathOriginY, 50.0);
    many->pathSpeed = 2.5; // pixels per tick

    one->UpdatePass1(0, 0);
    EXPECT_EQ(one->GetX(), 10.0); // the only point plus an origin of 0
    EXPECT_EQ(one->pathSpeed, 0.0);
    many->UpdatePass1(0, 0);
    EXPECT_EQ(many->pathPassedNode, 2u); // two nodes passed within one tick
    EXPECT_NEAR(many->GetX(), 2.5, 1e-12);
    none->UpdatePass1(0, 0);
    EXPECT_EQ(none->GetX(), 3.0);

    two->UpdatePass1(0, 0);
    EXPECT_NEAR(two->GetX(), 101.0, 1e-12);
    EXPECT_EQ(two->pathPassedNode, 0u);
    for (int tick = 0; tick < 9; ++tick)
        two->UpdatePass1(0, 0);
    EXPECT_EQ(two->GetX(), 105.0); // stopped exactly on the last point
    EXPECT_EQ(two->GetY(), 50.0);
    EXPECT_EQ(two->pathSpeed, 0.0);
    EXPECT_EQ(two->pathPassedNode, 1u);
}

TEST_F(ObjectPass1, OrbitsTurnOneRadianPerSecond)
{
    const Sx<BLevelObject> centre = Object(200, 100, true, true);
    const Sx<BLevelObject> fixed = Object(0, 0, true, true), around = Object(0, 0, true, true),
                           lost = Object(7, 7, true, true);
    ASSERT_TRUE(level->Enter());
    fixed->orbitTarget = -2;
    fixed->pathOriginX = 50, fixed->pathOriginY = 60;
    around->orbitTarget = 0;
    lost->orbitTarget = 99; // no such object: stays where it is
    for (int tick = 0; tick < 60; ++tick)
        for (const auto& o : {fixed, around, lost})
            o->UpdatePass1(0, 0);
    EXPECT_NEAR(fixed->pathProgress, 1.0, 1e-12);
    EXPECT_NEAR(fixed->GetX(), 50 + 32 * std::cos(1.0), 1e-9);
    EXPECT_NEAR(fixed->GetY(), 60 + 32 * std::sin(1.0), 1e-9);
    EXPECT_NEAR(around->GetX(), 200 + 32 * std::cos(1.0), 1e-9);
    EXPECT_EQ(lost->GetX(), 7.0);
    // The animation clock advanced once per pass.
    EXPECT_EQ(fixed->GetFlo(BLevelObject::PrevAnimTimeIndex) + fixed->GetFlo(BLevelObject::AnimSpeedIndex),
              fixed->GetFlo(BLevelObject::AnimTimeIndex));
}
} // namespace
