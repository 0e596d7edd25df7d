/*
 * Lists folders and copies, moves or deletes whole trees. The List and Visit functions without
 * "Entries of a folder as records" needs run through WalkFrom and Walk, which hand names or paths
 * to a file sink and a folder sink. Copy and move run through TransferFrom and TransferTree, which
 * recreate the folders and pass every file to CopyOne or MoveOne. ListFolderEntries,
 * ListFolderContents and VisitFolderContents read one folder through FolderReader, which adds
 * times and file types. Both recursive walks carry a stack of folder identities that keeps them
 * from going round in circles.
 */
#include "Fwk/FileTree.h"

#include "Platform/PlatFiles.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Platform/PlatFolders.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace
{
// Tells whether two paths lead to the same folder. Both numbers are needed, since inode numbers
// repeat from one device to another.
struct Identity
{
    U64 device = 0;
    U64 inode = 0;
    BIT operator==(const Identity&) const = default;
};

BIT IsFolder(const PlatFolderEntry& e) { return (e.attributes & PlatAttrFolder) != 0; }
// A linked or mounted folder is never reported nor entered.
BIT IsEnterable(const PlatFolderEntry& e) { return IsFolder(e) && !(e.attributes & PlatAttrLink); }
Identity IdentityOf(const PlatFolderEntry& e) { return {e.device, e.inode}; }

std::string WithSeparator(std::string path)
{
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

// The common preparation of the listings: program-relative, ending in '\'; empty when there is
// no path at all.
std::string ListedFolder(std::string folder)
{
    folder = ProgramRelativePath(std::move(folder));
    return folder.empty() ? folder : WithSeparator(std::move(folder));
}

// One walk over a prepared folder. Files and folders reach their sinks as names (one level) or
// full paths (recursive); `ancestors` holds the folders being walked, so a folder reached again
// through a bind mount ends that branch instead of looping.
template <class OnFile, class OnFolder>
void Walk(const std::string& folder, BIT recursive, OnFile onFile, OnFolder onFolder, std::vector<Identity>& ancestors)
{
    // The folder is read completely before a sink hears of its first entry.
    std::vector<PlatFolderEntry> entries;
    if (!PlatListFolder(folder, entries))
        return;
    for (const PlatFolderEntry& e : entries) {
        if (!IsFolder(e)) {
            // A link to a file has no folder attribute and is reported like any other file.
            onFile(recursive ? folder + e.name : e.name);
            continue;
        }
        if (!IsEnterable(e))
            continue;
        if (!recursive) {
            onFolder(e.name);
            continue;
        }
        const Identity id = IdentityOf(e);
        // `ancestors` holds just the way down from the start, so a folder that can be reached
        // through two sibling branches is reported in both; a meeting with one of its own
        // ancestors is what ends a branch.
        if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end())
            continue;
        const std::string sub = folder + e.name + '\\';
        // Reported before its contents, so a receiver learns of a parent ahead of its children.
        onFolder(sub);
        ancestors.push_back(id);
        Walk(sub, true, onFile, onFolder, ancestors);
        // Must match the push above, or later siblings would be compared with a folder the walk
        // has already left.
        ancestors.pop_back();
    }
}

template <class OnFile, class OnFolder>
void WalkFrom(std::string folder, BIT recursive, BIT includeStart, OnFile onFile, OnFolder onFolder)
{
    folder = ListedFolder(std::move(folder));
    if (folder.empty())
        return;
    std::vector<Identity> ancestors;
    Identity start;
    // The start belongs on the stack too, otherwise a bind mount of it further down would be
    // walked once more. If its identity cannot be read, the walk goes on without that entry.
    if (PlatFolderIdentity(folder, start.device, start.inode))
        ancestors.push_back(start);
    // Happens before the folder is read, so the start is reported even when it cannot be listed.
    if (includeStart)
        onFolder(folder);
    Walk(folder, recursive, onFile, onFolder, ancestors);
}

auto AppendTo(std::vector<std::string>& list)
{
    // Holds the list by reference, so the list must outlive the walk.
    return [&list](std::string path) { list.push_back(std::move(path)); };
}
constexpr auto Ignore = [](const std::string&) {};

// The copy and move walk: `transfer` handles one file; the destination's own folder is skipped,
// so copying a folder into itself ends.
template <class Transfer>
void TransferTree(std::string source, std::string destination, FailureList& failures, Transfer transfer,
                  std::vector<Identity>& ancestors, const Identity& target)
{
    source = WithSeparator(std::move(source));
    destination = WithSeparator(std::move(destination));
    // Made before the source is listed, so that empty folders are carried over as well.
    CreateFolderPath(destination);
    std::vector<PlatFolderEntry> entries;
    if (!PlatListFolder(source, entries))
        return;
    for (const PlatFolderEntry& e : entries) {
        if (!IsFolder(e)) {
            // The result is not needed here: a failure is already in `failures`, and the walk goes
            // on with the next file.
            transfer(source + e.name, destination + e.name, failures);
            continue;
        }
        const Identity id = IdentityOf(e);
        // Copying "C:\a\" into "C:\a\b\" finds b while listing a, because TransferFrom has just
        // created it; the comparison with `target` leaves it out, where entering it would copy b
        // into itself again and again.
        if (!IsEnterable(e) || id == target || std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end())
            continue;
        ancestors.push_back(id);
        TransferTree(source + e.name + '\\', destination + e.name + '\\', failures, transfer, ancestors, target);
        ancestors.pop_back();
    }
}

template <class Transfer>
BIT TransferFrom(std::string source, std::string destination, FailureList& failures, Transfer transfer)
{
    // Nothing is done without both paths; the result then reflects what the list held before the
    // call.
    if (source.empty() || destination.empty())
        return !failures.empty();
    source = WithSeparator(std::move(source));
    destination = WithSeparator(std::move(destination));
    // Has to exist before its identity is asked for below.
    CreateFolderPath(destination);
    std::vector<Identity> ancestors;
    Identity start, target;
    if (PlatFolderIdentity(source, start.device, start.inode))
        ancestors.push_back(start);
    PlatFolderIdentity(destination, target.device, target.inode);
    TransferTree(source, destination, failures, transfer, ancestors, target);
    return !failures.empty();
}

// CopyFileTo is overloaded, so its bare name could not be passed as a template argument; this
// function picks the overload that records failures. MoveOne does the same for MoveFileTo.
BIT CopyOne(const std::string& from, const std::string& to, FailureList& failures)
{
    return CopyFileTo(from, to, failures);
}
BIT MoveOne(const std::string& from, const std::string& to, FailureList& failures)
{
    return MoveFileTo(from, to, failures);
}

std::string WithAnySeparator(std::string path)
{
    // Accepts '/' where WithSeparator would append a second separator: from "x/a/\" GetFolderName
    // would read an empty name instead of "a".
    if (path.empty() || (path.back() != '\\' && path.back() != '/'))
        path += '\\';
    return path;
}
} // namespace

namespace
{
// One reading of a folder: its files to the sink, and the names of the folders it may enter
// when asked for them. The files of one extension share the type entry the first of them found,
// as the file-type manager would give it to each; per-file types are looked up for every file.
class FolderReader final : public PlatFolderSink
{
public:
    // Types are shared only if the folder ends in a separator or is empty, since otherwise folder
    // and name run together: "C:\a.b" and "c" join to "C:\a.bc" with the extension "bc", while the
    // name alone has none. `folder` and `files` are kept as references and must outlive the
    // reader.
    FolderReader(const std::string& folder, FolderFileSink& files, std::vector<std::string>* folders)
        : folder_(folder), files_(files), folders_(folders),
          shareTypes_(folder.empty() || folder.back() == '\\' || folder.back() == '/')
    {
    }

    void Expect(std::size_t count) override { files_.Expect(count); }

    void Add(PlatFolderEntry& e) override
    {
        if (IsFolder(e)) {
            if (folders_ && IsEnterable(e))
                folders_->push_back(std::move(e.name));
            return;
        }
        CTimeStamp created, modified;
        created.FromFileTime(e.createdLocal);
        modified.FromFileTime(e.modifiedLocal);
        // Looked up before the sink is called, as the sink may take the name; EntrySink does.
        Sx<CFileTypeEntry> type = TypeOf_(e.name);
        files_.Add(e.name, e.size, e.attributes, created, modified, type);
    }

private:
    // The shared types are searched one by one for every file, and this bounds that search.
    // Extensions beyond the limit are looked up anew for each file, with the same outcome.
    static constexpr std::size_t SharedTypesMax = 32;

    // The name's extension as GetFileExtension gives it for the folder's path and the name.
    static std::string_view ExtensionOf_(std::string_view name)
    {
        // Must agree with GetFileExtension, which cuts at the last separator of either kind, even
        // one inside a reported name. The result is a view into `name` and lives no longer than
        // it.
        const std::size_t separator = name.find_last_of("\\/");
        if (separator != std::string_view::npos)
            name.remove_prefix(separator + 1);
        const std::size_t dot = name.rfind('.');
        return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    }

    // With a.txt, b.txt and c.TXT in one folder, the manager is asked for a.txt, the kept entry
    // serves b.txt, and c.TXT causes a second lookup because the comparison heeds case.
    Sx<CFileTypeEntry> TypeOf_(const std::string& name)
    {
        const std::string_view extension = ExtensionOf_(name);
        if (shareTypes_)
            for (const auto& [key, type] : types_)
                if (key == extension)
                    return type;
        const std::string path = folder_ + name;
        Sx<CFileTypeEntry> type = CFileTypeManager::Get(GetFileExtension(path), path, true);
        // A per-file type belongs to its one file and must not be handed to the next with the same
        // extension. The key is stored as a copy, since `extension` points into a name that the
        // sink may take.
        if (shareTypes_ && !type->IsPerFile() && types_.size() < SharedTypesMax)
            types_.emplace_back(std::string(extension), type);
        return type;
    }

    const std::string& folder_;
    FolderFileSink& files_;
    std::vector<std::string>* folders_;
    const BIT shareTypes_;
    std::vector<std::pair<std::string, Sx<CFileTypeEntry>>> types_;
};

// The files as SDirEntry records.
class EntrySink final : public FolderFileSink
{
public:
    EntrySink(const std::string& folder, std::vector<SDirEntry>& list) : folder_(folder), list_(list) {}
    // The count includes sub-folders, so the space reserved may exceed the number of files.
    void Expect(std::size_t count) override { list_.reserve(count); }
    void Add(std::string& name, U64 size, U32 attributes, const CTimeStamp& created, const CTimeStamp& modified,
             Sx<CFileTypeEntry>& fileType) override
    {
        // Name and type are moved into the record, leaving the reader's own variables spent.
        list_.emplace_back(folder_, std::move(name), size, attributes, created, modified, std::move(fileType));
    }

private:
    const std::string& folder_;
    std::vector<SDirEntry>& list_;
};

// A folder that cannot be read gives the sink nothing.
void ReadFolder(const std::string& folder, FolderFileSink& files, std::vector<std::string>* folders)
{
    if (folder.empty())
        return;
    FolderReader reader(folder, files, folders);
    (void)PlatVisitFolder(folder, reader);
}
} // namespace

void ListFolderEntries(const std::string& folder, std::vector<SDirEntry>& list)
{
    list.clear();
    EntrySink sink(folder, list);
    // Without a folder list the reader passes over the sub-folders.
    ReadFolder(folder, sink, nullptr);
}

void ListFolderContents(const std::string& folder, std::vector<SDirEntry>& files, std::vector<std::string>& folders)
{
    files.clear();
    EntrySink sink(folder, files);
    ReadFolder(folder, sink, &folders);
}

void VisitFolderContents(const std::string& folder, FolderFileSink& files, std::vector<std::string>& folders)
{
    ReadFolder(folder, files, &folders);
}

void ListFiles(std::string folder, std::vector<std::string>& list) { WalkFrom(std::move(folder), false, false, AppendTo(list), Ignore); }
void ListFolders(std::string folder, std::vector<std::string>& list) { WalkFrom(std::move(folder), false, false, Ignore, AppendTo(list)); }
// One list serves both sinks, so files and folders stay mixed in the order they were read.
void ListEntries(std::string folder, std::vector<std::string>& list) { WalkFrom(std::move(folder), false, false, AppendTo(list), AppendTo(list)); }
void ListFilesRecursive(std::string folder, std::vector<std::string>& list) { WalkFrom(std::move(folder), true, false, AppendTo(list), Ignore); }
void ListFoldersRecursive(std::string folder, std::vector<std::string>& list, BIT includeStart)
{
    WalkFrom(std::move(folder), true, includeStart, Ignore, AppendTo(list));
}
void ListTreeRecursive(std::string folder, std::vector<std::string>& files, std::vector<std::string>& folders,
                       BIT includeStart)
{
    WalkFrom(std::move(folder), true, includeStart, AppendTo(files), AppendTo(folders));
}

// PathVisitor is a plain function pointer, so a visitor cannot carry captured state; the List
// functions use AppendTo's lambda for that.
void VisitFiles(std::string folder, PathVisitor visit) { WalkFrom(std::move(folder), false, false, visit, Ignore); }
void VisitFolders(std::string folder, PathVisitor visit) { WalkFrom(std::move(folder), false, false, Ignore, visit); }
void VisitEntries(std::string folder, PathVisitor visit) { WalkFrom(std::move(folder), false, false, visit, visit); }
void VisitFilesRecursive(std::string folder, PathVisitor visit) { WalkFrom(std::move(folder), true, false, visit, Ignore); }
void VisitFoldersRecursive(std::string folder, PathVisitor visit, BIT includeStart)
{
    WalkFrom(std::move(folder), true, includeStart, Ignore, visit);
}
void VisitTreeRecursive(std::string folder, PathVisitor visitFile, PathVisitor visitFolder, BIT includeStart)
{
    WalkFrom(std::move(folder), true, includeStart, visitFile, visitFolder);
}

BIT CopyTree(std::string source, std::string destination, FailureList& failures)
{
    return TransferFrom(std::move(source), std::move(destination), failures, CopyOne);
}

BIT MoveTree(std::string source, std::string destination, FailureList& failures, BIT deleteSource)
{
    // `source` is copied, not moved, because the removal below still needs it. Any entry in
    // `failures`, even one left from an earlier call, ends here with true and keeps the source.
    if (TransferFrom(source, std::move(destination), failures, MoveOne))
        return true;
    if (deleteSource && !source.empty()) {
        if (source.back() == '\\' || source.back() == '/')
            source.pop_back();
        DeleteFolderTree(source);
    }
    // False means that no failure was recorded; it does not tell whether the emptied source could
    // be removed.
    return false;
}

// Expects full paths: the prefix exempts them from the program-relative join, so a relative one
// would not be looked up under the program's folder.
BIT CopyFolderContents(const std::string& source, const std::string& destination, FailureList& failures)
{
    return CopyTree(AddLongPathPrefix(source), AddLongPathPrefix(destination), failures);
}

BIT MoveFolderContents(const std::string& source, const std::string& destination, FailureList& failures)
{
    return MoveTree(AddLongPathPrefix(source), AddLongPathPrefix(destination), failures, true);
}

BIT CopyFolderTo(std::string sourceFolder, std::string destinationParent, FailureList& failures)
{
    // The separator must be there before GetFolderName is asked: "C:\a\b" becomes "C:\a\b\" and
    // gives "b", so with the parent "D:\x" the target is "D:\x\b\". Without it the name would come
    // out as "a".
    sourceFolder = WithAnySeparator(std::move(sourceFolder));
    const std::string target = WithAnySeparator(std::move(destinationParent)) + GetFolderName(sourceFolder) + '\\';
    return CopyTree(AddLongPathPrefix(sourceFolder), AddLongPathPrefix(target), failures);
}

BIT MoveFolderTo(std::string sourceFolder, std::string destinationParent, FailureList& failures)
{
    sourceFolder = WithAnySeparator(std::move(sourceFolder));
    const std::string target = WithAnySeparator(std::move(destinationParent)) + GetFolderName(sourceFolder) + '\\';
    // The final argument has the source folder removed once the transfer ends with an empty
    // failure list.
    return MoveTree(AddLongPathPrefix(sourceFolder), AddLongPathPrefix(target), failures, true);
}

// True means success here, the reverse of the copy and move functions. An empty path is refused
// with false, and %NAME% references are not expanded.
BIT DeleteFolderTree(std::string folder)
{
    folder = ProgramRelativePath(std::move(folder));
    return !folder.empty() && PlatDeleteTree(folder);
}
