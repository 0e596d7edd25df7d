// The graphics library's background functions (its X input handler) run on a thread of ours that
// sleeps until the library's X connection has something to read, it is woken, or IdleWaitMs
// passed, in place of the library's own thread, which wakes about every millisecond to look. The
// same thread watches the main thread's connections and notification files, so that an idle frame
// reads none of them to learn that nothing arrived.
#include "Platform/X11/PlatX11Background.h"

#include "Main/Types/QTypes.h"

#include <allegro.h>
#include <xalleg.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
// Events another thread's read left in the library's queue, where nobody woke the thread for
// them, wait at most this long.
constexpr int IdleWaitMs = 500;
constexpr int QueuedWaitMs = 2;
constexpr std::size_t MaxFunctions = 16;
constexpr std::size_t MaxWatched = 8;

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
    BIT touchingX = false; // the thread looks at the library's connection
    std::atomic<BIT> alive{false};
    int wake = -1; // eventfd: a write ends the thread's wait
    // The main thread's connections and files; each is looked at again only once it was read.
    std::array<std::atomic<int>, MaxWatched> watched{};
    std::array<std::atomic<BIT>, MaxWatched> watchedReady{};

    Background()
    {
        for (std::atomic<int>& fd : watched)
            fd = -1;
    }
    std::atomic<BIT> handlersWanted{false}; // woken for the library's queue
};

Background& B()
{
    static Background background;
    return background;
}

void Wake(Background& b)
{
    if (b.wake >= 0) {
        const uint64_t one = 1;
        (void)!write(b.wake, &one, sizeof one);
    }
}

// True when the library's connection has input or the thread was woken for its queue.
BIT WaitForInput()
{
    Background& b = B();
    // The library closes its display under its lock: the connection is looked at under it too.
    pollfd fds[2 + MaxWatched] = {{-1, POLLIN, 0}, {b.wake, POLLIN, 0}};
    BIT queued = false;
    {
        // The library starts this thread before it makes its X state (its lock, its display) and
        // registers its first function only once that is made; it removes its last one before it
        // ends that state. The state is looked at only in between.
        std::unique_lock lock(b.mutex);
        b.changed.wait(lock, [&] { return b.count > 0 || !b.alive.load(); });
        if (!b.alive.load())
            return false;
        b.touchingX = true;
    }
    PlatX11LockLibrary();
    if (_xwin.display) {
        fds[0].fd = ConnectionNumber(_xwin.display);
        // Events already read into the library's queue (by the handlers' own round trip, or a
        // flush on another thread) would wait out the whole poll: they are handled after a short
        // one (the handlers leave them while the library's screen lock is held).
        queued = XEventsQueued(_xwin.display, QueuedAlready) > 0;
    }
    PlatX11UnlockLibrary();
    {
        std::lock_guard lock(b.mutex);
        b.touchingX = false;
    }
    b.changed.notify_all();
    for (std::size_t k = 0; k < MaxWatched; ++k)
        fds[2 + k] = {b.watchedReady[k].load() ? -1 : b.watched[k].load(), POLLIN, 0};
    const int n = poll(fds, 2 + MaxWatched, queued ? QueuedWaitMs : IdleWaitMs);
    if (n < 0 || fds[0].fd < 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(IdleWaitMs));
        return true;
    }
    if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        (void)!read(b.wake, &count, sizeof count);
    }
    for (std::size_t k = 0; k < MaxWatched; ++k)
        if (fds[2 + k].fd >= 0 && fds[2 + k].revents)
            b.watchedReady[k] = true;
    return b.handlersWanted.exchange(false) || queued || n == 0 || fds[0].revents;
}

void Loop()
{
    Background& b = B();
    while (b.alive.load()) {
        if (!WaitForInput())
            continue;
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
    if (b.wake < 0)
        b.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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
    Wake(b);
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
    b.changed.notify_all();
    return 0;
}

// Returns once the function can no longer be running, nor the thread be looking at the
// library's connection: the library frees what they use next.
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
                b.changed.wait(lock, [&] { return !b.running && !b.touchingX; });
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

void PlatX11LockLibrary()
{
    if (_xwin.mutex)
        _unix_lock_mutex(_xwin.mutex);
    _xwin.lock_count = _xwin.lock_count + 1;
}

void PlatX11UnlockLibrary()
{
    _xwin.lock_count = _xwin.lock_count - 1;
    if (_xwin.mutex)
        _unix_unlock_mutex(_xwin.mutex);
}

void PlatX11InstallBackgroundThread()
{
    // The library picks its threaded manager when it is installed: ours takes that manager's place.
    _bg_man_pthreads = bg_manager{1, Init, Exit, Register, Unregister, Enable, Disable, Disabled};
}

void PlatX11WakeBackground()
{
    Background& b = B();
    b.handlersWanted = true;
    Wake(b);
}

BIT PlatX11BackgroundRunning() { return B().alive.load() && B().wake >= 0; }

int PlatX11Watch(int fd)
{
    Background& b = B();
    std::lock_guard lock(b.mutex);
    for (std::size_t k = 0; k < MaxWatched; ++k)
        if (b.watched[k].load() == -1) {
            b.watchedReady[k] = true; // read once first: it may hold input already
            b.watched[k] = fd;
            Wake(b);
            return int(k);
        }
    return -1;
}

void PlatX11Unwatch(int slot)
{
    Background& b = B();
    if (slot < 0 || std::size_t(slot) >= MaxWatched)
        return;
    b.watched[std::size_t(slot)] = -1;
    b.watchedReady[std::size_t(slot)] = false;
    Wake(b);
}

BIT PlatX11TakeWatchedInput(int slot)
{
    Background& b = B();
    // Without the thread nobody watches: the caller reads every time.
    if (slot < 0 || std::size_t(slot) >= MaxWatched || !PlatX11BackgroundRunning())
        return true;
    if (!b.watchedReady[std::size_t(slot)].load())
        return false;
    b.watchedReady[std::size_t(slot)] = false;
    Wake(b);
    return true;
}
