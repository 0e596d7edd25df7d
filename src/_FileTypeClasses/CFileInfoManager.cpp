#include "Fwk/FileTypeIds.h"
#include "_FileTypeClasses/CFileInfoManager.h"

#include "Fwk/CFileIO.h"
#include "Fwk/FilePaths.h"
#include "Fwk/InternalResources.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatFolderList.h"
#include "Platform/PlatFolderWatch.h"
#include "Platform/PlatWindow.h"

#include <algorithm>
#include <map>

namespace CFileInfoManager
{
namespace
{
constexpr U32 NotFound = 0x80000000u;   // set in a search result: the rest is the insertion point
constexpr U32 WholeBody = 0xFFFFFFFFu;
constexpr const char* ScanFileWhere = "static void CFileInfoManager::ScanFile_(std::string, U08*, U32)";

std::vector<Sx<CFileInfo>> catalogue;
std::vector<S32> lucidIndex;   // catalogue indexes in LUCID order
std::vector<S32> pathIndex;    // catalogue indexes in path order; equal paths may repeat
PlatFolderWatch watch;
std::string root;
// Paths whose scan failed and was reported, with the state they were in: reported again only
// once they change.
std::map<std::string, PlatFileStamp> failedPaths;
// Files on disk that declare the LUCID of a record kept from another file on disk: the file a
// record's load falls back on when its own file cannot be loaded.
struct Twin
{
    LUCID id;
    std::string path;
};
std::vector<Twin> twins;
LucidSource lucidSource = &GenerateLUCID;

// LUCIDs order as six 32-bit words, each little-endian, compared from the first word on.
S32 CompareLucids(const LUCID& a, const LUCID& b)
{
    for (U32 w = 0; w < 24; w += 4) {
        const U32 x = U32(a.bytes[w]) | U32(a.bytes[w + 1]) << 8 | U32(a.bytes[w + 2]) << 16 | U32(a.bytes[w + 3]) << 24;
        const U32 y = U32(b.bytes[w]) | U32(b.bytes[w + 1]) << 8 | U32(b.bytes[w + 2]) << 16 | U32(b.bytes[w + 3]) << 24;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// The first position whose record is not below the key, and whether that record equals it.
template <class Compare>
S32 Search(const std::vector<S32>& index, Compare compare)
{
    std::size_t low = 0, high = index.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (compare(*catalogue[std::size_t(index[mid])]) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    const BIT equal = low < index.size() && compare(*catalogue[std::size_t(index[low])]) == 0;
    return equal ? S32(low) : S32(U32(low) | NotFound);
}

S32 SearchLucid_(const LUCID& id)
{
    return Search(lucidIndex, [&](const CFileInfo& r) { return CompareLucids(r.Lucid(), id); });
}

S32 SearchPath_(const std::string& path)
{
    return Search(pathIndex, [&](const CFileInfo& r) { return r.Path().compare(path); });
}

std::size_t Position(S32 searchResult) { return std::size_t(U32(searchResult) & ~NotFound); }

void InsertIntoPathIndex(S32 index)
{
    const auto at = pathIndex.begin() + std::ptrdiff_t(Position(SearchPath_(catalogue[std::size_t(index)]->Path())));
    pathIndex.insert(at, index);
}

void EraseFromPathIndex(S32 index)
{
    for (std::size_t at = Position(SearchPath_(catalogue[std::size_t(index)]->Path())); at < pathIndex.size(); ++at)
        if (pathIndex[at] == index) {
            pathIndex.erase(pathIndex.begin() + std::ptrdiff_t(at));
            return;
        }
}

// Whether a new copy of a catalogued LUCID takes the catalogued record's place.
BIT Replaces(const CFileInfo& catalogued, const CFileInfo& added)
{
    if (catalogued.IsRemoved() || catalogued.IsInContainer())
        return true;
    return !added.IsInContainer() && added.GetWriteTime() > catalogued.GetWriteTime();
}

// Two live files on disk with one LUCID: the one that loses the merge is kept as a twin, and
// the clash is logged the first time it is seen.
void NoteTwin(const CFileInfo& catalogued, const CFileInfo& added, BIT replaced)
{
    if (catalogued.IsRemoved() || catalogued.IsInContainer() || added.IsInContainer() ||
        catalogued.GetData() != nullptr || added.GetData() != nullptr || catalogued.Path() == added.Path())
        return;
    const std::string& kept = replaced ? added.Path() : catalogued.Path();
    const std::string& other = replaced ? catalogued.Path() : added.Path();
    const LUCID id = catalogued.Lucid();
    const auto same = [&](const Twin& t) { return t.id == id && (t.path == other || t.path == kept); };
    const auto found = std::find_if(twins.begin(), twins.end(), same);
    if (found != twins.end()) {
        found->path = other;
        return;
    }
    twins.push_back({id, other});
    LogLine("The files " + LogQuoted(kept) + " and " + LogQuoted(other) + " both declare the LUCID " +
            LUCIDToText(id) + "; " + LogQuoted(kept) + " is used, " + LogQuoted(other) +
            " when the first cannot be loaded.");
}

void Merge(CFileInfo& catalogued, CFileInfo&& added)
{
    const BIT replaces = Replaces(catalogued, added);
    NoteTwin(catalogued, added, replaces);
    if (replaces) {
        const BIT moved = catalogued.Path() != added.Path();
        const BIT retyped = catalogued.GetType() != added.GetType();
        if (moved)
            EraseFromPathIndex(catalogued.GetIndex());
        catalogued.TakeFileOf(std::move(added));
        if (moved)
            InsertIntoPathIndex(catalogued.GetIndex());
        // Objects loaded as the old type must not answer a request for the new one.
        if (retyped && catalogued.GetGeneration() < 0xFFFFFFFEu)
            catalogued.RaiseGeneration(catalogued.GetGeneration() + 1);
    }
    catalogued.SetRemoved(false);
}

// Reads a 64-byte header or bundle entry; false when the range holds no bytes.
BIT ReadRange(const std::string& path, U32 offset, const U08* data, U32 size, CFileIO& io)
{
    io.Close();
    (void)io.Open(path, offset, ContainerHeaderSize, data, size);
    return io.Size() != 0;
}

CFileInfo NewRecord(const std::string& path, const U08* data, U32 size)
{
    CFileInfo record;
    record.SetPath(path);
    record.SetData(data);
    record.SetDataSize(data ? size : 0);
    return record;
}

void ScanBundleEntries_(const std::string& path, const U08* data, U32 size, U32 count, CFileIO& io)
{
    U64 body = ContainerHeaderSize + U64(BundleEntrySize) * count;
    for (U32 i = 0; i < count; ++i) {
        if (!ReadRange(path, ContainerHeaderSize + BundleEntrySize * i, data, size, io))
            return;   // the directory is cut short
        const U32 length = U32(io.ReadUBE(4).Value());
        const U32 type = U32(io.ReadUBE(4).Value());
        const LUCID id = io.ReadLUCID().Value();
        const SStampRecord stamp = io.ReadStamps().Value();
        if (type == RemovedBundleEntry)
            continue;
        // Bodies are addressed by 32-bit fields, and a length of all ones would read as "to
        // the end": neither such a body nor any after it can be reached.
        if (length == WholeBody || body + length > WholeBody)
            return;
        CFileInfo record = NewRecord(path, data, size);
        record.SetDataOffset(U32(body));
        record.SetEntrySize(length);
        record.SetType(type & 0xFF);
        record.SetLucid(id);
        record.SetStamp(stamp);
        record.SetInContainer(true);
        Add(std::move(record));
        body += length;
    }
}

// Marks every live record of a disk path removed (its file vanished while being read).
void MarkPathRemoved(const std::string& path)
{
    for (S32 at = FindPath(path); at >= 0; at = FindPath(path))
        catalogue[std::size_t(at)]->SetRemoved(true);
}
} // namespace

BIT ScanFile_(const std::string& path, const U08* data, U32 size)
{
    if (data == nullptr && !IsGamePath(path))
        return true;
    CFileIO io;
    try {
        CanThrowScope scope;
        if (!ReadRange(path, 0, data, size, io))
            return true;
        const U32 value = io.ReadHeader(ContainerMagic).Value();
        if (value == 0xFFFFFFFFu)
            return true;   // not a game file
        CFileInfo record = NewRecord(path, data, size);
        record.SetLucid(io.ReadLUCID().Value());
        record.SetStamp(io.ReadStamps().Value());
        const BIT bundle = (value & 0xFFFF) != 0;
        record.SetType(bundle ? FileType::Cql : value >> 16);
        record.SetCount(bundle ? value : 0);
        Add(std::move(record));
        if (bundle)
            ScanBundleEntries_(path, data, size, value, io);
        return true;
    } catch (exception&) {
        io.Close();
    }
    // A file that went away between the listing and the read was removed, not unreadable.
    if (data == nullptr && !FileExists(path)) {
        MarkPathRemoved(path);
        return true;
    }
    ReportError(ScanFileWhere,
                "There was a problem reading the file \"" + LogQuoted(path) + "\".");
    return false;
}

namespace
{
void ScanBuiltInResources_(const std::string& folder)
{
    const auto table = InternalResourceTable();
    for (std::size_t i = table.size(); i-- > 0;) {
        if (table[i].flag == 0)
            continue;
        const std::string path = folder + table[i].name;
        try {
            CanThrowScope scope;
            const SResData bytes = LoadInternalResource(table[i].name).Value();
            ScanFile_(path, bytes.data, bytes.size);
        } catch (exception&) {
            ReportError(ScanFileWhere,
                        "There was a problem reading the file \"" + LogQuoted(path) + "\".");
        }
    }
}

// Scans every listed file whose path has no live record, from the last listed to the first.
void ScanNewPaths_()
{
    std::vector<std::string> paths;
    if (!PlatListFilesRecursive(root, paths))
        return;
    for (std::size_t i = paths.size(); i-- > 0;) {
        // A close asked for during the scan ends it: the program is about to end.
        if (PlatWindow::CloseRequested())
            return;
        const std::string& path = paths[i];
        if (FindPath(path) >= 0 || !IsGamePath(path))
            continue;
        PlatFileStamp stamp;
        const BIT stamped = PlatGetFileStamp(path, stamp);
        const auto failed = failedPaths.find(path);
        if (failed != failedPaths.end() && stamped && failed->second == stamp)
            continue;   // reported already, and unchanged since
        if (ScanFile_(path, nullptr, 0))
            failedPaths.erase(path);
        else if (stamped)
            failedPaths[path] = stamp;
    }
}
} // namespace

void ScanAll() { ScanAll(GetModuleFolder()); }

void ScanAll(const std::string& folder)
{
    Clear();
    root = folder;
    // Watching starts before the listing, so a file that appears during the scan is polled.
    (void)watch.Open(folder);
    ScanNewPaths_();
    ScanBuiltInResources_(folder);
}

void Add(CFileInfo record)
{
    const S32 found = SearchLucid_(record.Lucid());
    if (found >= 0) {
        Merge(*catalogue[std::size_t(lucidIndex[std::size_t(found)])], std::move(record));
        return;
    }
    const S32 index = S32(catalogue.size());
    record.SetIndex(index);
    record.SetRemoved(false);
    catalogue.push_back(Sx<CFileInfo>(SITE_NEW CFileInfo(std::move(record))));
    lucidIndex.insert(lucidIndex.begin() + std::ptrdiff_t(Position(found)), index);
    InsertIntoPathIndex(index);
}

S32 AddNew(const std::string& path, U32 type, const LUCID& id)
{
    const S32 index = S32(catalogue.size());
    CFileInfo record;
    record.SetIndex(index);
    record.SetPath(path);
    record.SetType(type);
    record.SetMemoryOnly(true);
    record.SetLucid(id != LUCID{} ? id : lucidSource());
    Add(std::move(record));
    return index;
}

void SetLucidSource(LucidSource source) { lucidSource = source ? source : &GenerateLUCID; }

void Poll()
{
    std::vector<std::string> touched;
    if (!watch.Drain(touched))
        return;
    std::sort(touched.begin(), touched.end());
    // A file written or made anew at a known path may now hold other files: its records are
    // taken as gone and the path is scanned again, which brings back what is still there.
    std::vector<S32> rescanned;
    for (const Sx<CFileInfo>& record : catalogue) {
        if (record->IsRemoved() || record->IsMemoryOnly() || record->GetData() != nullptr)
            continue;
        if (std::binary_search(touched.begin(), touched.end(), record->Path())) {
            record->SetRemoved(true);
            rescanned.push_back(record->GetIndex());
        } else if (!FileExists(record->Path())) {
            // Data loaded into table 2 may still need the record.
            if (!record->GetLoadedList(2).empty())
                record->SetMemoryOnly(true);
            else
                record->SetRemoved(true);
        }
    }
    ScanNewPaths_();
    for (S32 index : rescanned) {
        CFileInfo& record = *catalogue[std::size_t(index)];
        if (record.IsRemoved() && !record.GetLoadedList(2).empty()) {
            record.SetRemoved(false);
            record.SetMemoryOnly(true);
        }
    }
}

Sx<CFileInfo> GetInfo(S32 index)
{
    if (index < 0 || std::size_t(index) >= catalogue.size() || catalogue[std::size_t(index)]->IsRemoved())
        return {};
    return catalogue[std::size_t(index)];
}

S32 FindLucid(const LUCID& id)
{
    const S32 found = SearchLucid_(id);
    if (found < 0)
        return -1;
    const S32 index = lucidIndex[std::size_t(found)];
    return catalogue[std::size_t(index)]->IsRemoved() ? -1 : index;
}

S32 FindPath(const std::string& path)
{
    const S32 found = SearchPath_(path);
    if (found < 0)
        return -1;
    for (std::size_t at = std::size_t(found); at < pathIndex.size(); ++at) {
        const CFileInfo& record = *catalogue[std::size_t(pathIndex[at])];
        if (record.Path() != path)
            break;
        if (!record.IsRemoved())
            return record.GetIndex();
    }
    return -1;
}

BIT TakeTwin(S32 index)
{
    const Sx<CFileInfo> record = GetInfo(index);
    if (!record || !record->IsDamaged() || record->IsInContainer() || record->GetData() != nullptr)
        return false;
    const LUCID id = record->Lucid();
    const std::string failed = record->Path();
    // A twin found damaged before is passed by until it changes.
    const auto knownDamaged = [](const std::string& path) {
        const auto found = failedPaths.find(path);
        PlatFileStamp stamp;
        return found != failedPaths.end() && PlatGetFileStamp(path, stamp) && found->second == stamp;
    };
    for (auto twin = twins.begin(); twin != twins.end();) {
        if (twin->id != id || twin->path == failed || knownDamaged(twin->path)) {
            ++twin;
            continue;
        }
        const std::string path = twin->path;
        twin = twins.erase(twin);
        // The record taken as gone, the twin's header merges into it in its place.
        record->SetRemoved(true);
        (void)ScanFile_(path, nullptr, 0);
        if (!record->IsRemoved() && record->Path() == path) {
            // The failed file stays out until it changes, as a file whose scan failed.
            if (PlatFileStamp stamp; PlatGetFileStamp(failed, stamp))
                failedPaths[failed] = stamp;
            if (record->GetGeneration() < 0xFFFFFFFEu)
                record->RaiseGeneration(record->GetGeneration() + 1);
            LogLine("The file " + LogQuoted(failed) + " is damaged; " + LogQuoted(path) +
                    " of the same LUCID is used in its place.");
            // The damaged file stays a twin, to be taken again once it changes.
            twins.push_back({id, failed});
            return true;
        }
        record->SetRemoved(false);
        twin = twins.begin();
    }
    return false;
}

S32 Count() { return S32(catalogue.size()); }

BIT IsGamePath(const std::string& path)
{
    return !root.empty() && path.starts_with(root) && PlatStaysInside(root, path);
}

std::vector<Sx<CFileInfo>> ListByType(U32 type)
{
    std::vector<Sx<CFileInfo>> list;
    for (const Sx<CFileInfo>& record : catalogue)
        if (record->GetType() == type)
            list.push_back(record);
    return list;
}

std::vector<Sx<CFileInfo>> ListByFolder(const std::string& folder, BIT skipBundles)
{
    std::vector<Sx<CFileInfo>> list;
    for (const Sx<CFileInfo>& record : catalogue) {
        if (record->GetData() != nullptr || !record->Path().starts_with(folder))
            continue;
        if (skipBundles && record->GetType() == FileType::Cql)
            continue;
        list.push_back(record);
    }
    return list;
}

void Dump()
{
    LogLine("\r\nList of available QUILM files:");
    for (const Sx<CFileInfo>& record : catalogue)
        LogLine("Type[" + IntToHexText(record->GetType(), 2) + "] " + LUCIDToText(record->Lucid()) +  " at " +
                LogQuoted(record->Path()) + "\\" + IntToHexText(record->GetDataOffset(), 8));
    LogLine("");
}

void Clear()
{
    catalogue.clear();
    lucidIndex.clear();
    pathIndex.clear();
    failedPaths.clear();
    twins.clear();
    watch.Close();
}
} // namespace CFileInfoManager
