#pragma once
// The base backing layer: paints the whole game view in one opaque colour, normally below every
// other layer. Its grid is read from the chunk and kept, but plays no part in drawing. Made by
// the counted allocator, shared through Sx; main thread only.

#include "_InstanceClasses/CLevelSimpleLayer.h"

class BLevelBaseBacking : public BLevelFixedGridLayer<BLevelBaseBacking>
{
public:
    BLevelBaseBacking();
    BLevelBaseBacking(S32 cellWidth, S32 cellHeight, S32 columns, S32 rows);

    S32 GetLayerType() const override { return LayerTypeBaseBacking; }
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    // The game view filled with the draw colour made opaque, op 1.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    void DrawToBitmap(BITMAP* target, F64 offsetX, F64 offsetY, F64 fraction, const S32* rect) override;
    BITMAP* RenderPreview(BITMAP* target) override;
    LayerRect GetBounds() const override { return {0, 0, 256, 256}; }
};
