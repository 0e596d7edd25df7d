#include "RGUI/UList.h"

#include "Fwk/CanThrow.h"
#include "Fwk/Log.h"
#include "Main/Engine/CSpriteInstance.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// One child in a sort: its cells and its place before the sort.
struct SortEntry
{
    const std::string* cells;
    std::size_t count;
    std::size_t position;
};

// Whether a comes before b on the column: items with fewer cells compare on the last cell both
// have; an item without cells is equal to every other.
BIT Before(const SortEntry& a, const SortEntry& b, U32 column)
{
    if (a.count == 0 || b.count == 0)
        return false;
    std::size_t c = column;
    if (c >= a.count)
        c = a.count - 1;
    if (c >= b.count)
        c = b.count - 1;
    return a.cells[c].compare(b.cells[c]) < 0; // bytes compare unsigned
}

// Bottom-up merge sort: stable, and bounded for any answer of the comparison.
void MergeSort(std::vector<SortEntry>& entries, U32 column)
{
    std::vector<SortEntry> buffer(entries.size());
    for (std::size_t width = 1; width < entries.size(); width *= 2) {
        for (std::size_t lo = 0; lo < entries.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, entries.size());
            const std::size_t hi = std::min(lo + 2 * width, entries.size());
            std::size_t i = lo, j = mid, out = lo;
            while (i < mid && j < hi)
                buffer[out++] = Before(entries[j], entries[i], column) ? entries[j++] : entries[i++];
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
    for (std::size_t i = 0; i < children.size(); ++i) {
        const UList* node = children[i].Get();
        entries.push_back({node ? node->cells.data() : nullptr, node ? node->cells.size() : 0, i});
    }
    MergeSort(entries, column);
    std::vector<Sx<UList>> sorted;
    sorted.reserve(children.size());
    for (const SortEntry& entry : entries)
        sorted.push_back(children[entry.position]);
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
