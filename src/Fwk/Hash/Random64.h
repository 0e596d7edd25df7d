#pragma once
// The system's 64-bit random value: two hashes of successive performance-counter readings mixed
// with five values of the 15-bit generator, which is never seeded, so its part of the mix
// repeats from run to run while the counter part does not.

#include "Main/Types/QTypes.h"

U64 Random64();

// The next value, 0..32767, of this thread's 15-bit generator; each thread's sequence starts
// from the same unseeded state.
S32 Rand15();
