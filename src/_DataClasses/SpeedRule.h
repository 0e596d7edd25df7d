#pragma once
// A slope speed rule of a level or a game (64 bytes in files: seven F64, one U64).

#include "Main/Types/QTypes.h"

struct SpeedRule
{
    F64 dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    F64 multiplier = 0, offset = 0, divisor = 0;
    U64 spare = 0;
};
static_assert(sizeof(SpeedRule) == 64, "a speed rule is a 64-byte record of the level file");
