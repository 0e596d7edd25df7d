#pragma once
// What the tile map and the physics map do alike to their grids of shared cell records: slot
// lookup with the default record outside, the selection outline mask, selection sweeps and the
// two mirrors, and the editor's crops and merges. A record type provides Selected, Selecting,
// Marked, SelectionEdges, Flags, IsOutside and IsSelected, and is copy-constructible.

#include "Main/Types/QTypes.h"
#include "Main/Types/Saturate.h"

#include <algorithm>

#include <memory>
#include <vector>

// The marks and flags every cell record has; Cell adds its set entry and provides
// Cell::EntryOf(cell), that entry's member.
struct GridCellMarks
{
    GridCellMarks() = default;
    GridCellMarks(U32 flags, U08 isOutside) : IsOutside(isOutside), Flags(flags) {}

    // The cell counts as selected while it lies in the rectangle being dragged.
    BIT IsSelected() const { return Selecting || Selected; }

    U08 IsOutside = 0;
    U32 Flags = 0;
    U08 Marked = 0;
    U08 Selected = 0;
    U08 Selecting = 0;
    U32 SelectionEdges = 0;
};

// A map's set: one entry per item of its data (entry i is item i, entry 0 the blank one), shared
// by the map, its copies and their records.
template <class Entry>
class BLevelEntrySet
{
public:
    BLevelEntrySet(const BLevelEntrySet&) = delete;
    BLevelEntrySet& operator=(const BLevelEntrySet&) = delete;

    std::vector<std::shared_ptr<Entry>> Entries;

protected:
    BLevelEntrySet() = default;
    ~BLevelEntrySet() = default;

    // Entries 0 to count - 1, entry i made from item(i).
    template <class Item>
    void AddEntries_(U32 count, Item&& item)
    {
        for (U32 i = 0; i < count; ++i)
            Entries.push_back(std::make_shared<Entry>(i, item(i)));
    }
};

namespace cellgrid
{
template <class Cell>
using Ref = std::shared_ptr<Cell>;

// The slot of cell (x, y) in a w x h grid stored row by row; the default's outside the grid.
template <class Cell>
Ref<Cell>* Slot(std::vector<Ref<Cell>>& cells, Ref<Cell>& outside, INT w, INT h, INT x, INT y)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return &outside;
    return &cells.at(size_t(x) + size_t(w) * size_t(y));
}

// The eight outline bits of cell (x, y) from the selection state of it and its neighbours:
// bits 0-3 the left, top, right and bottom edges (set where that neighbour is not selected),
// bits 4-7 the corners from the top left clockwise (set unless the cell and the three cells
// around that corner are all selected).
template <class SelectedAt>
U32 SelectionEdges(INT x, INT y, SelectedAt&& at)
{
    const auto S = [&](INT dx, INT dy) { return at(x + dx, y + dy); };
    const BIT self = S(0, 0);
    U32 edges = 0;
    if (!S(-1, 0))
        edges |= 1;
    if (!S(0, -1))
        edges |= 2;
    if (!S(1, 0))
        edges |= 4;
    if (!S(0, 1))
        edges |= 8;
    if (!(S(-1, -1) && S(0, -1) && S(-1, 0) && self))
        edges |= 16;
    if (!(S(1, -1) && S(0, -1) && S(1, 0) && self))
        edges |= 32;
    if (!(S(1, 1) && S(0, 1) && S(1, 0) && self))
        edges |= 64;
    if (!(S(-1, 1) && S(0, 1) && S(-1, 0) && self))
        edges |= 128;
    return edges;
}

// Stores the mask of cell (x, y); nothing for the default record or an empty slot.
template <class Cell>
void UpdateSelectionEdges(std::vector<Ref<Cell>>& cells, Ref<Cell>& outside, INT w, INT h, INT x, INT y)
{
    Ref<Cell>* slot = Slot(cells, outside, w, h, x, y);
    if (slot == &outside || !*slot)
        return;
    (*slot)->SelectionEdges = SelectionEdges(x, y, [&](INT cx, INT cy) {
        const Ref<Cell>& cell = *Slot(cells, outside, w, h, cx, cy);
        return cell && cell->IsSelected();
    });
}

template <class Cell>
void UpdateAllSelectionEdges(std::vector<Ref<Cell>>& cells, Ref<Cell>& outside, INT w, INT h)
{
    for (INT y = 0; y < h; ++y)
        for (INT x = 0; x < w; ++x)
            UpdateSelectionEdges(cells, outside, w, h, x, y);
}

// Both marks of every record cleared; the masks stay.
template <class Cell>
void ClearSelection(std::vector<Ref<Cell>>& cells)
{
    for (Ref<Cell>& cell : cells)
        if (cell)
            cell->Selected = cell->Selecting = 0;
}

// Selected := pick(record) on every record, then every mask anew.
template <class Cell, class Pick>
void Select(std::vector<Ref<Cell>>& cells, Ref<Cell>& outside, INT w, INT h, Pick&& pick)
{
    for (Ref<Cell>& cell : cells)
        if (cell)
            cell->Selected = pick(*cell);
    UpdateAllSelectionEdges(cells, outside, w, h);
}

// Slot (x, y) takes the record of (w - 1 - x, y) (horizontally) or (x, h - 1 - y) and toggles
// bit 0 or bit 1 of its flags, once per slot; then every mask anew.
template <class Cell>
void Mirror(std::vector<Ref<Cell>>& cells, Ref<Cell>& outside, INT w, INT h, BIT horizontally)
{
    std::vector<Ref<Cell>> from = cells;
    for (INT y = 0; y < h; ++y)
        for (INT x = 0; x < w; ++x) {
            Ref<Cell>& slot = *Slot(cells, outside, w, h, x, y);
            slot = horizontally ? *Slot(from, outside, w, h, w - 1 - x, y) : *Slot(from, outside, w, h, x, h - 1 - y);
            if (slot)
                slot->Flags ^= horizontally ? 1u : 2u;
        }
    UpdateAllSelectionEdges(cells, outside, w, h);
}

// The bounding box of the records that count, each record of the box copied into a new grid
// with its marks. The box's corner in cells goes to (boxX, boxY) so the caller can keep the
// cells at their level position. False, with the grid unchanged, when no record counts.
template <class Cell, class Counts>
BIT Crop(std::vector<Ref<Cell>>& cells, INT& w, INT& h, INT& boxX, INT& boxY, Counts&& counts)
{
    INT minX = w - 1, minY = h - 1, maxX = 0, maxY = 0;
    BIT any = false;
    for (INT y = 0; y < h; ++y)
        for (INT x = 0; x < w; ++x) {
            const Ref<Cell>& cell = cells[size_t(x) + size_t(w) * size_t(y)];
            if (cell && counts(*cell)) {
                minX = std::min(minX, x), minY = std::min(minY, y);
                maxX = std::max(maxX, x), maxY = std::max(maxY, y);
                any = true;
            }
        }
    if (!any)
        return false;
    const INT nw = maxX - minX + 1, nh = maxY - minY + 1;
    std::vector<Ref<Cell>> kept(size_t(nw) * size_t(nh));
    for (INT y = minY; y <= maxY; ++y)
        for (INT x = minX; x <= maxX; ++x)
            if (const Ref<Cell>& from = cells[size_t(x) + size_t(w) * size_t(y)])
                kept[size_t(x - minX) + size_t(nw) * size_t(y - minY)] = std::make_shared<Cell>(*from);
    cells.swap(kept);
    w = nw, h = nh;
    boxX = minX, boxY = minY;
    return true;
}

// A map's grid at its level position, in cells of its own size (both positive).
template <class Cell>
struct Placed
{
    const std::vector<Ref<Cell>>& cells;
    const Ref<Cell>& outside;
    INT w, h;
    F64 x, y;
    S64 cw, ch;

    // The slot that covers level pixel (px, py); -1 left of, above or beyond the grid.
    S64 IndexAtPixel(S64 px, S64 py) const
    {
        if (F64(px) < x || F64(py) < y)
            return -1;
        const S64 col = TruncateS64(F64(px) - x) / cw, row = TruncateS64(F64(py) - y) / ch;
        if (col < 0 || row < 0 || col >= w || row >= h)
            return -1;
        return col + S64(w) * row;
    }
    // The slot that covers level cell (cx, cy): the one holding the cell's corner pixel.
    S64 IndexAt(S64 cx, S64 cy) const { return IndexAtPixel(cx * cw, cy * ch); }
    // The record of that slot, the default record outside.
    const Ref<Cell>& AtCell(S64 cx, S64 cy) const
    {
        const S64 i = IndexAt(cx, cy);
        return i < 0 ? outside : cells[size_t(i)];
    }
    S64 Left() const { return TruncateS64(x / F64(cw)); }
    S64 Top() const { return TruncateS64(y / F64(ch)); }
    S64 Right() const { return TruncateS64(x / F64(cw) + w); }
    S64 Bottom() const { return TruncateS64(y / F64(ch) + h); }
};

// The most cells a merged grid may have.
constexpr S64 MaxMergedCells = S64(1) << 24;

// Merges `other` into the grid: the grid grows to the union of both maps' cell rectangles, every
// cell a new record from `blank`, then takes a copy of the old record where the old map had a
// cell and of other's where other has a selected cell; the results are unmarked. The old records
// stay with whoever else holds them. False, with nothing changed, when the union is too large.
template <class Cell, class Blank>
BIT Merge(std::vector<Ref<Cell>>& cells, Ref<Cell>& outside, INT& w, INT& h, F64& x, F64& y, S64 cw, S64 ch,
          const Placed<Cell>& other, Blank&& blank)
{
    const std::vector<Ref<Cell>> oldCells = cells;
    const Placed<Cell> old{oldCells, outside, w, h, x, y, cw, ch};
    const S64 x0 = std::min(old.Left(), other.Left()), y0 = std::min(old.Top(), other.Top());
    const S64 x1 = std::max(old.Right(), other.Right()), y1 = std::max(old.Bottom(), other.Bottom());
    // Every corner's pixel must stay far inside 64 bits for the look-ups.
    constexpr S64 reach = S64(1) << 31;
    if (x0 < -reach || y0 < -reach || x1 > reach || y1 > reach)
        return false;
    const S64 nw = std::max<S64>(x1 - x0, 0), nh = std::max<S64>(y1 - y0, 0);
    if (nw * nh > MaxMergedCells || nw > 0x7FFFFFFF || nh > 0x7FFFFFFF)
        return false;

    w = INT(nw), h = INT(nh);
    if (x > F64(cw * x0))
        x = F64(cw * x0);
    if (y > F64(ch * y0))
        y = F64(ch * y0);
    cells.assign(size_t(nw) * size_t(nh), nullptr);
    for (Ref<Cell>& cell : cells)
        cell = blank();
    const Placed<Cell> merged{cells, outside, w, h, x, y, cw, ch};
    for (S64 ty = y0; ty < y1; ++ty)
        for (S64 tx = x0; tx < x1; ++tx) {
            // A union cell the grid does not cover (a map left of or above the origin) is not
            // written into the default record.
            const S64 at = merged.IndexAt(tx, ty);
            if (at < 0)
                continue;
            Ref<Cell>& to = cells[size_t(at)];
            const Ref<Cell>& a = old.AtCell(tx, ty);
            const Ref<Cell>& b = other.AtCell(tx, ty);
            if (a && !a->IsOutside) {
                to = std::make_shared<Cell>(*a);
                to->IsOutside = 0;
            }
            if (b && !b->IsOutside && b->Selected) {
                to = std::make_shared<Cell>(*b);
                to->IsOutside = 0;
            }
            to->Selecting = to->Selected = to->Marked = 0;
        }
    return true;
}
} // namespace cellgrid
