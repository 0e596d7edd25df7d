#pragma once
// What the tile map and the physics map do alike to their grids of shared cell records: slot
// lookup with the default record outside, the selection outline mask, selection sweeps and the
// two mirrors. A record type provides Selected, Selecting, SelectionEdges, Flags and IsSelected.

#include "Main/Types/QTypes.h"

#include <memory>
#include <vector>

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
} // namespace cellgrid
