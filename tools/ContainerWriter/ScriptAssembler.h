#pragma once
// Turns a readable call tree into a compiled script's node and literal words, names resolved
// through a descriptor table:
//   (program_while (program_constant_value 1) (program_wait 3))
// A list is a node: its head is a function name, a raw id ("0x0777") or a global call ("#002A"),
// optionally followed by ":kind" to store another kind; the rest are its children. An atom is a
// constant node: 12 or -5 (integer), 0x1F (hexadecimal), 0.5 (float), "text", 'AB' (characters),
// L:<text> (LUCID; 32 characters make a whole one), #002A (global call). A constant function's list with one atom,
// (program_constant_value_flo 1), stores that function's id with the atom's kind and value.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <string_view>
#include <vector>

struct AssembledScript
{
    std::vector<U64> words;
    std::vector<U64> literals;
};

// Throws std::invalid_argument for a syntax error or a name the table lacks.
AssembledScript AssembleScript(std::string_view source, const EasyScriptFunctions& functions);
