// The main thread's message queue: posts come from the close-button thread, signal handlers and
// the main thread itself.
#include "Platform/PlatWindow.h"
#include "Platform/PlatLog.h"
#include "Platform/PlatSignals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace PlatWindow
{
namespace
{
std::mutex QueueLock;
std::deque<PlatMessage> Queue;
volatile std::sig_atomic_t CloseSignalled = 0;
// Wakes whoever waits for a close request (a modal box): one byte per request, never read by
// the queue itself, drained by the waiter.
int CloseWake[2] = {-1, -1};

void WakeCloseWaiter()
{
    if (CloseWake[1] >= 0)
        (void)!::write(CloseWake[1], "c", 1);
}

// Close signals received; never reset, since the first one ends the program. The first one's
// number is kept for the log and for the boxes that nobody will answer.
volatile std::sig_atomic_t CloseSignals = 0;
volatile std::sig_atomic_t FirstCloseSignal = 0;

// The first close signal asks the main loop to close; one more while that shut-down is under
// way ends the process at once, its last log line written here.
extern "C" void OnCloseSignal(int signal)
{
    if (CloseSignals != 0) {
        PlatWriteLogSignalSafe(signal == SIGINT ? "SIGINT again during the shut-down: the program ends at once.\n"
                                                : "SIGTERM again during the shut-down: the program ends at once.\n");
        ::_exit(128 + signal);
    }
    CloseSignals = 1;
    FirstCloseSignal = signal;
    CloseSignalled = 1;
    WakeCloseWaiter();
}

BIT IsCloseRequest(PlatMsg id, U64 wParam)
{
    return id == PlatMsg::Close || (id == PlatMsg::SysCommand && wParam == U64(PlatSysCommand::Close));
}
} // namespace

void Post(PlatMsg id, U64 wParam, S64 lParam)
{
    {
        std::lock_guard lock(QueueLock);
        Queue.push_back({id, wParam, lParam});
    }
    if (IsCloseRequest(id, wParam))
        WakeCloseWaiter();
}

BIT CloseRequested()
{
    if (CloseSignalled)
        return true;
    std::lock_guard lock(QueueLock);
    return std::any_of(Queue.begin(), Queue.end(), [](const PlatMessage& m) { return IsCloseRequest(m.id, m.wParam); });
}

int CloseRequestWakeFd() { return CloseWake[0]; }

INT CloseSignal() { return INT(FirstCloseSignal); }

void PostQuit(INT code) { Post(PlatMsg::Quit, U64(S64(code))); }

BIT Peek(PlatMessage& message)
{
    if (CloseSignalled) {
        CloseSignalled = 0;
        PlatLogEndLine(FirstCloseSignal == SIGINT ? "SIGINT: the program ends in order."
                                                  : "SIGTERM: the program ends in order.");
        message = {PlatMsg::Close, 0, 0};
        return true;
    }
    std::lock_guard lock(QueueLock);
    if (Queue.empty())
        return false;
    message = Queue.front();
    Queue.pop_front();
    return true;
}

BIT PeekOnly(PlatMsg id, PlatMessage& message)
{
    std::lock_guard lock(QueueLock);
    const auto found = std::find_if(Queue.begin(), Queue.end(), [&](const PlatMessage& m) { return m.id == id; });
    if (found == Queue.end())
        return false;
    message = *found;
    Queue.erase(found);
    return true;
}

void InstallCloseSignals()
{
    if (CloseWake[0] < 0 && ::pipe2(CloseWake, O_NONBLOCK | O_CLOEXEC) != 0)
        CloseWake[0] = CloseWake[1] = -1;
    struct sigaction action{};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
} // namespace PlatWindow
