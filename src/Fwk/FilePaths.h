#pragma once
// Paths and single-file operations. Paths are UTF-8 texts; '\' and '/' both separate, and every
// separator added here is '\' (the platform maps it). Relative paths name places under the
// program's folder. Rename, move and copy return true when they FAILED; so do create and delete.
// Nothing here throws, logs or shows a message.

#include "Main/Types/QTypes.h"
#include "Fwk/StringUtils.h"

#include <string>
#include <vector>

// The caller's list of source paths whose move or copy failed; entries are only ever appended.
using FailureList = std::vector<std::string>;

constexpr const char* LongPathPrefix = "\\\\?\\";
constexpr const char* MyComputer = "My Computer";

// Taking paths apart (text only).
std::string GetFolderPart(const std::string& path);   // up to and including the last separator
std::string GetFileNamePart(const std::string& path); // after the last separator
std::string GetFileTitle(const std::string& path);    // file name without its last extension
std::string GetFileExtension(const std::string& path);
std::string GetParentFolder(const std::string& folder); // "My Computer" above drive level
std::string GetFolderName(const std::string& folder);
std::string AddLongPathPrefix(const std::string& path);
std::string RemoveLongPathPrefix(const std::string& path);
WideText AddLongPathPrefixWide(const WideText& path);
WideText RemoveLongPathPrefixWide(const WideText& path);
std::string NormalizePath(const std::string& path);

// The program's location; asked of the system on every call.
std::string GetModuleFilePath();
std::string GetModuleFolder(); // ends with its separator

// The program-relative rule: a path of two or more characters that is neither absolute ('/'
// first), nor on a drive (':' second), nor long-prefixed is joined to the program's folder.
std::string ProgramRelativePath(std::string path);
// Every %NAME% of a defined environment variable replaced by its value.
std::string ExpandPath(const std::string& path);

BIT FileExists(std::string path);
BIT FolderExists(std::string path);
// Last-write time as a file time; 0 when it cannot be read.
U64 GetFileWriteTime(const std::string& path);
// -1 when a is older than b, 0 when equal, 1 when newer; a time that cannot be read counts as 0.
INT CompareFileWriteTimes(const std::string& a, const std::string& b);

BIT CreateFolder(std::string path);
BIT CreateFolderPath(std::string path);
BIT DeleteFileAt(std::string path);
// Renames within the path's own folder (a trailing separator is dropped first); `newPath`, when
// given, receives the new full path.
BIT RenameFile(std::string path, const std::string& newName, std::string* newPath = nullptr);
BIT RenameInFolder(std::string folder, const std::string& oldName, const std::string& newName);
// Moves never replace; across devices a file is copied and the source removed.
BIT MoveFileTo(const std::string& source, const std::string& destination, FailureList& failures);
BIT MoveFileTo(const std::string& source, const std::string& destination);
BIT MoveFileToFolder(const std::string& source, std::string folder, FailureList& failures);
// Copies replace an existing destination file.
BIT CopyFileTo(const std::string& source, const std::string& destination, FailureList& failures);
BIT CopyFileTo(const std::string& source, const std::string& destination);
BIT CopyFileToFolder(const std::string& source, std::string folder, FailureList& failures);

// Cleaning names a user typed; each rewrites its text and returns whether it changed.
BIT SanitizeFileName(std::string& name);
BIT SanitizeFileExtension(std::string& extension);
BIT SanitizeFileNameAndExtension(std::string& name);
