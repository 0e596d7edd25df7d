#pragma once
// The game runtime: runs one game at a time inside the main window. The main loop calls Init once,
// Update once per logic tick, Draw once per displayed frame and Shutdown at the end; the games
// list's activation starts a game. All state is static and lives for the whole process; main
// thread only, nothing is locked.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"
#include "RGUI/UList.h"
#include "_DataClasses/VariableDeclaration.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/CLevel.h"
#include "___Game/EngineFunctions_Time.h"

#include <string>
#include <string_view>
#include <vector>

class CConfigManager;
class DGameSettings;

// A level file and how it was reached: 0 screen, 1 world map, 2 level.
struct LevelRef
{
    LUCID lucid{};
    S32 kind = 0;
};

// One row of the high-score table.
struct HighScoreEntry
{
    std::string name;
    S64 score = 0;
};

class CGameEngine
{
public:
    CGameEngine() = delete;

    // The process-wide game settings the main loop makes before Init; the levels read them too.
    // Null (the start) runs no game.
    static void SetGameSettings(DGameSettings* settings);
    static DGameSettings* GameSettings();
    // The font of the "Game Bootup Error!!" screen and of the objects' debug ids, which the
    // dialog set-up loads; -1 before.
    static void SetBootErrorFont(QGEID font);

    // The save folder and base, the games list and its view "main.list", the first fill. The
    // program's folder (GetModuleFolder, or the one given) is taken once here: the save files
    // and the scripts' configuration files lie in its "Saves" folder.
    static void Init();
    static void Init(const std::string& programFolder);
    // One logic tick: input, the test menu entries, the dialog requests; then, while a game runs,
    // one step of the current (or, paused, the pause) level, the quit test, the clocks and the
    // pending transition. With no game, F5 refills the games list.
    static void Update();
    // The current level, and over it the pause level while paused; the boot-error screen when a
    // running game has no level.
    static void Draw(F64 fraction);
    // Stops the game, frees the games list's rows and icons, and lets go of the levels.
    static void Shutdown();

    // Starts the game of the settings at the start level; nothing while one runs.
    static void StartGame(LUCID startLevel);
    // Leaves the level, runs the end script and hands the window back; nothing while none runs.
    // The level's objects are told they go within the call, and freed by FreeStoppedGame.
    static void StopGame();
    // Called after each frame: frees a slice of the objects of the last stopped game; true while
    // some are left. A start and the shut-down free the rest first.
    static BIT FreeStoppedGame();
    // Replaces the current level by the level the reference names (the debugger's go-to).
    static void GoToLevel(LevelRef ref);
    // The transition a script asked for: the level of the data object, recorded with the kind.
    static void ChangeLevel(S32 target, S32 kind);
    static void TogglePause();
    // The debugger opens in the next update (the debug menu entry's start and the debugger's
    // restart of the game).
    static void RequestDebugger();

    // (Re)builds a row per game-settings file of the catalogue; the first fill binds the list
    // to its view, a later one frees the old icons first and refreshes the view.
    static void FillGamesList(BIT firstFill);
    // The list view's row activation: copies the row's game settings into the working settings
    // and starts that game.
    static void OnGameChosen(Sx<UList>& row, U32 index);

    // The live variable of that exact name, as an uncounted handle into the list (valid until
    // the next start); empty when none has it.
    static Sx<VariableDeclaration> FindGameVariable(std::string_view name);
    static Sx<VariableDeclaration> FindGlobalVariable(std::string_view name);

    // State, as the engine functions, the debugger and the save code reach it.
    static BIT IsRunning();
    static BIT IsPaused();
    static Sx<BLevel> CurrentLevel();
    static const LevelRef& CurrentLevelRef();
    // How many times a level became the current one and was entered in this run: a level
    // entered again (a restart, a transition to the same file) counts anew.
    static U64 LevelsEntered();
    static Sx<BLevel> PauseLevel();
    static const LUCID& PauseLevelLucid();
    // The level transition that the end of a tick serves: target -1 none; request -1 none,
    // 0 screen, 1 world map, 2 level, -2 end the game.
    static void SetPendingTransition(S32 target, S32 request);
    static S32 PendingTarget();
    static S32 PendingRequest();
    static EngineClocks& Clocks();
    // The game whose row was last activated; all zero before.
    static const LUCID& ChosenGame();

    static CConfigManager& GlobalSaveStore();
    static CConfigManager& SlotSaveStore();
    static CConfigManager& ScriptConfigStore();
    static const std::string& SaveBase();
    static S32 SaveSlot();
    static std::vector<HighScoreEntry>& HighScores();
    static S32 HighScoreCount();
    static void SetHighScoreCount(S32 count);
    // The folder Init took, with its trailing separator; empty before.
    static const std::string& ProgramFolder();
    // The "Saves" folder in it, with its trailing separator.
    static std::string SavesFolder();
    // Whether a file a game names in the "Saves" folder may be read or written: it stays inside
    // the program folder (through a "Saves" folder that is a link leading out of it such a file is
    // refused, with one log line; the program's own save files go through the link).
    static BIT SaveFileStaysHome(const std::string& file);
    // The game-wide save file and the file of a save slot (the slot's low 8 bits name it).
    static std::string GlobalSaveFile();
    static std::string SlotSaveFile(S32 slot);

    // The high-score table and the saved global and game variables into the two stores, game
    // variables under the current level's LUCID: at a level change, once the level is left.
    static void StoreGameState();
    // The high-score table and the saved variables back from the stores: at a game start, once
    // the start level is the current one and before it is entered.
    static void RestoreGameState();

    // The save operations of the game's scripts. Only these touch the save files on disk.
    // Reads each store's file into it as it is and writes the store back.
    static void CreateSaveFiles();
    // Empties both stores and reads the global file and the current slot's file.
    static void LoadSaveFiles();
    // Writes both stores.
    static void SaveGame();
    // Empties the slot store and reads the current slot's file.
    static void ReloadSaveSlot();
    // Writes the slot store, carries its file over to the slot, makes the slot current, reads
    // it back and writes both stores.
    static void SaveToSlot(S32 slot);
    // Makes the slot current and reads its file into the emptied slot store.
    static void LoadSaveSlot(S32 slot);

    static Sx<UList> GamesList();
    static Sx<IQtmlTag> GamesListView();

private:
    // Takes the program folder, creates its "Saves" folder and names the save files after the game.
    static void InitSaves_(const std::string& programFolder, const LUCID& game);
};
