#pragma once
// Facts about files the program holds open, by descriptor.

#include "Main/Types/QTypes.h"

#include <optional>
#include <string>

// The full path of the open file, from the system's record of the descriptor. None when the
// descriptor is not open, names no file on a mounted file system (a pipe, a socket) or its file
// has been deleted.
std::optional<std::string> PlatPathOfOpenFile(S64 descriptor);
