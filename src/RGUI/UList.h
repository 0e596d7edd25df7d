#pragma once
// The list and tree model behind every list and tree view: each node is at once a list (ordered
// children) and an item (texts by column, images, colours, a word of state bits, a chosen entry
// and typed data slots). Application code builds trees and binds a root to a list tag; the list
// view builds one row tag per shown node. Nodes are made by the counted allocator and held
// through Sx; main thread only.
//
// Ownership: a parent holds its children counted and a child observes its parent, so releasing a
// root releases the tree. A row tag holds its node counted; the node only observes its row and
// cell tags, which forget themselves when they go (IQtmlTag's destructor).

#include "RGUI/IQtmlTag.h"
#include "RGUI/QtmlTypeIds.h"
#include "RGUI/Sx/Sx.h"

#include <string>
#include <vector>

class CSpriteInstance;

class UList
{
public:
    UList();
    explicit UList(BIT isBranch);
    // A deep copy: new children whose parent links point into the copy; data slots through
    // their own types' copies. The copy keeps the source's parent link but is not its child.
    explicit UList(const Sx<UList>& source);
    UList(const UList&) = delete;
    UList& operator=(const UList&) = delete;
    ~UList();

    // Releases every child and the parent link; nothing else changes.
    void Clear();
    // Clear, handing the children over instead of releasing them (their parent links cleared).
    std::vector<Sx<UList>> TakeChildren();
    // Makes the node anew in place, every field as a new node has it, but keeps its cell texts'
    // storage for the texts that follow: a list that is made again reuses its nodes.
    void Renew();
    void Reset() { Clear(); }

    U32 CountEntries() const { return U32(children.size()); }
    // Bounds-tested: a position beyond the children is the standard out-of-range error.
    Sx<UList> GetEntry(U32 position) const { return children.at(position); }
    std::vector<Sx<UList>>& GetChildren() { return children; }
    Sx<UList> GetParent() const { return Sx<UList>(parent); }
    U32 GetIndex() const { return index; }

    void AddChild(const Sx<UList>& child);
    void AddChild(const Sx<UList>& child, BIT isBranch);
    // Before the child at the position; the count appends. Beyond the count: out-of-range error.
    void InsertChild(const Sx<UList>& child, U32 position);
    void SetChild(const Sx<UList>& child, U32 position);
    // Truncates, or extends with empty entries that SetChild fills; walks skip the empty ones.
    void Resize(U32 count);
    void RemoveAt(U32 position);
    void Remove(const Sx<UList>& child);
    void MarkForRemoval() { markedForRemoval = true; }
    BIT IsMarkedForRemoval() const { return markedForRemoval; }
    // Marked children are reported to the callback (position | 0x80000000), last first, and
    // kept; without one they are erased. Marked nodes further down are always erased.
    void RemoveMarked(UListCallback callback);
    void Reverse();
    void Renumber();
    BIT Contains(const Sx<UList>& node) const;
    // Depth first, later siblings first, children before their parent.
    void Walk(UListCallback callback);

    // Stable ascending sort of the children by one cell column (bytes unsigned; the direction
    // does not change the order). Indexes are not renumbered.
    void Sort(U32 column, S32 direction);
    // By one column, children equal on it by a second: the order of Sort(thenColumn) followed
    // by Sort(column), in one pass when every child has both columns.
    void Sort(U32 column, U32 thenColumn, S32 direction);
    void SetSortOrder(U32 column, S32 direction);
    BIT Resort();

    void SetCells(std::vector<std::string> texts);
    std::vector<std::string>& GetCells() { return cells; }
    void SetImages(std::vector<BITMAP*> bitmaps) { images = std::move(bitmaps); }
    std::vector<BITMAP*> GetImages() const { return images; }
    void SetBitmapSet(const QtmlBitmapList* set) { bitmapSet = set; }
    const QtmlBitmapList* GetBitmapSet() const { return bitmapSet; }
    void SetIcon(const Sx<CSpriteInstance>& sprite);
    Sx<CSpriteInstance> GetIcon() const;
    void SetFillColor(U32 colour) { fillColor = colour; }
    U32 GetFillColor() const { return fillColor; }
    void SetLineColor(U32 colour) { lineColor = colour; }
    U32 GetLineColor() const { return lineColor; }
    void SetState(U32 bits);
    U32 GetState() const { return stateBits; }
    void SetChoice(S32 entry);
    S32 GetChoice() const { return choice; }
    void SetColorValue(U64 colour);
    U64 GetColorValue() const { return colorValue; }
    void SetChoiceList(const Sx<UList>& list, std::string listPath);
    Sx<UList> GetChoiceList() const { return choiceList; }
    std::string GetChoiceListPath() const { return choiceListPath; }
    void SetChangeCallback(UListCallback callback) { changeCallback = callback; }
    BIT IsBranch() const { return branch; }
    BIT IsExpanded() const { return expanded; }
    void SetExpanded(BIT open) { expanded = open; }
    BIT IsShown() const { return shown; }
    void SetShown(BIT show) { shown = show; }
    // A cache hint for walks over many nodes: the flags they test, the row number they write and
    // the children they descend to. Nothing is changed.
    void PrefetchWalked() const
    {
        __builtin_prefetch(&shown);
        __builtin_prefetch(&rowNumber, 1);
        __builtin_prefetch(&children);
    }

    void SetRowTag(const Sx<IQtmlTag>& row) { rowTag = row.Get(); }
    Sx<IQtmlTag> GetRowTag() const { return Sx<IQtmlTag>(rowTag); }
    void SetRowNumber(S32 number) { rowNumber = number; }
    S32 GetRowNumber() const { return rowNumber; }
    // Sets the "text" property of the tag that shows the cell from the cell's text.
    void RefreshCellTag(U32 column);
    // Drops the row and cell links to a tag that is going away.
    void ForgetTag(const IQtmlTag* tag);

    // A typed data slot, created value-initialised on first use; a slot is always used as the
    // type it was first used with (another type shows the type error and raises exception).
    template <class T>
    T Get(U32 slot);
    template <class T>
    void Set(U32 slot, const T& value);
    // How many slot positions exist, and whether one holds a value.
    U32 CountSlots() const { return U32(dataSlots.size()); }
    BIT HasSlot(U32 slot) const { return slot < dataSlots.size() && dataSlots[slot].value != nullptr; }

    std::vector<IQtmlTag*> cellTags; // observers, one per cell of the row
    UListCallback changeCallback = nullptr;

    // A folder listing reads its folder again (after a rename in one of its rows) through the
    // hook its owner sets; true when it did. Without a hook nothing is re-read.
    using RereadHook = BIT (*)(UList& folder);
    BIT RereadFolder() { return rereadHook != nullptr && rereadHook(*this); }
    RereadHook rereadHook = nullptr;

private:
    struct SlotOps
    {
        void* (*copy)(const void* value);
        void (*destroy)(void* value);
    };
    struct DataSlot
    {
        void* value = nullptr;
        const SlotOps* ops = nullptr; // identifies the type too
    };

    template <class T>
    static const SlotOps* OpsOf();
    template <class T>
    T& Slot_(U32 slot);
    [[noreturn]] static void SlotTypeError_();
    void Notify_();
    void Adopt_(const Sx<UList>& child, U32 position);
    // The sort on one column, or two when `thenColumn` is given; false (nothing done) for two
    // columns that some child lacks.
    BIT SortBy_(U32 column, const U32* thenColumn);
    template <class Entry>
    void Reorder_(const std::vector<Entry>& entries);

    IQtmlTag* rowTag = nullptr; // observer
    S32 rowNumber = -1;
    U32 index = 0;
    UList* parent = nullptr; // observer: the parent owns this node
    std::vector<Sx<UList>> children;
    Sx<UList> choiceList;
    std::string choiceListPath;
    std::vector<DataSlot> dataSlots;
    Sx<CSpriteInstance> icon;
    std::vector<BITMAP*> images;
    const QtmlBitmapList* bitmapSet = nullptr;
    std::vector<std::string> cells;
    U32 fillColor = 0xFF00FF;
    U32 lineColor = 0xFF00FF;
    U32 stateBits = 0;
    S32 choice = -1;
    U64 colorValue = 0xFF00FF;
    BIT branch = false;
    BIT expanded = true;
    BIT shown = true;
    BIT markedForRemoval = false;
    S32 sortDirection = 0;
    U32 sortColumn = 0;
};

template <class T>
const UList::SlotOps* UList::OpsOf()
{
    static constexpr SlotOps ops = {
        [](const void* value) -> void* { return new T(*static_cast<const T*>(value)); },
        [](void* value) { delete static_cast<T*>(value); },
    };
    return &ops;
}

template <class T>
T& UList::Slot_(U32 slot)
{
    if (slot >= dataSlots.size())
        dataSlots.resize(std::size_t(slot) + 1);
    DataSlot& entry = dataSlots[slot];
    if (entry.value == nullptr) {
        entry.value = new T();
        entry.ops = OpsOf<T>();
    } else if (entry.ops != OpsOf<T>()) {
        SlotTypeError_();
    }
    return *static_cast<T*>(entry.value);
}

template <class T>
T UList::Get(U32 slot)
{
    return Slot_<T>(slot);
}

template <class T>
void UList::Set(U32 slot, const T& value)
{
    Slot_<T>(slot) = value;
}
