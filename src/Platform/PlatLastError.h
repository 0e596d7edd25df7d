#pragma once
// The thread's last Windows error code, as set by the platform layer and by libraries the
// program loads (they find the exported `SetLastError` by name in the process).

#include "Main/Types/QTypes.h"

U32 PlatGetLastError();
void PlatSetLastError(U32 code);
