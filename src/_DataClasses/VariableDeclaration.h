#pragma once
// A declared variable of a level or a game: its name, flags, type and all three values, whatever
// the type. Games and levels keep these lists sorted by name for a byte-wise binary search.

#include "Main/Types/QTypes.h"

#include <string>

struct VariableDeclaration
{
    std::string name;
    U64 flags = 0; // bit 0: kept in save files
    U32 type = 0;  // 0 integer, 1 floating point, 2 text
    S64 integerValue = 0;
    F64 floatValue = 0.0;
    std::string textValue;
};
