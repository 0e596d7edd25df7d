#pragma once
// One record of the engine function table: the catalogue entry of a function that scripts call
// by id. The game runtime owns the records for the whole run; scripts only point at them.

#include "Main/Types/QTypes.h"

#include <vector>

// Value type codes of the result and argument lists, and the kinds of script constants.
namespace ValueType {
constexpr U08 None = 0;
constexpr U08 Integer = 1;
constexpr U08 Float = 2;
constexpr U08 Text = 3;
constexpr U08 Lucid = 15;
constexpr U08 Hex = 16; // a script constant shown in hexadecimal
constexpr U08 IntegerList = 17;
constexpr U08 FloatList = 18;
constexpr U08 ObjectList = 25;
constexpr U08 Code = 28;
constexpr U08 GlobalCall = 30; // a script node that calls a global script
constexpr U08 Characters = 31; // up to eight characters in single quotes, used as an integer
} // namespace ValueType

struct EngineFunctionDescriptor
{
    U32 id = 0; // category in bits 0-7, index within the category in bits 8-15
    std::vector<U08> resultTypes;
    const char* name = ""; // static text, neither owned nor copied
    std::vector<U08> argumentTypes;
    std::vector<const char*> argumentNames;
};
