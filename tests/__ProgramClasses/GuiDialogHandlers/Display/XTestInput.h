#pragma once
// Pointer input through XTest on the test command's X server (DISPLAY), apart from the tests
// because Xlib's macros clash with GoogleTest's names.

// Gives the window the keyboard focus, moves the pointer to the screen point and presses button 1,
// or releases it; false without a display.
bool PressScreenAt(unsigned long focus, int x, int y);
bool ReleaseButton();
