#pragma once
// A declared variable of a level or a game: its name, flags, type and all three values, whatever
// the type. Games and levels keep these lists sorted by name for a byte-wise binary search.

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>
#include <vector>

class CConfigManager;

struct VariableDeclaration
{
    static constexpr U64 SavedFlag = 1;     // kept in save files
    static constexpr U64 SuffixedFlag = 2;  // kept under the name, "@" and a suffix

    std::string name;
    U64 flags = 0;
    U32 type = 0;  // 0 integer, 1 floating point, 2 text
    S64 integerValue = 0;
    F64 floatValue = 0.0;
    std::string textValue;

    // A saved variable's value of its type into the store's section, under its key; a float is
    // kept as the 64 bits of the double. Other variables do nothing.
    void Write(CConfigManager& store, const std::string& section, const std::string& suffix) const;
    // The value of its type read back from the same key, the current value the default.
    void Read(const CConfigManager& store, const std::string& section, const std::string& suffix);

private:
    std::string Key_(const std::string& suffix) const;
};

// The variable of exactly that name in a list sorted by name in ascending unsigned byte order (a
// prefix first), found by halving; null when absent.
VariableDeclaration* FindDeclaredVariable(std::vector<VariableDeclaration>& list, std::string_view name);
