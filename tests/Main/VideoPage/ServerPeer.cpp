/*
 * Opens a separate Xlib connection and follows the grab, ungrab and clear requests with XSync, so
 * the server has processed each one before the method returns.
 */
#include "ServerPeer.h"

#include <allegro.h>
#include <xalleg.h>

namespace
{
Display* D(void* display) { return static_cast<Display*>(display); }
} // namespace

ServerPeer::ServerPeer() : display_(XOpenDisplay(nullptr)) {}

ServerPeer::~ServerPeer()
{
    // A failed XOpenDisplay leaves null.
    if (display_)
        XCloseDisplay(D(display_));
}

void ServerPeer::Hold()
{
    XGrabServer(D(display_));
    XSync(D(display_), False);
}

void ServerPeer::Release()
{
    XUngrabServer(D(display_));
    XSync(D(display_), False);
}

void ServerPeer::Uncover(int x, int y, int w, int h)
{
    XClearArea(D(display_), _xwin.window, x, y, unsigned(w), unsigned(h), True);
    XSync(D(display_), False);
}
