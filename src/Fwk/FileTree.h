#pragma once
// Folder listings and whole-tree copy, move and delete, completing the path operations of
// FilePaths.h. Listings report nothing for a folder they cannot read, skip "." and ".." and
// never enter a linked or mounted folder (nor one they have met already on the same walk).
// Names are reported as the system holds them, control characters included, so each one opens
// its file; strip them only where a name is shown.
// Lists are appended to, never emptied (but ListFolderEntries). Main thread only.

#include "Fwk/FilePaths.h"
#include "Fwk/SDirEntry.h"

#include <string>
#include <vector>

// Receives its own copy of one name or path.
using PathVisitor = void (*)(std::string);

// The files (not subfolders) of `folder`, which must end in a separator; the list is emptied
// first. The path is used as given.
void ListFolderEntries(const std::string& folder, std::vector<SDirEntry>& list);
// One reading of the folder for both: its files as ListFolderEntries gives them (the list is
// emptied first), and the names of its sub-folders as ListFolders gives them (appended).
void ListFolderContents(const std::string& folder, std::vector<SDirEntry>& files, std::vector<std::string>& folders);
// The same reading with the files handed over one at a time, for a caller that keeps them in a
// form of its own (a file view's rows) instead of SDirEntry: Expect receives the number of
// names read, Add each file as its entry would hold it; Add may take the name and the type.
class FolderFileSink
{
public:
    virtual void Expect(std::size_t count) = 0;
    virtual void Add(std::string& name, U64 size, U32 attributes, const CTimeStamp& created,
                     const CTimeStamp& modified, Sx<CFileTypeEntry>& fileType) = 0;

protected:
    ~FolderFileSink() = default;
};
void VisitFolderContents(const std::string& folder, FolderFileSink& files, std::vector<std::string>& folders);

// One level: names. Recursive: full paths, folders ending in '\', depth first in file-system
// order; `includeStart` reports the start folder itself first.
void ListFiles(std::string folder, std::vector<std::string>& list);
void ListFolders(std::string folder, std::vector<std::string>& list);
void ListEntries(std::string folder, std::vector<std::string>& list);
void ListFilesRecursive(std::string folder, std::vector<std::string>& list);
void ListFoldersRecursive(std::string folder, std::vector<std::string>& list, BIT includeStart);
void ListTreeRecursive(std::string folder, std::vector<std::string>& files, std::vector<std::string>& folders,
                       BIT includeStart);
void VisitFiles(std::string folder, PathVisitor visit);
void VisitFolders(std::string folder, PathVisitor visit);
void VisitEntries(std::string folder, PathVisitor visit);
void VisitFilesRecursive(std::string folder, PathVisitor visit);
void VisitFoldersRecursive(std::string folder, PathVisitor visit, BIT includeStart);
void VisitTreeRecursive(std::string folder, PathVisitor visitFile, PathVisitor visitFolder, BIT includeStart);

// Tree operations: every file is attempted; the source path of each one that failed is appended
// to `failures`, and the result is true when `failures` is not empty afterwards.
BIT CopyTree(std::string source, std::string destination, FailureList& failures);
// Moves never replace a file; with `deleteSource`, a fully moved source tree is removed.
BIT MoveTree(std::string source, std::string destination, FailureList& failures, BIT deleteSource);
BIT CopyFolderContents(const std::string& source, const std::string& destination, FailureList& failures);
BIT MoveFolderContents(const std::string& source, const std::string& destination, FailureList& failures);
// The source folder itself, with its tree, into the destination parent.
BIT CopyFolderTo(std::string sourceFolder, std::string destinationParent, FailureList& failures);
BIT MoveFolderTo(std::string sourceFolder, std::string destinationParent, FailureList& failures);

// Deletes the folder with everything in it, read-only files included; true when the folder
// itself was removed. Links inside are removed as links, their targets kept; a mount inside,
// or an entry that cannot be deleted, stops it and leaves the rest in place.
BIT DeleteFolderTree(std::string folder);
