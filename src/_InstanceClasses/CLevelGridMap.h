#pragma once
// What the tile map and the physics map share: a grid of cell records showing entries of the
// map's set, placed at a position that scrolls with the camera, with an animation clock, the
// editor's selection marks, crops, mirrors and merges, and a start state.
//
// A map read from a level keeps its cells packed, four bytes a cell (the set entry and the
// flags), and makes a cell's record only when one is asked for: a record made from a packed cell
// is shared by the map and every copy that shares its packed cells (its start state, the
// editor's work copies), just as the records of a map made cell by cell are. A map made cell by
// cell, and a packed map before an editing sweep, keeps one slot a cell. Main thread only.

#include "Fwk/GameMemoryBudget.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/CLevelSimpleLayer.h"
#include "_InstanceClasses/LayerCellGrid.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <deque>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <class Derived, class Cell, class Set>
class BLevelGridMap : public BLevelSimpleLayer
{
public:
    using Ref = std::shared_ptr<Cell>;
    using EntryRef = std::remove_cvref_t<decltype(Cell::EntryOf(std::declval<Cell&>()))>;

    ~BLevelGridMap() override;

    // The base setters; then the whole layer is redrawn when it has a live dirt pile.
    void SetDrawParamHigh(S32 value) override;
    void SetDrawParam1(S32 value) override;
    void SetDrawParamLow(S32 value) override;
    void SetDrawColour(U32 colour) override;

    S32 GetLayerType() const override { return Derived::LayerType; }
    Sx<ILevelLayer> Clone() const override;
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    // Marks the cells of the region at the level position that their records mark (animated,
    // marked or selected ones); Derived::RegionKeepsToGrid leaves out the cells outside the grid.
    void DrawRegion(F64 fraction, F64 x, F64 y, F64 left, F64 top, F64 right, F64 bottom) override;
    void SavePrevious() override;
    void Advance(const LayerDrawWords& words) override;
    void SetX(F64 x) override { X_ = x; }
    F64 GetX() const override { return X_; }
    void SetY(F64 y) override { Y_ = y; }
    F64 GetY() const override { return Y_; }
    LayerRect GetBounds() const override;
    void SaveStartState() override { SaveStartStateOf(Self_(), startState_); }
    void RestoreStartState(S32) override { RestoreStartStateOf(Self_(), startState_); }

    // The size of one cell in pixels; 0 without one.
    virtual INT GridCellWidth() const = 0;
    virtual INT GridCellHeight() const = 0;

    // The slot of cell (x, y); the default record's for a coordinate outside the grid.
    Ref* GetCell(INT x, INT y);
    const Ref* GetCell(INT x, INT y) const;
    // The record of cell (x, y) for reading, made for the moment when the cell has none yet;
    // the default record outside the grid; null for an empty slot. Valid until the next call.
    const Cell* PeekCell(INT x, INT y) const;
    // The record of cell (x, y) to change in place, made for a packed cell without giving the map
    // a slot of its own; null outside the grid or for an empty slot.
    Cell* CellRecord(INT x, INT y);
    INT GetWidth() const { return Width_; }
    INT GetHeight() const { return Height_; }

    void SetScrollFactorX(F64 factor) { ScrollFactorX_ = factor; }
    void SetScrollFactorY(F64 factor) { ScrollFactorY_ = factor; }
    F64 GetScrollFactorX() const { return ScrollFactorX_; }
    F64 GetScrollFactorY() const { return ScrollFactorY_; }
    void SetScrollOffsetX(F64 offset) { ScrollOffsetX_ = offset; }
    void SetScrollOffsetY(F64 offset) { ScrollOffsetY_ = offset; }
    F64 GetScrollOffsetX() const { return ScrollOffsetX_; }
    F64 GetScrollOffsetY() const { return ScrollOffsetY_; }

    // w x h empty slots (none when either is 0 or less) and a new default record of entry 0.
    void AllocateGrid(S32 w, S32 h);
    // AllocateGrid under the name the chunk reader uses.
    void NewCellRecord_(S32 w, S32 h) { AllocateGrid(w, h); }
    // The chunk reader's grid: w x h packed cells (both positive), each the index of an entry of
    // the present set in bits 8-31 (below the set's size) and the flags in bits 0-7, and a new
    // default record of entry 0.
    void SetPackedCells(S32 w, S32 h, std::vector<U32> cells);
    // What the map's cells as read, and the segments its entry places, hold of the game's memory
    // budget; a copy shares the cells and holds none of it.
    GameMemoryBudget::Reservation& Memory() { return memory_.bytes; }

    // The position snapped down to whole cells, toward zero; nothing without a cell size.
    void SnapPosition(F64 x, F64 y);
    // The slot of the cell covering level cell (cx, cy), counted in this map's cell size.
    Ref* GetCellAtTile(S32 cx, S32 cy);
    // The grid shrinks to the box of the selected cells, keeping every cell at its level
    // position; unchanged when no cell is selected.
    void CropToSelection();
    // Anchors a floating map: the grid grows to cover both maps with fresh unmarked records, the
    // floating map's selected cells over this map's. Unchanged without entry 0 of the set,
    // without cell sizes or when the union would be too large.
    void MergeFrom(Sx<Derived> other);
    // The highlight switch of the editing display; off in a new map.
    U08 GetHighlight() const { return Highlight_; }
    void SetHighlight(U08 on) { Highlight_ = on; }
    // The editor's display flag of the map it edits; nothing here sets it, the layer list clears it.
    U08 GetEditDisplay() const { return EditDisplay_; }
    void SetEditDisplay(U08 on) { EditDisplay_ = on; }

    void UpdateSelectionEdges(INT x, INT y);
    void ClearSelection();
    // Selects the cells whose entry is not entry 0 of the set, or every cell.
    void SelectNonEmpty();
    void SelectAll();
    // Slot (x, y) takes the record of (Width - 1 - x, y) and toggles its bit 0; vertically the
    // same with rows and bit 1.
    void MirrorHorizontally();
    void MirrorVertically();

    F64 GetAnimClock() const { return AnimClock_; }
    F64 GetAnimFrameTime() const { return AnimFrameTime_; }
    U32 GetFrameCount() const { return FrameCount_; }
    U32 GetOverlayColour() const { return OverlayColour_; }
    void SetOverlayColour(U32 colour) { OverlayColour_ = colour; }
    F64 GetPrevX() const { return PrevX_; }
    F64 GetPrevY() const { return PrevY_; }

    // Every field of the grid map but the preview and the start state; the records stay shared.
    void CopyStateFrom(const BLevelGridMap& other);

protected:
    friend class BLevelSimpleLayer;

    BLevelGridMap() = default;

    Derived& Self_() { return static_cast<Derived&>(*this); }
    const Derived& Self_() const { return static_cast<const Derived&>(*this); }
    void MarkAllDirty_();
    void MoveByCells_(INT columns, INT rows);
    LayerDrawWords Words_() { return GetDrawWords(&AnimClock_, &AnimFrameTime_); }
    // Entry 0 of the set; null without a set or entries.
    EntryRef Blank_() const { return Set_ && !Set_->Entries.empty() ? Set_->Entries[0] : nullptr; }
    // The slot of cell i of the grid (0 <= i < Width x Height).
    Ref& SlotAt_(size_t i);
    // Gives every cell a slot of its own, as a map made cell by cell has, before a sweep that
    // changes them all.
    void Unpack_();
    // The grid shrinks to the box of the cells whose entry is not entry 0, as CropToSelection.
    void CropToEntries_();
    // A new default record and every record shows `blank`, keeping its other fields.
    void ShowEverywhere_(const EntryRef& blank);

    std::shared_ptr<Set> Set_;
    QGEID SetId_ = NoQGEID;
    F64 AnimClock_ = 0.0;
    F64 AnimFrameTime_ = 0.0;
    F64 AnimSpeed_ = 1.0;
    // One slot a cell, row by row; empty while the cells are packed.
    std::vector<Ref> Cells_;
    Ref DefaultCell_;
    INT Width_ = 0;
    INT Height_ = 0;
    F64 X_ = 0.0, Y_ = 0.0;
    F64 PrevX_ = 0.0, PrevY_ = 0.0;
    F64 ScrollFactorX_ = 0.0, ScrollFactorY_ = 0.0;
    F64 ScrollOffsetX_ = 0.0, ScrollOffsetY_ = 0.0;
    U32 FrameCount_ = 0;
    U32 OverlayColour_ = 0x9F0094FF;
    U08 Highlight_ = 0;
    U08 EditDisplay_ = 0;
    Sx<Derived> startState_;
    struct HeldMemory
    {
        HeldMemory() = default;
        HeldMemory(const HeldMemory&) {}
        HeldMemory& operator=(const HeldMemory&) { return *this; }
        GameMemoryBudget::Reservation bytes;
    };
    HeldMemory memory_;

private:
    // Records kept by index: at[i] is 0 for none, else 1 + the record's place in `records`,
    // whose elements never move.
    struct RecordIndex
    {
        std::vector<U32> at;
        std::deque<Ref> records;

        const Ref* Find(size_t i) const { return i < at.size() && at[i] != 0 ? &records[at[i] - 1] : nullptr; }
        Ref& Add(size_t i, size_t cells, Ref record);
    };
    // Packed cells with the set their entries index, and the records made from them.
    struct Packed
    {
        std::shared_ptr<Set> set;
        std::vector<U32> words;
        RecordIndex made;
    };

    BIT IsPacked_() const { return packed_ != nullptr; }
    size_t CellCount_() const { return Width_ > 0 && Height_ > 0 ? size_t(Width_) * size_t(Height_) : 0; }
    // The record made from packed cell i, made now if it has none.
    const Ref& Made_(size_t i) const;
    // This map's record of packed cell i: its own slot's, else the one made from the cell.
    const Ref* Own_(size_t i) const { return own_.Find(i); }

    // Shared with every copy that shares the packed cells; null for a map of one slot a cell.
    std::shared_ptr<Packed> packed_;
    // The packed cells' slots this map has of its own.
    RecordIndex own_;
    mutable Cell scratch_;
};
