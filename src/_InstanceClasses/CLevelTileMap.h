#pragma once
// The tile map layer: a grid of cell records, each showing one tile of the map's tile set, that
// scrolls with the camera at its own factors and animates every tile on one clock. A coordinate
// outside the grid answers the default record, which shows tile 0. The grid, its records and
// start state are the grid map's. Made by the counted allocator, shared through Sx; main thread
// only.

#include "_InstanceClasses/CLevelGridMap.h"
#include "_InstanceClasses/CLevelTileSet.h"

#include <memory>
#include <vector>

class BLevelTileMap : public BLevelGridMap<BLevelTileMap, TileCell, BLevelTileSet>
{
public:
    BLevelTileMap();
    // A map filled from the raw tile file beside the program (RawTileFileName): 16 rows, one
    // column of 16 little-endian words per 32 bytes, each a tile index in bits 0-13 and the two
    // mirror bits in 14-15. A file that cannot be read gives an empty grid; a tile index the set
    // lacks throws.
    explicit BLevelTileMap(QGEID rawTileSet);
    static constexpr const char* RawTileFileName = "tiles.raw";

    static constexpr S32 LayerType = LayerTypeTileMap;
    // x = camera x * factor - offset (the same for y), then one clock step.
    void UpdatePass1(F64 cameraX, F64 cameraY) override;
    // Queues the cells that overlap the game area; the target is not used.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    // Draws the cells that cover rect (x1, y1, x2, y2, right and bottom exclusive) of the target,
    // whose pixel (0, 0) shows the level position (x, y).
    void DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect) override;
    BIT HasPalette() const override;
    // The top-left part of the map of the target's proportions, scaled over the target.
    BITMAP* RenderPreview(BITMAP* target) override;
    F64 GetAnimationSpeed() const override { return AnimSpeed_; }
    void SetAnimationSpeed(F64 speed) override { AnimSpeed_ = speed; }
    // The default record's tile is animated like any other: DrawRegion marks it outside the grid.
    static constexpr BIT RegionKeepsToGrid = false;
    INT GridCellWidth() const override { return GetTileWidth(); }
    INT GridCellHeight() const override { return GetTileHeight(); }

    // The whole map at its natural size into a target of Width x tile width by Height x tile
    // height.
    void RenderWhole(BITMAP* target, F64 fraction);

    // Width and height of animation 0 of the tile set's sprite; 0 without one.
    INT GetTileWidth() const;
    INT GetTileHeight() const;

    // The tile set and its data id; the set is made from the id.
    void SetTileSet(QGEID id);
    const std::shared_ptr<BLevelTileSet>& GetTileSet() const { return Set_; }
    QGEID GetTileSetId() const { return SetId_; }

    // Editing. The slot of the cell covering level pixel (px, py); the default record's outside
    // the grid or without a tile size.
    TileCellRef* GetCellAtPoint(S32 px, S32 py);
    // The cells under the rectangle (x1, y1, x2, y2 in level pixels, turned into map pixels in
    // place) get Selecting := value, or are selected; their outline and its ring follow.
    void MarkSelecting(S32 rect[4], BIT value);
    void SelectRect(S32 rect[4]);
    // The grid shrinks to the box of the cells with a tile other than entry 0, keeping every
    // cell at its level position; unchanged when no cell counts.
    void CropToTiles() { CropToEntries_(); }
    // A new tile set; every record shows its tile 0, keeping its other fields. Answers 1.
    BIT ChangeTileSet(QGEID id);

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
    void MarkRect_(S32 rect[4], S32 selecting);
    void ClockStep_();
};
