// The retrace thread: counts the display's retraces for the frame end. It sleeps between
// retraces instead of spinning, and is parked while a screen mode changes. The emulated retrace
// is a grid on the clock that the count reads by itself: then the thread only stands by for a
// park, a stop or another retrace source, and nobody wakes at every retrace.
#include "Main/Engine/CVideoLocal.h"

#include "Main/Engine/CVideo.h"

#include "Main/Engine/Pacetrue.h"
#include "Platform/PlatRetrace.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace CVideo::Local
{
namespace
{
// Park mutex: guards changes of the parked and stop flags; the thread waits on Unparked while
// parked. The parked flag is also read inside the retrace-wait lock, hence atomic.
std::mutex ParkLock;
std::condition_variable Unparked;
std::atomic<BIT> Parked{false};
BIT Stop = false;
// Retrace-wait mutex: held by the thread around its retrace wait and count, so a mode change
// never starts while the thread is inside them. Lock order: park, retrace-wait, counter.
std::mutex RetraceWaitLock;
std::thread Thread;
std::atomic<BIT> ThreadRunning{false};
// How often a thread standing by looks at the running flag and the retrace source.
constexpr std::chrono::milliseconds StandByCheck{250};

// Counts from the grid while the emulated retrace is the source; true while it does.
BIT CountGridWhileEmulated()
{
    const BIT emulated = PlatRetrace::Emulated();
    if (emulated != Pacetrue::CountingFromGrid())
        Pacetrue::CountFromGrid(emulated);
    return emulated;
}

void RetraceThread()
{
    const State& s = S();
    while (true) {
        {
            std::unique_lock lock(ParkLock);
            Unparked.wait(lock, [] { return !Parked || Stop; });
            if (Stop)
                break;
        }
        {
            // The count is taken inside the wait's lock: once a mode change holds the lock, no
            // retrace of the old mode is counted any more.
            std::unique_lock lock(RetraceWaitLock);
            // A park that came between the check above and this lock has already returned to
            // its caller: this retrace must not be counted.
            if (Parked.load())
                continue;
            if (CountGridWhileEmulated()) {
                lock.unlock();
                std::unique_lock park(ParkLock);
                Unparked.wait_for(park, StandByCheck, [] { return Parked.load() || Stop; });
            } else {
                PlatRetrace::Wait();
                Pacetrue::CountRetrace();
            }
        }
        // No rest of 15/16 of a period follows: the emulated retrace never reports the same
        // retrace twice, and a rest measured from a late wake-up would skip the next one.
        if (!s.running.load())
            break;
    }
    // From here on the frame end waits for the retrace source itself, and nothing counts.
    Pacetrue::CountFromGrid(false);
    ThreadRunning = false;
}
} // namespace

void ParkRetraceThread()
{
    {
        std::lock_guard lock(ParkLock);
        Parked = true;
    }
    Unparked.notify_all();
    std::lock_guard wait(RetraceWaitLock);
    // No retrace of the old mode is counted from here on.
    Pacetrue::CountFromGrid(false);
}

void ResumeRetraceThread()
{
    {
        std::lock_guard lock(ParkLock);
        Parked = false;
        Stop = false;
    }
    Unparked.notify_all();
    if (Thread.joinable() && !ThreadRunning.load())
        Thread.join(); // it left its loop when the running flag cleared
    if (!Thread.joinable()) {
        ThreadRunning = true;
        Thread = std::thread(RetraceThread);
    }
    // Counted from the moment the mode is back, not from when the thread gets round to it.
    std::lock_guard wait(RetraceWaitLock);
    if (ThreadRunning.load())
        (void)CountGridWhileEmulated();
}

BIT RetraceThreadRunning() { return ThreadRunning.load(); }

void Vsync()
{
    // The grid's next point is counted by the first look after it.
    if (ThreadRunning.load() && !Pacetrue::CountingFromGrid())
        // Bounded: a parked thread counts nothing, and the frame end must not wait for ever.
        Pacetrue::WaitForCount(2 * S().framePeriod.load());
    else
        PlatRetrace::Wait();
}
} // namespace CVideo::Local

void CVideo::StopRetraceThread_()
{
    using namespace CVideo::Local;
    {
        std::lock_guard lock(ParkLock);
        Stop = true;
    }
    Unparked.notify_all();
    if (Thread.joinable())
        Thread.join();
    Pacetrue::CountFromGrid(false);
    ThreadRunning = false;
}
