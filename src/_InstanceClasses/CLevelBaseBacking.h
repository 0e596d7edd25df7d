#pragma once
// The base backing layer: paints the whole game view in one opaque colour, normally below every
// other layer. Its grid is read from the chunk and kept, but plays no part in drawing. Made by
// the counted allocator, shared through Sx; main thread only.

#include "_InstanceClasses/CLevelSimpleLayer.h"

class BLevelBaseBacking : public BLevelSimpleLayer
{
public:
    BLevelBaseBacking();
    BLevelBaseBacking(S32 cellWidth, S32 cellHeight, S32 columns, S32 rows);
    ~BLevelBaseBacking() override;

    BIT IsCellInside(S32 column, S32 row) const { return grid_.IsCellInside(column, row); }
    LayerGrid& Grid() { return grid_; }
    const LayerGrid& Grid() const { return grid_; }
    // Every field but the preview and the start state.
    void CopyStateFrom(const BLevelBaseBacking& other);

    S32 GetLayerType() const override { return LayerTypeBaseBacking; }
    Sx<ILevelLayer> Clone() const override { return CloneOf(*this, startState_); }
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    // The game view filled with the draw colour made opaque, op 1.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    void DrawToBitmap(BITMAP* target, F64 offsetX, F64 offsetY, F64 fraction, const S32* rect) override;
    void SetX(F64) override {}
    F64 GetX() const override { return 0.0; }
    void SetY(F64) override {}
    F64 GetY() const override { return 0.0; }
    BITMAP* RenderPreview(BITMAP* target) override;
    LayerRect GetBounds() const override { return {0, 0, 256, 256}; }
    void SaveStartState() override { SaveStartStateOf(*this, startState_); }
    void RestoreStartState(S32) override { RestoreStartStateOf(*this, startState_); }

private:
    friend class BLevelSimpleLayer;

    LayerGrid grid_;
    Sx<BLevelBaseBacking> startState_;
};
