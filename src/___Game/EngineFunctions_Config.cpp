#include "Fwk/FileTypeIds.h"
#include "___Game/EngineFunctions_Config.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/FilePaths.h"
#include "Fwk/FileTree.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"
#include "___Game/CGameEngine.h"

#include <bit>

namespace {

constexpr INT LoadTable = 0;

CConfigManager& Store() { return CGameEngine::ScriptConfigStore(); }

// What the store holds as its bound counts it: sections and keys, and the bytes of their names
// and values as text. Kept as the setters change the store; counted again whenever config_open
// reads a file, or the store's sections are not those counted (it was changed elsewhere).
struct StoreSize
{
    U64 entries = 0;
    U64 bytes = 0;
    U64 sections = 0;
};
StoreSize Held;
BIT RefusalLogged = false;
BIT FolderRefusalLogged = false;   // config_save's refusal of a new file, until a save succeeds

StoreSize SectionSize(const std::string& section)
{
    StoreSize size;
    if (!Store().HasSection(section))
        return size;
    const Sx<CConfigEntry>* keys = nullptr;
    const U32 count = Store().GetKeyList(section, keys);
    size.entries = 1 + count;
    size.bytes = section.size();
    for (U32 i = 0; i < count; ++i)
        size.bytes += keys[i]->GetName().size() + keys[i]->ToText().size();
    return size;
}

void Measure()
{
    Held = {};
    for (const Sx<CConfigSection>& section : Store().SectionList()) {
        const Sx<CConfigEntry>* keys = nullptr;
        const U32 count = section->KeyList(keys);
        Held.entries += 1 + count;
        Held.sections += 1;
        Held.bytes += section->GetName().size();
        for (U32 i = 0; i < count; ++i)
            Held.bytes += keys[i]->GetName().size() + keys[i]->ToText().size();
    }
}

// The bytes of the key's value as text, as Measure counts them; 0 for a missing key.
U64 TextBytes(const CConfigManager& store, const std::string& section, const std::string& key)
{
    const Sx<CConfigEntry> entry = store.FindEntry(section, key);
    return entry ? entry->ToText().size() : 0;
}

// The text a setter would leave in the key, made in a store of its own: the bound counts the
// value at its size, so a set that does not grow the store is never refused.
template <class Set>
U64 ValueTextBytes(const std::string& section, const std::string& key, Set&& set)
{
    static CConfigManager scratch;
    scratch.Clear();
    set(scratch);
    const U64 bytes = TextBytes(scratch, section, key);
    scratch.Clear();
    return bytes;
}

// Runs the setter, set(store), when the store stays within its bound with the value it writes;
// otherwise stores nothing (one log line until a setter succeeds again).
template <class Set>
void Bounded(const char* who, const std::string& section, const std::string& key, Set&& set)
{
    if (Store().SectionList().size() != Held.sections)
        Measure();
    const BIT newSection = !Store().HasSection(section), newKey = newSection || !Store().HasKey(section, key);
    const U64 old = newKey ? 0 : TextBytes(Store(), section, key);
    const U64 valueBytes = ValueTextBytes(section, key, set);
    const U64 entries = Held.entries + newSection + newKey;
    const U64 bytes = Held.bytes + (newSection ? section.size() : 0) + (newKey ? key.size() : 0) +
                      (valueBytes > old ? valueBytes - old : 0);
    if (entries > ScriptConfigMaxEntries || bytes > ScriptConfigMaxBytes) {
        if (!RefusalLogged)
            LogLine(std::string(who) + ": refused: the scripts' settings would pass their " +
                    std::to_string(ScriptConfigMaxEntries) + " sections and keys or " +
                    std::to_string(ScriptConfigMaxBytes) + " bytes.");
        RefusalLogged = true;
        return;
    }
    RefusalLogged = false;
    const U64 named = Held.bytes + (newSection ? section.size() : 0) + (newKey ? key.size() : 0);
    set(Store());
    Held.entries = entries;
    Held.sections += newSection;
    Held.bytes = named - std::min(named, old) + TextBytes(Store(), section, key);
}

// Whether the folder holds fewer files than `most`.
BIT FolderHoldsFewerThan(const std::string& folder, U64 most)
{
    std::vector<std::string> files;
    ListFiles(folder, files);
    return files.size() < most;
}

BIT IsSeparator(char c) { return c == '/' || c == '\\'; }

// The "Saves" folder of the program folder the runtime took; "" before it took one.
std::string Folder() { return CGameEngine::ProgramFolder().empty() ? std::string() : CGameEngine::SavesFolder(); }

} // namespace


BIT LiesDirectlyIn(const std::string& folder, const std::string& path)
{
    if (folder.empty() || !IsSeparator(folder.back()) || path.size() <= folder.size() ||
        path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string_view name = std::string_view(path).substr(folder.size());
    for (const char c : name)
        if (IsSeparator(c) || c == '\0')
            return false;
    return name != "." && name != "..";
}

std::string ScriptConfigPath(const std::string& folder, const std::string& name)
{
    const std::string kept = GetFileNamePart(name);
    const std::string path = folder + kept;
    return LiesDirectlyIn(folder, path) ? path : std::string();
}

S64 config_open(std::string file)
{
    // A name without a file name to keep fails before anything is created or read.
    const std::string folder = Folder();
    const std::string path = ScriptConfigPath(folder, file);
    if (path.empty())
        return 1;
    if (!CGameEngine::SaveFileStaysHome(path))
        return 1;
    (void)CreateFolderPath(folder);
    const BIT failed = Store().Load(path);
    Measure();
    return failed ? 1 : 0;
}

S64 config_save()
{
    const std::string& path = Store().GetFileName();
    if (path.empty())
        return 0;
    if (!LiesDirectlyIn(Folder(), path) || !CGameEngine::SaveFileStaysHome(path))
        return 1;
    // A new file only while the folder holds fewer than its most.
    if (!FileExists(path) && !FolderHoldsFewerThan(Folder(), ScriptConfigMaxFiles)) {
        if (!FolderRefusalLogged)
            LogLine("config_save: refused: the folder \"" + LogQuoted(Folder()) + "\" holds " +
                    std::to_string(ScriptConfigMaxFiles) + " files already.");
        FolderRefusalLogged = true;
        return 1;
    }
    const BIT failed = Store().Save();
    FolderRefusalLogged = FolderRefusalLogged && failed;
    return failed ? 1 : 0;
}

std::string config_set_text(std::string section, std::string variable, std::string str)
{
    Bounded("config_set_text", section, variable,
            [&](CConfigManager& store) { (void)store.SetString(section, variable, str); });
    return str;
}

S64 config_set_hex(std::string section, std::string variable, S64 value)
{
    Bounded("config_set_hex", section, variable,
            [&](CConfigManager& store) { (void)store.SetU64(section, variable, U64(U32(value)), 0); });
    return value;
}

S64 config_set_int(std::string section, std::string variable, S64 value)
{
    Bounded("config_set_int", section, variable,
            [&](CConfigManager& store) { (void)store.SetValue(section, variable, S32(value)); });
    return value;
}

F64 config_set_flo(std::string section, std::string variable, F64 value)
{
    Bounded("config_set_flo", section, variable,
            [&](CConfigManager& store) { (void)store.SetS64(section, variable, std::bit_cast<S64>(value), 0); });
    return value;
}

std::string config_get_text(std::string section, std::string variable, std::string def)
{
    return Store().GetString(section, variable, def);
}

S64 config_get_hex(std::string section, std::string variable, S64 def) { return Store().GetS64(section, variable, def, 0); }

S64 config_get_int(std::string section, std::string variable, S64 def)
{
    return Store().GetValue(section, variable, S32(def));
}

F64 config_get_flo(std::string section, std::string variable, F64 def)
{
    return std::bit_cast<F64>(Store().GetS64(section, variable, std::bit_cast<S64>(def), 0));
}

void config_delete(std::string section)
{
    const StoreSize gone = SectionSize(section);
    Store().DeleteSection(section);
    Held.entries -= std::min(Held.entries, gone.entries);
    Held.bytes -= std::min(Held.bytes, gone.bytes);
    Held.sections -= std::min<U64>(Held.sections, gone.entries != 0);
}

S64 config_getset_int(std::string section, std::string variable, S64 value)
{
    // The value read answers also when the store is too full to take a missing key.
    const S32 read = Store().GetValue(section, variable, S32(value));
    Bounded("config_getset_int", section, variable,
            [&](CConfigManager& store) { (void)store.SetValue(section, variable, read); });
    return read;
}

U32 resources_get_filetype(std::string file_ext)
{
    const S32 type = FileTypeOfExtension(ToLower(std::move(file_ext)));
    return type < 0 ? FileType::None : U32(type);
}

QGEID resources_get_engine_id(LUCID lucid, S64)
{
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(lucid));
    if (!info)
        return NoQGEID;
    const std::vector<LoadedRecord>& loaded = info->GetLoadedList(LoadTable);
    return loaded.empty() ? NoQGEID : loaded.back().handle;
}

QGEID resources_load_engine_id(LUCID lucid, S64 type) { return CGameDataMaster::Load(lucid, U32(type), LoadTable); }
