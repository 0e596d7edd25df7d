#pragma once
// The X server's view of a window's shape and the root window's colour, for the region test.
// Apart from the tests because Xlib's macros clash with GoogleTest's names.

#include <array>
#include <vector>

// The bounding (or with `input`, the input) shape of a window as the server keeps it: x1, y1,
// x2, y2 per rectangle, in YX-banded order. Empty without a display or a shape.
std::vector<std::array<int, 4>> WindowShape(unsigned long window, bool input = false);
// Gives the root window a plain background of that colour (0xRRGGBB) and repaints it.
void PaintRoot(unsigned long rgb);
unsigned long RootWindowId();
// Waits until the server has handled everything sent so far by any of this process's requests.
void SyncServer();
