#pragma once
// What the three file dialogs (HOpenFile, HSaveFile, HPickFolder) share with their users: the
// folder texts they work with and the answer of a refused request. A dialog's folder is an
// absolute path ending in '/' (either separator is accepted at its end), or the computer level
// "My Computer". Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/FileDialogResult.h"

#include <string>
#include <vector>

// The folder a request starts in: the program's folder (tests may set another; empty restores it).
std::string DialogStartFolder();
void SetDialogStartFolder_(std::string folder);

// The text as a dialog folder: "My Computer" stays; anything else is made absolute against the
// start folder, "." and ".." components resolved (never above "/"), repeated separators joined,
// and a final '/' added.
std::string DialogFolderText(const std::string& text);

// The types a filter text names: its pieces between blanks, in order, empty pieces dropped.
std::vector<std::string> FilterTypes(const std::string& filter);
// Whether the type of that key (lower case; "*" for all files) shows the file of that name: its
// extension, lower-cased, equals the key byte for byte.
BIT TypeShowsFile(const std::string& key, const std::string& name);

// The answer of a request that is refused or cancelled: Status 1, everything else as pending.
FileDialogResult CancelledAnswer();

// Whether the folder commands must leave the folder alone: the computer level, "/", a volume's
// mount point, the home folder or one of its ancestors, the program's folder or one of its
// ancestors, or a link; compared by their resolved paths. A folder that does not resolve counts.
BIT IsProtectedFolder(const std::string& folder);
// Whether the text can name an entry of the folder shown: one path component (not empty, ".",
// "..", and without '/', '\' or NUL).
BIT IsPlainName(const std::string& name);

// The deletion of a folder tree the dialogs use (tests: a seam; null restores DeleteFolderTree).
using FolderTreeDeleter = BIT (*)(std::string folder);
void SetFolderTreeDeleter_(FolderTreeDeleter deleter);
BIT DeleteDialogFolder(const std::string& folder);
