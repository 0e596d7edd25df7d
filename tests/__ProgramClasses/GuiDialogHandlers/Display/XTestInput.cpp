/*
 * Sends fake pointer input, each call over its own short-lived X connection, so press and release
 * share no state here.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
template <class Step>
bool WithDisplay(Step step)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    step(display);
    // Waits until the server has processed the requests, so the caller goes on only after that.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
} // namespace

bool PressScreenAt(unsigned long focus, int x, int y)
{
    return WithDisplay([&](Display* display) {
        // A focus of 0 leaves the keyboard focus where it is.
        if (focus)
            XSetInputFocus(display, focus, RevertToNone, CurrentTime);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
    });
}

bool ReleaseButton()
{
    return WithDisplay([](Display* display) { XTestFakeButtonEvent(display, 1, False, CurrentTime); });
}
