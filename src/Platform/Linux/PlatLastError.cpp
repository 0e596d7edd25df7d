#include "Platform/PlatLastError.h"

namespace
{
thread_local U32 lastError = 0;
}

U32 PlatGetLastError() { return lastError; }

void PlatSetLastError(U32 code) { lastError = code; }

// Exported from the program (see cmake/Extra_lasterror.cmake) so that loaded libraries report
// their failures into the same slot.
extern "C" __attribute__((visibility("default"))) void SetLastError(U32 code) { lastError = code; }
