#pragma once
// The scene of the frame-loop test: a screen-covering opaque fill, then fills, outlines and lines
// with plain and blended operations, a bitmap (plain, flipped, cut by the screen's left edge and
// by a request clip), the sprite's frames (plain, mirrored both ways, masked and alpha-blended,
// some cut by the screen's edges) and text, on a screen of w x h.

#include "SceneAssets.h"
#include "SceneCanvas.h"

//
// The game scene is the same kind of drawing in a game picture of GameW x GameH, shown through the
// game viewport; the screen scene stays inside SceneArea, which is cut out of the picture, as a
// window in front of it would be.

#include <array>

namespace scene
{
constexpr S32 GameW = 256, GameH = 224;
constexpr std::array<S32, 4> SceneArea{0, 0, 1010, 712};

void DrawDemoScene(SceneCanvas& canvas, const SceneAssets& assets, S32 w, S32 h);
void DrawGameScene(SceneCanvas& canvas);
} // namespace scene
