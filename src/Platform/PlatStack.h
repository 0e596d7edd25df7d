#pragma once
// The calling thread's stack.

#include "Main/Types/QTypes.h"

// Bytes of the calling thread's stack below the given address of one of its locals, 0 when
// the platform does not tell.
U64 PlatStackBytesBelow(const void* local);
