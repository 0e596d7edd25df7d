#pragma once
// LUCID: the 24-byte identity of every game file. Bytes 0-4: packed creation time; 5: creation
// counter; 6-7: user id; 8-23: machine identity. Compared and copied as a whole.

#include "Main/Types/QTypes.h"

#include <array>
#include <compare>

struct LUCID
{
    std::array<U08, 24> bytes{};

    auto operator<=>(const LUCID&) const = default;
};
static_assert(sizeof(LUCID) == 24, "a LUCID is stored byte-exact in every game file");
