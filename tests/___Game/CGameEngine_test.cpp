// The game runtime on generated games: starting and stopping, the per-tick step with pause and
// single step, the end-of-tick transitions, the pause-level rules, the boot-error screen read from
// the render queue, the variable lookups and the headless games list. Each level's entry and
// exit scripts record its number, so the order of entering and leaving is seen from the scripts.
#include "___Game/CGameEngine.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/FilePaths.h"
#include "Fwk/SystemUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/ManagerFixture.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "Support/TestSprites.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>

#include <map>
#include <set>
#include <tuple>

namespace lb = levelbuilder;
using fixtures::Lucid;

namespace
{
constexpr U32 LevelType = 3;

// What a recording script call saw of the runtime.
struct Seen
{
    S64 value;
    BIT running;
    BIT hasLevel;
    BIT operator==(const Seen&) const = default;
};
std::vector<Seen> seen;

void Observe(CValuePacket& arguments, CValuePacket& result)
{
    RecordingDispatch(arguments, result);
    if ((U32(arguments.GetIndex()) << 8 | arguments.GetCategory()) == TestFunctionId::Record)
        seen.push_back({arguments.GetInt(0), CGameEngine::IsRunning(), BIT(CGameEngine::CurrentLevel())});
}

AssembledScript Record(S64 value)
{
    return AssembleScript("(test_record " + std::to_string(value) + ")", TestScriptFunctions());
}

std::vector<S64> Values()
{
    std::vector<S64> values;
    for (const Seen& s : seen)
        values.push_back(s.value);
    return values;
}

class GameRuntime : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CRender::Init();
        CRender::BeginFrame();
        SetEasyScriptFunctions(&table);
        TestScriptRecorder().Reset();
        seen.clear();
        CGameEngine::SetGameSettings(settings.Get());
        CGameEngine::Init();
    }
    void TearDown() override
    {
        CGameEngine::Shutdown();
        if (CGameEngine::IsPaused())
            CGameEngine::TogglePause();
        CGameEngine::SetPendingTransition(-1, -1);
        CGameEngine::Clocks() = {};
        Pacetrue::SetSingleStep(0);
        (void)TakeQuitFlag();
        CGameEngine::SetGameSettings(nullptr);
        SetEasyScriptFunctions(before);
        CRender::Exit();
        CatalogueTest::TearDown();
    }

    // A level file whose entry script records n and whose exit script records n + 1.
    LUCID AddLevel(U08 seed, S64 n, const LUCID& pause = {}, U32 type = LevelType)
    {
        lb::Settings s;
        s.pauseLevel = pause;
        const AssembledScript entry = Record(n), exit = Record(n + 1);
        s.entryWords = entry.words, s.entryData = entry.literals;
        s.exitWords = exit.words, s.exitData = exit.literals;
        const SContainerSpec spec =
            lb::LevelSpec(type, Lucid(seed), {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload(s))}, {});
        folder.Write(std::to_string(seed) + ".lvl", fixtures::GameFile(spec));
        return spec.id;
    }
    LUCID AddGame(U08 seed, const lb::Game& game)
    {
        const SContainerSpec spec = lb::GameSpec(Lucid(seed), game);
        folder.Write(std::to_string(seed) + ".qgs", fixtures::GameFile(spec));
        return spec.id;
    }
    // The start and end scripts of the working settings record 1 and 2.
    void GiveScripts()
    {
        const AssembledScript start = Record(1), end = Record(2);
        settings->startScriptA = start.words, settings->startScriptB = start.literals;
        settings->stopScriptA = end.words, settings->stopScriptB = end.literals;
    }
    static QGEID Loaded(const LUCID& id, U32 type = LevelType) { return CGameDataMaster::Load(id, type, 0); }
    static std::size_t LoadRecords(const LUCID& id)
    {
        return CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(id))->GetLoadedList(0).size();
    }
    static U64 Steps(const Sx<BLevel>& level) { return level ? level->frameCounter : 0; }

    const EasyScriptFunctions* before = GetEasyScriptFunctions();
    EasyScriptFunctions table{TestScriptDescriptors(), &Observe};
    Sx<DGameSettings> settings{SITE_NEW DGameSettings()};
};

TEST_F(GameRuntime, StartEntersTheLevelAndItsPauseLevelThenRunsTheStartScript)
{
    const LUCID pause = AddLevel(3, 30);
    const LUCID a = AddLevel(1, 10, pause);
    Scan();
    GiveScripts();
    settings->gameWidth = 320, settings->gameHeight = 240;
    CGameEngine::StartGame(a);
    // The start script runs with the level in and before the running flag is set.
    EXPECT_EQ(seen, (std::vector<Seen>{{10, false, true}, {30, false, true}, {1, false, true}}));
    EXPECT_TRUE(CGameEngine::IsRunning());
    EXPECT_EQ(CRavenGUI::GetGuiState(2), 1);
    EXPECT_TRUE(CRender::GetViewportActive());
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 240));
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, a);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().kind, 2);
    EXPECT_EQ(CGameEngine::PauseLevelLucid(), pause);
    const Sx<BLevel> level = CGameEngine::CurrentLevel();
    ASSERT_TRUE(level);
    EXPECT_EQ(currentLevel.Get(), level.Get());

    CGameEngine::Update();
    CGameEngine::Update();
    EXPECT_EQ(Steps(level), 2u);
    EXPECT_EQ(Steps(CGameEngine::PauseLevel()), 0u);
    // A second start changes nothing.
    CGameEngine::StartGame(a);
    EXPECT_EQ(seen.size(), 3u);

    // The end script runs after the level has gone and while the flag is still set.
    seen.clear();
    CGameEngine::StopGame();
    EXPECT_EQ(seen, (std::vector<Seen>{{11, true, true}, {2, true, false}}));
    EXPECT_FALSE(CGameEngine::IsRunning());
    EXPECT_FALSE(CGameEngine::CurrentLevel());
    EXPECT_EQ(LoadRecords(a), 0u);
    EXPECT_EQ(CRavenGUI::GetGuiState(2), 0);
    EXPECT_FALSE(CRender::GetViewportActive());
    // A stop keeps the reference and the pause level.
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, a);
    EXPECT_TRUE(CGameEngine::PauseLevel());
    CGameEngine::StopGame();
    EXPECT_EQ(seen.size(), 2u);

    // Started again: the level comes fresh, the pause level of the same LUCID is not entered again.
    seen.clear();
    CGameEngine::StartGame(a);
    EXPECT_EQ(Values(), (std::vector<S64>{10, 1}));
    EXPECT_NE(CGameEngine::CurrentLevel().Get(), level.Get());
}

// A start script's loop of 150,000 rounds runs to its end in the script's one pass: the game
// starts set up in full.
TEST_F(GameRuntime, AFiniteLoopOfTheStartScriptRunsToItsEnd)
{
    const LUCID a = AddLevel(1, 10);
    Scan();
    const AssembledScript start = AssembleScript("(program_sequential (program_while (test_less (test_get) 150000) "
                                                 "(test_set (program_add (test_get) 1))) (test_record 1))",
                                                 TestScriptFunctions());
    settings->startScriptA = start.words, settings->startScriptB = start.literals;
    CEasyScriptRunner::SetTickGuard(CEasyScriptRunner::DefaultTickMilliseconds); // as the program runs
    CGameEngine::StartGame(a);
    CEasyScriptRunner::SetTickGuard(0);
    EXPECT_EQ(TestScriptRecorder().counter, 150000);
    EXPECT_EQ(Values(), (std::vector<S64>{10, 1}));
    CGameEngine::StopGame();
}

TEST_F(GameRuntime, TheKindOfAStartFollowsTheFileType)
{
    const struct
    {
        U32 type;
        S32 kind;
    } rows[] = {{3, 2}, {18, 1}, {15, 0}, {16, 0}, {17, 0}};
    U08 seed = 40;
    for (const auto& r : rows)
        (void)AddLevel(seed++, 10, {}, r.type);
    Scan();
    seed = 40;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        CGameEngine::StartGame(Lucid(seed++));
        EXPECT_TRUE(CGameEngine::CurrentLevel());
        EXPECT_EQ(CGameEngine::CurrentLevelRef().kind, r.kind);
        CGameEngine::StopGame();
    }
}

TEST_F(GameRuntime, AStartWithoutALevelShowsTheBootErrorScreen)
{
    const LUCID pause = AddLevel(3, 30);
    const LUCID held = AddLevel(1, 10, pause);
    const LUCID game = AddGame(9, {});
    folder.Write("broken.lvl", {'Q', 'U', 'I', 'L', 'M'});
    fixtures::Bytes cut =
        fixtures::GameFile(lb::LevelSpec(LevelType, Lucid(5), {lb::Chunk(1, lb::HeaderPayload({}))}, {}));
    cut.resize(cut.size() - 40);
    folder.Write("cut.lvl", cut);
    Scan();
    const QGEID font = testsprites::Register(testsprites::Sprite({testsprites::Animation(
        std::vector<Sx<DGraphic>>(128, testsprites::Frame(4, 8, 0xFFFFFFFF)))}));
    CGameEngine::SetBootErrorFont(font);
    GiveScripts();
    settings->gameWidth = 200, settings->gameHeight = 100;
    // A held pause level stays through the failed starts.
    CGameEngine::StartGame(held);
    CGameEngine::StopGame();
    const Sx<BLevel> heldPause = CGameEngine::PauseLevel();
    ASSERT_TRUE(heldPause);

    const struct
    {
        const char* what;
        LUCID start;
    } rows[] = {{"no start level", {}}, {"not in the catalogue", Lucid(77)}, {"a damaged level", Lucid(5)},
                {"not a level", game}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        seen.clear();
        CGameEngine::StartGame(r.start);
        EXPECT_TRUE(CGameEngine::IsRunning());
        EXPECT_FALSE(CGameEngine::CurrentLevel());
        EXPECT_TRUE(seen.empty()); // no start script, nothing entered
        EXPECT_EQ(CGameEngine::PauseLevel().Get(), heldPause.Get());
        CGameEngine::Update();
        EXPECT_EQ(Steps(heldPause), 0u);

        CRender::BeginFrame();
        CGameEngine::Draw(0.5);
        ASSERT_EQ(CRender::RequestCount(), 20u);
        const RenderRequest& fill = CRender::Requests()[0];
        EXPECT_EQ(fill.kind, CRender::KindRectFill);
        EXPECT_EQ((std::array<S32, 4>{fill.x1, fill.y1, fill.x2, fill.y2}), (std::array<S32, 4>{0, 0, 199, 99}));
        EXPECT_EQ(fill.colour, 0xFF0000FFu);
        EXPECT_EQ(fill.op, 1u);
        EXPECT_EQ(fill.opFlags, 0u);
        const std::string text = "Game Bootup Error!!";
        for (U32 i = 0; i < text.size(); ++i) {
            const RenderRequest& glyph = CRender::Requests()[1 + i];
            EXPECT_EQ(glyph.kind, CRender::KindSpriteFrame);
            EXPECT_EQ(glyph.a3, font);
            EXPECT_EQ(glyph.a5, text[i]);
            EXPECT_EQ(glyph.x1, S32(16 + 4 * i));
            EXPECT_EQ(glyph.y1, 16);
            EXPECT_EQ(glyph.colour, 0xFFFFFFFFu);
            EXPECT_EQ(glyph.op, 5u);
        }
        seen.clear();
        CGameEngine::StopGame();
        EXPECT_EQ(Values(), (std::vector<S64>{2})); // the end script without a level
    }
    // No game: nothing is drawn.
    CRender::BeginFrame();
    CGameEngine::Draw(1.0);
    EXPECT_EQ(CRender::RequestCount(), 0u);
    CGameEngine::SetBootErrorFont(NoQGEID);
}

TEST_F(GameRuntime, PausedStepsThePauseLevelOrNothing)
{
    const LUCID pause = AddLevel(3, 30);
    const LUCID a = AddLevel(1, 10, pause);
    const LUCID plain = AddLevel(2, 20);
    Scan();
    CGameEngine::StartGame(a);
    const Sx<BLevel> level = CGameEngine::CurrentLevel();
    CGameEngine::TogglePause();
    CGameEngine::Update();
    EXPECT_EQ(Steps(level), 0u);
    EXPECT_EQ(Steps(CGameEngine::PauseLevel()), 1u);
    CGameEngine::TogglePause();
    CGameEngine::Update();
    EXPECT_EQ(Steps(level), 1u);
    CGameEngine::StopGame();

    // A game whose levels never named a pause level: paused, nothing steps. The flag outlives the
    // stop and the new start.
    CGameEngine::Shutdown();
    CGameEngine::TogglePause();
    CGameEngine::StartGame(plain);
    EXPECT_TRUE(CGameEngine::IsPaused());
    EXPECT_FALSE(CGameEngine::PauseLevel());
    CGameEngine::Update();
    EXPECT_EQ(Steps(CGameEngine::CurrentLevel()), 0u);
}

TEST_F(GameRuntime, SingleStepWithoutStepsStillServesQuitClocksAndTransitions)
{
    const LUCID a = AddLevel(1, 10);
    const LUCID b = AddLevel(2, 20);
    Scan();
    CGameEngine::StartGame(a);
    CGameEngine::Clocks().game.running = true;
    CGameEngine::Clocks().level.running = true;
    Pacetrue::SetSingleStep(1);
    CGameEngine::SetPendingTransition(Loaded(b), 1);
    CGameEngine::Update();
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, b);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().kind, 1);
    EXPECT_EQ(CGameEngine::Clocks().game.frames, 1);
    EXPECT_EQ(CGameEngine::Clocks().level.frames, 1);
    EXPECT_EQ(Steps(CGameEngine::CurrentLevel()), 0u);
    Pacetrue::AllowStep();
    CGameEngine::Update();
    EXPECT_EQ(Steps(CGameEngine::CurrentLevel()), 1u);
    CGameEngine::Update();
    EXPECT_EQ(Steps(CGameEngine::CurrentLevel()), 1u);
    SetQuitFlag();
    CGameEngine::Update();
    EXPECT_FALSE(CGameEngine::IsRunning());
    EXPECT_EQ(CGameEngine::Clocks().game.frames, 4);
    // The clocks count only while a game runs, and keep their counts over a stop and a start.
    CGameEngine::Update();
    EXPECT_EQ(CGameEngine::Clocks().game.frames, 4);
    Pacetrue::SetSingleStep(0);
    CGameEngine::StartGame(a);
    CGameEngine::Update();
    EXPECT_EQ(CGameEngine::Clocks().game.frames, 5);
}

TEST_F(GameRuntime, TransitionsAndThePauseLevelRules)
{
    const LUCID p = AddLevel(3, 30);
    const LUCID q = AddLevel(4, 40);
    const LUCID a = AddLevel(1, 10, p);
    const LUCID b = AddLevel(2, 20, p);
    const LUCID c = AddLevel(5, 50);
    const LUCID d = AddLevel(6, 60, q);
    const LUCID game = AddGame(9, {});
    Scan();
    CGameEngine::StartGame(a);
    const Sx<BLevel> pause = CGameEngine::PauseLevel();
    CGameEngine::TogglePause();
    CGameEngine::Update();
    CGameEngine::TogglePause();
    seen.clear();

    // A request -1 leaves the target pending; a target -1 changes nothing.
    CGameEngine::SetPendingTransition(Loaded(b), -1);
    CGameEngine::Update();
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, a);
    EXPECT_EQ(CGameEngine::PendingTarget(), Loaded(b));
    CGameEngine::ChangeLevel(-1, 2);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, a);

    // The same pause level keeps running with its state.
    CGameEngine::SetPendingTransition(Loaded(b), 0);
    CGameEngine::Update();
    EXPECT_EQ(Values(), (std::vector<S64>{11, 20}));
    EXPECT_EQ(CGameEngine::PendingTarget(), -1);
    EXPECT_EQ(CGameEngine::PendingRequest(), -1);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().kind, 0);
    EXPECT_EQ(LoadRecords(a), 0u);
    EXPECT_EQ(CGameEngine::PauseLevel().Get(), pause.Get());
    EXPECT_EQ(Steps(pause), 1u);

    // No pause level named: the old one stays, and paused it is still the one stepped.
    seen.clear();
    CGameEngine::ChangeLevel(Loaded(c), 2);
    EXPECT_EQ(Values(), (std::vector<S64>{21, 50}));
    EXPECT_EQ(CGameEngine::PauseLevel().Get(), pause.Get());
    CGameEngine::TogglePause();
    CGameEngine::Update();
    EXPECT_EQ(Steps(pause), 2u);
    // A change while paused: the new level is frozen and its own pause level runs.
    seen.clear();
    CGameEngine::ChangeLevel(Loaded(d), 2);
    EXPECT_EQ(Values(), (std::vector<S64>{51, 60, 40}));
    EXPECT_EQ(CGameEngine::PauseLevelLucid(), q);
    CGameEngine::Update();
    EXPECT_EQ(Steps(CGameEngine::CurrentLevel()), 0u);
    EXPECT_EQ(Steps(CGameEngine::PauseLevel()), 1u);
    CGameEngine::TogglePause();

    // The current level's own load record as the target: its LUCID is read before the toss frees
    // the slot, and the file comes in again as a fresh level.
    seen.clear();
    const Sx<BLevel> old = CGameEngine::CurrentLevel();
    CGameEngine::ChangeLevel(Loaded(d), 2);
    EXPECT_EQ(Values(), (std::vector<S64>{61, 60}));
    EXPECT_NE(CGameEngine::CurrentLevel().Get(), old.Get());
    EXPECT_EQ(LoadRecords(d), 1u);

    // A target that names no data object is ignored; data that is not a level leaves none.
    seen.clear();
    CGameEngine::ChangeLevel(MakeQGEID(0, 4000), 2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, d);
    CGameEngine::ChangeLevel(Loaded(game, 2), 2);
    EXPECT_EQ(Values(), (std::vector<S64>{61}));
    EXPECT_FALSE(CGameEngine::CurrentLevel());
    EXPECT_EQ(CGameEngine::PauseLevelLucid(), q);
}

TEST_F(GameRuntime, APauseLevelThatCannotBeHadLeavesTheOneHeld)
{
    const LUCID p = AddLevel(3, 30);
    const LUCID a = AddLevel(1, 10, p);
    const LUCID game = AddGame(9, {});
    const LUCID missing = AddLevel(2, 20, Lucid(98));
    const LUCID notALevel = AddLevel(4, 40, game);
    Scan();
    CGameEngine::StartGame(a);
    const Sx<BLevel> pause = CGameEngine::PauseLevel();
    for (const LUCID& next : {missing, notALevel}) {
        seen.clear();
        CGameEngine::GoToLevel({next, 2});
        EXPECT_EQ(seen.size(), 2u); // the old level left, the new one entered, nothing else
        EXPECT_EQ(CGameEngine::PauseLevel().Get(), pause.Get());
        EXPECT_EQ(CGameEngine::PauseLevelLucid(), p);
    }
}

TEST_F(GameRuntime, InitNamesTheSaveBaseAndStartsWithNothingPending)
{
    EXPECT_EQ(CGameEngine::SaveBase(), GetModuleFolder() + "Saves\\" + std::string(32, '0'));
    EXPECT_TRUE(FolderExists(GetModuleFolder() + "Saves"));
    EXPECT_EQ(CGameEngine::SaveSlot(), 0);
    EXPECT_EQ(CGameEngine::HighScoreCount(), 5);
    EXPECT_TRUE(CGameEngine::HighScores().empty());
    EXPECT_EQ(CGameEngine::PendingTarget(), -1);
    EXPECT_EQ(CGameEngine::PendingRequest(), -1);
    EXPECT_FALSE(CGameEngine::IsRunning());
    EXPECT_EQ(CGameEngine::ChosenGame(), LUCID{});
    EXPECT_EQ(CGameEngine::GamesList()->CountEntries(), 0u);
    EXPECT_FALSE(CGameEngine::GamesListView()); // no GUI here
    CGameEngine::Shutdown();
    EXPECT_EQ(currentObjectId, -1);
    EXPECT_FALSE(currentObject);
}

TEST_F(GameRuntime, GoingToTheCurrentLevelLoadsItAgain)
{
    const LUCID a = AddLevel(1, 10);
    Scan();
    CGameEngine::StartGame(a);
    const Sx<BLevel> first = CGameEngine::CurrentLevel();
    CGameEngine::Update();
    seen.clear();
    CGameEngine::GoToLevel({a, 1});
    EXPECT_EQ(Values(), (std::vector<S64>{11, 10}));
    EXPECT_NE(CGameEngine::CurrentLevel().Get(), first.Get());
    EXPECT_EQ(Steps(CGameEngine::CurrentLevel()), 0u);
    EXPECT_EQ(LoadRecords(a), 1u);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().kind, 1);
    // An all-zero reference, and one the catalogue lacks (which leaves no level).
    seen.clear();
    CGameEngine::GoToLevel({LUCID{}, 2});
    EXPECT_TRUE(seen.empty());
    CGameEngine::GoToLevel({Lucid(99), 2});
    EXPECT_EQ(Values(), (std::vector<S64>{11}));
    EXPECT_FALSE(CGameEngine::CurrentLevel());
    CGameEngine::Update(); // nothing to step
    EXPECT_TRUE(CGameEngine::IsRunning());
}

TEST_F(GameRuntime, AQuitAndATransitionInOneTick)
{
    const LUCID a = AddLevel(1, 10);
    const LUCID b = AddLevel(2, 20);
    Scan();
    GiveScripts();
    CGameEngine::StartGame(a);
    seen.clear();
    // The stop comes first; the target is still entered, as the level of a stopped game.
    SetQuitFlag();
    CGameEngine::SetPendingTransition(Loaded(b), 2);
    CGameEngine::Update();
    EXPECT_EQ(Values(), (std::vector<S64>{11, 2, 20}));
    EXPECT_FALSE(CGameEngine::IsRunning());
    ASSERT_TRUE(CGameEngine::CurrentLevel());
    CGameEngine::Update();
    EXPECT_EQ(Steps(CGameEngine::CurrentLevel()), 0u);
    CRender::BeginFrame();
    CGameEngine::Draw(1.0);
    EXPECT_EQ(CRender::RequestCount(), 0u);

    // A goto and then game_stop in one tick: the transition runs with kind -2, the game goes on.
    CGameEngine::StartGame(a);
    CGameEngine::SetPendingTransition(Loaded(b), -2);
    CGameEngine::Update();
    EXPECT_TRUE(CGameEngine::IsRunning());
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, b);
    EXPECT_EQ(CGameEngine::CurrentLevelRef().kind, -2);
    // game_stop alone ends the game.
    CGameEngine::SetPendingTransition(-1, -2);
    CGameEngine::Update();
    EXPECT_FALSE(CGameEngine::IsRunning());
    EXPECT_EQ(CGameEngine::PendingRequest(), -1);
}

TEST_F(GameRuntime, StartResetsTheLiveVariablesAndTheLookupsFindThem)
{
    for (const char* name : {"a", "x"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CGameEngine::FindGameVariable(name));
        EXPECT_FALSE(CGameEngine::FindGlobalVariable(name));
    }
    const std::vector<VariableDeclaration> declared = {
        {"a", 0, 0, 1, 0, ""}, {"ab", 0, 0, 2, 0, ""}, {"b", 0, 0, 3, 0, ""}, {"z", 0, 0, 4, 0, ""}, {"\xC3z", 0, 0, 5, 0, ""}};
    settings->variableDefaults = declared;
    settings->globalVariableDefaults = {declared[1]};
    settings->variables = {{"stale", 0, 0, 9, 0, ""}};
    CGameEngine::StartGame({});
    const struct
    {
        const char* name;
        S64 value; // 0 for none
    } rows[] = {{"a", 1}, {"ab", 2}, {"b", 3}, {"z", 4}, {"\xC3z", 5}, {"", 0}, {"aa", 0}, {"A", 0}, {"abc", 0}, {"stale", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Sx<VariableDeclaration> found = CGameEngine::FindGameVariable(r.name);
        EXPECT_EQ(found ? found->integerValue : 0, r.value);
        if (found) {
            EXPECT_FALSE(found.IsCounted());
        }
    }
    EXPECT_EQ(CGameEngine::FindGlobalVariable("ab")->integerValue, 2);
    EXPECT_FALSE(CGameEngine::FindGlobalVariable("a"));
    // The handle points into the live list.
    CGameEngine::FindGameVariable("b")->integerValue = 30;
    EXPECT_EQ(settings->variables[2].integerValue, 30);
    EXPECT_EQ(settings->variableDefaults[2].integerValue, 3);
}

TEST_F(GameRuntime, TheGamesListHasARowPerGameInCatalogueOrder)
{
    lb::Game red, plain, second;
    red.hasIcon = true, red.iconColour = 0xFFFF0000, red.name = "Red";
    second.hasIcon = true, second.iconWidth = 3, second.iconHeight = 5, second.iconColour = 0xFF00FF00, second.name = "Red";
    const LUCID start = AddLevel(1, 10);
    second.startLevel = start;
    const AssembledScript startScript = Record(1), endScript = Record(2);
    second.startWords = startScript.words, second.startData = startScript.literals;
    second.endWords = endScript.words, second.endData = endScript.literals;
    AddGame(20, red);
    AddGame(21, plain);
    AddGame(22, second);
    folder.Write("23.qgs", {'n', 'o', 'p', 'e'});
    Scan();
    const std::vector<Sx<CFileInfo>> order = CFileInfoManager::ListByType(2);
    CGameEngine::FillGamesList(false);
    const Sx<UList> list = CGameEngine::GamesList();
    ASSERT_EQ(list->CountEntries(), 3u);
    EXPECT_TRUE(list->IsExpanded());
    std::vector<LUCID> expected;
    for (const Sx<CFileInfo>& info : order)
        if (info->GetLucid() != LUCID{})
            expected.push_back(info->GetLucid());
    const std::map<LUCID, std::pair<std::string, U32>> rows = {
        {Lucid(20), {"Red", 0xFFFF0000}}, {Lucid(21), {"Game1", 0}}, {Lucid(22), {"Red", 0xFF00FF00}}};
    for (U32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Sx<UList> row = list->GetEntry(i);
        const LUCID id = row->Get<LUCID>(0);
        EXPECT_EQ(id, expected[i]);
        EXPECT_EQ(row->GetCells(), (std::vector<std::string>{rows.at(id).first}));
        BITMAP* icon = row->Get<BITMAP*>(1);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(row->GetImages(), (std::vector<BITMAP*>{icon}));
        EXPECT_EQ(std::make_tuple(icon->w, icon->h, bitmap_color_depth(icon)), std::make_tuple(64, 64, 32));
        for (const auto& [x, y] : {std::pair{0, 0}, {63, 63}, {31, 40}})
            EXPECT_EQ(U32(getpixel(icon, x, y)), rows.at(id).second);
    }

    // Activating a row copies its settings and starts the game at their start level.
    Sx<UList> row;
    for (U32 i = 0; i < 3; ++i)
        if (list->GetEntry(i)->Get<LUCID>(0) == Lucid(22))
            row = list->GetEntry(i);
    ASSERT_TRUE(row);
    CGameEngine::OnGameChosen(row, 0);
    EXPECT_TRUE(CGameEngine::IsRunning());
    EXPECT_EQ(settings->title, "Red");
    EXPECT_EQ(settings->GetId(), CFileInfoManager::FindLucid(Lucid(22)));
    EXPECT_EQ(settings->image, CGameDataMaster::Get<DGameSettings>(Loaded(Lucid(22), 2))->image);
    EXPECT_EQ(CGameEngine::ChosenGame(), Lucid(22));
    EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, start);
    CGameEngine::StopGame();
    // The scripts of the chosen game's file.
    EXPECT_EQ(Values(), (std::vector<S64>{10, 1, 11, 2}));

    // A row whose settings no longer load starts nothing.
    Sx<UList> gone(SITE_NEW UList());
    gone->Set<LUCID>(0, Lucid(88));
    CGameEngine::OnGameChosen(gone, 0);
    EXPECT_FALSE(CGameEngine::IsRunning());
    CGameEngine::Shutdown();
    EXPECT_EQ(settings->image, nullptr); // the shared icon is the registry's
    EXPECT_EQ(list->CountEntries(), 0u);
}

TEST_F(GameRuntime, ADamagedFileThatBorrowsAGamesLucidHidesNoGame)
{
    lb::Game first, other;
    AddGame(30, first);
    AddGame(31, other);
    // A later-written copy of the first game's header with a body cut short, under another name.
    SContainerSpec damaged = lb::GameSpec(Lucid(30), first);
    damaged.stamps = fixtures::Stamp(1000);
    std::vector<U08> bytes = fixtures::GameFile(damaged);
    bytes.resize(ContainerHeaderSize + 40);
    folder.Write("29.qgs", bytes);
    ::testing::internal::CaptureStderr();
    Scan();
    CGameEngine::FillGamesList(false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    const Sx<UList> list = CGameEngine::GamesList();
    std::set<LUCID> rows;
    for (U32 i = 0; i < list->CountEntries(); ++i)
        rows.insert(list->GetEntry(i)->Get<LUCID>(0));
    EXPECT_EQ(rows, (std::set<LUCID>{Lucid(30), Lucid(31)}));
    const std::string clash = "both declare the LUCID " + LUCIDToText(Lucid(30));
    EXPECT_NE(log.find(clash), std::string::npos) << log;
    EXPECT_EQ(log.find(clash), log.rfind(clash)) << log;
    // Only the damaged file is called so, once.
    const std::string damagedLine = "29.qgs is damaged; " + folder.Text() + "30.qgs of the same LUCID is used";
    EXPECT_NE(log.find(damagedLine), std::string::npos) << log;
    EXPECT_EQ(log.find("is damaged"), log.rfind("is damaged")) << log;
    // The catalogue keeps the intact file, also when the list is filled again.
    const Sx<CFileInfo> kept = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(30)));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Path(), folder.Text() + "30.qgs");
    ::testing::internal::CaptureStderr();
    CFileInfoManager::Poll();
    CGameEngine::FillGamesList(false);
    const std::string again = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.find(clash), std::string::npos) << again;
    EXPECT_EQ(list->CountEntries(), 2u);
    EXPECT_EQ(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(30)))->Path(), folder.Text() + "30.qgs");
    // A request for another type takes no twin and calls no file damaged.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CGameDataMaster::Load(Lucid(30), LevelType, 0), NoQGEID);
    const std::string wrongType = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(wrongType.find("damaged"), std::string::npos) << wrongType;
    EXPECT_EQ(wrongType.find("used in its place"), std::string::npos) << wrongType;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(CGameDataMaster::Get<DGameSettings>(CGameDataMaster::Load(Lucid(30), 2, 0)));
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(30)))->Path(), folder.Text() + "30.qgs");
    CGameEngine::Shutdown();
}

// With a keyboard linked to player 0: F5 refills the list on the tick it is pressed, not while
// held, and not while a game runs.
class GamesListKeys : public InputTest::Manager
{
protected:
    void SetUp() override
    {
        Manager::SetUp();
        kb = AddDevice(1, "\\\\?\\HID#VID_0001&PID_0001#3&1&0000#{linux}", {}, "Test Keyboard", "Maker");
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        const SContainerSpec spec = lb::GameSpec(Lucid(20), {});
        folder.Write("20.qgs", fixtures::GameFile(spec));
        CFileInfoManager::ScanAll(folder.Text());
        CGameEngine::SetGameSettings(settings.Get());
        CGameEngine::Init();
    }
    void TearDown() override
    {
        CGameEngine::Shutdown();
        CGameEngine::SetGameSettings(nullptr);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        Manager::TearDown();
    }
    // One tick: the input, then the runtime.
    void Tick(S32 down)
    {
        if (down >= 0)
            Key(kb, 0x74, down != 0);
        CInput::Update();
        CGameEngine::Update();
    }
    UList* Row() const { return CGameEngine::GamesList()->GetEntry(0).Get(); }

    U32 kb = 0;
    fixtures::ScratchFolder folder;
    Sx<DGameSettings> settings{SITE_NEW DGameSettings()};
};

TEST_F(GamesListKeys, F5RefillsOncePerPressWithoutAGame)
{
    ASSERT_EQ(CGameEngine::GamesList()->CountEntries(), 1u);
    Sx<UList> first = CGameEngine::GamesList()->GetEntry(0);
    Tick(1);
    ASSERT_EQ(CGameEngine::GamesList()->CountEntries(), 1u);
    Sx<UList> second = CGameEngine::GamesList()->GetEntry(0);
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(first->Get<BITMAP*>(1), nullptr); // its icon was destroyed and forgotten
    Tick(-1); // held
    EXPECT_EQ(Row(), second.Get());
    Tick(0);
    CGameEngine::StartGame({});
    Tick(1);
    EXPECT_EQ(Row(), second.Get());
    Tick(0);
    CGameEngine::StopGame();
    Tick(1);
    EXPECT_NE(Row(), second.Get());
}
} // namespace

namespace
{
// An object kept awake wherever the camera is, with the script when given.
lb::Object AwakeObject(U32 orderKey, const std::string& source = {})
{
    lb::Object o;
    o.fields.orderKey = orderKey;
    o.ints[BLevelObject::PropertyIndex] =
        S64(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit) | S64(o.fields.high) << 23;
    o.alwaysEnabled = 1;
    if (!source.empty()) {
        const AssembledScript script = AssembleScript(source, TestScriptFunctions());
        o.words = script.words, o.data = script.literals;
    }
    return o;
}

// A script's mark after a loop of 3,000 rounds that counts on the test counter.
std::string MarkAfterALoop(S64 mark)
{
    return "(program_sequential (program_repeat 3000 (test_set (program_add (test_get) 1))) (test_record " +
           std::to_string(mark) + "))";
}

class LargeLevels : public GameRuntime
{
public:
    // A level of the layers, its entry script marking 99 after its loop, its pause level as told.
    LUCID AddLevelOf(U08 seed, const std::vector<SChunkSpec>& layers, const std::string& entry = {},
                     const LUCID& pause = {})
    {
        lb::Settings s;
        s.pauseLevel = pause;
        if (!entry.empty()) {
            const AssembledScript script = AssembleScript(entry, TestScriptFunctions());
            s.entryWords = script.words, s.entryData = script.literals;
        }
        const SContainerSpec spec = lb::LevelSpec(
            LevelType, Lucid(seed), {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload(s))}, {layers});
        folder.Write(std::to_string(seed) + ".lvl", fixtures::GameFile(spec));
        return spec.id;
    }
    // 50,000 always-awake objects.
    LUCID AddManyObjects(U08 seed)
    {
        std::vector<SChunkSpec> layers;
        for (U32 i = 0; i < 50000; ++i)
            layers.push_back(lb::Chunk(8, lb::ObjectPayload(AwakeObject(i))));
        return AddLevelOf(seed, layers, MarkAfterALoop(99));
    }
    // One tile map of 8,192 x 8,192 cells of an eight-tile set.
    LUCID AddLargeTileMap(U08 seed)
    {
        const SContainerSpec tiles = lb::SpriteSpec(12, Lucid(U08(seed + 1)), 8, 8, 8, 0xFF445566);
        folder.Write(std::to_string(seed) + ".qts", fixtures::GameFile(tiles));
        lb::TileMap map;
        map.tileSet = tiles.id;
        map.w = map.h = 8192;
        map.cells.resize(std::size_t(map.w) * map.h);
        for (std::size_t i = 0; i < map.cells.size(); ++i)
            map.cells[i] = {U32(i % 8), U08(i % 3)};
        std::vector<SChunkSpec> layers{lb::Chunk(9, lb::TileMapPayload(map))};
        map.cells = {};
        return AddLevelOf(seed, layers, MarkAfterALoop(99));
    }
};

// An entry script has one pass and no tick after it: whatever the level's load and entry took,
// it runs to its end, in a transition a tick asks for and for the pause level a start enters
// (the start script then runs to its end too), each with the guard at its default.
TEST_F(LargeLevels, EntryAndStartScriptsRunToTheirEndAfterALargeLevelCameIn)
{
    const struct
    {
        const char* what;
        LUCID (LargeLevels::*add)(U08);
    } rows[] = {{"50,000 always-awake objects", &LargeLevels::AddManyObjects},
                {"a tile map of 8,192 x 8,192 cells", &LargeLevels::AddLargeTileMap}};
    CEasyScriptRunner::SetTickGuard(CEasyScriptRunner::DefaultTickMilliseconds);
    U08 seed = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const LUCID large = (this->*row.add)(seed);
        // The level left steps a script of long steps each tick, so the tick's guard has run.
        const LUCID from = AddLevelOf(U08(seed + 2), {lb::Chunk(8, lb::ObjectPayload(AwakeObject(0, "(program_repeat 0 (test_slow))")))});
        const LUCID pausing = AddLevelOf(U08(seed + 3), {}, {}, large);
        seed = U08(seed + 4);
        Scan();

        CGameEngine::StartGame(from);
        CGameEngine::Update();
        CGameEngine::Update();
        ASSERT_GT(TestScriptRecorder().Count(TestFunctionId::Slow), 0u);
        // The target named by a load of another table: the level comes in within the tick.
        TestScriptRecorder().counter = 0;
        seen.clear();
        const QGEID target = CGameDataMaster::Load(large, LevelType, 1);
        ASSERT_NE(target, NoQGEID);
        CGameEngine::SetPendingTransition(S32(target), 2);
        CGameEngine::Update();
        EXPECT_EQ(CGameEngine::CurrentLevelRef().lucid, large);
        EXPECT_EQ(TestScriptRecorder().counter, 3000);
        EXPECT_EQ(Values(), (std::vector<S64>{99}));
        CGameEngine::StopGame();
        (void)CGameDataMaster::Toss(target);

        TestScriptRecorder().counter = 0;
        seen.clear();
        const AssembledScript start = AssembleScript(MarkAfterALoop(1), TestScriptFunctions());
        settings->startScriptA = start.words, settings->startScriptB = start.literals;
        CGameEngine::StartGame(pausing);
        EXPECT_EQ(CGameEngine::PauseLevelLucid(), large);
        EXPECT_EQ(TestScriptRecorder().counter, 6000);
        EXPECT_EQ(Values(), (std::vector<S64>{99, 1}));
        CGameEngine::StopGame();
        CGameEngine::Shutdown();
        CGameEngine::Init();
        settings->startScriptA.clear(), settings->startScriptB.clear();
    }
    CEasyScriptRunner::SetTickGuard(0);
}

// The first object loops on a long step without end, so every tick it steps up to the guard;
// each later object marks once a pass. A cut tick leaves its rest to the next one, where the
// objects after the cut come first: every object's script runs every other tick, and the log
// says once that the rest goes on.
TEST_F(LargeLevels, AnObjectThatHoldsEveryTickLeavesTheOthersTheirPasses)
{
    std::vector<SChunkSpec> layers{lb::Chunk(8, lb::ObjectPayload(AwakeObject(0, "(program_while 1 (test_slow))")))};
    constexpr S64 Others = 5;
    for (S64 k = 1; k <= Others; ++k)
        layers.push_back(lb::Chunk(8, lb::ObjectPayload(AwakeObject(U32(k), "(program_while 1 (program_sequential "
                                                                            "(test_record " + std::to_string(k) +
                                                                                ") (program_wait 2)))"))));
    const LUCID level = AddLevelOf(30, layers);
    Scan();
    CEasyScriptRunner::SetTickGuard(CEasyScriptRunner::DefaultTickMilliseconds);
    CGameEngine::StartGame(level);
    seen.clear();
    testing::internal::CaptureStderr();
    constexpr int Ticks = 6;
    for (int tick = 0; tick < Ticks; ++tick)
        CGameEngine::Update();
    const std::string log = testing::internal::GetCapturedStderr();
    CEasyScriptRunner::SetTickGuard(0);
    std::map<S64, int> marks;
    for (const S64 value : Values())
        ++marks[value];
    for (S64 k = 1; k <= Others; ++k)
        EXPECT_GE(marks[k], Ticks / 2 - 1) << "object " << k;
    EXPECT_GT(TestScriptRecorder().Count(TestFunctionId::Slow), 0u);
    EXPECT_EQ(log, "Script: the scripts of one tick ran for more than 1000 ms ([Limits] ScriptTickMilliseconds); the "
                   "rest of them go on in the next tick.\n");
    CGameEngine::StopGame();
}
} // namespace

// A stopped game's level is told it goes in the stop (its exit script runs there), its objects
// are freed a slice a call after it, and a start frees what is left before it loads anything;
// the shut-down frees the rest too.
TEST_F(LargeLevels, AStoppedGamesObjectsGoAfterTheStopAndBeforeTheNextStart)
{
    std::vector<SChunkSpec> layers;
    // More handles than a call frees.
    for (U32 i = 0; i < 8000; ++i)
        layers.push_back(lb::Chunk(8, lb::ObjectPayload(AwakeObject(i))));
    const LUCID a = AddLevelOf(1, layers);
    Scan();
    for (BIT startAgain : {true, false}) {
        SCOPED_TRACE(startAgain);
        CGameEngine::StartGame(a);
        ASSERT_TRUE(CGameEngine::CurrentLevel());
        CGameEngine::Update();
        CGameEngine::StopGame();
        EXPECT_FALSE(CGameEngine::CurrentLevel());
        const std::size_t left = BLevel::LeftToFree();
        EXPECT_GT(left, 8000u);
        EXPECT_TRUE(CGameEngine::FreeStoppedGame());
        EXPECT_LT(BLevel::LeftToFree(), left);
        if (startAgain) {
            CGameEngine::StartGame(a);
            EXPECT_EQ(BLevel::LeftToFree(), 0u);
            EXPECT_TRUE(CGameEngine::CurrentLevel());
            CGameEngine::StopGame();
            while (CGameEngine::FreeStoppedGame()) {
            }
        } else {
            CGameEngine::Shutdown();
        }
        EXPECT_EQ(BLevel::LeftToFree(), 0u);
    }
}
