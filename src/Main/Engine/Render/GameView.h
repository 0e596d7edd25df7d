#pragma once
// Where the game view lies inside the main window, and screen points in game coordinates.
// Pure functions; the renderer feeds them the window, the screen state and the cursor.

#include "Main/Types/QTypes.h"

#include <array>

namespace GameView
{
// {x, y, w, h} of the view inside the main window {x1, y1, x2, y2} (x2, y2 exclusive). Sizes are
// not checked: a window smaller than its borders gives a view of zero or negative size.
std::array<S32, 4> ViewFor(const std::array<S32, 4>& window, BIT maximised, BIT fullscreen, BIT coverMenu);

// The screen point (cx, cy) in the coordinates of a gw x gh game whose picture covers
// {x1, y1, x2, y2}; an axis of zero picture size gives 0.
std::array<S32, 2> ToGame(const std::array<S32, 4>& picture, S32 cx, S32 cy, S32 gw, S32 gh);
} // namespace GameView
