#pragma once
// Protocol errors on the program's own X connections. A request about a window that is already
// gone (destroyed by the graphics library on its connection, or by the window manager) is
// expected there and must not end the process, as Xlib's default handler would.
#include <X11/Xlib.h>

// Errors on `display` are ignored from now on; other connections keep the handler they had.
void PlatX11IgnoreErrorsOn(Display* display);
// Before the connection closes.
void PlatX11StopIgnoringErrorsOn(Display* display);
// How many errors arrived on an ignored connection so far (a request's failure shows as a change
// once a round trip has followed it).
unsigned long PlatX11IgnoredErrors(Display* display);
