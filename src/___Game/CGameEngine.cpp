#include "Fwk/FileTypeIds.h"
#include "___Game/CGameEngine.h"

#include "Fwk/CErrorLog.h"
#include "Fwk/Config/CConfigManager.h"
#include "Fwk/FilePaths.h"
#include "Fwk/GameCodeConsent.h"
#include "Fwk/LoadingFrames.h"
#include "Fwk/SystemUtils.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/BitmapEffects.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/EngineFunctions_Gui.h"
#include "___Game/EngineFunctions_Surface.h"
#include "___Game/EngineFunctions_Video.h"
#include "__ProgramClasses/HGameDebugger.h"

#include <allegro.h>

namespace
{
constexpr INT LevelTable = 0;
constexpr U32 F5Key = 20;
constexpr U32 QuitSysKey = 2;
constexpr S32 RunningRegister = 2;
constexpr S32 IconSide = DGameSettings::IconSide;
constexpr S32 NoRequest = -1, EndGameRequest = -2;
constexpr U32 DebuggerRequest = 0xFF690000;
// The row's data cells: the settings file's LUCID and the row's icon.
constexpr U32 LucidCell = 0, IconCell = 1;

struct State
{
    DGameSettings* settings = nullptr;
    QGEID bootErrorFont = NoQGEID;
    // The working settings share the icon of the game last chosen; it is not theirs to destroy.
    BIT iconShared = false;
    LUCID chosenGame{};

    U32 gameRunning = 0;
    LevelRef currentLevelRef;
    Sx<BLevel> pauseLevel;
    LUCID pauseLevelLucid{};
    BIT paused = false;
    S32 transitionTarget = -1;
    S32 transitionKind = NoRequest;
    BIT debuggerRequested = false;
    U64 levelsEntered = 0;
    Sx<CEasyScriptRunner> startRunner;
    Sx<CEasyScriptRunner> endRunner;
    EngineClocks clocks;

    Sx<UList> gamesList;
    Sx<IQtmlTag> gamesListTag;
};

State& S()
{
    static State state;
    return state;
}

BIT IsZero(const LUCID& id) { return id == LUCID{}; }

// The kind a level file's type gives a game's start.
S32 KindOfType(U32 type) { return type == FileType::Qwm ? 1 : type == FileType::Qlv ? 2 : 0; }

// The level file of the LUCID loaded into table 0 with its catalogue type; empty when the
// catalogue lacks it, the file is no level or it fails to load (the loader has reported that).
// A close that came during the load leaves it unentered, and a level this load read is let go.
Sx<BLevel> LoadLevel(const LUCID& id)
{
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(id));
    if (!info || !IsLevelFileType(info->GetType()))
        return {};
    const std::size_t records = info->GetLoadedList(LevelTable).size();
    const QGEID handle = CGameDataMaster::Load(id, info->GetType(), LevelTable);
    if (!LoadingFrames::Pulse()) {
        if (info->GetLoadedList(LevelTable).size() > records)
            (void)CGameDataMaster::Toss(handle);
        return {};
    }
    return CGameDataMaster::Get<BLevel>(handle);
}

// Makes the level the current one and enters it; an empty one leaves no current level.
void EnterCurrent(const Sx<BLevel>& level)
{
    if (!level) {
        currentLevel.Release();
        return;
    }
    level->MakeCurrent();
    (void)level->Enter();
    ++S().levelsEntered;
}

// Leaves the current level, tosses its file's last load record of table 0 and lets go of it.
void LeaveCurrent()
{
    const Sx<BLevel> level = currentLevel;
    if (!level)
        return;
    level->Exit();
    if (const Sx<CFileInfo> info = CFileInfoManager::GetInfo(level->GetId())) {
        const std::vector<LoadedRecord>& loaded = info->GetLoadedList(LevelTable);
        if (!loaded.empty())
            (void)CGameDataMaster::Toss(loaded.back().handle);
    }
    currentLevel.Release();
}

// A level change: the level being left, if any, writes its section, then the game's state goes
// into the save stores under it.
void LeaveAndStore()
{
    if (!currentLevel)
        return;
    LeaveCurrent();
    CGameEngine::StoreGameState();
}

// After a level came in: the pause level it names, unless it names none or the one held. One
// that cannot be had leaves the held one.
void TakePauseLevel()
{
    if (!currentLevel)
        return;
    const LUCID wanted = currentLevel->secondaryLevel;
    if (IsZero(wanted) || (S().pauseLevel && wanted == S().pauseLevelLucid))
        return;
    const Sx<BLevel> level = LoadLevel(wanted);
    if (!level)
        return;
    S().pauseLevelLucid = wanted;
    S().pauseLevel = level;
    (void)S().pauseLevel->Enter();
}

// Runs a game script for its one pass in the runner, which holds it only for that pass.
void RunGameScript(const std::vector<U64>& words, const std::vector<U64>& data, Sx<CEasyScriptRunner>& runner)
{
    if (words.empty())
        return;
    runner = Sx<CEasyScriptRunner>(SITE_NEW CEasyScriptRunner());
    const Sx<CEasyScriptRunner> running = runner;
    if (running->Load(words, data))
        (void)running->RunOnce();
    runner.Release();
}

// Destroys the icon of every row of the games list; the rows forget it.
void DestroyRowIcons()
{
    for (U32 i = 0; i < S().gamesList->CountEntries(); ++i) {
        const Sx<UList> row = S().gamesList->GetEntry(i);
        BITMAP* icon = row->Get<BITMAP*>(IconCell);
        DestroyBitmapRef(icon);
        row->Set<BITMAP*>(IconCell, nullptr);
        row->SetImages({});
    }
}

// The game's icon at 64 x 64, cleared when the settings carry none; null when it cannot be made.
BITMAP* MakeRowIcon(const DGameSettings& game)
{
    BITMAP* icon = create_bitmap_ex(32, IconSide, IconSide);
    if (icon == nullptr)
        return nullptr;
    // The settings keep the icon at this size already (resampled when it was read).
    if (game.image != nullptr && game.image->w == IconSide && game.image->h == IconSide)
        blit(game.image, icon, 0, 0, 0, 0, IconSide, IconSide);
    else if (game.image != nullptr)
        ResampleBitmap(game.image, icon, 0);
    else
        clear_to_color(icon, 0);
    return icon;
}

Sx<VariableDeclaration> Lookup(std::vector<VariableDeclaration>* list, std::string_view name)
{
    VariableDeclaration* found = list ? FindDeclaredVariable(*list, name) : nullptr;
    return found ? Sx<VariableDeclaration>::Borrowed(found) : Sx<VariableDeclaration>();
}
} // namespace

void CGameEngine::SetGameSettings(DGameSettings* s)
{
    S().settings = s;
    SetLevelGameSettings(s);
}

DGameSettings* CGameEngine::GameSettings() { return S().settings; }
void CGameEngine::SetBootErrorFont(QGEID font)
{
    S().bootErrorFont = font;
    BLevelObject::SetDebugIdFont(font);
}

void CGameEngine::Init() { Init(GetModuleFolder()); }

void CGameEngine::Init(const std::string& programFolder)
{
    InitSaves_(programFolder, S().chosenGame);
    SetEngineClocks(&S().clocks);
    S().gamesList = Sx<UList>(SITE_NEW UList());
    S().gamesListTag = CRavenGUI::FindTag("main.list");
    FillGamesList(true);
}

void CGameEngine::Update()
{
    // The tick's object passes end with it, on every way out.
    struct TickEnd
    {
        ~TickEnd() { CEasyScriptRunner::EndTick(); }
    } tickEnd;
    CInput::SetEnabled(true);
    if (CRavenGUI::IsGuiEvent("main.menu.test.game", "click") && S().settings)
        StartGame(S().settings->startLevel);
    if (CRavenGUI::IsGuiEvent("main.menu.test.debug", "click") && S().settings) {
        StartGame(S().settings->startLevel);
        S().debuggerRequested = true;
    }
    (void)HGameDebugger::Show(DebuggerRequest, S().debuggerRequested, 0);
    S().debuggerRequested = false;
    ServiceGameDialogs();
    if (S().gameRunning == 0) {
        if (CInput::KeyState(F5Key, 0) == 1)
            FillGamesList(false);
        return;
    }
    if (Pacetrue::TakeStep() > 0) {
        const Sx<BLevel> stepped = S().paused ? S().pauseLevel : currentLevel;
        // A tick whose scripts step long (up to the guard) keeps the picture moving as a load does.
        const LoadingFrames::Scope frames;
        if (stepped)
            stepped->Update();
    }
    if (TakeQuitFlag() || CInput::SysKey(QuitSysKey) == 1)
        StopGame();
    else
        TickGameVideoMode();
    S().clocks.game.Tick();
    S().clocks.level.Tick();
    if (S().transitionTarget != -1) {
        // A target whose request is still -1 stays pending.
        if (S().transitionKind != NoRequest) {
            ChangeLevel(S().transitionTarget, S().transitionKind);
            SetPendingTransition(-1, NoRequest);
        }
    } else if (S().transitionKind == EndGameRequest) {
        StopGame();
        SetPendingTransition(-1, NoRequest);
    }
}

void CGameEngine::Draw(F64 fraction)
{
    if (S().gameRunning == 0)
        return;
    if (!currentLevel) {
        S32 w = 0, h = 0;
        CRender::GetGameResolution(&w, &h);
        CRender::RectFill(0, 0, w - 1, h - 1, 0xFF0000FFu, 1, 0);
        CRender::DrawTextEx(S().bootErrorFont, 16, 16, 0xFFFFFFFFu, 5, 0, "Game Bootup Error!!");
        return;
    }
    currentLevel->Draw(fraction);
    if (S().paused && S().pauseLevel)
        S().pauseLevel->Draw(fraction);
}

void CGameEngine::Shutdown()
{
    StopGame();
    (void)BLevel::FreeLeftObjects(SIZE_MAX);
    if (S().gamesList) {
        DestroyRowIcons();
        S().gamesList->Reset();
    }
    currentLevel.Release();
    S().pauseLevel.Release();
    currentObject.Release();
    currentObjectId = -1;
    EngineSurfaces::Shutdown();
    if (S().iconShared && S().settings)
        S().settings->image = nullptr;
    S().iconShared = false;
}

void CGameEngine::StartGame(LUCID startLevel)
{
    if (S().gameRunning != 0 || S().settings == nullptr)
        return;
    // The last game's memory goes back to the budget before this one reserves any.
    (void)BLevel::FreeLeftObjects(SIZE_MAX);
    const LoadingFrames::Scope loading;
    CEasyScriptRunner::ResetLog();
    // The game's own program code runs only with the user's leave, asked for this game.
    if (!IsZero(S().chosenGame)) {
        const Sx<CFileInfo> game = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(S().chosenGame));
        const std::string name = game && game->GetName() != "NULL" ? game->GetName()
                                 : game                          ? GetFileTitle(game->GetPath())
                                                                 : LUCIDToText(S().chosenGame);
        SetGameCodeOwner(LUCIDToText(S().chosenGame), name, game ? GetFolderPart(game->GetPath()) : std::string());
    }
    S().settings->variables = S().settings->variableDefaults;
    S().settings->globalVariables = S().settings->globalVariableDefaults;
    CRender::SetViewportActive(1);
    CRender::SetGameResolution(S().settings->gameWidth, S().settings->gameHeight);
    (void)CRavenGUI::SetGuiState(RunningRegister, 1);
    if (!IsZero(S().settings->musicLucid))
        S().settings->musicId = CAudio::Music_Init(S().settings->musicLucid);
    if (!IsZero(S().settings->soundLucid))
        S().settings->soundId = CAudio::Sfx_Init(S().settings->soundLucid);
    if (!IsZero(startLevel)) {
        const Sx<CFileInfo> info = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(startLevel));
        const Sx<BLevel> level = LoadLevel(startLevel);
        S().currentLevelRef = {startLevel, info ? KindOfType(info->GetType()) : 0};
        RestoreGameState();
        EnterCurrent(level);
        if (level) {
            TakePauseLevel();
            RunGameScript(S().settings->startScriptA, S().settings->startScriptB, S().startRunner);
        }
    }
    CRavenGUI::RequestGuiRefresh();
    S().gameRunning = 1;
}

void CGameEngine::StopGame()
{
    if (S().gameRunning == 0)
        return;
    {
        const BLevel::DeferObjectFrees later;
        LeaveCurrent();
    }
    if (S().settings)
        RunGameScript(S().settings->stopScriptA, S().settings->stopScriptB, S().endRunner);
    HGameDebugger::Close();
    CRender::SetViewportActive(0);
    (void)CRavenGUI::SetGuiState(RunningRegister, 0);
    CRavenGUI::CloseTransientWindows();
    CRavenGUI::RequestGuiRefresh();
    SetGameCodeOwner("", "");
    // The errors the game repeated are counted in the log; the next game's are shown afresh.
    CErrorLog::EndRun();
    EndGameVideoMode();
    S().gameRunning = 0;
}

BIT CGameEngine::FreeStoppedGame()
{
    // About 10 ms a frame on an idle machine: the list keeps answering while a level of some
    // hundred thousand objects goes in a second or two.
    constexpr std::size_t SliceAFrame = 32768;
    return BLevel::FreeLeftObjects(SliceAFrame);
}

void CGameEngine::GoToLevel(LevelRef ref)
{
    if (IsZero(ref.lucid))
        return;
    const LoadingFrames::Scope loading;
    LeaveAndStore();
    const Sx<BLevel> level = LoadLevel(ref.lucid);
    S().currentLevelRef = ref;
    EnterCurrent(level);
    TakePauseLevel();
}

void CGameEngine::ChangeLevel(S32 target, S32 kind)
{
    if (target == -1)
        return;
    // The LUCID is read first: tossing the level being left may free the target's slot.
    const Sx<IGameData> data = CGameDataMaster::Get(QGEID(target));
    const Sx<CFileInfo> info = data ? CFileInfoManager::GetInfo(data->GetId()) : Sx<CFileInfo>();
    if (!info)
        return;
    const LUCID id = info->GetLucid();
    const LoadingFrames::Scope loading;
    LeaveAndStore();
    S().currentLevelRef = {id, kind};
    EnterCurrent(LoadLevel(id));
    TakePauseLevel();
}

void CGameEngine::TogglePause() { S().paused = !S().paused; }

void CGameEngine::RequestDebugger() { S().debuggerRequested = true; }

void CGameEngine::FillGamesList(BIT firstFill)
{
    if (!S().gamesList)
        return;
    if (!firstFill)
        DestroyRowIcons();
    S().gamesList->Reset();
    S().gamesList->SetExpanded(true);
    for (const Sx<CFileInfo>& entry : CFileInfoManager::ListByType(FileType::Qgs)) {
        const LUCID id = entry->GetLucid();
        const Sx<DGameSettings> game = CGameDataMaster::Get<DGameSettings>(CGameDataMaster::Load(id, FileType::Qgs, LevelTable));
        if (!game)
            continue;
        BITMAP* icon = MakeRowIcon(*game);
        const Sx<UList> row(SITE_NEW UList());
        row->Set<LUCID>(LucidCell, id);
        row->Set<BITMAP*>(IconCell, icon);
        row->SetCells({game->title});
        row->SetImages(icon ? std::vector<BITMAP*>{icon} : std::vector<BITMAP*>{});
        S().gamesList->AddChild(row);
    }
    // The view takes the list on the first fill, with the row activation as its fifth callback,
    // and rebuilds its rows on later ones.
    if (!S().gamesListTag)
        return;
    if (firstFill) {
        CRavenGUI::QtmlListCallbacks callbacks{};
        callbacks[4] = &CGameEngine::OnGameChosen;
        CRavenGUI::RegisterListView(S().gamesListTag, S().gamesList, callbacks, -1);
    } else if (S().gamesListTag->listBinding) {
        CRavenGUI::RefreshListView(S().gamesListTag);
    }
}

void CGameEngine::OnGameChosen(Sx<UList>& row, U32)
{
    if (!row || S().settings == nullptr)
        return;
    const LUCID id = row->Get<LUCID>(LucidCell);
    const Sx<DGameSettings> game = CGameDataMaster::Get<DGameSettings>(CGameDataMaster::Load(id, FileType::Qgs, LevelTable));
    if (!game)
        return;
    S().settings->CopyFrom(*game);
    S().iconShared = true;
    S().chosenGame = id;
    StartGame(S().settings->startLevel);
}

Sx<VariableDeclaration> CGameEngine::FindGameVariable(std::string_view name)
{
    return Lookup(S().settings ? &S().settings->variables : nullptr, name);
}

Sx<VariableDeclaration> CGameEngine::FindGlobalVariable(std::string_view name)
{
    return Lookup(S().settings ? &S().settings->globalVariables : nullptr, name);
}

BIT CGameEngine::IsRunning() { return S().gameRunning != 0; }
BIT CGameEngine::IsPaused() { return S().paused; }
Sx<BLevel> CGameEngine::CurrentLevel() { return currentLevel; }
const LevelRef& CGameEngine::CurrentLevelRef() { return S().currentLevelRef; }
U64 CGameEngine::LevelsEntered() { return S().levelsEntered; }
Sx<BLevel> CGameEngine::PauseLevel() { return S().pauseLevel; }
const LUCID& CGameEngine::PauseLevelLucid() { return S().pauseLevelLucid; }

void CGameEngine::SetPendingTransition(S32 target, S32 request)
{
    S().transitionTarget = target;
    S().transitionKind = request;
}

S32 CGameEngine::PendingTarget() { return S().transitionTarget; }
S32 CGameEngine::PendingRequest() { return S().transitionKind; }
EngineClocks& CGameEngine::Clocks() { return S().clocks; }
const LUCID& CGameEngine::ChosenGame() { return S().chosenGame; }
Sx<UList> CGameEngine::GamesList() { return S().gamesList; }
Sx<IQtmlTag> CGameEngine::GamesListView() { return S().gamesListTag; }
