#include "_FileTypeClasses/CGameDataMaster.h"

#include "Fwk/GameMemoryBudget.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "_DataClasses/DAudioGroup.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include <algorithm>
#include <array>
#include <tuple>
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

// What a slot's object is to the reclaimer: data that may be let go and read again (sprites,
// with tile sets, backgrounds and fonts, and sound groups) or other. Read once, as the slot takes
// the object: a refused reservation looks at every slot.
enum class Kind : U08
{
    Other,
    Sprite,
    Group,
};

// Beside each slot: when its object was last asked for, and, for an object let go while memory
// was short, the catalogue index of its file (-1 otherwise). Such a slot keeps its handle and its
// loaded record; its object is read again from the file when it is next asked for.
struct SlotUse
{
    U64 lastUse = 0;
    S32 dormantFile = -1;
    Kind kind = Kind::Other;
};
std::array<std::vector<SlotUse>, DataTableCount> uses;
U64 useClock = 0;
U64 frameMark = 0;

Sx<IQuilmFileHandler> Handler(U32 type) { return handlerSource ? handlerSource(type) : MakeHandler(type); }

Kind KindOf(const IGameData& object)
{
    if (dynamic_cast<const DSprite*>(&object))
        return Kind::Sprite;
    if (dynamic_cast<const DAudioGroup*>(&object))
        return Kind::Group;
    return Kind::Other;
}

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
    uses[table].resize(slots.size());
    uses[table][slot] = {++useClock, -1, KindOf(*object)};
    return MakeQGEID(table, slot);
}

// The object the handler reads from the record's file; null after a reported failure.
Sx<IGameData> Read(const char* where, const Sx<CFileInfo>& info, U32 type, U32 table)
{
    const Sx<IQuilmFileHandler> handler = Handler(type);
    if (!handler)
        return ReportError(where, Sx<IGameData>(), UnhandledText(type));
    Sx<IGameData> object;
    try {
        object = handler->Load(info, INT(table));
    } catch (exception& e) {
        // A refused type asked for by name is a failed load, not the end of the program.
        return ReportError(where, Sx<IGameData>(), e.message);
    }
    if (!object)
        return ReportError(where, Sx<IGameData>(), "There was a problem loading the file.");
    return object;
}

// The data that holds the game's memory and is never changed after its read, so that it may be
// let go and read again unchanged: sprites (with tile sets, backgrounds and fonts) and sound
// groups, while no part of them is in use. Levels and object engines change as a game runs.
BIT IsPlainFileData(const IGameData& object, Kind kind)
{
    switch (kind) {
    case Kind::Sprite: return !static_cast<const DSprite&>(object).PartsHeldElsewhere();
    case Kind::Group: return !static_cast<const DAudioGroup&>(object).TracksHeldElsewhere();
    case Kind::Other: break;
    }
    return false;
}

// Reads the object of a slot let go before; it keeps its slot and handle.
void Wake(U32 table, U32 slot)
{
    const S32 index = uses[table][slot].dormantFile;
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(index);
    if (!info)
        return;
    Sx<IGameData> object = Read(LoadLucidWhere, info, info->GetType(), table);
    if (!object)
        return;
    // Looked up again: the read may have loaded other files into the table.
    uses[table][slot].kind = KindOf(*object);
    tables[table][slot] = std::move(object);
    uses[table][slot].dormantFile = -1;
}

// Whether the object was read from a game's file on disk: the program's own resources (its fonts,
// held in memory) stay, so that the program's own windows never wait on a game's memory.
BIT IsFromGameFile(const IGameData& object)
{
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(object.GetId());
    return info && info->GetData() == nullptr && !info->IsMemoryOnly();
}

// The budget's reclaimer: lets go of plain file data of a game that only the registry holds and
// that was last asked for before the current frame (a pointer taken from it this frame may wait
// in the render queue), the longest unasked first, until `bytes` more fit the budget. A game that
// meets its budget may ask again and again, each time in vain: the tests that read a slot's own
// record come first, and the walk over a sprite's parts (hundreds in a font) last, so the
// program's own fonts cost a look each.
BIT ReclaimUnused(U64 bytes)
{
    std::vector<std::tuple<U64, U32, U32>> idle;
    for (U32 t = 0; t < DataTableCount; ++t)
        for (U32 s = 0; s < tables[t].size(); ++s) {
            const Sx<IGameData>& object = tables[t][s];
            const SlotUse& use = uses[t][s];
            if (object && use.kind != Kind::Other && use.lastUse < frameMark && object.Count() == 1 &&
                IsFromGameFile(*object) && IsPlainFileData(*object, use.kind))
                idle.emplace_back(use.lastUse, t, s);
        }
    std::sort(idle.begin(), idle.end());
    BIT freed = false;
    for (const auto& [lastUse, t, s] : idle) {
        if (freed && GameMemoryBudget::Used() + bytes <= GameMemoryBudget::Limit())
            break;
        uses[t][s].dormantFile = tables[t][s]->GetId();
        tables[t][s].Release();
        freed = true;
    }
    return freed;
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

    const Sx<IGameData> object = Read(where, info, type, table);
    if (!object)
        return NoQGEID;

    const QGEID handle = Store(table, object);
    info->GetLoadedList(table).push_back({handle, true, generation});
    info->SetMemoryOnly(false);
    return handle;
}
} // namespace

void Init() { GameMemoryBudget::SetReclaimer(&ReclaimUnused); }

void Exit()
{
    GameMemoryBudget::SetReclaimer(nullptr);
    for (U32 t = 0; t < DataTableCount; ++t) {
        tables[t].clear();
        freeSlots[t].clear();   // their slots are gone with the tables
        uses[t].clear();
    }
}

Sx<IGameData> Get(QGEID id)
{
    const U32 table = QGEIDTable(id), slot = QGEIDSlot(id);
    if (id == NoQGEID || table >= DataTableCount || slot >= tables[table].size())
        return {};
    if (!tables[table][slot] && uses[table][slot].dormantFile >= 0)
        Wake(table, slot);
    uses[table][slot].lastUse = ++useClock;
    return tables[table][slot];
}

void MarkFrame() { frameMark = ++useClock; }

BIT IsDormant(QGEID id)
{
    const U32 table = QGEIDTable(id), slot = QGEIDSlot(id);
    return id != NoQGEID && table < DataTableCount && slot < uses[table].size() && uses[table][slot].dormantFile >= 0;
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
    // A slot whose object was let go is tossed as it is: nothing is read again for it.
    const U32 table = QGEIDTable(id), slot = QGEIDSlot(id);
    const BIT valid = id != NoQGEID && table < DataTableCount && slot < tables[table].size();
    const Sx<IGameData> object = valid ? tables[table][slot] : Sx<IGameData>();
    const S32 file = object ? object->GetId() : valid ? uses[table][slot].dormantFile : -1;
    if (!object && file < 0)
        return ReportError(TossWhere, BIT(true), "The QGEID requested is invalid.");
    if (file == -1)
        return ReportError(TossWhere, BIT(true), NoSuchData);
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(file);
    if (!info)
        return ReportError(TossWhere, BIT(true), NoInfoText(file));
    std::vector<LoadedRecord>& loaded = info->GetLoadedList(table);
    for (std::size_t i = loaded.size(); i-- > 0;) {
        if (loaded[i].handle != id)
            continue;
        // Only the registry's reference goes: an object that others still hold stays valid
        // for them, and no stale handle can ever release a later object at the same address.
        tables[table][slot].Release();
        uses[table][slot].dormantFile = -1;
        freeSlots[table].push_back(slot);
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
