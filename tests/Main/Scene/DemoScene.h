#pragma once
// The scene of the frame-loop test: a screen-covering opaque fill, then fills, outlines and lines
// with plain and blended operations, a bitmap (plain, flipped, cut by the screen's left edge and
// by a request clip), the sprite's frames (plain, mirrored both ways, masked and alpha-blended,
// some cut by the screen's edges) and text, on a screen of w x h.

#include "SceneAssets.h"
#include "SceneCanvas.h"

namespace scene
{
void DrawDemoScene(SceneCanvas& canvas, const SceneAssets& assets, S32 w, S32 h);
} // namespace scene
