#pragma once
// Named entries shared by variants: every theme (or language) keeps its own list of values, and
// one name index gives a name the same position in all of them. The index has 65536 buckets by
// Hash16 of the name and its terminating zero; a bucket holds the chain of its names.

#include "Fwk/Hash/MurmurHash2A.h"
#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>
#include <vector>

constexpr U32 QtmlNameSeed = 0xBEAB00DA;
constexpr std::size_t QtmlNameBuckets = 65536;

// One link of a bucket's chain; the chain is kept as a short array.
struct LexNode
{
    std::string name;
    S32 index;
};

class QtmlNameIndex
{
public:
    QtmlNameIndex() : buckets_(QtmlNameBuckets) {}

    // The position of a name, -1 when it has none.
    S32 Find(std::string_view name) const
    {
        for (const LexNode& node : Bucket(name))
            if (node.name == name)
                return node.index;
        return -1;
    }
    // The chain of a name, for adding to it.
    std::vector<LexNode>& Bucket(std::string_view name)
    {
        const U32 at = BucketOf(name);
        if (buckets_[at].empty())
            used_.push_back(at);
        return buckets_[at];
    }
    const std::vector<LexNode>& Bucket(std::string_view name) const { return buckets_[BucketOf(name)]; }
    // Empties the chains in use only: a clear costs what was entered, not the 65536 buckets.
    void Clear()
    {
        for (U32 at : used_)
            std::vector<LexNode>().swap(buckets_[at]);
        used_.clear();
    }

    static U32 BucketOf(std::string_view name)
    {
        // The hash covers the terminating zero; short names are hashed from the stack.
        char small[128];
        if (name.size() < sizeof small) {
            name.copy(small, name.size());
            small[name.size()] = '\0';
            return Hash16(small, S32(name.size() + 1), QtmlNameSeed) & 0xFFFF;
        }
        const std::string key(name);
        return Hash16(key.c_str(), S32(key.size() + 1), QtmlNameSeed) & 0xFFFF;
    }

private:
    std::vector<std::vector<LexNode>> buckets_;
    std::vector<U32> used_;
};

// Enters a value under a name for one variant. A new name is appended to every variant's list
// (the value supplies all of them until they declare the name themselves) and, with
// `wantIndex`, its position is written to `outIndex`; a known name replaces the variant's value
// only. True, with nothing changed, for a variant that does not exist.
template <class T>
BIT DefineNamedEntry(std::string name, U32 variant, const T& value, std::vector<std::vector<T>>& lists,
                     QtmlNameIndex& table, BIT wantIndex, S32* outIndex)
{
    if (variant >= lists.size())
        return true;
    std::vector<LexNode>& chain = table.Bucket(name);
    for (const LexNode& node : chain)
        if (node.name == name) {
            std::vector<T>& list = lists[variant];
            if (node.index < 0 || std::size_t(node.index) >= list.size())
                return true;
            list[std::size_t(node.index)] = value;
            return false;
        }
    const S32 index = S32(lists.front().size());
    for (std::vector<T>& list : lists)
        list.push_back(value);
    chain.push_back({std::move(name), index});
    if (wantIndex && outIndex)
        *outIndex = index;
    return false;
}
