#pragma once
// The level's lists of layers kept sorted by one of their 64-bit sort keys, compared unsigned:
// a binary search, a key-range search and the byte-wise radix sort that keeps them sorted.
// Main thread only.

#include "_InstanceClasses/ILevelLayer.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <array>
#include <utility>
#include <vector>

using LayerList = std::vector<Sx<ILevelLayer>>;

// Set in a search result that found no equal key; the rest is the insertion point.
inline constexpr U32 LayerIndexMiss = 0x80000000u;

// The index of an element whose key equals key, or the index at which key would be inserted
// with LayerIndexMiss set. An empty entry counts as the largest key.
U32 LayerIndexFind(const LayerList& list, U32 keyIndex, U64 key);

// The half-open range [first, end) of the elements whose key lies in [low, high]; empty, with
// first = end, when there is none (also when low > high).
std::pair<U32, U32> LayerIndexFindRange(const LayerList& list, U32 keyIndex, U64 low, U64 high);

// Called by a walk over list before it visits entry k: hints to the cache what the passes will
// read of the layers a few entries ahead, in two steps (the first line, then the layer's
// fields, which the virtual call finds in the cache), so that their misses overlap the work on
// the entries before them. Nothing is changed.
inline void PrefetchLayersAhead(const LayerList& list, std::size_t k)
{
    const std::size_t n = list.size();
    if (k + 6 < n)
        __builtin_prefetch(list[k + 6].Get());
    if (k + 4 < n)
        if (const ILevelLayer* layer = list[k + 4].Get())
            layer->Prefetch();
}

// The sorting record a level owns: a least-significant-byte-first radix sort over
// GetSortKeyByte with 256 buckets, stable.
class LayerRadixSorter
{
public:
    // Sorts by the key's bytes 0 to PassCount - 1. After an even number of passes the result is
    // in list, after an odd number in Scratch (whose length then equals the list's).
    void Sort(LayerList& list, U32 keyIndex);

    U32 PassCount = 0;
    // Kept for the level's own use; the sort does not touch it.
    std::vector<U32> Table;
    // The second buffer of the sort; grown with empty handles to the list's length.
    LayerList Scratch;

private:
    std::vector<U64> keys_;
    std::vector<U08> digits_;
    std::vector<U32> order_;
    std::vector<std::array<U32, 256>> counts_;
};
