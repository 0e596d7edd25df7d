#include "Platform/PlatLibrary.h"

#include "Libs/Nvwa/debug_new.h"
#include "Platform/Linux/PosixWrite.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

struct PlatLibraryImage
{
    void* handle;
    int file; // the in-memory file, open while the library may be loaded
};

namespace
{
void LibraryPath(int file, char (&path)[64]) { std::snprintf(path, sizeof path, "/proc/self/fd/%d", file); }
} // namespace

PlatLibraryImage* PlatLoadLibraryImage(const U08* bytes, U64 length)
{
    const int file = memfd_create("quilm-library", MFD_CLOEXEC);
    if (file < 0)
        return nullptr;
    char path[64];
    LibraryPath(file, path);
    // The loader knows libraries by path as well: one still loaded under this descriptor's path
    // would be handed back instead of the new image.
    void* handle = nullptr;
    if (void* stale = dlopen(path, RTLD_NOW | RTLD_NOLOAD); stale) {
        dlclose(stale);
    } else if (PosixWriteAll(file, bytes, length)) {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle) {
        close(file);
        return nullptr;
    }
    return SITE_NEW PlatLibraryImage{handle, file};
}

void* PlatLibrarySymbol(PlatLibraryImage* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    void* address = dlsym(library->handle, name);
    // dlsym also searches the library's dependencies: keep only what the library defines.
    Dl_info info{};
    link_map* self = nullptr;
    if (!address || dlinfo(library->handle, RTLD_DI_LINKMAP, &self) != 0 || !dladdr(address, &info) ||
        !info.dli_fname || std::strcmp(info.dli_fname, self->l_name) != 0)
        return nullptr;
    return address;
}

void PlatFreeLibraryImage(PlatLibraryImage* library)
{
    if (!library)
        return;
    std::unique_ptr<PlatLibraryImage> owned(library);
    dlclose(library->handle);
    char path[64];
    LibraryPath(library->file, path);
    // A library that stays loaded (another user holds it, or it cannot be unloaded) keeps its
    // descriptor, so that no later image is mistaken for it.
    if (void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD); still)
        dlclose(still);
    else
        close(library->file);
}
