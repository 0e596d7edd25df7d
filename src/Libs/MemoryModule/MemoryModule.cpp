/*
 * Loads a shared object from memory, resolves its symbols by name and unloads it. The image is
 * parsed for its exported names first, then handed to the platform loader, and an entry function,
 * if exported, is called on attach. The caller owns the returned module and gives it back through
 * MemoryFreeLibrary.
 */
#include "Libs/MemoryModule/MemoryModule.h"

#include "Libs/MemoryModule/ElfExports.h"
#include "Libs/Nvwa/debug_new.h"
#include "Platform/PlatLibrary.h"

#include <cstdio>
#include <memory>
#include <utility>

struct MemoryModule
{
    PlatLibraryImage* library = nullptr;
    ElfExports exports;
    BIT initialized = false; // the entry accepted the attach call
};

namespace
{
// Unlike the lookup by name, this match is exact in letter case.
LibraryEntryFn* EntryOf(MemoryModule& module)
{
    for (const std::string& name : module.exports.Names())
        if (name == LibraryEntryName)
            return reinterpret_cast<LibraryEntryFn*>(PlatLibrarySymbol(module.library, name.c_str()));
    return nullptr;
}
} // namespace

MemoryModule* MemoryLoadLibrary(const void* image, U64 length)
{
    const auto* bytes = static_cast<const U08*>(image);
    if (!bytes)
        return nullptr;
    if (length >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
        std::fputs("Refused a Windows library image: this edition runs x86-64 ELF shared objects only\n", stderr);
        return nullptr;
    }
    ElfExports exports;
    if (!exports.Read(bytes, length))
        return nullptr;
    auto module = std::unique_ptr<MemoryModule>(SITE_NEW MemoryModule);
    module->exports = std::move(exports);
    module->library = PlatLoadLibraryImage(bytes, length);
    if (!module->library)
        return nullptr;
    if (LibraryEntryFn* entry = EntryOf(*module)) {
        if (!entry(LibraryAttach)) {
            // Ownership is released because MemoryFreeLibrary deletes the module itself; keeping
            // it here would delete it twice.
            MemoryFreeLibrary(module.release()); // never attached: no detach call
            return nullptr;
        }
        module->initialized = true;
    }
    return module.release();
}

void* MemoryGetProcAddress(MemoryModule* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    const std::string* exported = module->exports.Find(name);
    // Passes on the spelling found in the image, so a request for "myproc" can resolve "MyProc".
    return exported ? PlatLibrarySymbol(module->library, exported->c_str()) : nullptr;
}

void MemoryFreeLibrary(MemoryModule* module)
{
    if (!module)
        return;
    std::unique_ptr<MemoryModule> owned(module);
    if (module->initialized) {
        if (LibraryEntryFn* entry = EntryOf(*module))
            entry(LibraryDetach);
        module->initialized = false;
    }
    // Unloading comes after the detach call, whose code lies in the library.
    PlatFreeLibraryImage(module->library);
}
