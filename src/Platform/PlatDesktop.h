#pragma once
// The desktop around the main window: its handle, closing and raising it, the task bar and the
// system bell. With no display (or QUILM_HEADLESS=1) there is no window and nothing is shown.

#include "Main/Types/QTypes.h"

// The main window's platform handle (the X window id), 0 until the window exists. The
// application start-up stores it once, right after creating the window.
void PlatSetMainWindow(U64 window);
U64 PlatMainWindow();

// Posts the main window's close (the message that ends the program, not the close command a
// close button gives) to the program's own queue; false when there is no window.
BIT PlatPostCloseToMainWindow();
// Shows, restores and brings the main window to the front.
void PlatRaiseMainWindow();
// Height in pixels of the desktop's panels (screen height less the work area), 0 without a
// window manager that publishes a work area.
S32 PlatTaskbarHeight();
// The user's default beep: the display's bell, or nothing.
void PlatBell();
// How many beeps were asked for since the start, rung or not (refusals are counted by it).
U32 PlatBellCount();
