// The retrace thread: counts the display's retraces for the frame end. It sleeps between
// retraces instead of spinning, and is parked while a screen mode changes.
#include "Main/Engine/CVideoLocal.h"

#include "Main/Engine/CVideo.h"

#include "Main/Engine/Pacetrue.h"
#include "Platform/PlatRetrace.h"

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
            std::lock_guard lock(RetraceWaitLock);
            // A park that came between the check above and this lock has already returned to
            // its caller: this retrace must not be counted.
            if (Parked.load())
                continue;
            PlatRetrace::Wait();
            Pacetrue::CountRetrace();
        }
        // No rest of 15/16 of a period follows: the emulated retrace never reports the same
        // retrace twice, and a rest measured from a late wake-up would skip the next one.
        if (!s.running.load())
            break;
    }
    // From here on the frame end waits for the retrace source itself.
    ThreadRunning = false;
}
} // namespace

void ParkRetraceThread()
{
    {
        std::lock_guard lock(ParkLock);
        Parked = true;
    }
    std::lock_guard wait(RetraceWaitLock);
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
}

BIT RetraceThreadRunning() { return ThreadRunning.load(); }

void Vsync()
{
    if (ThreadRunning.load())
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
    ThreadRunning = false;
}
