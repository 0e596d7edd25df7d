#pragma once
// The graphics library's full-screen window (X11 backend only; main thread).

// True while the library shows its full-screen window and holds the keyboard and the pointer
// for it: all input is then the program's, wherever the focus is.
bool PlatX11FullScreenHoldsInput();
