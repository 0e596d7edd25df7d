#include "Platform/PlatLastError.h"

#include <cerrno>
#include <string.h>

namespace
{
thread_local U32 LastError = 0;
} // namespace

U32 PlatGetLastError() { return LastError; }

void PlatSetLastError(U32 code) { LastError = code; }

BIT PlatFailWithErrno()
{
    LastError = U32(errno);
    return false;
}

std::string PlatErrorText(U32 code)
{
    const char* text = strerrordesc_np(int(code));
    return text ? text : "";
}

// Exported from the program (cmake/Extra_lasterror.cmake): loaded libraries find it by name and
// report their failures into the same slot.
extern "C" __attribute__((visibility("default"))) void SetLastError(U32 code) { LastError = code; }
