#pragma once
// Whole areas of the X server's screen (DISPLAY), read back by tests. Apart from the tests because
// Xlib's macros clash with GoogleTest's names.

#include <cstdint>
#include <string>
#include <vector>

// The pixels of the rectangle (x, y, w, h) of a window, its children included, as 0x00RRGGBB row
// after row. Empty when there is no display, no such window or the rectangle leaves the window.
std::vector<std::uint32_t> CaptureWindow(unsigned long window, int x, int y, int w, int h);

// The value of a window's property as read by another client: 8-bit formats as bytes, 32-bit
// formats one element per long (its low 32 bits, as Xlib widens them with their sign). Empty when the window or the property is absent.
struct WindowProperty
{
    std::string type;
    int format = 0;
    std::vector<unsigned long> values;
};
WindowProperty ReadWindowProperty(unsigned long window, const char* name);
