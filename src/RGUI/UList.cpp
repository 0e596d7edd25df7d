/*
 * Keeps the nodes behind lists and trees: a node holds its children through counted handles, and a
 * child carries a link back to its parent and its position. AddChild, InsertChild, RemoveMarked
 * and Renumber end in Resort, which sorts only when a sort direction is set; SetChild, Resize,
 * RemoveAt and Reverse leave the order as it is. A sort compares short keys built from the cells
 * and reads the texts only when the keys cannot decide, with a slower path for lists where some
 * child lacks a needed column. Changes to cells, state, choice or colour value reach the outside
 * through Notify_.
 */
#include "RGUI/UList.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"
#include "Main/Engine/CSpriteInstance.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace
{
// How far ahead a walk over a long list's children asks for what it will read: the nodes are
// rarely in the cache.
constexpr std::size_t PrefetchAhead = 24;

// One child in a sort: its cells (general order) and its place before the sort.
struct SortEntry
{
    // Borrowed from the node, so no node's cells may change while the sort runs.
    const std::string* cells;
    U32 count;
    U32 position;
};

// Whether a comes before b on the column: items with fewer cells compare on the last cell both
// have; an item without cells is equal to every other. Bytes compare unsigned.
BIT Before(const SortEntry& a, const SortEntry& b, U32 column)
{
    if (a.count == 0 || b.count == 0)
        return false;
    // With column 2, a of 2 cells and b of 5 cells, both are compared on cell 1.
    std::size_t c = column;
    if (c >= a.count)
        c = a.count - 1;
    if (c >= b.count)
        c = b.count - 1;
    return a.cells[c].compare(b.cells[c]) < 0;
}

// One child in a sort where every child has the sorted columns: the first bytes of its one or
// two texts, big-endian and zero-padded, which decide most comparisons without reading the texts
// (24 bytes hold a date's text whole), and their lengths up to one past those bytes (Long).
struct KeyedEntry
{
    // Holds the text's prefix at first; when the column has few distinct texts, SortBy_ overwrites
    // it with the text's rank.
    U64 first[3];
    U64 second[2];
    U32 position;
    U08 firstSize;
    U08 secondSize;
};

// "AB" gives a first word of 0x4142000000000000, zeros in the rest, and 2 as its length. The cast
// to U08 keeps bytes above 127 from sign-extending into the word. With three words the length
// stops at 25, which means that the text goes on past the 24 bytes held.
template <std::size_t Words>
U08 PrefixOf(const std::string& text, U64* words)
{
    for (std::size_t w = 0; w < Words; ++w) {
        U64 word = 0;
        for (std::size_t i = w * 8; i < w * 8 + 8; ++i)
            word = word << 8 | (i < text.size() ? U08(text[i]) : 0);
        words[w] = word;
    }
    return U08(std::min(text.size(), Words * 8 + 1));
}

// -1, 0 or 1 by the prefixes in byte order (a text before every longer one it begins); 2 when
// both texts go on past them, and only the texts can tell.
template <std::size_t Words>
int ComparePrefix(const U64* a, U08 aSize, const U64* b, U08 bSize)
{
    for (std::size_t w = 0; w < Words; ++w)
        if (a[w] != b[w])
            return a[w] < b[w] ? -1 : 1;
    constexpr U08 Long = Words * 8 + 1;
    if (aSize == Long && bSize == Long)
        return 2;
    // Zero padding makes "AB" and "AB" followed by a zero byte equal in every word; their lengths,
    // 2 and 3, put the shorter one first.
    return aSize < bSize ? -1 : aSize > bSize ? 1 : 0;
}

// The order of two children on one column, by their keys and, past them, their texts.
template <std::size_t Words>
int CompareCell(const U64* a, U08 aSize, const U64* b, U08 bSize, const std::vector<Sx<UList>>& children, U32 aAt,
                U32 bAt, U32 column)
{
    const int order = ComparePrefix<Words>(a, aSize, b, bSize);
    if (order != 2)
        return order;
    // The positions are those from before the sort, so children must stay in its old order until
    // the merge is done. The column is not checked here: SortBy_ takes this path only when every
    // child has it.
    const int full = children[aAt]->GetCells()[column].compare(children[bAt]->GetCells()[column]);
    return full < 0 ? -1 : full > 0 ? 1 : 0;
}

// Few distinct texts in the first column (a file view's types): each is replaced by its rank
// among them, so that rows of one text compare without reading it. Gives up past RanksMax.
class FirstRanks
{
public:
    static constexpr std::size_t RanksMax = 64;

    FirstRanks() { slots_.fill(-1); }

    // The text's index among the distinct ones, or -1 once there are too many.
    S32 Add(const KeyedEntry& entry, const std::string& text)
    {
        // Failure is final: later calls return -1 at once, and SortBy_ then ignores the indices
        // gathered so far.
        if (failed_)
            return -1;
        // The hash covers only the first 24 bytes and the capped length. Longer texts that agree
        // in those land on the same slot and are told apart by the full comparison below, each
        // trying the next slot in turn.
        U64 hash = entry.first[0] * 0x9E3779B97F4A7C15ull ^ entry.first[1] ^ entry.first[2] * 31 ^ entry.firstSize;
        hash ^= hash >> 29;
        for (std::size_t probe = 0;; ++probe) {
            S32& slot = slots_[(hash + probe) & (SlotCount - 1)];
            if (slot < 0) {
                if (texts_.size() == RanksMax) {
                    failed_ = true;
                    return -1;
                }
                slot = S32(texts_.size());
                // Only the address is kept, so the cells must outlive this object and stay unmoved
                // while it is in use.
                texts_.push_back(&text);
                return slot;
            }
            if (*texts_[std::size_t(slot)] == text)
                return slot;
        }
    }

    BIT Failed() const { return failed_; }

    // The rank of each index, in byte order of the texts.
    std::vector<U32> Ranks() const
    {
        // Texts added as "txt", "doc", "mp3" sort to the order 1, 2, 0; turned round, that gives
        // the ranks 2, 0, 1 for indices 0, 1, 2.
        std::vector<U32> order(texts_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = U32(i);
        std::sort(order.begin(), order.end(), [this](U32 a, U32 b) { return texts_[a]->compare(*texts_[b]) < 0; });
        std::vector<U32> ranks(texts_.size());
        for (std::size_t r = 0; r < order.size(); ++r)
            ranks[order[r]] = U32(r);
        return ranks;
    }

private:
    // Must be a power of two, since Add wraps the probe with a mask.
    static constexpr std::size_t SlotCount = 2 * RanksMax; // never full: the probe always ends
    std::array<S32, SlotCount> slots_;
    std::vector<const std::string*> texts_;
    BIT failed_ = false;
};

// Stable merge sort over runs made by insertion; bounded for any answer of the comparison.
template <class Entry, class Less>
void MergeSort(std::vector<Entry>& entries, Less less)
{
    // std::sort needs a consistent order, which Before does not give: an item without cells equals
    // both "a" and "b", though these differ. Here the loops are bounded by indices alone, so such
    // answers can affect the order but not the range read.
    constexpr std::size_t Run = 24;
    const std::size_t n = entries.size();
    for (std::size_t lo = 0; lo < n; lo += Run) {
        const std::size_t hi = std::min(lo + Run, n);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const Entry moving = entries[i];
            std::size_t j = i;
            for (; j > lo && less(moving, entries[j - 1]); --j)
                entries[j] = entries[j - 1];
            entries[j] = moving;
        }
    }
    std::vector<Entry> buffer(n);
    // For 100 entries there are runs of 24, 24, 24, 24 and 4, merged in three passes at widths 24,
    // 48 and 96.
    for (std::size_t width = Run; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, out = lo;
            // The right run wins only when strictly less, so equal entries keep their earlier
            // order; the two-step sort in Sort depends on this.
            while (i < mid && j < hi)
                buffer[out++] = less(entries[j], entries[i]) ? entries[j++] : entries[i++];
            while (i < mid)
                buffer[out++] = entries[i++];
            while (j < hi)
                buffer[out++] = entries[j++];
        }
        entries.swap(buffer);
    }
}
} // namespace

UList::UList() = default;

UList::UList(BIT isBranch) : branch(isBranch) {}

// Copies the whole subtree. The top copy keeps the source's parent and index, yet is not among
// that parent's children until someone adds it.
UList::UList(const Sx<UList>& source)
{
    const UList& s = *source;
    cellTags = s.cellTags;
    changeCallback = s.changeCallback;
    rowTag = s.rowTag;
    rowNumber = s.rowNumber;
    index = s.index;
    parent = s.parent;
    choiceList = s.choiceList;
    choiceListPath = s.choiceListPath;
    dataSlots.reserve(s.dataSlots.size());
    // Each value is duplicated through its own ops, because the destructor of either node destroys
    // the values it holds.
    for (const DataSlot& slot : s.dataSlots)
        dataSlots.push_back({slot.value ? slot.ops->copy(slot.value) : nullptr, slot.ops});
    icon = s.icon;
    images = s.images;
    bitmapSet = s.bitmapSet;
    cells = s.cells;
    fillColor = s.fillColor;
    lineColor = s.lineColor;
    stateBits = s.stateBits;
    choice = s.choice;
    colorValue = s.colorValue;
    branch = s.branch;
    expanded = s.expanded;
    shown = s.shown;
    markedForRemoval = s.markedForRemoval;
    sortDirection = s.sortDirection;
    sortColumn = s.sortColumn;
    children.reserve(s.children.size());
    for (std::size_t i = 0; i < s.children.size(); ++i) {
        // Empty places are copied as empty places, so the positions still match the source.
        if (!s.children[i]) {
            children.emplace_back();
            continue;
        }
        Sx<UList> copy(new UList(s.children[i]));
        // The nested copy took over the source node as its parent, so it is pointed at the new
        // one.
        copy->parent = this;
        copy->index = U32(i);
        children.push_back(copy);
    }
}

UList::~UList()
{
    for (DataSlot& slot : dataSlots)
        if (slot.value)
            slot.ops->destroy(slot.value);
    Clear();
}

std::vector<Sx<UList>> UList::TakeChildren()
{
    std::vector<Sx<UList>> taken;
    taken.swap(children);
    // Children can outlive this node in the caller's hands, so their links back are cut. The
    // vector is already swapped out, which leaves the Clear below with only this node's own parent
    // link to drop.
    for (const Sx<UList>& child : taken)
        if (child && child->parent == this)
            child->parent = nullptr;
    Clear();
    return taken;
}

void UList::Renew()
{
    // The cells are moved out first because the destructor on the next line would end them. The
    // node is then built again at the same address, with everything but its cells back at the
    // defaults.
    std::vector<std::string> kept = std::move(cells);
    this->~UList();
    new (this) UList();
    cells = std::move(kept);
}

void UList::Clear()
{
    // The children are moved to a local vector first, so this node is already empty when releasing
    // them runs their destructors.
    std::vector<Sx<UList>> gone;
    gone.swap(children);
    const std::size_t n = gone.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + PrefetchAhead < n)
            __builtin_prefetch(gone[i + PrefetchAhead].Get(), 1);
        // A child that another node has adopted since then keeps its new parent.
        if (const Sx<UList>& child = gone[i]; child && child->parent == this)
            child->parent = nullptr;
    }
    parent = nullptr;
    // Released in order, each child's count and cells asked for ahead: a long list's nodes are
    // no longer in the cache.
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 * PrefetchAhead < n)
            gone[i + 2 * PrefetchAhead].PrefetchCount();
        if (i + PrefetchAhead < n && gone[i + PrefetchAhead])
            __builtin_prefetch(gone[i + PrefetchAhead]->cells.data(), 1);
        gone[i].Release();
    }
}

// Leaves the former parent's children untouched; a caller moving a node must take it out there
// itself. The child must not be null.
void UList::Adopt_(const Sx<UList>& child, U32 position)
{
    child->parent = this;
    child->index = position;
}

// With a sort direction set, each call sorts the whole list again, so a long list is cheaper to
// fill before SetSortOrder.
void UList::AddChild(const Sx<UList>& child)
{
    Adopt_(child, U32(children.size()));
    children.push_back(child);
    branch = true;
    (void)Resort();
}

void UList::AddChild(const Sx<UList>& child, BIT isBranch)
{
    child->branch = isBranch;
    AddChild(child);
}

void UList::InsertChild(const Sx<UList>& child, U32 position)
{
    // A position equal to the size appends. The check comes before any change, so a throw leaves
    // the list as it was.
    if (position > children.size())
        throw std::out_of_range("UList::InsertChild: position beyond the children");
    children.insert(children.begin() + position, child);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i])
            Adopt_(children[i], U32(i));
    branch = true;
    (void)Resort();
}

void UList::SetChild(const Sx<UList>& child, U32 position)
{
    // The bounds-checked access comes first, so a bad position throws before the child has been
    // given a new parent.
    Sx<UList>& slot = children.at(position);
    Adopt_(child, position);
    slot = child;
    branch = true;
}

void UList::Resize(U32 count)
{
    // New places are null until SetChild fills them, which is why the loops over children test
    // each handle.
    children.resize(count);
    branch = true;
}

void UList::RemoveAt(U32 position)
{
    if (position >= children.size())
        throw std::out_of_range("UList::RemoveAt: no child at the position");
    const Sx<UList> gone = children[position]; // released after the renumbering
    children.erase(children.begin() + position);
    for (std::size_t i = position; i < children.size(); ++i)
        if (children[i])
            --children[i]->index;
}

// Matches by identity, not by content, and does nothing when the node is not a direct child.
void UList::Remove(const Sx<UList>& child)
{
    const auto it = std::find_if(children.begin(), children.end(),
                                 [&](const Sx<UList>& c) { return c.Get() == child.Get(); });
    if (it != children.end())
        RemoveAt(U32(it - children.begin()));
}

void UList::RemoveMarked(UListCallback callback)
{
    // Goes from the end so that an erase does not shift the places still to be visited. The bound
    // is tested again because the callback may have shortened the list.
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size() || !children[i] || !children[i]->markedForRemoval)
            continue;
        if (callback) {
            Sx<UList> node = children[i];
            // With a callback, taking the node out is left to the callback. The top bit marks this
            // kind of call: child 5 arrives as 0x80000005.
            callback(node, U32(i) | 0x80000000u);
        } else {
            children.erase(children.begin() + std::ptrdiff_t(i));
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Sx<UList> child = children[i];
        if (!child)
            continue;
        child->index = U32(i);
        // Deeper levels get no callback: their marked nodes are erased directly.
        child->RemoveMarked(nullptr);
    }
    (void)Resort();
}

void UList::Reverse()
{
    std::reverse(children.begin(), children.end());
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i])
            children[i]->index = U32(i);
}

void UList::Renumber()
{
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i])
            children[i]->index = U32(i);
    (void)Resort();
}

// The node counts as containing itself, and the search covers the whole subtree. A null handle
// gives false.
BIT UList::Contains(const Sx<UList>& node) const
{
    if (node.Get() == this)
        return true;
    for (const Sx<UList>& child : children)
        if (child && child->Contains(node))
            return true;
    return false;
}

// Visits the last child's subtree first and the node itself last: a node with children A and B
// gives B, A, node. A callback that removes what it is given therefore does not cut off nodes
// still to be visited below it.
void UList::Walk(UListCallback callback)
{
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue; // the callback removed more than the node it was given
        if (const Sx<UList> child = children[i])
            child->Walk(callback);
    }
    // Keeps the node alive through the callback, even if that drops the last other handle to it.
    Sx<UList> self(this);
    if (callback)
        callback(self, index);
}

void UList::Sort(U32 column, S32) { SortBy_(column, nullptr); }

void UList::Sort(U32 column, U32 thenColumn, S32 direction)
{
    // The first call sorts by both columns at once when every child has them. Otherwise the lesser
    // column is sorted first; the second sort is stable, so rows equal on the main column stay in
    // that order.
    if (!SortBy_(column, &thenColumn)) {
        Sort(thenColumn, direction);
        Sort(column, direction);
    }
}

template <class Entry>
void UList::Reorder_(const std::vector<Entry>& entries)
{
    std::vector<Sx<UList>> sorted;
    sorted.reserve(children.size());
    // The handles are moved out, so the entries must name each old position exactly once; a
    // position left out would lose its child.
    for (const Entry& entry : entries)
        sorted.push_back(std::move(children[entry.position]));
    children.swap(sorted);
}

// False comes back only for a two-column sort where a child is null or short of cells, and the
// children are then untouched. A one-column sort goes on to the slower path instead.
BIT UList::SortBy_(U32 column, const U32* thenColumn)
{
    const U32 then = thenColumn ? *thenColumn : column;
    // Sorting on column 1 and then 3 needs 4 cells in every child.
    const U32 needed = std::max(column, then) + 1;
    const std::size_t n = children.size();
    std::vector<KeyedEntry> keyed;
    keyed.reserve(n);
    FirstRanks ranks;
    std::vector<U08> rankIndex;
    rankIndex.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The node, then its cells, are asked for ahead of their use: each is a miss of its own.
        if (i + 2 * PrefetchAhead < n)
            __builtin_prefetch(children[i + 2 * PrefetchAhead].Get());
        if (i + PrefetchAhead < n && children[i + PrefetchAhead])
            __builtin_prefetch(children[i + PrefetchAhead]->cells.data());
        const UList* node = children[i].Get();
        // Stopping early leaves keyed shorter than n, which is the sign below that the keys cannot
        // be used.
        if (!node || node->cells.size() < needed)
            break;
        const std::vector<std::string>& cells = node->cells;
        KeyedEntry entry{};
        entry.position = U32(i);
        entry.firstSize = PrefixOf<3>(cells[column], entry.first);
        if (thenColumn)
            entry.secondSize = PrefixOf<2>(cells[then], entry.second);
        rankIndex.push_back(U08(std::max(ranks.Add(entry, cells[column]), 0)));
        keyed.push_back(entry);
    }
    if (keyed.size() == n) {
        if (!ranks.Failed()) {
            const std::vector<U32> rankOf = ranks.Ranks();
            for (std::size_t i = 0; i < n; ++i) {
                KeyedEntry& entry = keyed[i];
                // With the other words and the length zeroed, the rank alone decides. Equal texts
                // compare as 0, which hands the decision to the second column, and no text of the
                // first column is read again.
                entry.first[0] = rankOf[rankIndex[i]];
                entry.first[1] = entry.first[2] = 0;
                entry.firstSize = 0;
            }
        }
        const auto firstOrder = [this, column](const KeyedEntry& a, const KeyedEntry& b) {
            return CompareCell<3>(a.first, a.firstSize, b.first, b.firstSize, children, a.position, b.position, column);
        };
        if (thenColumn)
            MergeSort(keyed, [&, then](const KeyedEntry& a, const KeyedEntry& b) {
                const int order = firstOrder(a, b);
                return order != 0 ? order < 0
                                  : CompareCell<2>(a.second, a.secondSize, b.second, b.secondSize, children,
                                                   a.position, b.position, then) < 0;
            });
        else
            MergeSort(keyed, [&](const KeyedEntry& a, const KeyedEntry& b) { return firstOrder(a, b) < 0; });
        Reorder_(keyed);
        return true;
    }
    if (thenColumn)
        return false;
    std::vector<SortEntry> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const UList* node = children[i].Get();
        // A null child gets a count of 0 and so compares equal to every other, like an item
        // without cells.
        entries.push_back({node ? node->cells.data() : nullptr, node ? U32(node->cells.size()) : 0, U32(i)});
    }
    MergeSort(entries, [column](const SortEntry& a, const SortEntry& b) { return Before(a, b, column); });
    Reorder_(entries);
    return true;
}

// Only records the order; the children move at the next Resort.
void UList::SetSortOrder(U32 column, S32 direction)
{
    sortColumn = column;
    sortDirection = direction;
}

BIT UList::Resort()
{
    if (sortDirection == 0)
        return false;
    Sort(sortColumn, sortDirection);
    return true;
}

void UList::Notify_()
{
    if (!changeCallback)
        return;
    Sx<UList> self(this);
    changeCallback(self, index);
}

void UList::SetCells(std::vector<std::string> texts)
{
    cells = std::move(texts);
    Notify_();
}

void UList::SetIcon(const Sx<CSpriteInstance>& sprite) { icon = sprite; }
Sx<CSpriteInstance> UList::GetIcon() const { return icon; }

void UList::SetState(U32 bits)
{
    // An unchanged value is not reported, which also stops a callback that sets the same bits
    // again from calling itself without end. SetCells and SetColorValue report even equal values.
    if (bits == stateBits)
        return;
    stateBits = bits;
    Notify_();
}

void UList::SetChoice(S32 entry)
{
    if (entry == choice)
        return;
    choice = entry;
    Notify_();
}

void UList::SetColorValue(U64 colour)
{
    colorValue = colour;
    Notify_();
}

void UList::SetChoiceList(const Sx<UList>& list, std::string listPath)
{
    choiceList = list;
    choiceListPath = std::move(listPath);
}

void UList::RefreshCellTag(U32 column)
{
    // Column and tag match only while both vectors have the same size; a null entry is a tag
    // already forgotten.
    if (column >= cells.size() || cellTags.size() != cells.size() || cellTags[column] == nullptr)
        return;
    IQtmlTag& tag = *cellTags[column];
    if (tag.IsTtext()) {
        QtmlText text;
        (void)text.Parse(cells[column], true);
        (void)tag.SetTextProperty("text", text);
    } else {
        (void)tag.SetStringProperty("text", cells[column]);
    }
    tag.redrawCountdown = 3;
}

void UList::ForgetTag(const IQtmlTag* tag)
{
    if (rowTag == tag)
        rowTag = nullptr;
    // Entries are set to null and not erased, because their places must keep matching the columns.
    for (IQtmlTag*& cell : cellTags)
        if (cell == tag)
            cell = nullptr;
}

// Does not return: the message is shown first, then the exception leaves to the caller.
void UList::SlotTypeError_()
{
    ErrorMessageBox("INVALID TYPE REQUESTED.", "Type Manipulation Error!!");
    throw exception("INVALID TYPE REQUESTED.");
}
