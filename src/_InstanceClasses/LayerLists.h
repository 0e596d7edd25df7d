#pragma once
// The level's lists of layers kept sorted by one of their 64-bit sort keys, compared unsigned:
// a binary search, a key-range search and the byte-wise radix sort that keeps them sorted.
// Main thread only.

#include "_InstanceClasses/ILevelLayer.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

using LayerList = std::vector<Sx<ILevelLayer>>;

// A layer list whose every change goes through Change, which counts it: a walk that keeps notes
// of the list trusts them only while the count stands. Reads see the list as it is.
class CountedLayerList
{
public:
    operator const LayerList&() const { return items_; }
    const LayerList& Items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    BIT empty() const { return items_.empty(); }
    const Sx<ILevelLayer>& operator[](std::size_t i) const { return items_[i]; }
    const Sx<ILevelLayer>* data() const { return items_.data(); }
    LayerList::const_iterator begin() const { return items_.begin(); }
    LayerList::const_iterator end() const { return items_.end(); }
    const Sx<ILevelLayer>& back() const { return items_.back(); }
    // Counts a change and hands the list over for it. Taken anew for each change: a reference
    // kept from an earlier one writes uncounted.
    LayerList& Change()
    {
        ++changes_;
        return items_;
    }
    U64 Changes() const { return changes_; }

private:
    LayerList items_;
    U64 changes_ = 0;
};

// Set in a search result that found no equal key; the rest is the insertion point.
inline constexpr U32 LayerIndexMiss = 0x80000000u;

// The index of an element whose key equals key, or the index at which key would be inserted
// with LayerIndexMiss set. An empty entry counts as the largest key.
U32 LayerIndexFind(const LayerList& list, U32 keyIndex, U64 key);
inline U32 LayerIndexFind(const LayerList& list, LayerSortKey key, U64 value) { return LayerIndexFind(list, U32(key), value); }

// The half-open range [first, end) of the elements whose key lies in [low, high]; empty, with
// first = end, when there is none (also when low > high).
std::pair<U32, U32> LayerIndexFindRange(const LayerList& list, U32 keyIndex, U64 low, U64 high);
inline std::pair<U32, U32> LayerIndexFindRange(const LayerList& list, LayerSortKey key, U64 low, U64 high)
{
    return LayerIndexFindRange(list, U32(key), low, high);
}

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

// The same for walks whose visits are short, so the hints go further ahead: the first line of the
// entry 16 places on, and hint(layer) for the one 8 places on.
template <class Hint>
void PrefetchFarAhead(const LayerList& list, std::size_t k, Hint&& hint)
{
    constexpr std::size_t Far = 16, Near = 8;
    const std::size_t n = list.size();
    if (k + Far < n)
        __builtin_prefetch(list[k + Far].Get());
    if (k + Near < n)
        if (ILevelLayer* layer = list[k + Near].Get())
            hint(*layer);
}
// For the walks of the passes' kind with short visits (saving positions, taking collision boxes).
inline void PrefetchLayersFarAhead(const LayerList& list, std::size_t k)
{
    PrefetchFarAhead(list, k, [](const ILevelLayer& layer) { layer.Prefetch(); });
}
// For a walk that reads sort key keyIndex (or only the flag word) of the entries: an object's flag
// word and key. Nothing is changed.
void PrefetchSortKeysAhead(const LayerList& list, std::size_t k, U32 keyIndex);

// The sorting record a level owns: a least-significant-byte-first radix sort over
// GetSortKeyByte with 256 buckets, stable (short lists get the same order by comparison).
class LayerRadixSorter
{
public:
    // Sorts by the key's bytes 0 to PassCount - 1. After an even number of passes the result is
    // in list, after an odd number in Scratch (whose length then equals the list's).
    void Sort(LayerList& list, U32 keyIndex);
    // The same with the packed key bytes (GetSortKeyBytes) of the list's first known.size()
    // entries taken beforehand by the caller, as the layers would answer them now; the others
    // are asked. With more than 8 passes the bytes are asked one by one as Sort asks them.
    void Sort(LayerList& list, U32 keyIndex, const std::vector<U64>& known);
    void Sort(LayerList& list, LayerSortKey key) { Sort(list, U32(key)); }
    void Sort(LayerList& list, LayerSortKey key, const std::vector<U64>& known) { Sort(list, U32(key), known); }

    U32 PassCount = 0;
    // After a sort with the packed bytes that left its result in the list (an even number of
    // passes): LastOrder[i] is where the entry now at i stood before, and empty when the list was
    // already in order. False after any other sort.
    BIT LastOrderKnown = false;
    std::vector<U32> LastOrder;
    // Kept for the level's own use; the sort does not touch it.
    std::vector<U32> Table;
    // The second buffer of the sort; grown with empty handles to the list's length. A sort of an
    // even number of passes puts no handle in it: the handles move through it back to the list.
    LayerList Scratch;
    // Lists up to this length are ordered by comparing their packed keys, not by the byte
    // passes: the same stable order, found faster.
    static constexpr std::size_t ShortListLength = 4096;

private:
    // The byte passes over digits_ and counts_ for n entries: fills from with 0 to n - 1, and
    // answers the buffer (from or to) that holds the stable order.
    U32* ScatterPasses(std::size_t n, U32* from, U32* to);

    std::vector<U64> keys_;
    std::vector<U08> digits_;
    std::vector<U32> order_;
    std::vector<std::array<U32, 256>> counts_;
    using U128 = unsigned __int128;
    std::vector<U128> ranked_;
};
