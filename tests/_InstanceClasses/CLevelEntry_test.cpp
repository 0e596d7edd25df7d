// Entering, leaving and resetting a level: the working lists, the object rules, the run-once
// scripts, the music, the saved state in a save slot in memory; the activation step around the
// camera; and the objects' pass 1 along paths and orbits.
#include "_InstanceClasses/CLevel.h"

#include "Fwk/Config/CConfigManager.h"
#include "Support/AllegroTest.h"
#include "Support/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "_DataClasses/DGameSettings.h"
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
        const BIT x = In(level->activeByX, o), y = In(level->activeByY, o), id = In(level->activeById, o);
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
} // namespace
