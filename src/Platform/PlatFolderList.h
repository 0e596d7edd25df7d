#pragma once
// Listing a folder tree for the file catalogue.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// Every regular file under the folder and its subfolders, each as the folder's text followed by
// the path below it with '/' separators, in byte order. Links to files inside the tree count as
// files; links to files outside it and links to folders are not followed (no loops, no walks out
// of the tree); pipes, devices and sockets are
// left out, so nothing listed can block a reader. False when the folder cannot be read; folders
// below it that cannot be read are skipped.
BIT PlatListFilesRecursive(const std::string& folder, std::vector<std::string>& paths);
