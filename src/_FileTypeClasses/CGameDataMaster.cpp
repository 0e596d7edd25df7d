#include "_FileTypeClasses/CGameDataMaster.h"

#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include <array>
#include <vector>

namespace CGameDataMaster
{
namespace
{
constexpr const char* LoadLucidWhere = "static QGEID CGameDataMaster::Load(LUCID, U32, INT)";
constexpr const char* LoadPathWhere = "static QGEID CGameDataMaster::Load(checked_string, U32, INT)";
constexpr const char* MakeWhere = "static QGEID CGameDataMaster::Make(checked_string, U32, INT, INT, LUCID)";
constexpr const char* TossWhere = "static BIT CGameDataMaster::Toss(QGEID)";
constexpr const char* SaveWhere = "static BIT CGameDataMaster::Save(QGEID, BIT)";
constexpr const char* MoveWhere = "static BIT CGameDataMaster::Move(LUCID, checked_string)";
constexpr const char* WipeWhere = "static BIT CGameDataMaster::Wipe(LUCID)";
constexpr const char* CopyPathWhere = "static LUCID CGameDataMaster::Copy(LUCID, checked_string)";
constexpr const char* CopyWhere = "static LUCID CGameDataMaster::Copy(LUCID)";

constexpr const char* NoSuchData = "The data does not exist (or has been Wipe()'d).";
constexpr const char* NoInfo = "Couldn't get the info for the file $";
constexpr const char* BadTable = "The data table requested is invalid.";

std::array<std::vector<Sx<IGameData>>, DataTableCount> tables;
std::array<std::vector<U32>, DataTableCount> freeSlots;   // stacks: the slot freed last goes first
HandlerSource handlerSource = nullptr;

Sx<IQuilmFileHandler> Handler(U32 type) { return handlerSource ? handlerSource(type) : MakeHandler(type); }

std::string NoInfoText(S32 index) { return NoInfo + IntToHexText(U32(index), 8) + "."; }
std::string UnhandledText(U32 type) { return "Unhandled Filetype $" + IntToHexText(type, 2) + "."; }

QGEID Store(U32 table, const Sx<IGameData>& object)
{
    std::vector<Sx<IGameData>>& slots = tables[table];
    U32 slot;
    if (!freeSlots[table].empty()) {
        slot = freeSlots[table].back();
        freeSlots[table].pop_back();
        slots[slot] = object;
    } else {
        slot = U32(slots.size());
        slots.push_back(object);
    }
    return MakeQGEID(table, slot);
}

// The shared steps of both Load forms once the record's index is known.
QGEID LoadIndex(const char* where, S32 index, U32 type, U32 table)
{
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(index);
    if (!info)
        return ReportError(where, NoQGEID, NoInfoText(index));
    if (info->GetType() != type)
        return ReportError(where, NoQGEID, "The file type does not match the expected file type to load.");

    // The newest object answers unless the record's generation has risen past the one it was
    // loaded at. A first load remembers the record's generation too, so the next request is
    // answered by it rather than read again.
    const std::vector<LoadedRecord>& loaded = info->GetLoadedList(table);
    const U32 generation = info->GetGeneration();
    if (!loaded.empty() && (generation <= loaded.back().generation || generation == 0xFFFFFFFFu))
        return loaded.back().handle;

    const Sx<IQuilmFileHandler> handler = Handler(type);
    if (!handler)
        return ReportError(where, NoQGEID, UnhandledText(type));
    Sx<IGameData> object;
    try {
        object = handler->Load(info, INT(table));
    } catch (exception& e) {
        // A refused type asked for by name is a failed load, not the end of the program.
        return ReportError(where, NoQGEID, e.message);
    }
    if (!object)
        return ReportError(where, NoQGEID, "There was a problem loading the file.");

    const QGEID handle = Store(table, object);
    info->GetLoadedList(table).push_back({handle, true, generation});
    info->SetMemoryOnly(false);
    return handle;
}
} // namespace

void Init() {}

void Exit()
{
    for (U32 t = 0; t < DataTableCount; ++t) {
        tables[t].clear();
        freeSlots[t].clear();   // their slots are gone with the tables
    }
}

Sx<IGameData> Get(QGEID id)
{
    const U32 table = QGEIDTable(id), slot = QGEIDSlot(id);
    if (id == NoQGEID || table >= DataTableCount || slot >= tables[table].size())
        return {};
    return tables[table][slot];
}

QGEID Load(const LUCID& id, U32 type, INT table)
{
    if (table < 0 || U32(table) >= DataTableCount)
        return ReportError(LoadLucidWhere, NoQGEID, BadTable);
    const S32 index = CFileInfoManager::FindLucid(id);
    if (index < 0)
        return ReportError(LoadLucidWhere, NoQGEID, LUCIDToText(id) + "\n" + NoSuchData);
    QGEID handle = LoadIndex(LoadLucidWhere, index, type, U32(table));
    // A damaged file that declares another file's LUCID does not hide that file. Only a damaged
    // file gives way, and each damaged one once until it changes, so this ends with the twins.
    while (handle == NoQGEID && CFileInfoManager::TakeTwin(index))
        handle = LoadIndex(LoadLucidWhere, index, type, U32(table));
    return handle;
}

QGEID Load(const checked_string& path, U32 type, INT table)
{
    if (table < 0 || U32(table) >= DataTableCount)
        return ReportError(LoadPathWhere, NoQGEID, BadTable);
    const S32 index = CFileInfoManager::FindPath(path);
    if (index < 0)
        return ReportError(LoadPathWhere, NoQGEID, LogQuoted(path.str()) + "\n" + NoSuchData);
    return LoadIndex(LoadPathWhere, index, type, U32(table));
}

QGEID Make(const checked_string& path, U32 type, INT table, INT argument, const LUCID& id)
{
    if (table < 0 || U32(table) >= DataTableCount)
        return ReportError(MakeWhere, NoQGEID, BadTable);
    const S32 index = CFileInfoManager::AddNew(path, type, id);
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(index);
    if (!info)
        return ReportError(MakeWhere, NoQGEID, NoInfoText(index));
    const Sx<IQuilmFileHandler> handler = Handler(type);
    if (!handler)
        return ReportError(MakeWhere, NoQGEID, UnhandledText(type));
    const Sx<IGameData> object = handler->Make(info, argument);
    if (!object)
        return ReportError(MakeWhere, NoQGEID, "There was a problem building the file.");
    const QGEID handle = Store(U32(table), object);
    info->GetLoadedList(U32(table)).push_back({handle, true, 0});
    info->SetMemoryOnly(true);
    return handle;
}

BIT Toss(QGEID id)
{
    const Sx<IGameData> object = Get(id);
    if (!object)
        return ReportError(TossWhere, BIT(true), "The QGEID requested is invalid.");
    if (object->GetId() == -1)
        return ReportError(TossWhere, BIT(true), NoSuchData);
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(object->GetId());
    if (!info)
        return ReportError(TossWhere, BIT(true), NoInfoText(object->GetId()));
    const U32 table = QGEIDTable(id);
    std::vector<LoadedRecord>& loaded = info->GetLoadedList(table);
    for (std::size_t i = loaded.size(); i-- > 0;) {
        if (loaded[i].handle != id)
            continue;
        // Only the registry's reference goes: an object that others still hold stays valid
        // for them, and no stale handle can ever release a later object at the same address.
        tables[table][QGEIDSlot(id)].Release();
        freeSlots[table].push_back(QGEIDSlot(id));
        loaded.erase(loaded.begin() + std::ptrdiff_t(i));
        return false;
    }
    return ReportError(TossWhere, BIT(true), "Attempting to toss a file that hasn't been loaded or Make()'d.");
}

BIT Save(QGEID, BIT) { return ReportError(SaveWhere, BIT(true), "Saving game files is not allowed."); }

BIT Move(const LUCID&, const checked_string&)
{
    return ReportError(MoveWhere, BIT(true), "Moving game files is not allowed.");
}

BIT Wipe(const LUCID&) { return ReportError(WipeWhere, BIT(true), "Moving game files is not allowed."); }

LUCID Copy(const LUCID&, const checked_string&)
{
    return ReportError(CopyPathWhere, LUCID{}, "Copying game files is not allowed.");
}

LUCID Copy(const LUCID&) { return ReportError(CopyWhere, LUCID{}, "Copying game files is not allowed."); }

Sx<IQuilmFileHandler> MakeHandler(U32 type) { return MakeFileTypeHandler(type); }

void SetHandlerSource(HandlerSource source) { handlerSource = source; }
} // namespace CGameDataMaster
