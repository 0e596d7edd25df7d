/*
 * Reads a window's pixels or one of its properties over a display connection opened and closed
 * within each call. Both functions swap in NoteError as the process-wide Xlib error handler, clear
 * the shared Failed flag, test it after their requests and put the earlier handler back on the way
 * out. Flag and handler are global, so two calls must not overlap on different threads.
 */
#include "Support/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// A failed request must not end the test process, as Xlib's default handler would.
bool Failed = false;
int NoteError(Display*, XErrorEvent*)
{
    Failed = true;
    return 0;
}
} // namespace

std::vector<std::uint32_t> CaptureWindow(unsigned long window, int x, int y, int w, int h)
{
    std::vector<std::uint32_t> pixels;
    if (w < 1 || h < 1 || x < 0 || y < 0)
        return pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    Failed = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    // The far edges are checked here because XGetImage fails with an error on a rectangle outside
    // the window: at width 100, x = 90 with w = 10 passes and w = 11 does not.
    if (XGetWindowAttributes(display, window, &attributes) && !Failed && x + w <= attributes.width &&
        y + h <= attributes.height)
        image = XGetImage(display, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    // Waits for the server, so that an error still on its way reaches NoteError and not the
    // restored handler.
    XSync(display, False);
    if (image && !Failed) {
        pixels.resize(std::size_t(w) * std::size_t(h));
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                pixels[std::size_t(row) * std::size_t(w) + std::size_t(column)] =
                    std::uint32_t(XGetPixel(image, column, row) & 0xFFFFFF);
    }
    if (image)
        XDestroyImage(image);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return pixels;
}

WindowProperty ReadWindowProperty(unsigned long window, const char* name)
{
    WindowProperty property;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return property;
    Failed = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    const Atom atom = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // An absent property also returns Success, but with type None, hence the extra test.
    if (XGetWindowProperty(display, window, atom, 0, 1L << 24, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        !Failed && data && type != None) {
        property.format = format;
        if (char* typeName = XGetAtomName(display, type)) {
            property.type = typeName;
            XFree(typeName);
        }
        for (unsigned long k = 0; k < count; ++k)
            property.values.push_back(format == 32   ? reinterpret_cast<unsigned long*>(data)[k] & 0xFFFFFFFFul
                                      : format == 16 ? reinterpret_cast<unsigned short*>(data)[k]
                                                     : data[k]);
    }
    if (data)
        XFree(data);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return property;
}
