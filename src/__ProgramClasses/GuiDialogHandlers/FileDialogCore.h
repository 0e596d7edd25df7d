#pragma once
// The listing data path of the three file dialogs (HOpenFile, HSaveFile, HPickFolder), whose
// shared operations are written once in FileDialogCore.cpp over each class's state.
// Main thread only.

#include "RGUI/Sx/Sx.h"
#include "RGUI/UList.h"

#include <string>
#include <vector>

namespace FileDialog
{
// The file rows of the folder, appended to `files` as the folder gives them, in the nodes of
// `spare` that nothing else holds while they last; the names of its sub-folders into `folders`.
void ListFiles(const std::string& folder, UList& files, std::vector<std::string>& folders,
               std::vector<Sx<UList>>& spare);
// The rows sorted by the sort mode: 0 type and, within one type, name; 1 name; 2 modification
// date; 3 creation date; another mode leaves them.
void SortFiles(UList& files, S32 mode);
// Folder names in the order of a file manager: letters compared without case, runs of digits by
// their value ("disk2" before "disk10"), then, for names that are the same so far, by their bytes.
BIT FolderNameBefore(const std::string& a, const std::string& b);
void SortFolderNames(std::vector<std::string>& names);
} // namespace FileDialog
