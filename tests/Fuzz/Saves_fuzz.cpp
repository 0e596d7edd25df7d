// libFuzzer target over the save files as a game meets them: the input is the global save file
// and a slot's file; the saves are loaded, the game's state is restored from them (the high
// scores and saved variables, and the phantom flags and variables of both levels from their
// sections), the high-score table is read and added to, the state is stored again as a level
// change stores it, and the stores are saved and the slot's store loaded again.
//
// The game runs from the first run on at the first of two levels, and both levels stay loaded:
// each run reads and writes their sections as entering and leaving them would, without loading
// and entering a level file every run (a level's entry takes megabytes of tables, which made
// every run slow). Each run starts from the game's and the levels' starting variables.
//
// Input: a byte whose bit 7 asks for the levels' sections (else only the game's state is restored
// and stored), whose bit 6 asks for the files to be loaded and bits 5 and 4 with it for the stores
// to be saved to them, and whose low 4 bits less 8 pick the slot; two bytes that split the rest
// into the two files, in which "%1" and "%2" stand for the LUCID texts of the two levels (the
// names of their sections).
//
// With the files, the input is written to the "Saves" folder of a temporary program folder and
// loaded (and saved and loaded again) by the game functions. Without them, the stores read the
// two texts, and write themselves and read the slot's text back, as those functions' loads and
// saves do but in memory: each file read or written costs several times the parsing of a short
// input (the folder check, the file operations), and does the same for every input.
#include "ContainerWriter/ContainerWriter.h"
#include "Fwk/CErrorLog.h"
#include "Fwk/CFileIO.h"
#include "Fwk/Config/CConfigManager.h"
#include "Main/Types/CValuePacket.h"
#include "Platform/PlatFiles.h"
#include "Support/AllegroTest.h"
#include "ContainerWriter/LevelBuilder.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelObject.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctionTable.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace lb = levelbuilder;

namespace {

std::filesystem::path root;
LUCID first{}, second{};
DGameSettings* game = nullptr;
// The two levels, each with its variables as the file gives them.
struct HeldLevel
{
    Sx<BLevel> level;
    std::vector<VariableDeclaration> variables;
};
HeldLevel* levels = nullptr;

LUCID Id(U08 seed)
{
    LUCID id{};
    for (U32 i = 0; i < 24; ++i)
        id.bytes[i] = U08(seed * 5 + i);
    return id;
}

// Plain calls: a file stream's buffer and locale cost more than writing a short file.
void WriteFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
}

// The level sections' names put in for their marks.
std::string Named(std::string text)
{
    for (const auto& [mark, id] : {std::pair{"%1", &first}, std::pair{"%2", &second}})
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 32))
            text.replace(at, 2, LUCIDToText(*id));
    return text;
}

// A level of 33 objects, the fewest with two phantom words (each object is read whole on every
// load), and saved variables of every type, plain and qualified.
LUCID WriteLevel(U08 seed)
{
    lb::Settings s;
    s.variables = {{"f", 1, 1, 0, 0.5, ""}, {"i", 3, 0, 7, 0, ""}, {"t", 1, 2, 0, 0, "x"}, {"u", 0, 0, 1, 0, ""}};
    std::vector<SChunkSpec> objects;
    for (U32 i = 0; i < 33; ++i) {
        lb::Object o;
        o.fields.orderKey = i;
        objects.push_back(lb::Chunk(8, lb::ObjectPayload(o)));
    }
    const SContainerSpec spec =
        lb::LevelSpec(3, Id(seed), {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload(s))}, {objects});
    const std::vector<U08> bytes = WriteContainerFile(spec);
    WriteFile((root / "games" / (std::to_string(seed) + ".qlv")).string(), std::string(bytes.begin(), bytes.end()));
    return spec.id;
}

// The game's and the levels' variables at their starting values.
void ResetVariables()
{
    game->variables = game->variableDefaults;
    game->globalVariables = game->globalVariableDefaults;
    for (U32 i = 0; i < 2; ++i)
        levels[i].level->variables = levels[i].variables;
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    EnsureAllegro();
    CErrorLog::SetModes(false, 0);
    // A memory-backed folder where there is one: every save is flushed to disk, and a disk
    // makes each run wait for it.
    std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/quilm-fuzz-saves-XXXXXX"
                                                                 : "/tmp/quilm-fuzz-saves-XXXXXX";
    root = ::mkdtemp(name.data());
    // Before the graphics library's own exit handler: the level objects free their previews.
    std::atexit([] {
        delete[] levels;
        CGameEngine::Shutdown();
        currentObject.Release();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        std::filesystem::remove_all(root);
    });
    std::filesystem::create_directories(root / "games");
    first = WriteLevel(1);
    second = WriteLevel(2);
    CFileInfoManager::ScanAll((root / "games").string() + "/");
    InitEngineFunctionTable();
    game = SITE_NEW DGameSettings();
    game->globalVariableDefaults = {{"g", 3, 0, 1, 0, ""}, {"h", 1, 1, 0, 2.0, ""}, {"s", 1, 2, 0, 0, "a"}};
    game->variableDefaults = {{"l", 3, 2, 0, 0, "b"}, {"m", 1, 0, -4, 0, ""}};
    CGameEngine::SetGameSettings(game);
    CGameEngine::Init(root.string() + "/");
    CGameEngine::StartGame(first);
    const Sx<BLevel> other = CGameDataMaster::Get<BLevel>(CGameDataMaster::Load(second, 3, 0));
    levels = new HeldLevel[2]{{CGameEngine::CurrentLevel(), {}}, {other, {}}};
    for (U32 i = 0; i < 2; ++i)
        levels[i].variables = levels[i].level->variables;
    ResetVariables();
}

void Call(U16 id, const std::vector<S64>& values = {}, const char* text = nullptr)
{
    CValuePacket arguments, result;
    arguments.Init(id & 0xFF, id >> 8);
    for (const S64 v : values)
        arguments.AppendInt64(v);
    if (text)
        arguments.AppendText(text);
    result.Clear();
    RunEngineFunction(arguments, result);
}

// The store as a load of a file of that text leaves it; an empty text stands for a missing file,
// which leaves the store without sections.
void ReadInto(CConfigManager& store, std::string_view text)
{
    store.Clear();
    if (!text.empty())
        store.ReadText(text, CConfigManager::OwnOrigin);
}

// The store's text as a save writes it.
std::string Written(const CConfigManager& store)
{
    CFileIO image;
    store.WriteAll(image);
    const std::vector<U08>& bytes = image.GetBuffer();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Inputs of this many bytes hold the seeds whole and reach every branch of the save reader (a
// section's name index grows at 32 keys and the section list's at 32 sections, each in fewer than
// 150 bytes); longer ones only make every run slower, a microsecond or so a byte. The fuzzer takes
// it unless its command line gives a length.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::string_view((*argv)[i]).starts_with("-max_len="))
            return 0;
    static std::vector<char*> arguments;
    static char maxLen[] = "-max_len=384";
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, maxLen);
    arguments.push_back(nullptr);
    *argv = arguments.data();
    *argc += 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup();
    const BIT withLevels = size > 0 && (data[0] & 0x80) != 0;
    const BIT withFiles = size > 0 && (data[0] & 0x40) != 0;
    const BIT savedToFiles = withFiles && (data[0] & 0x30) == 0x30;
    const S32 slot = size > 0 ? S32(data[0] & 0x0F) - 8 : 0;
    const std::size_t rest = size > 3 ? size - 3 : 0;
    const std::size_t split = rest == 0 ? 0 : (std::size_t(data[1]) << 8 | data[2]) % (rest + 1);
    const char* body = reinterpret_cast<const char*>(data) + (size > 3 ? 3 : size);
    const std::string globalText = Named(std::string(body, split));
    const std::string slotText = Named(std::string(body + split, rest - split));
    // The slot, whose file no earlier run left: a change reads none.
    if (slot != CGameEngine::SaveSlot())
        Call(0x0908, {slot}); // game_load_from_slot
    if (withFiles) {
        // Where the engine reads them: its names use its own separator.
        WriteFile(PlatNativePath(CGameEngine::GlobalSaveFile()), globalText);
        WriteFile(PlatNativePath(CGameEngine::SlotSaveFile(slot)), slotText);
        Call(0x0508); // game_load_saves_file
        // The engine must have read what was written, or the run tests nothing of the input.
        for (CConfigManager* store : {&CGameEngine::GlobalSaveStore(), &CGameEngine::SlotSaveStore()})
            if (store->LoadFailed() || store->GetFileName().empty())
                __builtin_trap();
    } else {
        ReadInto(CGameEngine::GlobalSaveStore(), globalText);
        ReadInto(CGameEngine::SlotSaveStore(), slotText);
    }
    // A game's start: its variables at their defaults (where the last run left them), then the
    // state the stores hold, then the start level's section as its entry reads it.
    CGameEngine::RestoreGameState();
    if (withLevels)
        levels[0].level->LoadPhantoms();
    for (S64 i = 0; i < 8; ++i)
        Call(0x0317, {i}); // highscore_get_entry_score
    Call(0x0517, {S64(size)}, "fuzz"); // highscore_check_and_add
    Call(0x1A08);                     // game_get_flags
    Call(0x1208);                     // game_get_global_flags
    Call(0x0A09);                     // level_get_flags
    // A change to the other level and a stop: the first level's section is written as it is
    // left, the game's state stored, the other level's section read as it is entered and written
    // as the game stops.
    if (withLevels)
        levels[0].level->StorePhantoms();
    CGameEngine::StoreGameState();
    if (withLevels) {
        levels[1].level->LoadPhantoms();
        levels[1].level->StorePhantoms();
    }
    if (savedToFiles) {
        Call(0x0608); // game_save
        Call(0x0708); // game_load
    } else {
        // Both stores as a save writes them, and the slot's read back as a load reads it.
        (void)Written(CGameEngine::GlobalSaveStore());
        ReadInto(CGameEngine::SlotSaveStore(), Written(CGameEngine::SlotSaveStore()));
    }
    // The run gives back what it took (the stores, the scores, the variables' texts), so that the
    // fuzzer counts as many frees as allocations and does not look for a leak after the run; and
    // the slot's file goes, so that a change of slot reads none.
    CGameEngine::GlobalSaveStore().Clear();
    CGameEngine::SlotSaveStore().Clear();
    CGameEngine::HighScores().clear();
    ResetVariables();
    if (withFiles)
        std::filesystem::remove(PlatNativePath(CGameEngine::SlotSaveFile(slot)));
    return 0;
}

// The counted handles keep one counter per object address for good, and the sanitizer's
// quarantine keeps freed addresses from coming back: each run would add counters, which makes
// the fuzzer look for a leak after every run. A small quarantine lets the addresses return
// (freed blocks are still caught while they wait in it).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
