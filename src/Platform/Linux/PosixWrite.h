#pragma once
// Writing a whole buffer to a descriptor, for the Linux backends.

#include "Main/Types/QTypes.h"

// Writes all `size` bytes, retrying short and interrupted writes; false on any failure.
BIT PosixWriteAll(int fd, const U08* data, U64 size);
