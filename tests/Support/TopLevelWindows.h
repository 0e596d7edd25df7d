#pragma once
// Finding a top-level window on the X server. Other clients' windows may go between the listing
// and the look at them (suites run side by side on one server): such an error is not the test's,
// so the walk ignores protocol errors and restores the handler it found after it.

#include <X11/Xlib.h>

#include <cstring>

namespace toplevel
{
inline int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The first top-level window the test accepts, or 0.
template <class Accept>
unsigned long FindWhere(Display* display, Accept accept)
{
    const XErrorHandler previous = XSetErrorHandler(IgnoreError);
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            if (accept(children[i]))
                found = children[i];
        XFree(children);
    }
    XSync(display, False); // the errors of the walk arrive before the handler goes back
    XSetErrorHandler(previous);
    return found;
}

// The first top-level window of that name, or 0.
inline unsigned long FindNamed(Display* display, const char* name)
{
    return FindWhere(display, [&](::Window window) {
        char* shown = nullptr;
        const bool same = XFetchName(display, window, &shown) && shown && std::strcmp(shown, name) == 0;
        if (shown)
            XFree(shown);
        return same;
    });
}

// Asks the window to close as a window manager does (WM_PROTOCOLS, WM_DELETE_WINDOW).
inline void SendCloseRequest(Display* display, ::Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
}
} // namespace toplevel
