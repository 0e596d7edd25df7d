#pragma once
// GUI archive blocks for tests: a big-endian entry count, then per entry its name with '\'
// separators and a zero, a big-endian length and the bytes.

#include "Main/Types/QTypes.h"

#include <map>
#include <string>
#include <vector>

inline std::vector<U08> GuiArchiveBlock(const std::map<std::string, std::string>& entries)
{
    std::vector<U08> block;
    const auto be32 = [&](std::size_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            block.push_back(U08(v >> shift));
    };
    be32(entries.size());
    for (const auto& [name, data] : entries) {
        block.insert(block.end(), name.begin(), name.end());
        block.push_back(0);
        be32(data.size());
        block.insert(block.end(), data.begin(), data.end());
    }
    return block;
}
