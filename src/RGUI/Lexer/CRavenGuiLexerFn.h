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

// One link of a bucket's chain: the name (in the index's text pool), its position, the next link.
struct LexNode
{
    U32 hash;   // the full hash, so most other names are passed without comparing texts
    U32 offset; // of the name in the text pool
    U32 length;
    S32 index;
    U32 next; // -1 at the end of the chain
};

class QtmlNameIndex
{
public:
    static constexpr U32 End = 0xFFFFFFFFu;

    QtmlNameIndex() : heads_(QtmlNameBuckets, End) {}

    // The position of a name, -1 when it has none.
    S32 Find(std::string_view name) const
    {
        const U32 hash = HashOf(name);
        for (U32 at = heads_[Fold(hash)]; at != End; at = nodes_[at].next) {
            const LexNode& node = nodes_[at];
            if (node.hash == hash && node.length == name.size() &&
                std::string_view(texts_.data() + node.offset, node.length) == name)
                return node.index;
        }
        return -1;
    }
    // Appends a name that the index does not hold yet at the end of its chain.
    void Add(std::string_view name, S32 index)
    {
        const U32 hash = HashOf(name);
        U32* link = &heads_[Fold(hash)];
        if (*link == End)
            used_.push_back(Fold(hash));
        while (*link != End)
            link = &nodes_[*link].next;
        *link = U32(nodes_.size());
        nodes_.push_back({hash, U32(texts_.size()), U32(name.size()), index, End});
        texts_.append(name);
    }
    // Empties the chains in use only: a clear costs what was entered, not the 65536 buckets.
    void Clear()
    {
        for (U32 at : used_)
            heads_[at] = End;
        used_.clear();
        nodes_.clear();
        texts_.clear();
    }

    // The bucket of a name: Hash16 of its bytes and its terminating zero.
    static U32 BucketOf(std::string_view name) { return Fold(HashOf(name)); }

    static U32 Fold(U32 hash) { return FoldHash16(hash) & 0xFFFF; }
    // The full hash of a name and its terminating zero.
    static U32 HashOf(std::string_view name)
    {
        // Short names are hashed from the stack with their zero.
        char small[128];
        if (name.size() < sizeof small) {
            name.copy(small, name.size());
            small[name.size()] = '\0';
            return MurmurHash2A(small, S32(name.size() + 1), QtmlNameSeed);
        }
        const std::string key(name);
        return MurmurHash2A(key.c_str(), S32(key.size() + 1), QtmlNameSeed);
    }

private:
    std::vector<U32> heads_;
    std::vector<LexNode> nodes_;
    std::string texts_;
    std::vector<U32> used_;
};

// Enters a value under a name for one variant. A new name is appended to every variant's list
// (the value supplies all of them until they declare the name themselves) and, with
// `wantIndex`, its position is written to `outIndex`; a known name replaces the variant's value
// only. True, with nothing changed, for a variant that does not exist.
template <class T>
BIT DefineNamedEntry(std::string_view name, U32 variant, const T& value, std::vector<std::vector<T>>& lists,
                     QtmlNameIndex& table, BIT wantIndex, S32* outIndex)
{
    if (variant >= lists.size())
        return true;
    if (const S32 known = table.Find(name); known >= 0) {
        std::vector<T>& list = lists[variant];
        if (std::size_t(known) >= list.size())
            return true;
        list[std::size_t(known)] = value;
        return false;
    }
    const S32 index = S32(lists.front().size());
    for (std::vector<T>& list : lists)
        list.push_back(value);
    table.Add(name, index);
    if (wantIndex && outIndex)
        *outIndex = index;
    return false;
}
