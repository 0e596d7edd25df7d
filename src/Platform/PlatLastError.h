#pragma once
// The last-error slot of the calling thread: platform calls that fail store their error code in
// it (on Linux an errno value); successful calls leave it alone. Libraries the program loads set
// it through the exported `SetLastError`; the shim library's functions store Windows error codes.

#include "Main/Types/QTypes.h"

#include <string>

U32 PlatGetLastError();
void PlatSetLastError(U32 code);

// Stores the current errno and returns false, for a platform call's failure path.
BIT PlatFailWithErrno();

// The system's message text for an error code; empty when the system has none.
std::string PlatErrorText(U32 code);
