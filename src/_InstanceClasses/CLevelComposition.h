#pragma once
// The composition layer: at its place in the drawing order it applies its draw operation to the
// whole game view with one screen-sized rectangle, so that everything beneath is blended, tinted
// or otherwise transformed. Its grid is read from the chunk and kept, but plays no part in
// drawing. Made by the counted allocator, shared through Sx; main thread only.

#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/CLevelSimpleLayer.h"

#include <array>

class BLevelComposition : public BLevelFixedGridLayer<BLevelComposition>
{
public:
    static constexpr const char* PreviewText = "No Image";

    BLevelComposition();
    BLevelComposition(S32 cellWidth, S32 cellHeight, S32 columns, S32 rows);

    // The font of the "No Image" card of every composition's preview, kept by the program from
    // start-up; NoQGEID until then (the card then has no text width).
    static void SetPreviewFont(QGEID font);
    static QGEID GetPreviewFont();

    S32 GetLayerType() const override { return LayerTypeComposition; }
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    // One rectangle over the game view with the layer's op, parameter and colour; the asterisk
    // ops framed by the clip rectangle as extra parameters; an op of 163 or more draws nothing.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    void DrawToBitmap(BITMAP* target, F64 offsetX, F64 offsetY, F64 fraction, const S32* rect) override;
    // Where the card's text of the given width stands on a target of the given size.
    static std::array<S32, 2> PreviewTextPosition(S32 targetWidth, S32 targetHeight, S32 textWidth)
    {
        return {(targetWidth - textWidth) >> 1, (targetHeight - 20) >> 1};
    }
    // The "No Image" card: the same for every composition.
    BITMAP* RenderPreview(BITMAP* target) override;
    LayerRect GetBounds() const override { return EmptyLayerBounds; }
};
