#pragma once
// The scene drawn without the render mode and the interpreters: straight from the documented
// geometry of the primitives and the formulas of the few draw operations the scene uses, into a
// plain picture of the screen. Sloped lines visit their pixels through the graphics library's
// own line rasteriser, as the render mode's do.
//
// Operations: 1 (copy), 2 (copy unless the source is transparent), 3 (blend by the source alpha)
// and 5 (the parameter's colour blended by the source alpha), always reading the target (op
// flags 1 for 2, 3 and 5). The target must stay opaque: the scene starts with an opaque fill.

#include "SceneAssets.h"
#include "SceneCanvas.h"

#include <array>
#include <vector>

namespace scene
{
class ReferenceCanvas : public SceneCanvas
{
public:
    // A screen (screen true) or a game picture of w x h pixels, all 0.
    ReferenceCanvas(const SceneAssets& assets, S32 w, S32 h, BIT screen);

    void SetClip(S32 x1, S32 y1, S32 x2, S32 y2) override;
    void ResetClip() override;
    void RectFill(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) override;
    void Rect(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) override;
    void Line(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) override;
    void DrawBitmap(BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror) override;
    void DrawSpriteFrame(U32 frame, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror) override;
    void DrawText(S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text) override;

    S32 Width() const { return w_; }
    S32 Height() const { return h_; }
    // Row after row, 0xAARRGGBB.
    const std::vector<U32>& Pixels() const { return pixels_; }
    // Calls with an operation or flags outside those above (they draw nothing here).
    S32 Unsupported() const { return unsupported_; }

    // One pixel of a draw: the source (the colour of a solid shape) onto (x, y), inside the clip.
    void Plot(S32 x, S32 y, U32 source, U32 colour, U32 op);

private:
    BIT Supported(U32 op, U32 opFlags);

    const SceneAssets& assets_;
    S32 w_, h_;
    S32 right_; // where spans end
    std::vector<U32> pixels_;
    std::array<S32, 4> clip_;
    S32 unsupported_ = 0;
};
} // namespace scene
