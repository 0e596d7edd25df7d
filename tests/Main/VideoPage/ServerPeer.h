#pragma once
// Another client of the X server (DISPLAY), for the page tests: it can hold the server, so that
// it answers no other client, and ask the program's window to redraw parts of itself. Apart from
// the tests because Xlib's macros clash with GoogleTest's names.

class ServerPeer
{
public:
    ServerPeer();
    ~ServerPeer();
    ServerPeer(const ServerPeer&) = delete;
    ServerPeer& operator=(const ServerPeer&) = delete;
    bool Open() const { return display_ != nullptr; }

    // XGrabServer, and the round trip that makes it hold; Release lets the others on again.
    void Hold();
    void Release();
    // Clears a part of the graphics library's drawing window and has the server send it the
    // exposure events a window manager's moves would.
    void Uncover(int x, int y, int w, int h);

private:
    void* display_ = nullptr;
};
