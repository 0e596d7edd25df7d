/*
 * Sends pointer and key events over one shared X connection: Open must succeed before anything but
 * Close is called, and XSync makes each sender wait until the server has processed its request.
 */
#include "FakeInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* Server = nullptr;
}

namespace FakeInput
{
bool Open()
{
    Server = XOpenDisplay(nullptr);
    return Server != nullptr;
}

void Close()
{
    if (Server)
        XCloseDisplay(Server);
    // Cleared so that a second Close does nothing.
    Server = nullptr;
}

void Focus(unsigned long window)
{
    XSetInputFocus(Server, window, RevertToPointerRoot, CurrentTime);
    XSync(Server, False);
}

bool Move(int x, int y)
{
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (XQueryPointer(Server, DefaultRootWindow(Server), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask) &&
        rootX == x && rootY == y)
        return false;
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(Server, -1, x, y, 0);
    XSync(Server, False);
    return true;
}

bool Button(bool down)
{
    XTestFakeButtonEvent(Server, 1, down ? True : False, 0);
    XSync(Server, False);
    return true;
}

bool Key(const std::string& name, bool down)
{
    // An unknown name becomes NoSymbol, hence code 0. A keycode carries no Shift state: "A"
    // usually presses the same key as "a".
    const KeyCode code = XKeysymToKeycode(Server, XStringToKeysym(name.c_str()));
    if (code == 0)
        return false;
    XTestFakeKeyEvent(Server, code, down ? True : False, 0);
    XSync(Server, False);
    return true;
}
} // namespace FakeInput
