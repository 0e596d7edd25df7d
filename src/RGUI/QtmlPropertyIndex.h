#pragma once
// The hash index over one tag class's property list (or an attribute list): 256 buckets by Hash8
// of the name and its terminating zero, each the chain of the positions whose names fall there.
// The first position of a name wins. Built once per list; read on every property access.

#include "Main/Types/QTypes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

using QtmlNameList = std::vector<std::string>;

class QtmlPropertyIndex
{
public:
    static constexpr U32 NotFound = 0xFFFFFFFFu;

    // Empties the index and enters every name of the list at its position.
    void Build(const QtmlNameList& names);
    // Enters one name; a name already entered keeps its first position.
    void Add(std::string_view name, U32 position, const QtmlNameList& names);
    // The position of the name in the list, NotFound when the list does not hold it.
    U32 Find(std::string_view name, const QtmlNameList& names) const;
    BIT IsBuilt() const { return built_; }

    static U32 BucketOf(std::string_view name);

private:
    std::array<std::vector<U32>, 256> buckets_;
    BIT built_ = false;
};

// The position of a name in a list through its index; NotFound (as -1, beyond every list) when
// the list does not hold it.
inline U32 FindPropertyIndex(std::string_view name, const QtmlNameList& names, const QtmlPropertyIndex& index)
{
    return index.Find(name, names);
}
