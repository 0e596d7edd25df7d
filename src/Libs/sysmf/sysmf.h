#pragma once
// Functions bound at run time on first use. The three file-information functions come from the
// shim library the program carries as a built-in resource and maps from memory; the five shell
// functions have no library to come from on this platform. Each binder keeps what it bound and
// forwards every call; a binder that cannot bind throws `exception`. Main thread only.

#include "Fwk/CanThrow.h"
#include "Fwk/InternalResources.h"
#include "Main/Types/QTypes.h"
#include "nordshim/NordShim.h"

namespace sysmf
{
// Shell functions: every call throws the binder's library message.
void* ILCreateFromPathW(const char16_t* path);
U32 SHChangeNotifyRegister(void* window, S32 sources, S32 events, U32 message, S32 entryCount, const void* entries);
S32 SHChangeNotifyDeregister(U32 registration);
void* SHChangeNotification_Lock(void* memory, U32 processId, void*** items, S32* event);
S32 SHChangeNotification_Unlock(void* lock);

// The shim library's functions; a failure's Windows error code is in PlatGetLastError().
nordshim::BOOL SetFileInformationByHandle(nordshim::HANDLE file, nordshim::FILE_INFO_BY_HANDLE_CLASS infoClass,
                                          void* info, nordshim::DWORD size);
nordshim::BOOL GetFileInformationByHandleEx(nordshim::HANDLE file, nordshim::FILE_INFO_BY_HANDLE_CLASS infoClass,
                                            void* info, nordshim::DWORD size);
nordshim::HANDLE OpenFileById(nordshim::HANDLE volumeHint, const nordshim::FILE_ID_DESCRIPTOR* fileId,
                              nordshim::DWORD desiredAccess, nordshim::DWORD shareMode, void* securityAttributes,
                              nordshim::DWORD flagsAndAttributes);

// Where the shim binders take the library's image from (tests); null restores the built-in
// resource. Takes effect at the next bind.
using ShimImageSource = SResData (*)();
void SetShimImageSource_(ShimImageSource source);
} // namespace sysmf

// Frees the shim library if a binder mapped it (detaching it) and forgets everything bound, so a
// later call binds afresh. Called at shut-down.
void UnloadShimLibrary();

// The full path of an open file as UTF-16 ('/home/games/a.txt'), null-terminated, in a buffer
// valid until the next call; null when the handle names no file on a mounted file system.
const char16_t* GetPathFromHandle(nordshim::HANDLE file);
