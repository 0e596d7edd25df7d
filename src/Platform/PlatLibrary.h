#pragma once
// Shared libraries loaded from bytes held in memory. The bytes go to an anonymous in-memory file
// that the system's dynamic loader maps; nothing touches the disk. Main thread only.

#include "Main/Types/QTypes.h"

struct PlatLibraryImage;

// Loads an x86-64 ELF shared object from `length` bytes; its constructors run. Null when the
// loader refuses it. The bytes may be dropped once this returns.
PlatLibraryImage* PlatLoadLibraryImage(const U08* bytes, U64 length);
// The address of a symbol of the library itself, by its exact name; null when it has none.
void* PlatLibrarySymbol(PlatLibraryImage* library, const char* name);
// Runs the library's destructors and unloads it. Null is ignored.
void PlatFreeLibraryImage(PlatLibraryImage* library);
