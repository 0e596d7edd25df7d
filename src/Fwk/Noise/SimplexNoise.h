#pragma once
// Simplex gradient noise in one, two and four dimensions, with its gradient functions.
// Results lie roughly in -1..1; the functions keep no state.

#include "Main/Types/QTypes.h"

F64 SimplexGrad1(S32 hash, F64 x);
F64 SimplexGrad2(S32 hash, F64 x, F64 y);
F64 SimplexGrad3(S32 hash, F64 x, F64 y, F64 z);
F64 SimplexGrad4(S32 hash, F64 x, F64 y, F64 z, F64 w);

F64 SimplexNoise1(F64 x);
F64 SimplexNoise2(F64 x, F64 y);
F64 SimplexNoise4(F64 x, F64 y, F64 z, F64 w);
