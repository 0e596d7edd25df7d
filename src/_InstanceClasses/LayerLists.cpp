#include "_InstanceClasses/LayerLists.h"

#include "_InstanceClasses/CLevelObject.h"

#include <algorithm>
#include <array>

namespace {

U64 KeyAt(const LayerList& list, U32 i, U32 keyIndex)
{
    return list[i] ? list[i]->GetSortKey(keyIndex) : LargestSortKey;
}

} // namespace

U32 LayerIndexFind(const LayerList& list, U32 keyIndex, U64 key)
{
    const U32 n = static_cast<U32>(list.size());
    if (n == 0)
        return LayerIndexMiss;
    U32 lo = 0, hi = n - 1, i = 0;
    if (n > 1) {
        U32 mid = hi / 2;
        for (;;) {
            const U64 k = KeyAt(list, mid, keyIndex);
            if (k == key)
                return mid;
            if (key < k) {
                if (lo == mid)
                    return mid | LayerIndexMiss;
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
            mid = (lo + hi) / 2;
            if (lo == hi) {
                i = hi;
                break;
            }
        }
    }
    const U64 k = KeyAt(list, i, keyIndex);
    if (key == k)
        return i;
    return (key < k ? i : i + 1) | LayerIndexMiss;
}

std::pair<U32, U32> LayerIndexFindRange(const LayerList& list, U32 keyIndex, U64 low, U64 high)
{
    const U32 n = static_cast<U32>(list.size());
    U32 a = LayerIndexFind(list, keyIndex, low);
    U32 b = LayerIndexFind(list, keyIndex, high);
    if (!(a & LayerIndexMiss)) {
        const U64 k = KeyAt(list, a, keyIndex);
        while (a > 0 && KeyAt(list, a - 1, keyIndex) == k)
            --a;
    }
    U32 end;
    if (!(b & LayerIndexMiss)) {
        const U64 k = KeyAt(list, b, keyIndex);
        while (b + 1 < n && KeyAt(list, b + 1, keyIndex) == k)
            ++b;
        end = b + 1;
    } else {
        end = b & ~LayerIndexMiss;
    }
    const U32 first = a & ~LayerIndexMiss;
    return {first, std::max(first, end)};
}

void PrefetchSortKeysAhead(const LayerList& list, std::size_t k, U32 keyIndex)
{
    PrefetchFarAhead(list, k, [keyIndex](ILevelLayer& layer) {
        if (const BLevelObject* object = layer.AsLevelObject())
            object->PrefetchSortKey(keyIndex);
    });
}

// The passes run over indices: every layer's key bytes are asked for once, while the layer is at
// hand, and the handles move only once. Equal bytes keep their order in every pass, so the result
// is the stable one; a list already in order (the id list nearly always, the position lists while
// little moves) is left as it is. With an even number of passes the handles are moved, not
// copied: no count changes, and Scratch keeps no layer alive.
void LayerRadixSorter::Sort(LayerList& list, U32 keyIndex) { Sort(list, keyIndex, {}); }

U32* LayerRadixSorter::ScatterPasses(std::size_t n, U32* from, U32* to)
{
    for (std::size_t i = 0; i < n; ++i)
        from[i] = static_cast<U32>(i);
    for (U32 p = 0; p < PassCount; ++p) {
        const U08* digit = digits_.data() + p * n;
        std::array<U32, 256>& offset = counts_[p];
        if (offset[digit[0]] == n)
            continue; // one bucket: the pass keeps the order
        U32 start = 0;
        for (U32& slot : offset)
            start += std::exchange(slot, start);
        for (std::size_t i = 0; i < n; ++i) {
            const U32 at = from[i];
            to[offset[digit[at]]++] = at;
        }
        std::swap(from, to);
    }
    return from;
}

void LayerRadixSorter::Sort(LayerList& list, U32 keyIndex, const std::vector<U64>& known)
{
    const std::size_t n = list.size();
    if (Scratch.size() < n)
        Scratch.resize(n);
    LastOrderKnown = false;
    LastOrder.clear();
    if (PassCount == 0 || n == 0)
        return;
    // Bytes past 7 are the classes' own business: only up to 8 come from the packed bytes.
    const BIT packed = PassCount <= 8;
    const U64 mask = PassCount >= 8 ? ~U64{0} : (U64{1} << (8 * PassCount)) - 1;
    constexpr std::size_t Ahead = 8; // layers lie far apart: fetch a few ahead of their use
    order_.resize(2 * n);
    U32* from = order_.data();
    U32* to = from + n;
    if (packed) {
        const std::size_t given = std::min(known.size(), n);
        // Every key given and already in order: they need no copy.
        BIT inOrder = given == n;
        for (std::size_t i = 1; i < n && inOrder; ++i)
            inOrder = (known[i] & mask) >= (known[i - 1] & mask);
        if (!inOrder) {
            keys_.resize(n);
            inOrder = true;
            for (std::size_t i = 0; i < n; ++i) {
                U64 key = 0;
                if (i < given) {
                    key = known[i];
                } else {
                    PrefetchSortKeysAhead(list, i, keyIndex);
                    const ILevelLayer* layer = list[i].Get();
                    key = layer ? layer->GetSortKeyBytes(keyIndex) : ~U64{0};
                }
                keys_[i] = key & mask;
                inOrder = inOrder && (i == 0 || keys_[i] >= keys_[i - 1]);
            }
        }
        if (inOrder) {
            // The stable order is the list's own. After an odd number of passes the result is
            // in Scratch.
            if (PassCount % 2 != 0)
                for (std::size_t i = 0; i < n; ++i)
                    Scratch[i] = list[i];
            LastOrderKnown = PassCount % 2 == 0;
            return;
        }
        if (n <= ShortListLength) {
            // Short lists: the passes' fixed costs outweigh comparing. Each key with its index
            // below it is distinct, so their order is the stable order of the keys.
            ranked_.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                ranked_[i] = U128(keys_[i]) << 32 | i;
            std::sort(ranked_.begin(), ranked_.end());
            for (std::size_t i = 0; i < n; ++i)
                from[i] = U32(ranked_[i]);
        } else {
            digits_.resize(std::size_t{PassCount} * n);
            counts_.assign(PassCount, {});
            for (std::size_t i = 0; i < n; ++i)
                for (U32 p = 0; p < PassCount; ++p) {
                    const U08 d = U08(keys_[i] >> (8 * p));
                    digits_[p * n + i] = d;
                    ++counts_[p][d];
                }
            from = ScatterPasses(n, from, to);
        }
    } else {
        // digits_[p * n + i]: byte p of element i's key; counts_[p]: how often each byte occurs.
        digits_.resize(std::size_t{PassCount} * n);
        counts_.assign(PassCount, {});
        for (std::size_t i = 0; i < n; ++i) {
            if (i + Ahead < n)
                __builtin_prefetch(list[i + Ahead].Get());
            const ILevelLayer* layer = list[i].Get();
            for (U32 p = 0; p < PassCount; ++p) {
                const U08 d = layer ? layer->GetSortKeyByte(keyIndex, p) : 0xFF;
                digits_[p * n + i] = d;
                ++counts_[p][d];
            }
        }
        from = ScatterPasses(n, from, to);
    }

    if (PassCount % 2 != 0) {
        for (std::size_t i = 0; i < n; ++i)
            Scratch[i] = list[from[i]];
        return;
    }
    if (packed) {
        LastOrderKnown = true;
        LastOrder.assign(from, from + n);
    }
    // Every handle is moved out of the list once (from is a permutation) and back in order; what
    // Scratch held before is released on the way.
    for (std::size_t i = 0; i < n; ++i)
        Scratch[i] = std::move(list[from[i]]);
    for (std::size_t i = 0; i < n; ++i)
        swap(list[i], Scratch[i]);
}
