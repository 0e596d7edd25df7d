/*
 * Asks the X server about windows and paints its root. Each function opens its own connection to
 * the display named by DISPLAY and closes it before returning, so none shares the connection the
 * tested window uses. Without a display they return quietly, with an empty or zero result.
 */
#include "ShapeQuery.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

std::vector<std::array<int, 4>> WindowShape(unsigned long window, bool input)
{
    std::vector<std::array<int, 4>> shape;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return shape;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, window, input ? ShapeInput : ShapeBounding, &count, &ordering);
    // Turns width and height into exclusive far edges: x 40 with width 300 gives x2 340.
    for (int k = 0; rects && k < count; ++k)
        shape.push_back({rects[k].x, rects[k].y, rects[k].x + rects[k].width, rects[k].y + rects[k].height});
    if (rects)
        XFree(rects);
    XCloseDisplay(display);
    return shape;
}

void PaintRoot(unsigned long rgb)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, rgb);
    // A new background leaves the pixels already shown alone, hence the clear.
    XClearWindow(display, root);
    XSync(display, False);
    XCloseDisplay(display);
}

unsigned long RootWindowId()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

void SyncServer()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XSync(display, False);
    XCloseDisplay(display);
}
