// The game runtime's persistent state: the two save stores and their files in the program's
// "Saves" folder, the current save slot, the high-score table, and the copies between the game
// and the stores at game starts and level changes. The stores live in memory; only the save
// operations read or write the files.
#include "___Game/CGameEngine.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/FilePaths.h"
#include "Fwk/StringUtils.h"
#include "Fwk/Log.h"
#include "Platform/PlatFiles.h"
#include "_DataClasses/DGameSettings.h"

namespace
{
constexpr const char* SavesFolderName = "Saves\\";
constexpr const char* SaveExtension = ".sav";
constexpr const char* HighScoreSection = "HISCORES";
constexpr const char* GlobalSection = "GLOBAL";
constexpr const char* SlotSection = "SLOT";
constexpr S32 DefaultHighScoreCount = 5;
// The most a script configuration file may hold: well above what the script store's own bound
// lets a game write, and read in a few milliseconds.
constexpr CConfigManager::FileLimit GameFileLimit{U64(4) << 20, 65536};
// The most a save file may hold. A save is read and written within one tick, so the bound is
// where that would hold the frames for 2 s: about 1.55 us a line (a key of a level's section)
// and 12 ns a byte of text values were measured, and a file at both bounds takes about a second
// for each. That is nine times the lines of 70 saved variables over 1,000 levels.
constexpr CConfigManager::FileLimit SaveFileLimit{U64(80) << 20, 655360};

std::string programFolder;
CConfigManager globalSaves;
CConfigManager slotSaves;
CConfigManager scriptConfig;
std::string saveBase = "defaultsave";
S32 saveSlot = 0;
std::vector<HighScoreEntry> highScores;
S32 highScoreCount = DefaultHighScoreCount;
BIT refusalLogged = false;   // a game's file refused in the "Saves" folder was reported since Init

// The qualifier of saved global variables: the slot as eight hexadecimal digits.
std::string SlotQualifier() { return IntToHexText(U64(S64(saveSlot)), 8); }

// The qualifier of saved game variables: the current level's LUCID.
std::string LevelQualifier() { return LUCIDToText(CGameEngine::CurrentLevelRef().lucid); }

// The files are touched only once Init has taken the program's folder: before, the save base is
// no path in it.
BIT OnDisk() { return !programFolder.empty(); }

// Reads the file into the store as CConfigManager::Load does. The program's own save files have
// fixed names in the "Saves" folder, which the user may have linked elsewhere: they go through it.
void Read(CConfigManager& store, const std::string& file)
{
    if (OnDisk())
        (void)store.Load(file);
}

void Write(CConfigManager& store)
{
    if (OnDisk())
        (void)store.Save();
}

// Empties the store and reads the file into it; the store forgets its name first, so the file
// is read even when it is the one the store was last bound to. A file that cannot be read leaves
// the store empty and bound to it.
void ReadFresh(CConfigManager& store, const std::string& file)
{
    store.Clear();
    (void)store.Load("");
    Read(store, file);
}
} // namespace

void CGameEngine::InitSaves_(const std::string& folder, const LUCID& game)
{
    // What a game writes, its next start reads: the stores' files are bounded both ways.
    for (CConfigManager* store : {&globalSaves, &slotSaves})
        store->SetFileLimit(SaveFileLimit);
    scriptConfig.SetFileLimit(GameFileLimit);
    programFolder = folder;
    if (!programFolder.empty() && programFolder.back() != '/' && programFolder.back() != '\\')
        programFolder += '\\';
    refusalLogged = false;
    (void)CreateFolderPath(SavesFolder());
    saveBase = SavesFolder() + LUCIDToText(game);
    SetLevelSaveSlot(&slotSaves);
}

const std::string& CGameEngine::ProgramFolder() { return programFolder; }
std::string CGameEngine::SavesFolder() { return programFolder + SavesFolderName; }

BIT CGameEngine::SaveFileStaysHome(const std::string& file)
{
    if (programFolder.empty() || file.empty() || PlatStaysInside(programFolder, file))
        return true;
    if (!refusalLogged)
        LogLine("The folder \"" + LogQuoted(SavesFolder()) +
                "\" leads out of the program's folder: no file a game names is read from it or saved in it.");
    refusalLogged = true;
    return false;
}
std::string CGameEngine::GlobalSaveFile() { return saveBase + SaveExtension; }
std::string CGameEngine::SlotSaveFile(S32 slot) { return saveBase + "_" + IntToHexText(U64(S64(slot)), 2) + SaveExtension; }

CConfigManager& CGameEngine::GlobalSaveStore() { return globalSaves; }
CConfigManager& CGameEngine::SlotSaveStore() { return slotSaves; }
CConfigManager& CGameEngine::ScriptConfigStore() { return scriptConfig; }
const std::string& CGameEngine::SaveBase() { return saveBase; }
S32 CGameEngine::SaveSlot() { return saveSlot; }
std::vector<HighScoreEntry>& CGameEngine::HighScores() { return highScores; }
S32 CGameEngine::HighScoreCount() { return highScoreCount; }
void CGameEngine::SetHighScoreCount(S32 count) { highScoreCount = count; }

void CGameEngine::StoreGameState()
{
    // A score keeps its low 32 bits; equal names share one key, the last score winning.
    for (const HighScoreEntry& entry : highScores)
        (void)globalSaves.SetU64(HighScoreSection, entry.name, U64(U32(entry.score)), 0);
    DGameSettings* game = GameSettings();
    if (game == nullptr)
        return;
    const std::string slot = SlotQualifier(), level = LevelQualifier();
    for (const VariableDeclaration& v : game->globalVariables)
        v.Write(globalSaves, GlobalSection, slot);
    for (const VariableDeclaration& v : game->variables)
        v.Write(slotSaves, SlotSection, level);
}

void CGameEngine::RestoreGameState()
{
    const Sx<CConfigEntry>* keys = nullptr;
    const U32 count = globalSaves.GetKeyList(HighScoreSection, keys);
    highScores.resize(count);
    for (U32 i = 0; i < count; ++i) {
        HighScoreEntry& entry = highScores[i];
        entry.name = ConfigKeyNameAt(keys, i);
        entry.score = S64(U32(globalSaves.GetS64(HighScoreSection, entry.name, 0, 0)));
    }
    DGameSettings* game = GameSettings();
    if (game == nullptr)
        return;
    const std::string slot = SlotQualifier(), level = LevelQualifier();
    for (VariableDeclaration& v : game->globalVariables)
        v.Read(globalSaves, GlobalSection, slot);
    for (VariableDeclaration& v : game->variables)
        v.Read(slotSaves, SlotSection, level);
}

void CGameEngine::CreateSaveFiles()
{
    Read(globalSaves, GlobalSaveFile());
    Write(globalSaves);
    Read(slotSaves, SlotSaveFile(saveSlot));
    Write(slotSaves);
}

void CGameEngine::LoadSaveFiles()
{
    ReadFresh(globalSaves, GlobalSaveFile());
    ReadFresh(slotSaves, SlotSaveFile(saveSlot));
}

void CGameEngine::SaveGame()
{
    Write(globalSaves);
    Write(slotSaves);
}

void CGameEngine::ReloadSaveSlot() { ReadFresh(slotSaves, SlotSaveFile(saveSlot)); }

void CGameEngine::SaveToSlot(S32 slot)
{
    Write(slotSaves);
    slotSaves.Clear();
    // Onto itself, or without a file of the current slot, the copy fails and is passed over.
    if (OnDisk())
        (void)CopyFileTo(SlotSaveFile(saveSlot), SlotSaveFile(slot));
    saveSlot = slot;
    ReadFresh(slotSaves, SlotSaveFile(saveSlot));
    Write(slotSaves);
    Write(globalSaves);
}

void CGameEngine::LoadSaveSlot(S32 slot)
{
    saveSlot = slot;
    ReadFresh(slotSaves, SlotSaveFile(saveSlot));
}
