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
    Server = nullptr;
}

void Focus(unsigned long window)
{
    XSetInputFocus(Server, window, RevertToPointerRoot, CurrentTime);
    XSync(Server, False);
}

void Move(int x, int y)
{
    XTestFakeMotionEvent(Server, -1, x, y, 0);
    XFlush(Server);
}

void Button(bool down)
{
    XTestFakeButtonEvent(Server, 1, down ? True : False, 0);
    XFlush(Server);
}

void Key(const std::string& name, bool down)
{
    const KeyCode code = XKeysymToKeycode(Server, XStringToKeysym(name.c_str()));
    if (code == 0)
        return;
    XTestFakeKeyEvent(Server, code, down ? True : False, 0);
    XFlush(Server);
}
} // namespace FakeInput
