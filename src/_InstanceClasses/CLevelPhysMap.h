#pragma once
// The physics map layer: the collision geometry of a level as a grid of cell records, each
// showing one shape of the map's physics set. It stays where the file put it (its scroll factors
// are 0), is seen only in the physics debug view, and carries in its cells the movement segments
// the level places at entry. A coordinate outside the grid answers the default record. The
// records, the default record and the set are shared with the map's start state and work copies;
// only Clone duplicates the records. Made by the counted allocator, shared through Sx; main
// thread only.

#include "_InstanceClasses/CLevelPhysSet.h"
#include "_InstanceClasses/CLevelSimpleLayer.h"

#include <memory>
#include <vector>

class BLevelPhysMap : public BLevelSimpleLayer
{
public:
    // No physics set and no grid: every cell slot holds nothing until the map is read.
    BLevelPhysMap();
    // A set for the data id and 256 x 16 cells of shape 0; an empty grid for a set without
    // shapes. The id is not kept.
    explicit BLevelPhysMap(QGEID physicsId);
    ~BLevelPhysMap() override;

    // The base setters; then the whole layer is redrawn when it has a live dirt pile.
    void SetDrawParamHigh(S32 value) override;
    void SetDrawParam1(S32 value) override;
    void SetDrawParamLow(S32 value) override;
    void SetDrawColour(U32 colour) override;

    S32 GetLayerType() const override { return LayerTypePhysMap; }
    Sx<ILevelLayer> Clone() const override;
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    void SavePrevious() override;
    // x = camera x * factor + offset, the same for y.
    void UpdatePass1(F64 cameraX, F64 cameraY) override;
    // Queues the shape outlines of the cells on screen (only with the physics debug switch on);
    // the target and the fraction are not used.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    // Marks the marked or selected cells of the region at the level position.
    void DrawRegion(F64 fraction, F64 x, F64 y, F64 left, F64 top, F64 right, F64 bottom) override;
    // Draws the cells that cover rect (x1, y1, x2, y2, right and bottom exclusive; the whole
    // target for null) of the target, whose pixel (0, 0) shows the level position (x, y).
    void DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect) override;
    void Advance(const LayerDrawWords& words) override;
    void SetX(F64 x) override { X_ = x; }
    F64 GetX() const override { return X_; }
    void SetY(F64 y) override { Y_ = y; }
    F64 GetY() const override { return Y_; }
    // The top-left part of the map of the target's proportions, scaled over the target.
    BITMAP* RenderPreview(BITMAP* target) override;
    LayerRect GetBounds() const override;
    void SaveStartState() override { SaveStartStateOf(*this, startState_); }
    void RestoreStartState(S32) override { RestoreStartStateOf(*this, startState_); }

    // Every cell at its natural size into a target of Width x cell width by Height x cell height.
    void DrawAllCells(BITMAP* target, F64 fraction);

    // The slot of cell (x, y); the default record's for a coordinate outside the grid.
    PhysCellRef* GetCell(INT x, INT y);
    const PhysCellRef* GetCell(INT x, INT y) const;
    // The slot of cell i counted row by row; the default record's outside the grid.
    PhysCellRef* GetCellByIndex(S64 i);
    // The slot of the cell under the level pixel; the default record's left of or above the map.
    PhysCellRef* GetCellAtPoint(INT px, INT py);
    // The slot of the cell covering level cell (cx, cy), counted in this map's cell size.
    PhysCellRef* GetCellAtTile(S32 cx, S32 cy);
    // The grid shrinks to the box of the selected cells, or of the cells with a shape other
    // than the empty one, keeping every cell at its level position; unchanged when none counts.
    void CropToSelection();
    void CropToShapes();
    // Anchors a floating map: the grid grows to cover both maps with fresh unmarked records, the
    // floating map's selected cells over this map's (segments shared). Unchanged without entry 0
    // of the physics set, without cell sizes or when the union would be too large.
    void MergeFrom(Sx<BLevelPhysMap> other);
    // The highlight switch of the editing display; off in a new map.
    U08 GetHighlight() const { return Highlight_; }
    void SetHighlight(U08 on) { Highlight_ = on; }
    // The editor's display flag of the map it edits; nothing here sets it, the layer list clears it.
    U08 GetEditDisplay() const { return EditDisplay_; }
    void SetEditDisplay(U08 on) { EditDisplay_ = on; }
    INT GetWidth() const { return Width_; }
    INT GetHeight() const { return Height_; }
    // The cell size of the physics data; 0 without data.
    INT GetCellWidth() const;
    INT GetCellHeight() const;

    void SetScrollFactorX(F64 factor) { ScrollFactorX_ = factor; }
    void SetScrollFactorY(F64 factor) { ScrollFactorY_ = factor; }
    F64 GetScrollFactorX() const { return ScrollFactorX_; }
    F64 GetScrollFactorY() const { return ScrollFactorY_; }
    void SetScrollOffsetX(F64 offset) { ScrollOffsetX_ = offset; }
    void SetScrollOffsetY(F64 offset) { ScrollOffsetY_ = offset; }
    F64 GetScrollOffsetX() const { return ScrollOffsetX_; }
    F64 GetScrollOffsetY() const { return ScrollOffsetY_; }
    // The position on the cell grid at or toward zero from (x, y); nothing without a cell size.
    void SnapPosition(F64 x, F64 y);

    // A new set for the data id, kept with the id; the grid is not touched.
    void MakePhysSet(QGEID id);
    // A new set; a new default record and every record shows its shape 0, keeping its other
    // fields. A set without shapes leaves the map as it was. Answers 1.
    BIT SetPhysSet(QGEID id);
    const std::shared_ptr<BLevelPhysSet>& GetPhysSet() const { return PhysSet_; }
    QGEID GetPhysicsId() const { return PhysicsId_; }
    // w x h empty slots (none when either is 0 or less) and a new default record of shape 0.
    void AllocateGrid(S32 w, S32 h);
    // AllocateGrid under the name the chunk reader uses.
    void NewCellRecord_(S32 w, S32 h) { AllocateGrid(w, h); }

    void UpdateSelectionEdges(INT x, INT y);
    void ClearSelection();
    void SelectNonEmpty();
    void SelectAll();
    // Slot (x, y) takes the record of (Width - 1 - x, y) and toggles its bit 0; vertically the
    // same with rows and bit 1.
    void MirrorHorizontally();
    void MirrorVertically();

    F64 GetAnimClock() const { return AnimClock_; }
    F64 GetAnimFrameTime() const { return AnimFrameTime_; }
    F64 GetAnimSpeed() const { return AnimSpeed_; }
    U32 GetFrameCount() const { return FrameCount_; }
    U32 GetOverlayColour() const { return OverlayColour_; }
    void SetOverlayColour(U32 colour) { OverlayColour_ = colour; }
    F64 GetPrevX() const { return PrevX_; }
    F64 GetPrevY() const { return PrevY_; }
    // The blocks switch of the scripts: set for a new map, copied with it, read by nothing else.
    void SetBlocks(BIT on) { Blocks_ = on; }
    BIT GetBlocks() const { return Blocks_; }

    // The highest floor edge (direction 0) of the cell holding the point that crosses the
    // point's column, end points included; HitY 2147483630 and no segment for none.
    SegmentCrossing FindFloor(F64 x, F64 y) const;
    // Appends the crossings of the movement line with the segments of the cells it passes
    // through, in walk order, where it runs against a segment's solid side. Only the cells of the
    // grid (and one around it) are walked; a non-finite line crosses nothing.
    void CollectCrossings(F64 fromX, F64 fromY, F64 toX, F64 toY, std::vector<SegmentCrossing>& out) const;

    // Every field but the preview and the start state; the records stay shared.
    void CopyStateFrom(const BLevelPhysMap& other);

private:
    friend class BLevelSimpleLayer;

    void MarkAllDirty_();
    void MoveByCells_(INT columns, INT rows);
    LayerDrawWords Words_() { return GetDrawWords(&AnimClock_, &AnimFrameTime_); }
    BIT SelectedAt_(INT x, INT y) const;
    const std::shared_ptr<PhysSetEntry>* Blank_() const;
    template <class Take>
    void Mirror_(Take&& take, U32 bit);
    void UpdateAllSelectionEdges_();
    // The crossings of the movement line with the segments of level cell (cx, cy).
    void CollectCellCrossings_(S32 cx, S32 cy, F64 fromX, F64 fromY, F64 toX, F64 toY,
                               std::vector<SegmentCrossing>& out) const;

    QGEID PhysicsId_ = NoQGEID;
    std::shared_ptr<BLevelPhysSet> PhysSet_;
    F64 AnimClock_ = 0.0;
    F64 AnimFrameTime_ = 0.0;
    F64 AnimSpeed_ = 1.0;
    std::vector<PhysCellRef> Cells_;
    PhysCellRef DefaultCell_;
    INT Width_ = 0;
    INT Height_ = 0;
    F64 X_ = 0.0, Y_ = 0.0;
    F64 PrevX_ = 0.0, PrevY_ = 0.0;
    F64 ScrollFactorX_ = 0.0, ScrollFactorY_ = 0.0;
    F64 ScrollOffsetX_ = 0.0, ScrollOffsetY_ = 0.0;
    U32 FrameCount_ = 0;
    U32 OverlayColour_ = 0x9F007F46;
    BIT Blocks_ = true;
    U08 Highlight_ = 0;
    U08 EditDisplay_ = 0;
    Sx<BLevelPhysMap> startState_;
};
