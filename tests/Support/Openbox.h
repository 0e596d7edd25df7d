#pragma once
// A window manager (openbox) on the test's X server, and the windows below the root, framed or
// not. Include after the test framework: the X headers define macros it must not see.
#include "Support/ScreenCapture.h"

#include <X11/Xlib.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace openbox
{
// Whether the condition came to hold within the limit, looked at every 10 ms.
inline bool Waited(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        if (condition())
            return true;
    return condition();
}

// Starts openbox on DISPLAY, its output discarded; its process, or -1.
inline pid_t Spawn()
{
    char name[] = "openbox";
    char option[] = "--sm-disable";
    char* argv[] = {name, option, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "openbox", &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

inline Window Parent(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

// Empty when the manager publishes its check window and frames new windows within 20 s; else
// what it failed at. A window mapped during its own start-up may never be framed: a probe left
// unframed for a second gives way to a new one.
inline const char* Ready(Display* display)
{
    using namespace std::chrono_literals;
    const Window root = DefaultRootWindow(display);
    if (!Waited([&] { return !ReadWindowProperty(root, "_NET_SUPPORTING_WM_CHECK").values.empty(); }, 20s))
        return "openbox manages no screen";
    bool ready = false;
    for (auto until = std::chrono::steady_clock::now() + 20s; !ready && std::chrono::steady_clock::now() < until;) {
        const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, probe);
        XSync(display, False);
        ready = Waited([&] { const Window p = Parent(display, probe); return p != root && p != 0; }, 1s);
        XDestroyWindow(display, probe);
        XSync(display, False);
    }
    return ready ? "" : "openbox frames no window";
}

// The first window, at most `depth` levels below the root's children (a manager's frames hold
// the clients), that the test accepts; 0 when none does.
template <class Accept>
Window FindBelowRoot(Display* display, Accept accept, int depth = 2)
{
    std::function<Window(Window, int)> search = [&](Window at, int left) -> Window {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i)
            if (accept(children[i]))
                found = children[i];
            else if (left > 0)
                found = search(children[i], left - 1);
        if (children)
            XFree(children);
        return found;
    };
    return search(DefaultRootWindow(display), depth);
}
} // namespace openbox
