#pragma once
// The SHA-256 block functions behind Sha256Update: the portable one, and the one on the x86-64
// SHA extensions, used when the processor has them. Each folds whole 64-byte blocks into the
// eight chaining words.

#include "Main/Types/QTypes.h"

#include <cstddef>

void Sha256BlocksPortable(U32 h[8], const U08* data, std::size_t blocks);
// Only where Sha256HasShaExtensions() is true.
void Sha256BlocksShaNi(U32 h[8], const U08* data, std::size_t blocks);
BIT Sha256HasShaExtensions();
