// The game and level categories and the save files through the dispatcher, on a generated game
// running in a temporary program folder: the save files' names and text, slots and their
// qualifiers, the high scores' round trip, events, flag words and variables of the game and of
// its levels, transitions recorded for the end of the tick, and the clocks across level changes
// and games.
#include "EngineCall.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/FilePaths.h"
#include "Main/Engine/Render/CRender.h"
#include "ContainerWriter/LevelBuilder.h"
#include "Support/TempFolder.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "___Game/CGameEngine.h"

#include <filesystem>
#include <fstream>

namespace lb = levelbuilder;
using fixtures::Lucid;
using namespace EngineTest;

namespace {

constexpr U32 LevelType = 3;
constexpr U16 GameStop = 0x0208, SelectSlot = 0x0308, CreateSaves = 0x0408, LoadSaves = 0x0508, Save = 0x0608,
              Load = 0x0708, SaveToSlot = 0x0808, LoadFromSlot = 0x0908, GotoScreen = 0x0A08, GotoWorld = 0x0B08,
              GotoLevel = 0x0C08, LoadingScreen = 0x0D08, RaiseEvent = 0x0F08, RespondEvent = 0x1008,
              SetGlobalFlags = 0x1108, GetGlobalFlags = 0x1208, SetGlobalInt = 0x1308, GetGlobalInt = 0x1408,
              GetGlobalTxt = 0x1808, SetFlags = 0x1908, GetFlags = 0x1A08, SetInt = 0x1B08, GetInt = 0x1C08,
              SetFlo = 0x1D08, GetFlo = 0x1E08, SetTxt = 0x1F08, GetTxt = 0x2008, RaiseGlobal = 0x2108,
              RespondGlobal = 0x2208, UnraiseEvent = 0x2308, UnraiseGlobal = 0x2408;
constexpr U16 LevelReset = 0x0309, LevelFade = 0x0409, LevelRaise = 0x0709, LevelRespond = 0x0809,
              LevelSetFlags = 0x0909, LevelGetFlags = 0x0A09, LevelSetInt = 0x0B09, LevelGetInt = 0x0C09,
              LevelGetFlo = 0x0E09, LevelSetTxt = 0x0F09, LevelGetTxt = 0x1009, LevelPause = 0x1109;
constexpr U16 ScoreCount = 0x0117, ScoreAdd = 0x0517;
constexpr U16 GameClockStart = 0x0115, GameClockFrames = 0x0715, LevelClockStart = 0x0815, LevelClockFrames = 0x0E15;

// The save base names the game chosen when the runtime started: in the program always none, here
// whatever game an earlier suite chose.
std::string Base() { return LUCIDToText(CGameEngine::ChosenGame()); }

VariableDeclaration Var(const std::string& name, U64 flags, U32 type, S64 i = 0, F64 f = 0.0, const std::string& t = "")
{
    return {name, flags, type, i, f, t};
}

// Empty, unnamed stores, slot 0, an empty table of count 5: the state of a fresh program.
void ForgetSaves()
{
    for (CConfigManager* store : {&CGameEngine::GlobalSaveStore(), &CGameEngine::SlotSaveStore(), &CGameEngine::ScriptConfigStore()}) {
        store->Clear();
        (void)store->Load("");
    }
    CGameEngine::LoadSaveSlot(0);
    (void)CGameEngine::SlotSaveStore().Load("");
    CGameEngine::HighScores().clear();
    CGameEngine::SetHighScoreCount(5);
}

class SavedGame : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CRender::Init();
        CRender::BeginFrame();
        ForgetSaves();
        // What earlier suites' calls may have left.
        CGameEngine::SetPendingTransition(-1, -1);
        if (CGameEngine::IsPaused())
            CGameEngine::TogglePause();
        settings->globalVariableDefaults = {Var("lives", 3, 0, 3), Var("title", 0, 2, 0, 0.0, "T")};
        settings->variableDefaults = {Var("name", 1, 2, 0, 0.0, "Bo"), Var("speed", 1, 1, 0, 2.5), Var("step", 3, 0, 1)};
        settings->eventNames = {"Door", "Key"};
        settings->eventBits = {0};
        settings->globalEventNames = {"Door"};
        settings->globalEventBits = {0};
        CGameEngine::SetGameSettings(settings.Get());
        CGameEngine::Init(program.File(""));
    }
    void TearDown() override
    {
        CGameEngine::Shutdown();
        if (CGameEngine::IsPaused())
            CGameEngine::TogglePause();
        CGameEngine::SetPendingTransition(-1, -1);
        CGameEngine::Clocks() = {};
        CGameEngine::SetGameSettings(nullptr);
        ForgetSaves();
        CRender::Exit();
        CatalogueTest::TearDown();
    }

    // A level file with the events and declared variables.
    LUCID AddLevel(U08 seed, const std::vector<std::string>& events = {}, const std::vector<VariableDeclaration>& variables = {})
    {
        lb::Settings s;
        s.events = events;
        s.variables = variables;
        const SContainerSpec spec =
            lb::LevelSpec(LevelType, Lucid(seed), {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload(s))}, {});
        folder.Write(std::to_string(seed) + ".lvl", fixtures::GameFile(spec));
        return spec.id;
    }
    static S64 Loaded(const LUCID& id) { return S64(CGameDataMaster::Load(id, LevelType, 0)); }
    // A level change as a script asks for it, served at the end of the tick.
    static void Goto(const LUCID& id)
    {
        Do(GotoLevel, {Loaded(id)});
        CGameEngine::Update();
        ASSERT_EQ(CGameEngine::CurrentLevelRef().lucid, id);
    }

    std::string SavesFile(const std::string& name) const { return program.File("Saves/" + name); }
    std::string Contents(const std::string& name) const { return program.Contents("Saves/" + name); }
    BIT SavesHas(const std::string& name) const { return std::filesystem::exists(SavesFile(name)); }
    static std::string GlobalName() { return Base() + ".sav"; }
    static std::string SlotName(const char* digits) { return Base() + "_" + digits + ".sav"; }
    std::vector<std::string> SavesFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(program.File("Saves")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder program{"quilm-program"};
    Sx<DGameSettings> settings{SITE_NEW DGameSettings()};
};

TEST_F(SavedGame, TheSaveFilesAndTheirTextAfterCreate)
{
    EXPECT_EQ(CGameEngine::SaveBase(), program.File("") + "Saves\\" + Base());
    EXPECT_TRUE(std::filesystem::is_directory(program.File("Saves")));
    EXPECT_EQ(CGameEngine::SlotSaveFile(-1), CGameEngine::SaveBase() + "_FF.sav");
    EXPECT_EQ(CGameEngine::SlotSaveFile(10), CGameEngine::SaveBase() + "_0A.sav");
    EXPECT_EQ(CGameEngine::SlotSaveFile(256), CGameEngine::SlotSaveFile(0));

    // game_save before any load or create writes nothing; create on empty stores gives empty files.
    Do(Save);
    EXPECT_TRUE(SavesFiles().empty());
    Do(CreateSaves);
    EXPECT_EQ(SavesFiles(), (std::vector<std::string>{GlobalName(), SlotName("00")}));
    EXPECT_EQ(Contents(GlobalName()), "");
    EXPECT_EQ(Contents(SlotName("00")), "");

    const LUCID a = AddLevel(1), b = AddLevel(2);
    Scan();
    CGameEngine::StartGame(a);
    Do(SetGlobalFlags, {S64(5)});
    Do(SetFlags, {S64(-1)});
    Do(LevelSetFlags, {S64(7)});
    Do(ScoreAdd, {S64(90), std::string("Ann")});
    Do(SetTxt, {std::string("name"), std::string("Cy=1")});
    Goto(b);
    // The stores hold their files' names: create reads nothing again and writes them.
    Do(CreateSaves);
    EXPECT_EQ(Contents(GlobalName()),
              "[GLOBAL]\r\nFLAGS! = 0000000000000005\r\nlives@00000000 = 0000000000000003\r\n\r\n"
              "[HISCORES]\r\nAnn = 000000000000005A\r\n\r\n");
    EXPECT_EQ(Contents(SlotName("00")), "[SLOT]\r\nFLAGS! = 00000000FFFFFFFF\r\nname = Cy\\=1\r\n"
                                        "speed = 4004000000000000\r\nstep@" + LUCIDToText(a) +
                                            " = 0000000000000001\r\n\r\n[" + LUCIDToText(a) +
                                            "]\r\nFLAGS! = 0000000000000007\r\n\r\n");
    // Nothing is written at a level change, a stop or the runtime's end.
    const std::string global = Contents(GlobalName()), slot = Contents(SlotName("00"));
    Do(SetGlobalFlags, {S64(6)});
    Goto(a);
    CGameEngine::StopGame();
    CGameEngine::Shutdown();
    EXPECT_EQ(Contents(GlobalName()), global);
    EXPECT_EQ(Contents(SlotName("00")), slot);
    // Nothing else lands in the program folder.
    EXPECT_EQ(SavesFiles().size(), 2u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.Path()), {}), 1);
}

// A "Saves" folder the user linked elsewhere serves the program's own save files, read and
// written through the link; a file a game names itself (config_open) stays inside the program
// folder and is refused there, with one line.
TEST_F(SavedGame, ALinkedSavesFolderServesTheSavesButNoFileAGameNames)
{
    TempFolder outside{"quilm-outside"};
    outside.Put(GlobalName(), "[GLOBAL]\r\nplanted = 1\r\n");
    CGameEngine::Shutdown();
    std::filesystem::remove_all(program.File("Saves"));
    std::filesystem::create_directory_symlink(outside.Path(), program.File("Saves"));
    ::testing::internal::CaptureStderr();
    CGameEngine::Init(program.File(""));
    Do(CreateSaves);
    Do(Save);
    Do(SaveToSlot, {S64(2)});
    EXPECT_EQ(CGameEngine::GlobalSaveStore().GetFileName(), CGameEngine::GlobalSaveFile());
    EXPECT_NE(outside.Contents(GlobalName()).find("planted = 1"), std::string::npos); // read, and written back
    EXPECT_TRUE(std::filesystem::exists(outside.Path() / SlotName("00")));
    EXPECT_TRUE(std::filesystem::exists(outside.Path() / SlotName("02")));
    (void)Int(0x0112, {std::string("mine.cfg")}); // config_open
    (void)Int(0x0212);                            // config_save
    EXPECT_FALSE(std::filesystem::exists(outside.Path() / "mine.cfg"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string line = "The folder \"" + program.File("") + "Saves\\\" leads out of the program's folder: "
                             "no file a game names is read from it or saved in it.\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line));   // said once

    // A "Saves" link that stays inside the program folder is an ordinary folder.
    CGameEngine::Shutdown();
    std::filesystem::remove(program.File("Saves"));
    std::filesystem::create_directories(program.File("data/saves"));
    std::filesystem::create_directory_symlink("data/saves", program.File("Saves"));
    CGameEngine::Init(program.File(""));
    Do(CreateSaves);
    EXPECT_TRUE(std::filesystem::exists(program.File("data/saves/" + GlobalName())));
}

TEST_F(SavedGame, CreateReadsAFileTheStoreDoesNotHoldIntoWhatItHolds)
{
    program.Put("Saves/" + GlobalName(), "[GLOBAL]\r\nold = 1\r\n");
    Do(SetGlobalFlags, {S64(2)});
    Do(CreateSaves);
    EXPECT_EQ(Contents(GlobalName()), "[GLOBAL]\r\nFLAGS! = 0000000000000002\r\nold = 1\r\n\r\n");
}

// 70 saved variables over 1,000 levels: the slot file holds 70,000 keys, and the next load reads
// every one back.
TEST_F(SavedGame, ASaveOf70000KeysIsWrittenAndReadBack)
{
    Do(CreateSaves);
    CConfigManager& slot = CGameEngine::SlotSaveStore();
    for (U32 level = 0; level < 1000; ++level)
        for (U32 v = 0; v < 70; ++v)
            (void)slot.SetU64("level" + std::to_string(level), "variable" + std::to_string(v) + "@0", level * 70 + v, 0);
    Do(Save);
    ForgetSaves();
    EXPECT_EQ(Int(LoadSaves), 0);
    U64 keys = 0;
    for (const Sx<CConfigSection>& section : slot.SectionList()) {
        const Sx<CConfigEntry>* list = nullptr;
        keys += section->KeyList(list);
    }
    EXPECT_EQ(keys, 70000u);
    EXPECT_EQ(slot.GetS64("level999", "variable69@0", -1, 0), 69999);
    EXPECT_EQ(slot.GetS64("level0", "variable0@0", -1, 0), 0);
}

// A save file the store did not read (beyond what a save may hold) is never written over by it:
// each save is refused, with one log line for the load, and the file stays as it was; once it is gone, saving
// writes the store's file again.
TEST_F(SavedGame, ASaveFileTheStoreDidNotReadIsLeftAsItWas)
{
    std::filesystem::create_directories(program.File("Saves"));
    {
        std::ofstream out(SavesFile(SlotName("00")), std::ios::binary);
        for (int i = 0; i < 700000; ++i)
            out << "k" << i << " = " << i << "\r\n";
    }
    const std::string before = Contents(SlotName("00"));
    testing::internal::CaptureStderr();
    Do(CreateSaves);
    Do(SetFlags, {S64(5)});
    Do(Save);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contents(SlotName("00")) == before) << "the unread save was written over";
    EXPECT_NE(log.find("\" is not read: it has more than the 83886080 bytes or 655360 lines"), std::string::npos) << log;
    const std::string refusal = SlotName("00") + "\" is not saved: it was not read, and saving would write over what it holds.";
    EXPECT_NE(log.find(refusal), std::string::npos) << log;
    EXPECT_EQ(log.find(refusal), log.rfind(refusal)) << log;
    // The game-wide file was read and saved as usual.
    EXPECT_TRUE(SavesHas(GlobalName()));

    std::filesystem::remove(SavesFile(SlotName("00")));
    Do(SetFlags, {S64(6)});
    Do(Save);
    EXPECT_EQ(Contents(SlotName("00")), "[SLOT]\r\nFLAGS! = 0000000000000006\r\n\r\n");
}

TEST_F(SavedGame, SavingToAnotherSlotAndToTheCurrentOne)
{
    Do(CreateSaves);
    Do(SetFlags, {S64(9)});
    Do(SaveToSlot, {S64(3)});
    EXPECT_EQ(CGameEngine::SaveSlot(), 3);
    const std::string nine = "[SLOT]\r\nFLAGS! = 0000000000000009\r\n\r\n";
    EXPECT_EQ(Contents(SlotName("00")), nine);
    EXPECT_EQ(Contents(SlotName("03")), nine);
    EXPECT_EQ(CGameEngine::SlotSaveStore().GetFileName(), CGameEngine::SlotSaveFile(3));
    // Unsaved changes go with game_load, which reads the slot-3 file.
    Do(SetFlags, {S64(4)});
    Do(Load);
    EXPECT_EQ(Int(GetFlags), 9);

    // To the current slot: the contents stay and both files are written again.
    std::filesystem::remove(SavesFile(GlobalName()));
    Do(SaveToSlot, {S64(3)});
    EXPECT_EQ(Contents(SlotName("03")), nine);
    EXPECT_TRUE(SavesHas(GlobalName()));
    EXPECT_EQ(CGameEngine::SaveSlot(), 3);

    // From a slot without a file: its empty store is written first and carried over.
    Do(LoadFromSlot, {S64(7)});
    Do(SaveToSlot, {S64(3)});
    EXPECT_EQ(Contents(SlotName("07")), "");
    EXPECT_EQ(Contents(SlotName("03")), "");
    EXPECT_EQ(Int(GetFlags), 0);
}

TEST_F(SavedGame, SlotsReadTheirFileEveryTimeAndQualifyByTheirNumber)
{
    const LUCID a = AddLevel(1), b = AddLevel(2);
    Scan();
    program.Put("Saves/" + SlotName("00"), "[SLOT]\r\nFLAGS! = 0000000000000006\r\n");
    program.Put("Saves/" + SlotName("05"), "[other]\r\nx = 1\r\n");
    CGameEngine::StartGame(a);
    // 256 reads the slot-0 file but keys its qualified globals apart.
    Do(LoadFromSlot, {S64(256)});
    EXPECT_EQ(CGameEngine::SaveSlot(), 256);
    EXPECT_EQ(Int(GetFlags), 6);
    Do(SetGlobalInt, {std::string("lives"), S64(1)});
    Goto(b);
    Do(SelectSlot, {S64(0)});
    EXPECT_EQ(Int(GetFlags), 6);
    Do(SetGlobalInt, {std::string("lives"), S64(2)});
    Goto(a);
    const CConfigManager& global = CGameEngine::GlobalSaveStore();
    EXPECT_EQ(global.GetS64("GLOBAL", "lives@00000100", -1, 0), 1);
    EXPECT_EQ(global.GetS64("GLOBAL", "lives@00000000", -1, 0), 2);
    EXPECT_EQ(global.GetS64("GLOBAL", "title", -1, 0), -1); // not saved

    // The same slot twice: the file's contents both times, whatever the store held in between.
    Do(SetFlags, {S64(1)});
    Do(LoadFromSlot, {S64(0)});
    EXPECT_EQ(Int(GetFlags), 6);
    Do(SetFlags, {S64(1)});
    Do(LoadFromSlot, {S64(0)});
    EXPECT_EQ(Int(GetFlags), 6);
    // A slot whose file has no "SLOT" section; one without a file.
    Do(LoadFromSlot, {S64(5)});
    EXPECT_EQ(Int(GetFlags), 0);
    Do(LoadFromSlot, {S64(9)});
    EXPECT_EQ(Int(GetFlags), 0);
    EXPECT_EQ(CGameEngine::SlotSaveStore().GetFileName(), CGameEngine::SlotSaveFile(9));
}

TEST_F(SavedGame, LoadedVariablesComeBackAtTheNextStart)
{
    const LUCID a = AddLevel(1), b = AddLevel(2);
    Scan();
    program.Put("Saves/" + GlobalName(), "[GLOBAL]\r\nlives@00000000 = FFFFFFFFFFFFFFFB\r\ntitle = X\r\n");
    program.Put("Saves/" + SlotName("00"),
                "[SLOT]\r\nspeed = 3FF8000000000000\r\nstep@" + LUCIDToText(b) + " = 0000010000000000\r\n");
    EXPECT_EQ(Int(LoadSaves), 0);
    CGameEngine::StartGame(a);
    EXPECT_EQ(Int(GetGlobalInt, {std::string("lives")}), -5);
    EXPECT_EQ(Text(GetGlobalTxt, {std::string("title")}), "T"); // not saved
    EXPECT_EQ(Flo(GetFlo, {std::string("speed")}), 1.5);
    EXPECT_EQ(Text(GetTxt, {std::string("name")}), "Bo"); // no key: the declared value
    EXPECT_EQ(Int(GetInt, {std::string("step")}), 1);     // keyed by level b, started at a
    CGameEngine::StopGame();
    CGameEngine::StartGame(b);
    EXPECT_EQ(Int(GetInt, {std::string("step")}), S64(1) << 40);
    // A load changes the stores only: the live variables keep their values until the next start.
    EXPECT_EQ(Int(LoadSaves), 0);
    EXPECT_EQ(Int(GetGlobalInt, {std::string("lives")}), -5);
    std::filesystem::remove_all(program.File("Saves"));
    EXPECT_EQ(Int(LoadSaves), 0); // no file at all
}

TEST_F(SavedGame, HighScoresTravelByNameAndInTheSectionsOrder)
{
    const LUCID a = AddLevel(1), b = AddLevel(2);
    Scan();
    CGameEngine::StartGame(a);
    CGameEngine::HighScores() = {{"Ann", 90}, {"Ann", 50}, {"Low", -1}};
    Goto(b);
    CGameEngine::StopGame();
    CGameEngine::StartGame(a);
    const std::vector<HighScoreEntry>& table = CGameEngine::HighScores();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(std::make_pair(table[0].name, table[0].score), std::make_pair(std::string("Ann"), S64(50)));
    EXPECT_EQ(std::make_pair(table[1].name, table[1].score), std::make_pair(std::string("Low"), S64(4294967295)));
    CGameEngine::StopGame();

    // Restored in the section's order, neither sorted nor cut; a wide or damaged value.
    program.Put("Saves/" + GlobalName(), "[HISCORES]\r\nfirst = 000000000000000A\r\nsecond = 0000000000000063\r\n"
                                         "wide = FFFFFFFF00000007\r\nbad = x\r\ne = 0000000000000001\r\n"
                                         "f = 0000000000000002\r\n");
    EXPECT_EQ(Int(LoadSaves), 0);
    CGameEngine::StartGame(a);
    std::vector<std::pair<std::string, S64>> rows;
    for (const HighScoreEntry& e : table)
        rows.emplace_back(e.name, e.score);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, S64>>{{"first", 10}, {"second", 99}, {"wide", 7}, {"bad", 0}, {"e", 1}, {"f", 2}}));
    CGameEngine::StopGame();
    // A game without a start level restores nothing.
    CGameEngine::HighScores().clear();
    CGameEngine::StartGame({});
    EXPECT_TRUE(table.empty());
}

TEST_F(SavedGame, FlagWordsKeepTheirLow32Bits)
{
    const struct
    {
        U16 set, get;
        S64 value, read;
    } rows[] = {{SetFlags, GetFlags, -1, 4294967295}, {SetGlobalFlags, GetGlobalFlags, S64(1) << 40, 0},
                {SetGlobalFlags, GetGlobalFlags, S64(1) << 31, 2147483648}, {LevelSetFlags, LevelGetFlags, -2, 4294967294}};
    EXPECT_EQ(Int(GetFlags), 0);
    EXPECT_EQ(Int(GetGlobalFlags), 0);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        Do(r.set, {r.value});
        EXPECT_EQ(Int(r.get), r.read);
    }
    // A damaged file's wider word reads as its low 32 bits.
    (void)CGameEngine::SlotSaveStore().SetS64("SLOT", "FLAGS!", -1, 0);
    EXPECT_EQ(Int(GetFlags), 4294967295);
}

TEST_F(SavedGame, LevelFlagsArePerLevelAndTheLevelsVariablesReachTheSlotFile)
{
    const LUCID a = AddLevel(1, {}, {Var("coins", 1, 0, 0), Var("keys", 3, 0, 0)}), b = AddLevel(2);
    Scan();
    CGameEngine::StartGame(a);
    Do(LevelSetFlags, {S64(5)});
    Do(LevelSetInt, {std::string("coins"), S64(7)});
    Do(LevelSetInt, {std::string("keys"), S64(2)});
    Goto(b);
    EXPECT_EQ(Int(LevelGetFlags), 0);
    Do(LevelSetFlags, {S64(8)});
    Goto(a);
    EXPECT_EQ(Int(LevelGetFlags), 5);
    EXPECT_EQ(Int(LevelGetInt, {std::string("coins")}), 7);
    EXPECT_EQ(Int(LevelGetInt, {std::string("keys")}), 2);
    Do(CreateSaves);
    EXPECT_NE(Contents(SlotName("00")).find("[" + LUCIDToText(a) + "]\r\nFLAGS! = 0000000000000005\r\ncoins = "
                                            "0000000000000007\r\nkeys@0 = 0000000000000002\r\n"),
              std::string::npos);
    // Another slot's store changes what the level reads at once.
    Do(LoadFromSlot, {S64(1)});
    EXPECT_EQ(Int(LevelGetFlags), 0);
}

TEST_F(SavedGame, EventsByExactNameStayRaisedUntilCleared)
{
    const struct
    {
        U16 raise, respond, unraise;
    } sets[] = {{RaiseEvent, RespondEvent, UnraiseEvent}, {RaiseGlobal, RespondGlobal, UnraiseGlobal}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.raise);
        Do(s.raise, {std::string("door")});
        Do(s.raise, {std::string("Doors")});
        EXPECT_EQ(Int(s.respond, {std::string("Door")}), 0);
        Do(s.raise, {std::string("Door")});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Int(s.respond, {std::string("Door")}), 1);
        EXPECT_EQ(Int(s.respond, {std::string("door")}), 0);
        Do(s.unraise, {std::string("Door")});
        EXPECT_EQ(Int(s.respond, {std::string("Door")}), 0);
    }
    // The two sets are apart.
    Do(RaiseEvent, {std::string("Key")});
    EXPECT_EQ(settings->eventBits[0], 2u);
    EXPECT_EQ(settings->globalEventBits[0], 0u);
    EXPECT_EQ(Int(RespondGlobal, {std::string("Key")}), 0);
}

TEST_F(SavedGame, LevelEventsLastUntilTheLevelsNextUpdate)
{
    const LUCID a = AddLevel(1, {"Bell", "bell"});
    Scan();
    CGameEngine::StartGame(a);
    Do(LevelRaise, {std::string("bell")});
    EXPECT_EQ(Int(LevelRespond, {std::string("bell")}), 1);
    EXPECT_EQ(Int(LevelRespond, {std::string("Bell")}), 0);
    // Paused, the level is not updated and the event stays.
    Do(LevelPause);
    CGameEngine::Update();
    EXPECT_EQ(Int(LevelRespond, {std::string("bell")}), 1);
    Do(LevelPause);
    EXPECT_FALSE(CGameEngine::IsPaused());
    CGameEngine::Update();
    EXPECT_EQ(Int(LevelRespond, {std::string("bell")}), 0);
}

TEST_F(SavedGame, VariablesSwitchTypeAndKeepTheOtherValues)
{
    const LUCID a = AddLevel(1, {}, {Var("f", 1, 1, 4, 0.25, "x")}), b = AddLevel(2);
    Scan();
    CGameEngine::StartGame(a);
    Do(SetInt, {std::string("speed"), S64(5)});
    EXPECT_EQ(Int(GetInt, {std::string("speed")}), 5);
    EXPECT_EQ(Flo(GetFlo, {std::string("speed")}), 2.5);
    Do(LevelSetInt, {std::string("f"), S64(-3)});
    EXPECT_EQ(Flo(LevelGetFlo, {std::string("f")}), 0.25);
    Do(LevelSetTxt, {std::string("f"), std::string("y")});
    EXPECT_EQ(Int(LevelGetInt, {std::string("f")}), -3);
    EXPECT_EQ(Text(LevelGetTxt, {std::string("f")}), "y");
    Goto(b);
    // Saved in the form of their new type.
    EXPECT_EQ(CGameEngine::SlotSaveStore().GetS64("SLOT", "speed", -1, 0), 5);
    EXPECT_EQ(CGameEngine::SlotSaveStore().GetString(LUCIDToText(a), "f", ""), "y");
    // Unknown names: nothing created, neutral readings.
    Do(SetGlobalInt, {std::string("nobody"), S64(1)});
    EXPECT_FALSE(CGameEngine::FindGlobalVariable("nobody"));
    EXPECT_EQ(Text(GetGlobalTxt, {std::string("nobody")}), "");
    EXPECT_EQ(Int(LevelGetInt, {std::string("f")}), 0); // level b declares none
}

TEST_F(SavedGame, TransitionsAreOnlyRecorded)
{
    const LUCID a = AddLevel(1), b = AddLevel(2);
    Scan();
    CGameEngine::StartGame(a);
    const struct
    {
        U16 id;
        S32 kind;
    } rows[] = {{GotoScreen, 0}, {GotoWorld, 1}, {GotoLevel, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        Do(r.id, {Loaded(b) | (S64(1) << 40)});
        EXPECT_EQ(CGameEngine::PendingTarget(), S32(Loaded(b)));
        EXPECT_EQ(CGameEngine::PendingRequest(), r.kind);
        EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, a);
    }
    Do(GameStop);
    EXPECT_EQ(CGameEngine::PendingTarget(), S32(Loaded(b)));
    EXPECT_EQ(CGameEngine::PendingRequest(), -2);
    CGameEngine::SetPendingTransition(-1, -1);
    Do(GameStop);
    CGameEngine::Update();
    EXPECT_FALSE(CGameEngine::IsRunning());
}

TEST_F(SavedGame, TheLoadingScreenTakesTheLucidOfLoadedData)
{
    const LUCID a = AddLevel(1);
    Scan();
    Do(LoadingScreen, {S64(MakeQGEID(0, 4000))});
    EXPECT_EQ(settings->loadingLevel, LUCID{});
    Do(LoadingScreen, {Loaded(a)});
    EXPECT_EQ(settings->loadingLevel, a);
}

TEST_F(SavedGame, LevelFunctionsWithoutALevel)
{
    Do(LevelRaise, {std::string("bell")});
    EXPECT_EQ(Int(LevelRespond, {std::string("bell")}), 0);
    Do(LevelSetInt, {std::string("f"), S64(1)});
    EXPECT_EQ(Int(LevelGetInt, {std::string("f")}), 0);
    EXPECT_EQ(Flo(LevelGetFlo, {std::string("f")}), 0.0);
    EXPECT_EQ(Text(LevelGetTxt, {std::string("f")}), "");
    Do(LevelReset);
    Do(LevelFade, {S64(5)});
    Do(LevelPause);
    EXPECT_FALSE(CGameEngine::IsPaused());
    // The flag word needs no level: it lives in the slot store.
    Do(LevelSetFlags, {S64(3)});
    EXPECT_EQ(Int(LevelGetFlags), 3);
    EXPECT_EQ(CGameEngine::SlotSaveStore().GetS64(LUCIDToText(CGameEngine::CurrentLevelRef().lucid), "FLAGS!", 0, 0), 3);
}

TEST_F(SavedGame, TheFunctionsThatDoNothing)
{
    const LUCID a = AddLevel(1);
    Scan();
    CGameEngine::StartGame(a);
    const Sx<BLevel> level = CGameEngine::CurrentLevel();
    CGameEngine::Update();
    const struct
    {
        U16 id;
        std::vector<Value> arguments;
    } rows[] = {{0x0109, {}}, {0x0209, {}}, {0x0509, {S64(2), S64(1)}}, {0x0609, {S64(0)}},
                {0x0108, {Loaded(a)}}, {0x0E08, {Loaded(a)}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        Do(r.id, r.arguments);
        EXPECT_EQ(CGameEngine::CurrentLevel().Get(), level.Get());
        EXPECT_EQ(level->frameCounter, 1u);
        EXPECT_TRUE(CGameEngine::IsRunning());
        EXPECT_FALSE(CGameEngine::IsPaused());
        EXPECT_EQ(CGameEngine::PendingRequest(), -1);
        EXPECT_EQ(CGameEngine::PendingTarget(), -1);
    }
}

TEST_F(SavedGame, FadeAndResetOfTheCurrentLevel)
{
    const LUCID a = AddLevel(1);
    Scan();
    CGameEngine::StartGame(a);
    BLevel& level = *CGameEngine::CurrentLevel();
    const U08 direction = level.fadeDirection;
    Do(LevelFade, {S64(30)});
    EXPECT_NE(level.fadeDirection, direction);
    Do(LevelFade, {S64(30)});
    EXPECT_EQ(level.fadeDirection, direction);
    EXPECT_EQ(level.fadeRemaining, 30u);
    EXPECT_EQ(level.fadeTotal, 30u);
    CGameEngine::Update();
    Do(LevelReset);
    EXPECT_EQ(level.frameCounter, 0u);
}

TEST_F(SavedGame, ClocksRunOnAcrossLevelChangesAndIntoTheNextGame)
{
    const LUCID a = AddLevel(1), b = AddLevel(2);
    Scan();
    CGameEngine::StartGame(a);
    Do(GameClockStart);
    Do(LevelClockStart);
    CGameEngine::Update();
    Goto(b); // a tick of its own
    CGameEngine::Update();
    EXPECT_EQ(Int(GameClockFrames), 3);
    EXPECT_EQ(Int(LevelClockFrames), 3);
    CGameEngine::StopGame();
    CGameEngine::Update();
    CGameEngine::StartGame(a);
    CGameEngine::Update();
    EXPECT_EQ(Int(GameClockFrames), 4);
    EXPECT_EQ(Int(LevelClockFrames), 4);
}

} // namespace
