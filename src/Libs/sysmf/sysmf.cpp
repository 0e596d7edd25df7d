/*
 * Forwards three file functions to a library image mapped from memory, while the five shell
 * functions throw at once. A forwarded call goes through BindShim, which maps the image if none is
 * mapped, looks the name up if its address is not yet known and keeps that address in a table
 * indexed by Bound. The module and the table are shared by the binders, so unloading clears both
 * together. The path lookup stands apart: it asks the platform layer and keeps its answer in a
 * static string.
 */
#include "Libs/sysmf/sysmf.h"

#include "Fwk/InternalResources.h"
#include "Fwk/StringUtils.h"
#include "Libs/MemoryModule/MemoryModule.h"
#include "Platform/PlatOpenFile.h"

#include <array>
#include <string>

namespace sysmf
{
namespace
{
// Each value indexes both Bindings and bound, so the order here must match the rows of Bindings:
// OpenFileById is 7 and picks the last of the 8 rows.
enum class Bound
{
    ILCreateFromPathW,
    SHChangeNotifyRegister,
    SHChangeNotifyDeregister,
    SHChangeNotification_Lock,
    SHChangeNotification_Unlock,
    SetFileInformationByHandle,
    GetFileInformationByHandleEx,
    OpenFileById,
};

// libraryMessage is thrown when the image cannot be mapped, and by every call of a shell function;
// functionMessage when the mapped image lacks the name.
struct Binding
{
    const char* name;
    const char* libraryMessage;
    const char* functionMessage;
};

constexpr std::array<Binding, 8> Bindings{{
    {"ILCreateFromPathW", "Could not load shell32.dll to find ILCreateFromPathW()",
     "Could not locate ILCreateFromPathW()"},
    {"SHChangeNotifyRegister", "Could not load shell32.dll to find SHChangeNotifyRegister()",
     "Could not locate SHChangeNotifyRegister()"},
    {"SHChangeNotifyDeregister", "Could not load shell32.dll to find SHChangeNotifyDeregister()",
     "Could not locate SHChangeNotifyDeregister()"},
    {"SHChangeNotification_Lock", "Could not load shell32.dll to find SHChangeNotification_Lock()",
     "Could not locate SHChangeNotification_Lock()"},
    {"SHChangeNotification_Unlock", "Could not load shell32.dll to find SHChangeNotification_Unlock()",
     "Could not locate SHChangeNotification_Unlock()"},
    {"SetFileInformationByHandle",
     "Could not load [INTERNAL MEMORY] nordshim.dll to find SetFileInformationByHandle()",
     "Could not locate SetFileInformationByHandle()"},
    {"GetFileInformationByHandleEx",
     "Could not load [INTERNAL MEMORY] nordshim.dll to find GetFileInformationByHandleEx()",
     "Could not locate GetFileInformationByHandleEx()"},
    {"OpenFileById", "Could not load [INTERNAL MEMORY] nordshim.dll to find OpenFileById()",
     "Could not locate OpenFileById()"},
}};

MemoryModule* shimModule = nullptr;
ShimImageSource imageSource = nullptr;
// Null means not bound. A failed lookup leaves null behind, so the next call looks the name up
// again.
std::array<void*, Bindings.size()> bound{};
std::u16string pathOfHandle;

const Binding& BindingOf(Bound which) { return Bindings[size_t(which)]; }

// This platform has no shell library: the shell functions never bind.
[[noreturn]] void NoShellLibrary(Bound which) { throw exception(BindingOf(which).libraryMessage); }

template <class Fn>
Fn* BindShim(Bound which)
{
    const Binding& binding = BindingOf(which);
    if (!shimModule) {
        // The source is consulted only while no module is mapped, so one installed after a
        // successful mapping has no effect until UnloadShimLibrary has run.
        const SResData image = imageSource ? imageSource() : LoadInternalResource("DLL_RAVENGUI_NORDSHIM").Value();
        shimModule = MemoryLoadLibrary(image.data, image.size);
        if (!shimModule)
            throw exception(binding.libraryMessage);
    }
    void*& address = bound[size_t(which)];
    if (!address) {
        address = MemoryGetProcAddress(shimModule, binding.name);
        if (!address)
            throw exception(binding.functionMessage);
    }
    // The cast is unchecked, because the table holds plain pointers: Fn must be the signature of
    // the function exported under that row's name.
    return reinterpret_cast<Fn*>(address);
}
} // namespace

void* ILCreateFromPathW(const char16_t*) { NoShellLibrary(Bound::ILCreateFromPathW); }

U32 SHChangeNotifyRegister(void*, S32, S32, U32, S32, const void*)
{
    NoShellLibrary(Bound::SHChangeNotifyRegister);
}

S32 SHChangeNotifyDeregister(U32) { NoShellLibrary(Bound::SHChangeNotifyDeregister); }

void* SHChangeNotification_Lock(void*, U32, void***, S32*) { NoShellLibrary(Bound::SHChangeNotification_Lock); }

S32 SHChangeNotification_Unlock(void*) { NoShellLibrary(Bound::SHChangeNotification_Unlock); }

nordshim::BOOL SetFileInformationByHandle(nordshim::HANDLE file, nordshim::FILE_INFO_BY_HANDLE_CLASS infoClass,
                                          void* info, nordshim::DWORD size)
{
    return BindShim<nordshim::SetFileInformationByHandleFn>(Bound::SetFileInformationByHandle)(file, infoClass, info,
                                                                                                size);
}

nordshim::BOOL GetFileInformationByHandleEx(nordshim::HANDLE file, nordshim::FILE_INFO_BY_HANDLE_CLASS infoClass,
                                            void* info, nordshim::DWORD size)
{
    return BindShim<nordshim::GetFileInformationByHandleExFn>(Bound::GetFileInformationByHandleEx)(file, infoClass,
                                                                                                    info, size);
}

nordshim::HANDLE OpenFileById(nordshim::HANDLE volumeHint, const nordshim::FILE_ID_DESCRIPTOR* fileId,
                              nordshim::DWORD desiredAccess, nordshim::DWORD shareMode, void* securityAttributes,
                              nordshim::DWORD flagsAndAttributes)
{
    return BindShim<nordshim::OpenFileByIdFn>(Bound::OpenFileById)(volumeHint, fileId, desiredAccess, shareMode,
                                                                   securityAttributes, flagsAndAttributes);
}
void SetShimImageSource_(ShimImageSource source) { imageSource = source; }
} // namespace sysmf

void UnloadShimLibrary()
{
    if (sysmf::shimModule) {
        MemoryFreeLibrary(sysmf::shimModule);
        sysmf::shimModule = nullptr;
    }
    // These addresses point into the module just freed. Left in place, they would make BindShim
    // map a new image and still return an address in the old one.
    sysmf::bound.fill(nullptr);
}

const char16_t* GetPathFromHandle(nordshim::HANDLE file)
{
    const std::optional<std::string> path = PlatPathOfOpenFile(file);
    if (!path)
        return nullptr;
    // The static string owns the characters handed out, so a caller that needs the path longer
    // must copy it. A failed lookup returns earlier and leaves the string as it was.
    sysmf::pathOfHandle = Utf8ToWide(*path);
    return sysmf::pathOfHandle.c_str();
}
