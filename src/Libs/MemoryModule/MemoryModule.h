#pragma once
// Libraries mapped from images held in memory: object-engine plug-ins stored in game files and
// the file-information shim carried in the program's resources. On this platform an image is an
// x86-64 ELF shared object. Main thread only.
//
// A library may export the entry `QuilmLibraryEntry` (int(U32 reason), C linkage): it is called
// with LibraryAttach once the library is loaded, and may refuse by returning 0; when it accepted,
// it is called with LibraryDetach before the library is freed. Libraries without it attach and
// detach through their constructors and destructors alone.

#include "Main/Types/QTypes.h"

struct MemoryModule;

constexpr const char* LibraryEntryName = "QuilmLibraryEntry";
constexpr U32 LibraryDetach = 0;
constexpr U32 LibraryAttach = 1;
using LibraryEntryFn = int(U32 reason);

// Maps the `length` bytes of a library image and attaches it. None when the image is refused
// (a Windows image, bytes that are no x86-64 shared object or that point outside themselves),
// when the system loader refuses it, or when its entry refuses to attach; nothing is left behind
// then. The bytes may be dropped once this returns.
MemoryModule* MemoryLoadLibrary(const void* image, U64 length);

// The address of the export whose name equals `name` ignoring letter case; the first in the
// image's symbol table wins. None for a null module or a name the library does not export.
void* MemoryGetProcAddress(MemoryModule* module, const char* name);

// Detaches the library (when it attached), unloads it and frees the record. Null is ignored.
// Every address taken from the module is invalid afterwards.
void MemoryFreeLibrary(MemoryModule* module);
