// The X11 window backend. The window is the graphics library's own (`_xwin`); queries go
// through a second connection of ours, so they never contend with the library's event thread.
#include "Platform/PlatWindowBackend.h"
#include "Platform/PlatClock.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>

namespace
{
Display* Query = nullptr; // our connection, main thread only
Window Root = 0;
U64 LastScreenSaverReset = 0;

// The toplevel the window manager handles; the drawing window when there is none.
Window TopWindow() { return _xwin.wm_window ? _xwin.wm_window : _xwin.window; }

// Close button: the library calls this on its input thread, so it only posts.
void OnCloseButton() { PlatWindow::Post(PlatMsg::SysCommand, U64(PlatSysCommand::Close)); }
void OnSwitchIn() { PlatWindow::Post(PlatMsg::SetFocus); }
void OnSwitchOut() { PlatWindow::Post(PlatMsg::KillFocus); }

// One 32-bit-format property value of a window; false when it is absent.
BIT ReadLongProperty(Window window, const char* name, Atom type, unsigned long& value)
{
    const Atom property = XInternAtom(Query, name, True);
    if (property == None)
        return false;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Query, window, property, 0, 1, False, type, &actualType, &format, &count, &after,
                           &data) != Success)
        return false;
    const BIT found = data && format == 32 && count >= 1;
    if (found)
        value = reinterpret_cast<unsigned long*>(data)[0];
    if (data)
        XFree(data);
    return found;
}

INT ModeRate(const XRRModeInfo& mode)
{
    const double total = double(mode.hTotal) * double(mode.vTotal);
    return total > 0 ? INT(std::lround(double(mode.dotClock) / total)) : 0;
}

BIT Open()
{
    XInitThreads();
    Query = XOpenDisplay(nullptr);
    if (!Query)
        return false;
    Root = DefaultRootWindow(Query);
    return true;
}

BIT HasTrueColour()
{
    XVisualInfo info{};
    const int screen = DefaultScreen(Query);
    return XMatchVisualInfo(Query, screen, 24, TrueColor, &info) ||
           XMatchVisualInfo(Query, screen, 32, TrueColor, &info);
}

BIT Attach(const char* title)
{
    if (!_xwin.window)
        return false;
    set_window_title(title);
    set_close_button_callback(OnCloseButton);
    set_display_switch_callback(SWITCH_IN, OnSwitchIn);
    set_display_switch_callback(SWITCH_OUT, OnSwitchOut);
    return true;
}

void Detach()
{
    if (Query) {
        XCloseDisplay(Query);
        Query = nullptr;
    }
}

U64 Handle() { return U64(TopWindow()); }

void ScreenSize(INT& width, INT& height)
{
    const int screen = DefaultScreen(Query);
    width = DisplayWidth(Query, screen);
    height = DisplayHeight(Query, screen);
}

INT RefreshRate()
{
    int major = 0, minor = 0;
    if (!XRRQueryVersion(Query, &major, &minor))
        return 0;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(Query, Root);
    if (!res)
        return 0;
    INT rate = 0;
    for (int c = 0; c < res->ncrtc && rate == 0; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(Query, res, res->crtcs[c]);
        if (!crtc)
            continue;
        for (int m = 0; crtc->mode != None && m < res->nmode; ++m)
            if (res->modes[m].id == crtc->mode)
                rate = ModeRate(res->modes[m]);
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return rate;
}

void ListModes(std::vector<PlatDisplayMode>& modes)
{
    modes.clear();
    int major = 0, minor = 0;
    if (!XRRQueryVersion(Query, &major, &minor))
        return;
    XRRScreenResources* res = XRRGetScreenResources(Query, Root);
    if (!res)
        return;
    for (int m = 0; m < res->nmode; ++m)
        modes.push_back({INT(res->modes[m].width), INT(res->modes[m].height), ModeRate(res->modes[m])});
    XRRFreeScreenResources(res);
}

BIT IsMinimised()
{
    const Window window = TopWindow();
    if (!window)
        return false;
    const Atom wmState = XInternAtom(Query, "WM_STATE", True);
    unsigned long state = 0;
    return wmState != None && ReadLongProperty(window, "WM_STATE", wmState, state) && state == IconicState;
}

BIT IsForeground()
{
    const Window window = TopWindow();
    if (!window)
        return false;
    unsigned long active = 0;
    // No window manager publishes the active window: nothing else competes for the screen.
    if (!ReadLongProperty(Root, "_NET_ACTIVE_WINDOW", XA_WINDOW, active))
        return true;
    return active == window || active == _xwin.window;
}

void Minimise()
{
    if (const Window window = TopWindow()) {
        XIconifyWindow(Query, window, DefaultScreen(Query));
        XFlush(Query);
    }
}

void LowerToBottom()
{
    if (const Window window = TopWindow()) {
        XLowerWindow(Query, window);
        XFlush(Query);
    }
}

void KeepScreenAwake()
{
    const U64 now = PlatClock::Now();
    if (now - LastScreenSaverReset < PlatClock::Frequency)
        return;
    LastScreenSaverReset = now;
    XResetScreenSaver(Query);
    XFlush(Query);
}
} // namespace

const PlatWindowBackend X11WindowBackend = {
    "x11",       Open,       HasTrueColour, Attach,        Detach, Handle,          ScreenSize, RefreshRate,
    ListModes,   IsMinimised, IsForeground, Minimise, LowerToBottom, KeepScreenAwake,
};
