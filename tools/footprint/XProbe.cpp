// What tools/measure-footprint.sh asks of the X display: where a colour shows on the screen, and
// a double click there through XTest, as a user would start a game from the games list.
//   quilm_xprobe find RRGGBB SECONDS      waits for a run of 16 pixels of the colour (each channel
//                                         at most one step darker); prints the point 32 pixels
//                                         right of and below the run's start, exit 1 on time-out
//   quilm_xprobe gone RRGGBB SECONDS      waits until no such run shows; exit 1 on time-out
//   quilm_xprobe double-click X Y         moves the pointer there and clicks the first button twice
//   quilm_xprobe close PID SECONDS        asks the process's window to close, as a window manager's
//                                         close box does (WM_DELETE_WINDOW); exit 1 when no window
//                                         of that process shows in time
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
bool Near(unsigned long pixel, unsigned long want)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const long got = long(pixel >> shift & 0xFF), w = long(want >> shift & 0xFF);
        if (got > w || got < w - 1)
            return false;
    }
    return true;
}

// The first run of 16 pixels of the colour on the root window, top to bottom.
bool Find(Display* display, unsigned long want, int& atX, int& atY)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    bool found = false;
    for (int y = 0; y < image->height && !found; ++y)
        for (int x = 0, run = 0; x < image->width; ++x) {
            run = Near(XGetPixel(image, x, y) & 0xFFFFFF, want) ? run + 1 : 0;
            if (run == 16) {
                atX = x - 15 + 32;
                atY = y + 32;
                found = true;
                break;
            }
        }
    XDestroyImage(image);
    return found;
}

// The top-level window whose _NET_WM_PID is the process, or 0.
Window WindowOf(Display* display, unsigned long pid)
{
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && *reinterpret_cast<unsigned long*>(data) == pid)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

int Usage()
{
    std::fputs("usage: quilm_xprobe find|gone RRGGBB SECONDS | double-click X Y | close PID SECONDS\n", stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("quilm_xprobe: no display\n", stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "close") {
        const unsigned long pid = std::strtoul(argv[2], nullptr, 10);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
        Window window = 0;
        while (!(window = WindowOf(display, pid)) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (window) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            XSync(display, False);
        }
        XCloseDisplay(display);
        return window ? 0 : 1;
    }
    if (command == "double-click") {
        XTestFakeMotionEvent(display, -1, std::atoi(argv[2]), std::atoi(argv[3]), 0);
        for (int click = 0; click < 2; ++click) {
            XTestFakeButtonEvent(display, 1, True, 0);
            XTestFakeButtonEvent(display, 1, False, 80);
        }
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    if (command != "find" && command != "gone")
        return Usage();
    const unsigned long want = std::strtoul(argv[2], nullptr, 16);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    int x = 0, y = 0;
    for (;;) {
        const bool shown = Find(display, want, x, y);
        if (command == "find" && shown) {
            std::printf("%d %d\n", x, y);
            break;
        }
        if (command == "gone" && !shown)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "quilm_xprobe: the colour %s %s in time\n", argv[2],
                         command == "find" ? "did not show" : "did not go");
            XCloseDisplay(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    XCloseDisplay(display);
    return 0;
}
