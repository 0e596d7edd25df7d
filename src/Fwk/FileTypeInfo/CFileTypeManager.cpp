#include "Fwk/FileTypeInfo/CFileTypeManager.h"

#include "Libs/Nvwa/debug_new.h"

#include <algorithm>
#include <vector>

namespace CFileTypeManager
{
namespace {

constexpr U32 NotFoundBit = 0x80000000u;

using EntryList = std::vector<Sx<CFileTypeEntry>>;
EntryList table; // sorted by key, bytes compared unsigned; keys unique
EntryList typeQueue;
EntryList fileQueue;

U08 ByteAt(INT index, U32 position) { return table[size_t(index)]->KeyCharAt(position); }

// The first entry of first ... last whose key byte at the position is the byte; the entries of
// the range agree in every byte before it. Without such an entry: the insertion index, bit 31 set.
INT LowerBoundAt_(U08 byte, U32 position, INT first, INT last)
{
    INT lo = first, hi = last + 1;
    while (lo < hi) {
        const INT mid = lo + (hi - lo) / 2;
        if (ByteAt(mid, position) < byte)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > last || ByteAt(lo, position) != byte)
        return INT(U32(lo) | NotFoundBit);
    return lo;
}

// The last entry of first ... last whose key byte at the position is the byte (first has it).
INT UpperBoundAt_(U08 byte, U32 position, INT first, INT last)
{
    INT lo = first, hi = last + 1;
    while (lo < hi) {
        const INT mid = lo + (hi - lo) / 2;
        if (ByteAt(mid, position) <= byte)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

struct SNarrowed
{
    INT index;        // the one candidate, or the insertion index
    BIT candidate;    // false when no entry shares the probe's bytes so far
    U32 position;     // the first byte not yet compared
};

// Narrows first ... last one key byte at a time down to one candidate.
SNarrowed Narrow_(const CFileTypeEntry& probe, INT first, INT last)
{
    U32 position = 0;
    while (first < last) {
        const U08 byte = probe.KeyCharAt(position);
        const INT low = LowerBoundAt_(byte, position, first, last);
        if ((U32(low) & NotFoundBit) != 0)
            return {INT(U32(low) & ~NotFoundBit), false, position};
        last = UpperBoundAt_(byte, position, low, last);
        first = low;
        ++position;
    }
    return {first, true, position};
}

// The candidate's index when the keys are equal, else -1; with `insertAt` the insertion index.
INT Search_(const CFileTypeEntry& probe, INT first, INT last, INT& insertAt)
{
    const INT n = INT(table.size());
    insertAt = 0;
    if (n == 0)
        return -1;
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, 0, n - 1);
    const SNarrowed narrowed = Narrow_(probe, first, std::max(first, last));
    insertAt = narrowed.index;
    if (!narrowed.candidate)
        return -1;
    const CFileTypeEntry& candidate = *table[size_t(narrowed.index)];
    const INT order = CompareKeyTails_(probe, candidate, INT(narrowed.position), INT(probe.KeyLength()),
                                       INT(candidate.KeyLength()));
    if (order == -1)
        return narrowed.index;
    insertAt = narrowed.index + order;
    return -1;
}

// The insertion index of the probe's key, or -1 with `out` holding the entry of an equal key.
INT Find_(const CFileTypeEntry& probe, INT first, INT last, Sx<CFileTypeEntry>& out)
{
    INT insertAt = 0;
    const INT found = Search_(probe, first, last, insertAt);
    if (found < 0)
        return insertAt;
    if (out.Get() != table[size_t(found)].Get())
        out = table[size_t(found)];
    return -1;
}

INT IndexOf_(const CFileTypeEntry& entry)
{
    INT insertAt = 0;
    return Search_(entry, 0, INT(table.size()) - 1, insertAt);
}

// Finishes the newest entry of the queue; false when it was empty.
BIT FinishNewest(EntryList& queue)
{
    if (queue.empty())
        return false;
    queue.back()->LoadIcons();
    queue.pop_back();
    return true;
}

} // namespace

INT CompareKeyTails_(const CFileTypeEntry& a, const CFileTypeEntry& b, INT start, INT lengthA, INT lengthB)
{
    for (INT i = std::max(start, 0); i < lengthA && i < lengthB; ++i) {
        const U08 x = a.KeyCharAt(U32(i)), y = b.KeyCharAt(U32(i));
        if (x != y)
            return x < y ? 0 : 1;
    }
    if (lengthA == lengthB)
        return -1;
    return lengthA < lengthB ? 0 : 1;
}

Sx<CFileTypeEntry> Get(const std::string& extension, const std::string& path, BIT delayed)
{
    Sx<CFileTypeEntry> probe(SITE_NEW CFileTypeEntry(extension, path, delayed, true));
    Sx<CFileTypeEntry> found;
    const INT at = Find_(*probe, 0, INT(table.size()) - 1, found);
    probe.Release();
    if (at == -1) {
        if (!delayed && !found->IsLoaded())
            found->LoadIcons();
        return found;
    }
    Sx<CFileTypeEntry> entry(SITE_NEW CFileTypeEntry(extension, path, delayed, false));
    table.insert(table.begin() + at, entry);
    if (delayed)
        (entry->IsPerFile() ? fileQueue : typeQueue).push_back(entry);
    return entry;
}

INT Poll() { return FinishNewest(typeQueue) || FinishNewest(fileQueue) ? 1 : 0; }

void Clear()
{
    for (Sx<CFileTypeEntry>& entry : table)
        entry.Release();
    table.clear();
}

void Remove(const Sx<CFileTypeEntry>& entry)
{
    if (!entry)
        return;
    const INT i = IndexOf_(*entry);
    if (i >= 0 && i < INT(table.size()))
        table.erase(table.begin() + i);
}

INT TableSize() { return INT(table.size()); }

} // namespace CFileTypeManager
