#pragma once
// The hash of the configuration store's name index: SipHash-1-3 under a key drawn once per
// process, so that no settings file can be made whose names all meet in one bucket.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <string_view>

struct ConfigNameHash
{
    std::size_t operator()(std::string_view name) const;
};
