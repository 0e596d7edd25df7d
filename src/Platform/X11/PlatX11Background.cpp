// The graphics library's background functions (its X input handler) run on a thread of ours that
// sleeps until the library's X connection has something to read, at the longest IdleWaitMs, in
// place of the library's own thread, which wakes about every millisecond to look.
#include "Platform/X11/PlatX11Background.h"

#include "Main/Types/QTypes.h"

#include <allegro.h>
#include <xalleg.h>

#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
// Events another thread's read left in the library's queue wait at most this long.
constexpr int IdleWaitMs = 50;
constexpr std::size_t MaxFunctions = 16;

struct Background
{
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    std::thread::id id;
    std::array<bg_func, MaxFunctions> functions{};
    std::size_t count = 0;
    int disabled = 0;     // nested disable_interrupts calls
    BIT running = false;  // the functions are being called
    std::atomic<BIT> alive{false};
};

Background& B()
{
    static Background background;
    return background;
}

void WaitForInput()
{
    // The library closes its display under its lock: the connection is looked at under it too.
    pollfd fd{-1, POLLIN, 0};
    XLOCK();
    if (_xwin.display)
        fd.fd = ConnectionNumber(_xwin.display);
    XUNLOCK();
    if (fd.fd < 0 || poll(&fd, 1, IdleWaitMs) < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL)))
        std::this_thread::sleep_for(std::chrono::milliseconds(IdleWaitMs));
}

void Loop()
{
    Background& b = B();
    while (b.alive.load()) {
        WaitForInput();
        std::array<bg_func, MaxFunctions> functions{};
        std::size_t count = 0;
        {
            std::unique_lock lock(b.mutex);
            b.changed.wait(lock, [&] { return b.disabled == 0 || !b.alive.load(); });
            if (!b.alive.load())
                break;
            functions = b.functions;
            count = b.count;
            b.running = true;
        }
        for (std::size_t k = 0; k < count; ++k)
            functions[k](1);
        {
            std::lock_guard lock(b.mutex);
            b.running = false;
        }
        b.changed.notify_all();
    }
}

int Init()
{
    Background& b = B();
    b.alive = true;
    try {
        b.thread = std::thread(Loop);
    } catch (const std::system_error&) {
        b.alive = false;
        return -1;
    }
    b.id = b.thread.get_id();
    return 0;
}

void Exit()
{
    Background& b = B();
    {
        std::lock_guard lock(b.mutex);
        b.alive = false;
    }
    b.changed.notify_all();
    if (b.thread.joinable())
        b.thread.join();
    b.count = 0;
}

int Register(bg_func f)
{
    Background& b = B();
    std::lock_guard lock(b.mutex);
    if (b.count == MaxFunctions)
        return -1;
    b.functions[b.count++] = f;
    return 0;
}

// Returns once the function can no longer be running: the library frees what it uses next.
int Unregister(bg_func f)
{
    Background& b = B();
    std::unique_lock lock(b.mutex);
    for (std::size_t k = 0; k < b.count; ++k)
        if (b.functions[k] == f) {
            for (std::size_t j = k + 1; j < b.count; ++j)
                b.functions[j - 1] = b.functions[j];
            --b.count;
            if (std::this_thread::get_id() != b.id)
                b.changed.wait(lock, [&] { return !b.running; });
            return 0;
        }
    return -1;
}

// While disabled no background function starts; a caller waits for one that is running, unless
// it is that function itself.
void Disable()
{
    Background& b = B();
    std::unique_lock lock(b.mutex);
    ++b.disabled;
    if (std::this_thread::get_id() != b.id)
        b.changed.wait(lock, [&] { return !b.running; });
}

void Enable()
{
    Background& b = B();
    {
        std::lock_guard lock(b.mutex);
        if (b.disabled > 0)
            --b.disabled;
    }
    b.changed.notify_all();
}

int Disabled()
{
    Background& b = B();
    std::lock_guard lock(b.mutex);
    return b.disabled;
}
} // namespace

void PlatX11InstallBackgroundThread()
{
    // The library picks its threaded manager when it is installed: ours takes that manager's place.
    _bg_man_pthreads = bg_manager{1, Init, Exit, Register, Unregister, Enable, Disable, Disabled};
}
