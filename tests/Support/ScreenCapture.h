#pragma once
// Whole areas of the X server's screen (DISPLAY), read back by tests. Apart from the tests because
// Xlib's macros clash with GoogleTest's names.

#include <cstdint>
#include <vector>

// The pixels of the rectangle (x, y, w, h) of a window, its children included, as 0x00RRGGBB row
// after row. Empty when there is no display, no such window or the rectangle leaves the window.
std::vector<std::uint32_t> CaptureWindow(unsigned long window, int x, int y, int w, int h);
