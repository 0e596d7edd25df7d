#pragma once
// The physics map layer: the collision geometry of a level as a grid of cell records, each
// showing one shape of the map's physics set. It stays where the file put it (its scroll factors
// are 0), is seen only in the physics debug view, and carries in its cells the movement segments
// the level places at entry. A coordinate outside the grid answers the default record. The grid,
// its records and start state are the grid map's. Made by the counted allocator, shared through
// Sx; main thread only.

#include "_InstanceClasses/CLevelGridMap.h"
#include "_InstanceClasses/CLevelPhysSet.h"

#include <memory>
#include <vector>

class BLevelPhysMap : public BLevelGridMap<BLevelPhysMap, PhysCell, BLevelPhysSet>
{
public:
    // No physics set and no grid: every cell slot holds nothing until the map is read.
    BLevelPhysMap();
    // A set for the data id and 256 x 16 cells of shape 0; an empty grid for a set without
    // shapes. The id is not kept.
    explicit BLevelPhysMap(QGEID physicsId);

    static constexpr S32 LayerType = LayerTypePhysMap;
    // x = camera x * factor + offset, the same for y.
    void UpdatePass1(F64 cameraX, F64 cameraY) override;
    // Queues the shape outlines of the cells on screen (only with the physics debug switch on);
    // the target and the fraction are not used.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    // Draws the cells that cover rect (x1, y1, x2, y2, right and bottom exclusive; the whole
    // target for null) of the target, whose pixel (0, 0) shows the level position (x, y).
    void DrawToBitmap(BITMAP* target, F64 x, F64 y, F64 fraction, const S32* rect) override;
    // The top-left part of the map of the target's proportions, scaled over the target.
    BITMAP* RenderPreview(BITMAP* target) override;
    // Cells outside the grid read the default record, which is never marked or selected and so
    // marks nothing: DrawRegion keeps to the grid.
    static constexpr BIT RegionKeepsToGrid = true;
    INT GridCellWidth() const override { return GetCellWidth(); }
    INT GridCellHeight() const override { return GetCellHeight(); }

    // Every cell at its natural size into a target of Width x cell width by Height x cell height.
    void DrawAllCells(BITMAP* target, F64 fraction);

    // The slot of cell i counted row by row; the default record's outside the grid.
    PhysCellRef* GetCellByIndex(S64 i);
    // The slot of the cell under the level pixel; the default record's left of or above the map.
    PhysCellRef* GetCellAtPoint(INT px, INT py);
    // The grid shrinks to the box of the cells with a shape other than the empty one, keeping
    // every cell at its level position; unchanged when none counts.
    void CropToShapes() { CropToEntries_(); }
    // The cell size of the physics data; 0 without data.
    INT GetCellWidth() const;
    INT GetCellHeight() const;

    // A new set for the data id, kept with the id; the grid is not touched.
    void MakePhysSet(QGEID id);
    // A new set; a new default record and every record shows its shape 0, keeping its other
    // fields. A set without shapes leaves the map as it was. Answers 1.
    BIT SetPhysSet(QGEID id);
    const std::shared_ptr<BLevelPhysSet>& GetPhysSet() const { return Set_; }
    QGEID GetPhysicsId() const { return SetId_; }

    F64 GetAnimSpeed() const { return AnimSpeed_; }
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
    // The crossings of the movement line with the segments of level cell (cx, cy).
    void CollectCellCrossings_(S32 cx, S32 cy, F64 fromX, F64 fromY, F64 toX, F64 toY,
                               std::vector<SegmentCrossing>& out) const;

    BIT Blocks_ = true;
};
