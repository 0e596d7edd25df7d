#include "Platform/PlatSharedLibrary.h"

#include "Platform/PlatFiles.h"

#include <dlfcn.h>

void* PlatOpenLibrary(const std::string& path)
{
    // RTLD_LOCAL: two copies of one plug-in (two slots) keep their symbols apart.
    return ::dlopen(PlatNativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* PlatLibraryExport(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

void PlatCloseLibrary(void* library)
{
    if (library)
        ::dlclose(library);
}
