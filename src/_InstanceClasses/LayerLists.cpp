#include "_InstanceClasses/LayerLists.h"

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

void LayerRadixSorter::Sort(LayerList& list, U32 keyIndex)
{
    const std::size_t n = list.size();
    if (Scratch.size() < n)
        Scratch.resize(n);
    digits_.resize(n);
    for (U32 pass = 0; pass < PassCount; ++pass) {
        LayerList& source = (pass % 2 == 0) ? list : Scratch;
        LayerList& target = (pass % 2 == 0) ? Scratch : list;
        std::array<std::size_t, 256> offset{};
        for (std::size_t i = 0; i < n; ++i) {
            const U08 d = source[i] ? source[i]->GetSortKeyByte(keyIndex, pass) : 0xFF;
            digits_[i] = d;
            ++offset[d];
        }
        std::size_t start = 0;
        for (std::size_t& slot : offset)
            start += std::exchange(slot, start);
        for (std::size_t i = 0; i < n; ++i)
            target[offset[digits_[i]]++] = source[i];
    }
}
