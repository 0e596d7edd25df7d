#pragma once
// Another X client on the clipboard, for the suites that test ours against it (xclip): who owns
// the CLIPBOARD selection, waiting for xclip to take it, and reading it through a command while
// this process answers the requests. Include after GoogleTest: Xlib's macros clash with it.

#include "Platform/PlatClipboard.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ClipboardPeer
{
inline Window Owner()
{
    Display* display = XOpenDisplay(nullptr);
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    XCloseDisplay(display);
    return owner;
}

// Waits until another program has taken the clipboard from `before` (xclip takes it after
// forking into the background).
inline bool OwnerChangedFrom(Window before)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        PlatClipboardServe(10);
        const Window now = Owner();
        if (now != None && now != before)
            return true;
    }
    return false;
}

inline bool HaveXclip() { return std::system("command -v xclip >/dev/null 2>&1") == 0; }

// Runs a command that reads the clipboard while this process keeps answering its requests.
inline std::string ReadWhileServing(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "<no pipe>";
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        PlatClipboardServe(0);
        pollfd fd{fileno(pipe), POLLIN, 0};
        if (poll(&fd, 1, 5) > 0) {
            char buffer[65536];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            out += "<timeout>";
            break;
        }
    }
    pclose(pipe);
    return out;
}
} // namespace ClipboardPeer
