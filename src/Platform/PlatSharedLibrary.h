#pragma once
// Shared libraries loaded from files on disk by the system's dynamic loader. Main thread only.

#include <string>

// The library's handle, or null when the loader refuses the file (not a shared object of this
// platform, missing dependencies). Its constructors run.
void* PlatOpenLibrary(const std::string& path);
// The address of an exported symbol by its exact name; null when there is none.
void* PlatLibraryExport(void* library, const char* name);
// Runs the library's destructors once its last handle goes. Null is ignored.
void PlatCloseLibrary(void* library);
