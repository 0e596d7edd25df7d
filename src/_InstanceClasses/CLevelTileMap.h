#pragma once
// The tile map layer: a grid of cell records, each showing one tile of the map's tile set, that
// scrolls with the camera at its own factors and animates every tile on one clock. A coordinate
// outside the grid answers the default record, which shows tile 0. The records, the default
// record and the tile set are shared with the map's start state and work copies; only Clone
// duplicates the records. Made by the counted allocator, shared through Sx; main thread only.

#include "_InstanceClasses/CLevelSimpleLayer.h"
#include "_InstanceClasses/CLevelTileSet.h"

#include <memory>
#include <vector>

class BLevelTileMap : public BLevelSimpleLayer
{
public:
    BLevelTileMap();
    // A map filled from the raw tile file beside the program (RawTileFileName): 16 rows, one
    // column of 16 little-endian words per 32 bytes, each a tile index in bits 0-13 and the two
    // mirror bits in 14-15. A file that cannot be read gives an empty grid; a tile index the set
    // lacks throws.
    explicit BLevelTileMap(QGEID rawTileSet);
    static constexpr const char* RawTileFileName = "tiles.raw";
    ~BLevelTileMap() override;

    // The base setters; then the whole layer is redrawn when it has a live dirt pile.
    void SetDrawParamHigh(S32 value) override;
    void SetDrawParam1(S32 value) override;
    void SetDrawParamLow(S32 value) override;
    void SetDrawColour(U32 colour) override;

    S32 GetLayerType() const override { return LayerTypeTileMap; }
    Sx<ILevelLayer> Clone() const override;
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    void SavePrevious() override;
    // x = camera x * factor - offset (the same for y), then one clock step.
    void UpdatePass1(F64 cameraX, F64 cameraY) override;
    // Queues the cells that overlap the game area; the target is not used.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    // Marks the animated or selected cells of the region at the level position.
    void DrawRegion(F64 fraction, F64 x, F64 y, F64 left, F64 top, F64 right, F64 bottom) override;
    // Draws the cells that cover rect (x1, y1, x2, y2, right and bottom exclusive) of the target,
    // whose pixel (0, 0) shows the level position (x, y).
    void DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect) override;
    void Advance(const LayerDrawWords& words) override;
    void SetX(F64 x) override { X_ = x; }
    F64 GetX() const override { return X_; }
    void SetY(F64 y) override { Y_ = y; }
    F64 GetY() const override { return Y_; }
    BIT HasPalette() const override;
    // The top-left part of the map of the target's proportions, scaled over the target.
    BITMAP* RenderPreview(BITMAP* target) override;
    LayerRect GetBounds() const override;
    void SaveStartState() override { SaveStartStateOf(*this, startState_); }
    void RestoreStartState(S32) override { RestoreStartStateOf(*this, startState_); }
    F64 GetAnimationSpeed() const override { return AnimSpeed_; }
    void SetAnimationSpeed(F64 speed) override { AnimSpeed_ = speed; }

    // The whole map at its natural size into a target of Width x tile width by Height x tile
    // height.
    void RenderWhole(BITMAP* target, F64 fraction);

    // The slot of cell (x, y); the default record's for a coordinate outside the grid.
    TileCellRef* GetCell(INT x, INT y);
    const TileCellRef* GetCell(INT x, INT y) const;
    INT GetWidth() const { return Width_; }
    INT GetHeight() const { return Height_; }
    // Width and height of animation 0 of the tile set's sprite; 0 without one.
    INT GetTileWidth() const;
    INT GetTileHeight() const;

    void SetScrollFactorX(F64 factor) { ScrollFactorX_ = factor; }
    void SetScrollFactorY(F64 factor) { ScrollFactorY_ = factor; }
    F64 GetScrollFactorX() const { return ScrollFactorX_; }
    F64 GetScrollFactorY() const { return ScrollFactorY_; }
    void SetScrollOffsetX(F64 offset) { ScrollOffsetX_ = offset; }
    void SetScrollOffsetY(F64 offset) { ScrollOffsetY_ = offset; }
    F64 GetScrollOffsetX() const { return ScrollOffsetX_; }
    F64 GetScrollOffsetY() const { return ScrollOffsetY_; }

    // The tile set and its data id; the set is made from the id.
    void SetTileSet(QGEID id);
    const std::shared_ptr<BLevelTileSet>& GetTileSet() const { return TileSet_; }
    QGEID GetTileSetId() const { return TileSetId_; }
    // w x h empty slots (none when either is 0 or less) and a new default record of tile 0.
    void AllocateGrid(S32 w, S32 h);
    // AllocateGrid under the name the chunk reader uses.
    void NewCellRecord_(S32 w, S32 h) { AllocateGrid(w, h); }

    // Editing. The slot of the cell covering level tile (tx, ty), counted in this map's tile size,
    // or level pixel (px, py); the default record's outside the grid or without a tile size.
    TileCellRef* GetCellAtTile(S32 tx, S32 ty);
    TileCellRef* GetCellAtPoint(S32 px, S32 py);
    // The position snapped down to whole tiles, toward zero.
    void SnapPosition(F64 x, F64 y);
    // The cells under the rectangle (x1, y1, x2, y2 in level pixels, turned into map pixels in
    // place) get Selecting := value, or are selected; their outline and its ring follow.
    void MarkSelecting(S32 rect[4], BIT value);
    void SelectRect(S32 rect[4]);
    // The grid shrinks to the box of the selected cells, or of the cells with a tile other than
    // entry 0, keeping every cell at its level position; unchanged when no cell counts.
    void CropToSelection();
    void CropToTiles();
    // Anchors a floating map: the grid grows to cover both maps with fresh unmarked records, the
    // floating map's selected cells over this map's. Unchanged without entry 0 of the tile set,
    // without tile sizes or when the union would be too large.
    void MergeFrom(Sx<BLevelTileMap> other);
    // The highlight switch of the editing display; off in a new map.
    U08 GetHighlight() const { return Highlight_; }
    void SetHighlight(U08 on) { Highlight_ = on; }
    // The editor's display flag of the map it edits; nothing here sets it, the layer list clears it.
    U08 GetEditDisplay() const { return EditDisplay_; }
    void SetEditDisplay(U08 on) { EditDisplay_ = on; }

    void UpdateSelectionEdges(INT x, INT y);
    void ClearSelection();
    void SelectNonEmpty();
    void SelectAll();
    // A new tile set; every record shows its tile 0, keeping its other fields. Answers 1.
    BIT ChangeTileSet(QGEID id);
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

    // Every field but the preview and the start state; the records stay shared.
    void CopyStateFrom(const BLevelTileMap& other);

    // The first cell of a walk from the map position p over cells of size `size`: its index and
    // its screen offset in (-size, 0]. No cells (index 0, offset 0 and false) for a position that
    // is not finite or a size that is not positive.
    struct WalkStart
    {
        F64 index;
        F64 offset;
        BIT ok;
    };
    static WalkStart FirstCell(F64 p, F64 size);

private:
    friend class BLevelSimpleLayer;

    void MarkAllDirty_();
    void MarkRect_(S32 rect[4], S32 selecting);
    void MoveByCells_(INT columns, INT rows);
    void ClockStep_();
    LayerDrawWords Words_() { return GetDrawWords(&AnimClock_, &AnimFrameTime_); }

    std::shared_ptr<BLevelTileSet> TileSet_;
    QGEID TileSetId_ = NoQGEID;
    F64 AnimClock_ = 0.0;
    F64 AnimFrameTime_ = 0.0;
    F64 AnimSpeed_ = 1.0;
    std::vector<TileCellRef> Cells_;
    TileCellRef DefaultCell_;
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
    Sx<BLevelTileMap> startState_;
};
