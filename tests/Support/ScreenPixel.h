#pragma once
// The X server's screen (DISPLAY), read by tests. Apart from the tests because Xlib's macros
// clash with GoogleTest's names.

// One pixel as 0xRRGGBB; all bits set when it cannot be read. A negative y counts from the
// bottom edge.
unsigned long ScreenPixel(int x, int y);
