/*
 * Reads a single pixel of the root window over a connection that lives only for the call.
 */
#include "Support/ScreenPixel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

unsigned long ScreenPixel(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return ~0ul;
    // On a 480-row screen, y = -1 becomes 479.
    if (y < 0)
        y += DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : ~0ul;
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return pixel;
}
