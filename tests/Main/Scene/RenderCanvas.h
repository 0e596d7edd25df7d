/*
 * Gives a scene described through SceneCanvas a path to the renderer. DrawSpriteFrame and DrawText
 * take no sprite or font id, so the SceneAssets given at construction stand behind them.
 */
#pragma once
// The scene canvas that queues every call through the renderer's front ends, in screen space.

#include "SceneAssets.h"
#include "SceneCanvas.h"

namespace scene
{
class RenderCanvas : public SceneCanvas
{
public:
    explicit RenderCanvas(const SceneAssets& assets) : assets_(assets) {}
    void SetClip(S32 x1, S32 y1, S32 x2, S32 y2) override;
    void ResetClip() override;
    void RectFill(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) override;
    void Rect(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) override;
    void Line(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour, U32 op, U32 opFlags) override;
    void DrawBitmap(BITMAP* bitmap, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror) override;
    void DrawSpriteFrame(U32 frame, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, U32 mirror) override;
    void DrawText(S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text) override;

private:
    // Held by reference, not copied: the SceneAssets must outlive the canvas, so never construct
    // it from a temporary.
    const SceneAssets& assets_;
};
} // namespace scene
