#include "RGUI/UList.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"
#include "Main/Engine/CSpriteInstance.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// One child in a sort: the text it sorts by (or all its cells), a prefix of that text for quick
// decisions, and its place before the sort.
struct SortEntry
{
    U64 prefix;             // the first eight bytes, big-endian, zero-padded
    const std::string* key; // the cells (general order) or the sorted cell (uniform order)
    U32 count;
    U32 position;
};

U64 PrefixOf(const std::string& text)
{
    U64 prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < text.size() ? U08(text[i]) : 0);
    return prefix;
}

// Whether a comes before b on the column: items with fewer cells compare on the last cell both
// have; an item without cells is equal to every other. Bytes compare unsigned.
BIT Before(const SortEntry& a, const SortEntry& b, U32 column)
{
    if (a.count == 0 || b.count == 0)
        return false;
    std::size_t c = column;
    if (c >= a.count)
        c = a.count - 1;
    if (c >= b.count)
        c = b.count - 1;
    return a.key[c].compare(b.key[c]) < 0;
}

// The same order when every child has the column: the prefix decides most comparisons.
BIT BeforeUniform(const SortEntry& a, const SortEntry& b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    return a.key->compare(*b.key) < 0;
}

// Stable merge sort over runs made by insertion; bounded for any answer of the comparison.
template <class Less>
void MergeSort(std::vector<SortEntry>& entries, Less less)
{
    constexpr std::size_t Run = 24;
    const std::size_t n = entries.size();
    for (std::size_t lo = 0; lo < n; lo += Run) {
        const std::size_t hi = std::min(lo + Run, n);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const SortEntry moving = entries[i];
            std::size_t j = i;
            for (; j > lo && less(moving, entries[j - 1]); --j)
                entries[j] = entries[j - 1];
            entries[j] = moving;
        }
    }
    std::vector<SortEntry> buffer(n);
    for (std::size_t width = Run; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, out = lo;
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
        if (!s.children[i]) {
            children.emplace_back();
            continue;
        }
        Sx<UList> copy(new UList(s.children[i]));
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

void UList::Clear()
{
    std::vector<Sx<UList>> gone;
    gone.swap(children);
    for (const Sx<UList>& child : gone)
        if (child && child->parent == this)
            child->parent = nullptr;
    parent = nullptr;
}

void UList::Adopt_(const Sx<UList>& child, U32 position)
{
    child->parent = this;
    child->index = position;
}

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
    Sx<UList>& slot = children.at(position);
    Adopt_(child, position);
    slot = child;
    branch = true;
}

void UList::Resize(U32 count)
{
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

void UList::Remove(const Sx<UList>& child)
{
    const auto it = std::find_if(children.begin(), children.end(),
                                 [&](const Sx<UList>& c) { return c.Get() == child.Get(); });
    if (it != children.end())
        RemoveAt(U32(it - children.begin()));
}

void UList::RemoveMarked(UListCallback callback)
{
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size() || !children[i] || !children[i]->markedForRemoval)
            continue;
        if (callback) {
            Sx<UList> node = children[i];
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

BIT UList::Contains(const Sx<UList>& node) const
{
    if (node.Get() == this)
        return true;
    for (const Sx<UList>& child : children)
        if (child && child->Contains(node))
            return true;
    return false;
}

void UList::Walk(UListCallback callback)
{
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue; // the callback removed more than the node it was given
        if (const Sx<UList> child = children[i])
            child->Walk(callback);
    }
    Sx<UList> self(this);
    if (callback)
        callback(self, index);
}

void UList::Sort(U32 column, S32)
{
    std::vector<SortEntry> entries;
    entries.reserve(children.size());
    BIT uniform = true;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const UList* node = children[i].Get();
        const U32 count = node ? U32(node->cells.size()) : 0;
        uniform = uniform && count > column;
        entries.push_back({0, node ? node->cells.data() : nullptr, count, U32(i)});
    }
    if (uniform) {
        for (SortEntry& entry : entries) {
            entry.key += column;
            entry.prefix = PrefixOf(*entry.key);
        }
        MergeSort(entries, BeforeUniform);
    } else {
        MergeSort(entries, [column](const SortEntry& a, const SortEntry& b) { return Before(a, b, column); });
    }
    std::vector<Sx<UList>> sorted;
    sorted.reserve(children.size());
    for (const SortEntry& entry : entries)
        sorted.push_back(std::move(children[entry.position]));
    children.swap(sorted);
}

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
    for (IQtmlTag*& cell : cellTags)
        if (cell == tag)
            cell = nullptr;
}

void UList::SlotTypeError_()
{
    ErrorMessageBox("INVALID TYPE REQUESTED.", "Type Manipulation Error!!");
    throw exception("INVALID TYPE REQUESTED.");
}
