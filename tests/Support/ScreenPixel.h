#pragma once
// One pixel of the X server's screen (DISPLAY) as 0xRRGGBB; all bits set when it cannot be read.
// Apart from the tests because Xlib's macros clash with GoogleTest's names.

unsigned long ScreenPixel(int x, int y);
