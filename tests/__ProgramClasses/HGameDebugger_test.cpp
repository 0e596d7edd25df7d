// The in-game debugger over a GUI of the test's markup (the window's event paths and a watch tree
// of two edit cells) and generated games: run control counted in level steps, opening and closing
// with the watch files, restart, go-to-level and the watch menu through file-dialog answers set by
// the test, the watch texts and values, the per-tick refresh under the pointer, and the file
// format byte for byte.
#include "RGUI/Gui/GuiFixture.h"

#include "Fwk/CErrorLog.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/UList.h"
#include "ContainerWriter/GameSettingsBuilder.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HSaveFile.h"
#include "__ProgramClasses/HGameDebugger.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/CGameEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace lb = levelbuilder;
using fixtures::Bytes;
using fixtures::Lucid;

namespace
{
namespace fs = std::filesystem;

constexpr U32 LevelType = 3, WorldMapType = 18;

// The debugger's event paths as plain regions; the tree's row: the watch text at x 0 to 99, the
// value at 100 to 199, 20 pixels high.
std::string Markup()
{
    std::string events;
    for (const char* path : {"menu.file.exit", "menu.file.restartlevel", "menu.file.restartgame", "menu.run.play",
                             "menu.run.pause", "menu.run.stop", "menu.run.frame", "menu.run.advance",
                             "menu.watch.save", "menu.watch.load", "menu.watch.clearall", "menu.debug.goto",
                             "tool.play", "tool.pause", "tool.stop", "tool.frame", "tool.advance", "add",
                             "caption.close"}) {
        std::string open, close;
        for (const std::string& part : SplitText(path, '.')) {
            open += "<div=" + part + " x=0 y=0 w=1 h=1>\n";
            close += "</div>\n";
        }
        events += open + close;
    }
    return "<win=$main dw=512 dh=512>\n<div=menu x=0 y=0 w=200 h=20>\n<div=test l=0 r=0 t=0 b=0>\n"
           "<div=game x=0 y=0 w=50 h=20>\n</div>\n<div=debug x=50 y=0 w=50 h=20>\n</div>\n</div>\n</div>\n</win>\n"
           "<win=$gamedebug dw=300 dh=300>\n" +
           events +
           "<div x=0 y=100 w=200 h=200>\n<tree=list l=0 r=0 t=0 b=0>\n<item=$details l=0 r=0 y=0 h=20>\n"
           "<div x=0 y=0 w=100 h=20><edit l=0 r=0 t=0 b=0 text=\"variable\" special=tree /></div>\n"
           "<div x=100 y=0 w=100 h=20><edit l=0 r=0 t=0 b=0 text=\"value\" special=tree /></div>\n"
           "</item>\n</tree>\n</div>\n</win>\n";
}

VariableDeclaration Variable(const std::string& name, U32 type, S64 i = 0, F64 f = 0, const std::string& t = {})
{
    VariableDeclaration v;
    v.name = name, v.type = type, v.integerValue = i, v.floatValue = f, v.textValue = t;
    return v;
}

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> WatchTexts()
{
    std::vector<std::string> texts;
    for (const Sx<UList>& row : HGameDebugger::WatchList()->GetChildren())
        texts.push_back(row->GetCells().at(0));
    return texts;
}

class Debugger : public GuiTest::Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        ASSERT_TRUE(Load(GuiTest::Theme + GuiTest::Caption + Markup()));
        (void)CRavenGUI::InitGuiWindowing(0, 0, 512, 512);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        CRender::Init();
        CRender::BeginFrame();
        CGameEngine::SetGameSettings(settings.Get());
        CGameEngine::Init(folder.Text());
        HGameDebugger::Setup();
        ASSERT_TRUE(HGameDebugger::WatchTree());
    }
    void TearDown() override
    {
        CGameEngine::Shutdown();
        HGameDebugger::Close();
        HGameDebugger::Shutdown();
        Pacetrue::SetSingleStep(0);
        currentLevel.Release();
        for (auto* h : {&HOpenFile::S().ready, &HOpenFile::S().resultReady, &HSaveFile::S().ready, &HSaveFile::S().resultReady})
            *h = false;
        CGameEngine::SetGameSettings(nullptr);
        CRender::Exit();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        Gui::TearDown();
    }

    LUCID AddLevel(U08 seed, U32 type = LevelType, std::vector<VariableDeclaration> variables = {})
    {
        lb::Settings s;
        s.variables = std::move(variables);
        const SContainerSpec spec =
            lb::LevelSpec(type, Lucid(seed), {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload(s))}, {});
        folder.Write(std::to_string(seed) + ".lvl", fixtures::GameFile(spec));
        return spec.id;
    }
    // A game whose start level declares "score" = 5; scanned and made the working settings' start.
    void StartingLevel()
    {
        start = AddLevel(1, LevelType, {Variable("score", 0, 5)});
        CFileInfoManager::ScanAll(folder.Text());
        settings->startLevel = start;
    }
    std::string WatchFileOf(const LUCID& level) const
    {
        return folder.Path("Watches/" + LUCIDToText(level) + ".qbw");
    }
    static void Click(const std::string& suffix) { PendEvent(HGameDebugger::WindowName + "." + suffix); }
    // One logic tick as the main loop runs it: the debugger's events, then the runtime's update.
    static void LogicTick()
    {
        HGameDebugger::OnEvent();
        CGameEngine::Update();
    }
    static U64 Steps() { return CGameEngine::CurrentLevel() ? CGameEngine::CurrentLevel()->frameCounter : 0; }
    // The level steps over three ticks.
    static U64 StepsOver3()
    {
        const U64 before = Steps();
        for (int i = 0; i < 3; ++i)
            LogicTick();
        return Steps() - before;
    }
    static void DebuggerStart()
    {
        PendEvent("main.menu.test.debug");
        LogicTick();
    }
    template <class H>
    static void Answer(U32 request, const std::string& path, S32 status = 0)
    {
        auto& s = H::S();
        s.ready = true;
        s.resultReady = true;
        s.requestId = request;
        s.result = {};
        s.result.Status = status;
        s.result.Path = path;
    }

    fixtures::ScratchFolder folder;
    Sx<DGameSettings> settings{SITE_NEW DGameSettings()};
    LUCID start{};
};

// ---- Opening, closing and run control -------------------------------------------------------

TEST_F(Debugger, TheDebugEntryOpensItAndStopClosesItWritingTheLevelsWatchFile)
{
    StartingLevel();
    // Polled without open-now nothing happens; the game alone opens nothing either.
    EXPECT_EQ(HGameDebugger::Show(0xFF690000, false, 7), 0u);
    EXPECT_FALSE(HGameDebugger::IsOpen());
    PendEvent("main.menu.test.game");
    LogicTick();
    EXPECT_TRUE(CGameEngine::IsRunning());
    EXPECT_FALSE(HGameDebugger::IsOpen());
    CGameEngine::StopGame();

    DebuggerStart();
    ASSERT_TRUE(HGameDebugger::IsOpen());
    const Sx<IQtmlTag> window = CRavenGUI::FindTag("gamedebug");
    ASSERT_TRUE(window);
    EXPECT_GE(window->windowIndex, 0);
    EXPECT_EQ(CRavenGUI::GetWindow(U32(window->windowIndex)).owner, 0xFF690000u);
    // Open again: nothing, the rows stay.
    HGameDebugger::AddWatch();
    EXPECT_EQ(HGameDebugger::Show(0xFF690000, true, 0), 0u);
    EXPECT_EQ(HGameDebugger::WatchList()->CountEntries(), 1u);

    // Stop: the game ends, the window closes and the file holds the row, all in the tick; the
    // tool button's stop test then finds the event consumed.
    Click("menu.run.stop");
    HGameDebugger::OnEvent();
    EXPECT_FALSE(CGameEngine::IsRunning());
    EXPECT_FALSE(HGameDebugger::IsOpen());
    EXPECT_LT(window->windowIndex, 0);
    EXPECT_EQ(FileBytes(WatchFileOf(start)), (Bytes{0, 0, 0, 1, '<', 'v', 'a', 'r', 'i', 'a', 'b', 'l', 'e', '>', 0}));
    // The rows outlive the closing; the next opening reads the file afresh.
    EXPECT_EQ(HGameDebugger::WatchList()->CountEntries(), 1u);
    DebuggerStart();
    EXPECT_EQ(WatchTexts(), std::vector<std::string>{"<variable>"});
    EXPECT_EQ(HGameDebugger::WatchList()->GetEntry(0)->GetCells().at(1), "<value>");
}

// The caption's close box, File → Exit Game and both stops: each ends the game and closes the
// window in the tick.
TEST_F(Debugger, EveryStopAndTheCloseBoxEndTheGameAndCloseTheWindow)
{
    StartingLevel();
    for (const char* stop : {"menu.run.stop", "tool.stop", "menu.file.exit", "caption.close"}) {
        SCOPED_TRACE(stop);
        DebuggerStart();
        ASSERT_TRUE(HGameDebugger::IsOpen());
        Click(stop);
        HGameDebugger::OnEvent();
        EXPECT_FALSE(CGameEngine::IsRunning());
        EXPECT_FALSE(HGameDebugger::IsOpen());
    }
}

TEST_F(Debugger, RunControlCountsLevelStepsThroughPacetrue)
{
    StartingLevel();
    DebuggerStart();
    ASSERT_TRUE(HGameDebugger::IsOpen());
    const struct
    {
        const char* click;
        U64 steps;
        INT mode;
    } rows[] = {
        {nullptr, 3, 0},
        {"menu.run.pause", 0, 0},
        {"tool.play", 3, 0},
        {"tool.pause", 0, 0},
        {"menu.run.advance", 3, 0}, // resumes a paused game
        {"menu.run.frame", 0, 1},   // on: the game holds
        {"menu.run.play", 1, 1},    // exactly one step, then holds again
        {"tool.play", 1, 1},
        {"tool.advance", 1, 1},
        {"menu.run.advance", 1, 1},
        {"tool.frame", 3, 0},       // off: runs
        {"tool.pause", 0, 0},
        {"tool.frame", 0, 1},
        {"menu.run.frame", 3, 0},   // off after a pause: runs too
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.click ? r.click : "start");
        if (r.click)
            Click(r.click);
        EXPECT_EQ(StepsOver3(), r.steps);
        EXPECT_EQ(Pacetrue::SingleStep(), r.mode);
    }
}

TEST_F(Debugger, APauseOutlivesTheGameAndTheDebuggersPlayResumesTheNext)
{
    StartingLevel();
    DebuggerStart();
    Click("tool.pause");
    LogicTick();
    Click("menu.file.exit");
    LogicTick();
    EXPECT_FALSE(CGameEngine::IsRunning());
    EXPECT_FALSE(HGameDebugger::IsOpen());
    // "Run Game" alone: the new game holds.
    PendEvent("main.menu.test.game");
    LogicTick();
    ASSERT_TRUE(CGameEngine::IsRunning());
    EXPECT_EQ(StepsOver3(), 0u);
    CGameEngine::StopGame();
    // With the debugger, Play resumes it.
    DebuggerStart();
    EXPECT_EQ(StepsOver3(), 0u);
    Click("menu.run.play");
    EXPECT_EQ(StepsOver3(), 3u);
}

TEST_F(Debugger, RestartGameReopensWithinTheTickAndRestartLevelResetsTheLevel)
{
    StartingLevel();
    DebuggerStart();
    (void)StepsOver3();
    const Sx<BLevel> first = CGameEngine::CurrentLevel();
    ASSERT_TRUE(first);
    EXPECT_GT(first->frameCounter, 0u);
    Click("menu.file.restartlevel");
    HGameDebugger::OnEvent();
    EXPECT_EQ(first->frameCounter, 0u);
    EXPECT_EQ(CGameEngine::CurrentLevel().Get(), first.Get());

    HGameDebugger::AddWatch();
    HGameDebugger::WatchList()->GetEntry(0)->GetCells()[0] = "level.num.score";
    Click("menu.file.restartgame");
    LogicTick();
    // Closed (the file written), started anew and open again with the file read back.
    EXPECT_TRUE(CGameEngine::IsRunning());
    EXPECT_TRUE(HGameDebugger::IsOpen());
    EXPECT_GE(CRavenGUI::FindTag("gamedebug")->windowIndex, 0);
    EXPECT_NE(CGameEngine::CurrentLevel().Get(), first.Get());
    EXPECT_EQ(FileBytes(WatchFileOf(start)), (Bytes{0, 0, 0, 1, 'l', 'e', 'v', 'e', 'l', '.', 'n', 'u', 'm', '.', 's', 'c',
                                                    'o', 'r', 'e', 0}));
    EXPECT_EQ(WatchTexts(), std::vector<std::string>{"level.num.score"});

    // With no level, restarting the level does nothing.
    const Sx<BLevel> held = currentLevel;
    currentLevel.Release();
    Click("menu.file.restartlevel");
    HGameDebugger::OnEvent();
    currentLevel = held;
}

TEST_F(Debugger, GotoLevelEntersAQlvAsALevelAndRefusesAWorldMap)
{
    const LUCID other = AddLevel(2, LevelType, {Variable("lives", 0, 3)});
    (void)AddLevel(3, WorldMapType);
    StartingLevel();
    DebuggerStart();
    // Rows loaded at the start level and one more; they follow the debugger to the new level.
    HGameDebugger::AddWatch();

    Answer<HOpenFile>(0x2D1CA502, folder.Path("3.lvl"));
    const U32 reports = CErrorLog::Count();
    LogicTick();
    EXPECT_EQ(CErrorLog::Count(), reports + 1);
    EXPECT_NE(CErrorLog::GetLast().find("The file type does not match"), std::string::npos);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, start);

    // A cancel does nothing; a level goes in as a level.
    Answer<HOpenFile>(0x2D1CA502, folder.Path("2.lvl"), 1);
    LogicTick();
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, start);
    Answer<HOpenFile>(0x2D1CA502, folder.Path("2.lvl"));
    LogicTick();
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, other);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().kind, 2);
    EXPECT_EQ(HGameDebugger::WatchList()->CountEntries(), 1u);

    // The closing writes under the level current then; the start level's file is not touched.
    fs::create_directories(fs::path(WatchFileOf(start)).parent_path());
    std::ofstream(WatchFileOf(start), std::ios::binary).write("\0\0\0\0", 4);
    CGameEngine::StopGame();
    EXPECT_EQ(FileBytes(WatchFileOf(start)), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(FileBytes(WatchFileOf(other)).size(), 4u + 11u);
}

TEST_F(Debugger, SaveAndLoadWatchesUseTheChosenPathsAndClearEmptiesTheList)
{
    StartingLevel();
    DebuggerStart();
    HGameDebugger::AddWatch();
    HGameDebugger::AddWatch();
    HGameDebugger::WatchList()->GetEntry(1)->GetCells()[0] = "x";
    const std::string saved = folder.Path("mine/list.qbw");
    Answer<HSaveFile>(0x2D1CA500, saved);
    LogicTick();
    EXPECT_EQ(FileBytes(saved), (Bytes{0, 0, 0, 2, '<', 'v', 'a', 'r', 'i', 'a', 'b', 'l', 'e', '>', 0, 'x', 0}));
    // An answer to another request is not the debugger's.
    Answer<HSaveFile>(0x12345678, folder.Path("other.qbw"));
    LogicTick();
    EXPECT_FALSE(fs::exists(folder.Path("other.qbw")));
    HSaveFile::S().resultReady = false;

    Click("menu.watch.clearall");
    LogicTick();
    EXPECT_EQ(HGameDebugger::WatchList()->CountEntries(), 0u);
    Answer<HOpenFile>(0x2D1CA501, saved);
    LogicTick();
    EXPECT_EQ(WatchTexts(), (std::vector<std::string>{"<variable>", "x"}));
}

TEST_F(Debugger, AddAndDeleteRows)
{
    StartingLevel();
    DebuggerStart();
    Click("add");
    LogicTick();
    ASSERT_EQ(HGameDebugger::WatchList()->CountEntries(), 1u);
    EXPECT_EQ(HGameDebugger::WatchList()->GetEntry(0)->GetCells(), (std::vector<std::string>{"<variable>", "<value>"}));
    for (const char* text : {"b", "c", "d"}) {
        HGameDebugger::AddWatch();
        HGameDebugger::WatchList()->GetChildren().back()->GetCells()[0] = text;
    }
    // The tree calls the handler for the selected rows, the last first; the index's top bit is not
    // part of it, and an index past the rows removes nothing.
    Sx<UList> row = HGameDebugger::WatchList()->GetEntry(3);
    HGameDebugger::OnDeleteWatch(row, 3);
    HGameDebugger::OnDeleteWatch(row, 0x80000001u);
    HGameDebugger::OnDeleteWatch(row, 7);
    EXPECT_EQ(WatchTexts(), (std::vector<std::string>{"<variable>", "c"}));
    EXPECT_EQ(HGameDebugger::WatchList()->GetEntry(1)->GetIndex(), 1u);
    LogicTick();
    HGameDebugger::ClearWatches();
    EXPECT_EQ(HGameDebugger::WatchList()->CountEntries(), 0u);
}

// ---- Watches ----------------------------------------------------------------------------------

class Watches : public Debugger
{
protected:
    void SetUp() override
    {
        Debugger::SetUp();
        settings->globalVariables = {Variable("a", 0, 1), Variable("name", 2, 0, 0, "Ann")};
        settings->variables = {Variable("speed", 1, 0, 2.5)};
        level = Sx<BLevel>(SITE_NEW BLevel());
        level->variables = {Variable("other", 0, 42), Variable("score", 0, 7)};
        // Ids 0 to 4: a backing layer, then objects named Enemy, Player, Hero and Player.
        level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelBaseBacking()));
        for (const char* name : {"Enemy", "Player", "Hero", "Player"}) {
            level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelObject()));
            level->GetLayer(level->GetLayerCount() - 1)->SetName(name);
        }
        currentLevel = level;
    }
    // The objects go while the graphics library they draw with is still there.
    void TearDown() override
    {
        level.Release();
        Debugger::TearDown();
    }
    BLevelObject& Object(U32 id) { return static_cast<BLevelObject&>(*level->GetLayer(id)); }
    VariableDeclaration& LevelVariable(const char* name) { return *level->FindVariable(name); }

    Sx<BLevel> level;
};

TEST_F(Watches, TextsNameVariablesAndObjectSlots)
{
    const struct
    {
        const char* text;
        void* address;
        INT kind;
    } rows[] = {
        {"level.num.score", &LevelVariable("score").integerValue, 0},
        {"level.flo.score", nullptr, -1},
        {"3.flo.x", Object(3).FloCell(120), 1},
        {"3.num.12", Object(3).IntCell(12), 0},
        {"3.num.$F", Object(3).IntCell(15), 0},
        {"3.num.-1", Object(3).IntCell(255), 0},
        {"3.num.123", nullptr, -1},
        {"3.txt.a", nullptr, -1},
        {"Player.flo.y", Object(2).FloCell(121), 1},
        {"Ghost.flo.y", nullptr, -1},
        {"0.num.1", nullptr, -1},  // a map layer
        {"5.num.1", nullptr, -1},  // past the table
        {"-1.num.1", nullptr, -1}, // negative
        {"level..score", nullptr, -1},
        {".level.num.score", &LevelVariable("score").integerValue, 0},
        {"level.num", nullptr, -1},
        {"level.int.score", nullptr, -1},
        {"global.num.a.b", nullptr, -1},
        {"global.num.a", &settings->globalVariables[0].integerValue, 0},
        {"global.txt.name", &settings->globalVariables[1].textValue, 2},
        {"game.flo.speed", &settings->variables[0].floatValue, 1},
        {"game.num.speed", nullptr, -1},
        {"game.num.Speed", nullptr, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const HGameDebugger::Watch w = HGameDebugger::EvaluateWatch(r.text);
        EXPECT_EQ(w.address, r.address);
        EXPECT_EQ(w.kind, r.address ? r.kind : -1);
    }
    // Without a current level only the game's scopes resolve.
    currentLevel.Release();
    EXPECT_FALSE(HGameDebugger::EvaluateWatch("level.num.score").address);
    EXPECT_FALSE(HGameDebugger::EvaluateWatch("3.flo.x").address);
    EXPECT_TRUE(HGameDebugger::EvaluateWatch("global.num.a").address);
}

// A watch names the first object of that name in the level's order, awake or asleep, so that it
// keeps to one object while objects wake and sleep; not the first awake one.
TEST_F(Watches, ANamedObjectIsTheFirstInTheLevelsOrder)
{
    const Sx<BLevel> other(SITE_NEW BLevel());
    other->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelObject())); // asleep: in no active list
    other->GetLayer(0)->SetName("Player");
    const Sx<BLevelObject> awake(SITE_NEW BLevelObject());
    awake->SetName("Player");
    other->AddObject(Sx<ILevelLayer>(awake.Get()));
    currentLevel = other;
    ASSERT_EQ(other->FindActiveObjectsByName("Player"), (std::vector<U32>{1}));
    EXPECT_EQ(HGameDebugger::EvaluateWatch("Player.flo.x").address,
              static_cast<BLevelObject&>(*other->GetLayer(0)).FloCell(120));
    currentLevel = level;
}

TEST_F(Watches, ValuesAreShownAndTypedTextIsWrittenBack)
{
    S64 i = 255;
    F64 f = 1.5;
    std::string t = "text";
    EXPECT_EQ(HGameDebugger::FormatWatch({&i, 0}), "0x00000000000000FF");
    i = -1;
    EXPECT_EQ(HGameDebugger::FormatWatch({&i, 0}), "0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(HGameDebugger::FormatWatch({&f, 1}), "+1.50000000");
    EXPECT_EQ(HGameDebugger::FormatWatch({&t, 2}), "text");

    const struct
    {
        const char* typed;
        S64 integer;
    } ints[] = {{"0x1F", 31}, {"0xZZ", 31}, {"-5", -5}, {"abc", -5}, {"0x", -5}, {"12", 12}};
    i = 0;
    for (const auto& r : ints) {
        SCOPED_TRACE(r.typed);
        HGameDebugger::WriteWatch({&i, 0}, r.typed);
        EXPECT_EQ(i, r.integer);
    }
    HGameDebugger::WriteWatch({&f, 1}, "-2.25");
    EXPECT_EQ(f, -2.25);
    HGameDebugger::WriteWatch({&f, 1}, "2.x");
    EXPECT_EQ(f, -2.25);
    HGameDebugger::WriteWatch({&t, 2}, "new");
    EXPECT_EQ(t, "new");
}

// The refresh by where the pointer is: one row on "level.num.score" (7) and one on a name that
// resolves to nothing; the rows' cells lie at y 100 to 119 and 121 to 140.
TEST_F(Watches, TheRefreshFollowsThePointer)
{
    (void)HGameDebugger::Show(0xFF690000, true, 0);
    ASSERT_TRUE(HGameDebugger::IsOpen());
    for (const char* text : {"level.num.score", "level.num.none"}) {
        HGameDebugger::AddWatch();
        HGameDebugger::WatchList()->GetChildren().back()->GetCells()[0] = text;
    }
    Press(1000, 760);
    Release();
    Pass();
    const Sx<UList> found = HGameDebugger::WatchList()->GetEntry(0), missing = HGameDebugger::WatchList()->GetEntry(1);
    ASSERT_EQ(found->cellTags.size(), 2u);
    ASSERT_TRUE(found->cellTags[0] && found->cellTags[1] && missing->cellTags[1]);
    // The pointer's position is latched where a button goes down.
    const auto pointAt = [this](S32 x, S32 y) {
        Press(x, y);
        Release();
    };
    const auto shown = [](const Sx<UList>& row) { return row->cellTags[1]->GetStringProperty("text"); };
    const auto cell = [](const Sx<UList>& row) { return row->GetCells()[1]; };
    const QtmlRect text = found->cellTags[0]->rect, value = found->cellTags[1]->rect;
    const QtmlRect missingText = missing->cellTags[0]->rect;
    S64& score = LevelVariable("score").integerValue;

    // Neither cell: the value shows; a watch of nothing keeps its text.
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(cell(found), "0x0000000000000007");
    EXPECT_EQ(shown(found), "0x0000000000000007");
    EXPECT_EQ(cell(missing), "<value>");
    score = 8;
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(shown(found), "0x0000000000000008");

    // On the watch text: nothing while it names the same value; another value shows at once.
    pointAt(text.left + 5, text.top + 5);
    Pass();
    score = 9;
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(cell(found), "0x0000000000000008");
    found->GetCells()[0] = "level.num.other";
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(cell(found), "0x000000000000002A");
    found->GetCells()[0] = "level.num.score";
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(cell(found), "0x0000000000000009");
    // A name of nothing under the pointer says so.
    pointAt(missingText.left + 5, missingText.top + 5);
    Pass();
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(cell(missing), "Not Found.");
    EXPECT_EQ(shown(missing), "Not Found.");

    // On the value cell: the typed text goes into the variable on every tick, the cell stays.
    pointAt(value.left + 5, value.top + 5);
    Pass();
    found->GetCells()[1] = "0x1F";
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(score, 31);
    score = 2;
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(score, 31);
    EXPECT_EQ(cell(found), "0x1F");

    // Both cells under the pointer (the value cell laid over the text): the row is left alone.
    found->cellTags[1]->rect = text;
    pointAt(text.left + 5, text.top + 5);
    found->cellTags[1]->rect = text;
    found->GetCells()[1] = "0x2";
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(score, 31);
    EXPECT_EQ(cell(found), "0x2");

    // A tag the GUI's pass did not reach is not under the pointer.
    found->cellTags[1]->rect = value;
    found->cellTags[1]->hovered = false;
    pointAt(value.left + 5, value.top + 5);
    found->cellTags[1]->hovered = false;
    HGameDebugger::RefreshWatches();
    EXPECT_EQ(cell(found), "0x000000000000001F");
}

// ---- Watch files ----------------------------------------------------------------------------

TEST_F(Debugger, WatchFilesByteForByte)
{
    const std::string path = folder.Path("w/list.qbw");
    // Closed: neither direction does anything.
    HGameDebugger::WriteWatchFile(path);
    EXPECT_FALSE(fs::exists(path));
    HGameDebugger::Open();
    ASSERT_TRUE(HGameDebugger::IsOpen());
    HGameDebugger::WriteWatchFile(path);
    EXPECT_EQ(FileBytes(path), (Bytes{0, 0, 0, 0}));
    for (const char* text : {"level.num.score", "3.flo.x"}) {
        HGameDebugger::AddWatch();
        HGameDebugger::WatchList()->GetChildren().back()->GetCells()[0] = text;
    }
    HGameDebugger::WriteWatchFile(path);
    const Bytes two = {0, 0, 0, 2, 'l', 'e', 'v', 'e', 'l', '.', 'n', 'u', 'm', '.', 's', 'c', 'o', 'r', 'e', 0,
                       '3', '.', 'f', 'l', 'o', '.', 'x', 0};
    EXPECT_EQ(FileBytes(path), two);

    const auto write = [&](const Bytes& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    const struct
    {
        const char* what;
        Bytes bytes;
        std::vector<std::string> rows;
    } files[] = {
        {"two rows", two, {"level.num.score", "3.flo.x"}},
        {"second text unended", {0, 0, 0, 2, 'a', 0, 'b', 'c'}, {"a"}},
        {"count past the texts", {0, 0, 0, 9, 'a', 0}, {"a"}},
        {"empty", {0, 0, 0, 0}, {}},
        {"negative count", {0x80, 0, 0, 1, 'a', 0}, {}},
        {"short, list kept", {0, 0, 1}, {}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        HGameDebugger::AddWatch();
        const std::vector<std::string> before = WatchTexts();
        write(f.bytes);
        HGameDebugger::ReadWatchFile(path);
        EXPECT_EQ(WatchTexts(), f.bytes.size() < 4 ? before : f.rows);
        if (f.bytes.size() >= 4) {
            for (const Sx<UList>& row : HGameDebugger::WatchList()->GetChildren())
                EXPECT_EQ(row->GetCells().at(1), "<value>");
        }
    }
    // A missing file and an unwritable path change nothing and report nothing.
    const U32 reports = CErrorLog::Count();
    const std::vector<std::string> before = WatchTexts();
    HGameDebugger::ReadWatchFile(folder.Path("none.qbw"));
    EXPECT_EQ(WatchTexts(), before);
    std::ofstream(folder.Path("plain")) << "x";
    HGameDebugger::WriteWatchFile(folder.Path("plain/list.qbw"));
    EXPECT_EQ(CErrorLog::Count(), reports);
    HGameDebugger::Close();
}

// A watch file is outside input: one past its bytes or its count of watches is not read, leaving
// the list, with one log line; the debugger writes no more than a reader takes.
TEST_F(Debugger, WatchFilesPastTheirBoundsAreNotReadAndNotWritten)
{
    const std::string path = folder.Path("w/bounds.qbw");
    const auto write = [&](const Bytes& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    // One watch whose text fills the file to `size` bytes.
    const auto oneText = [](U64 size) {
        Bytes bytes = {0, 0, 0, 1};
        bytes.resize(size - 1, 'a');
        bytes.push_back(0);
        return bytes;
    };
    // `count` watches "w.num.i".
    const auto watches = [](U32 count, U32 claimed) {
        Bytes bytes = {U08(claimed >> 24), U08(claimed >> 16), U08(claimed >> 8), U08(claimed)};
        for (U32 i = 0; i < count; ++i) {
            const std::string text = "w.num." + std::to_string(i);
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0);
        }
        return bytes;
    };
    constexpr U64 MaxBytes = HGameDebugger::WatchFileMaxBytes;
    constexpr U32 MaxWatches = HGameDebugger::WatchFileMaxWatches;
    const struct
    {
        const char* what;
        Bytes bytes;
        std::size_t rows; // 0: not read
        const char* logged;
    } files[] = {
        {"a text of 64 MiB", oneText(U64(64) << 20), 0, "is not read: it is larger than the 4194304 bytes or 131072 watches"},
        {"one byte past", oneText(MaxBytes + 1), 0, "is not read: it is larger than the 4194304 bytes or 131072 watches"},
        {"as large as may be", oneText(MaxBytes), 1, nullptr},
        {"a count of 2^31 - 1", watches(3, 0x7FFFFFFF), 0, "is not read: it counts more than the 4194304 bytes or 131072 watches"},
        {"one watch past", watches(MaxWatches + 1, MaxWatches + 1), 0, "counts more than"},
        {"as many watches as may be", watches(MaxWatches, MaxWatches), MaxWatches, nullptr},
        {"1,025 watches", watches(1025, 1025), 1025, nullptr},
    };
    HGameDebugger::Open();
    ASSERT_TRUE(HGameDebugger::IsOpen());
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        HGameDebugger::ClearWatches();
        HGameDebugger::AddWatch();
        write(f.bytes);
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        HGameDebugger::ReadWatchFile(path);
        // A refused file is not read at all.
        if (f.rows == 0) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        }
        const std::string log = testing::internal::GetCapturedStderr();
        if (f.rows == 0) {
            EXPECT_EQ(WatchTexts(), std::vector<std::string>{"<variable>"});
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find(f.logged), std::string::npos) << log;
        } else {
            EXPECT_EQ(WatchTexts().size(), f.rows);
            EXPECT_EQ(log, "");
        }
    }
    // Writing: the leading rows within the bounds, with one log line; the file reads back.
    const struct
    {
        const char* what;
        std::vector<U64> lengths; // of the rows' texts
        std::size_t kept;
    } lists[] = {
        {"one watch more than may be", std::vector<U64>(MaxWatches + 1, 5), MaxWatches},
        {"a long text behind a short one", {5, MaxBytes, 5}, 1},
        {"as large as may be", {MaxBytes - 5}, 1},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        HGameDebugger::ClearWatches();
        // Many rows come from a file (a row added at a time binds the list again each time).
        if (l.lengths.size() > MaxWatches) {
            write(watches(MaxWatches, MaxWatches));
            HGameDebugger::ReadWatchFile(path);
        }
        while (HGameDebugger::WatchList()->GetChildren().size() < l.lengths.size())
            HGameDebugger::AddWatch();
        for (std::size_t i = 0; i < l.lengths.size(); ++i)
            HGameDebugger::WatchList()->GetChildren()[i]->GetCells()[0] = std::string(l.lengths[i], 'b');
        testing::internal::CaptureStderr();
        HGameDebugger::WriteWatchFile(path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LE(fs::file_size(path), MaxBytes);
        if (l.kept < l.lengths.size()) {
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find("holds the first " + std::to_string(l.kept) + " of " + std::to_string(l.lengths.size()) +
                               " watches: the others would pass the 4194304 bytes or 131072 watches"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(log, "");
        }
        const std::vector<std::string> written = WatchTexts();
        HGameDebugger::ReadWatchFile(path);
        EXPECT_EQ(WatchTexts(), std::vector<std::string>(written.begin(), written.begin() + std::ptrdiff_t(l.kept)));
    }
    HGameDebugger::Close();
}
} // namespace
