// The retrace count that the retrace thread publishes and the frame end reads.
#include "Main/Engine/Pacetrue.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Pacetrue
{
namespace
{
// Counter mutex: guards both counts; held only for a copy and an increment.
std::mutex CounterLock;
std::condition_variable Counted;
INT Counter = 0;
INT Published = 0;
U64 Generation = 0; // retraces counted so far, so a waiter sees every new one
} // namespace

INT TakeRetraces(INT value)
{
    std::lock_guard lock(CounterLock);
    const INT published = Published;
    Counter = value;
    return published;
}

INT PeekRetraces()
{
    std::lock_guard lock(CounterLock);
    return Published;
}

INT ConsumeRetraces()
{
    std::lock_guard lock(CounterLock);
    const INT published = Published;
    if (published != 0)
        Counter = 0;
    return published;
}

void CountRetrace()
{
    {
        std::lock_guard lock(CounterLock);
        Published = Counter;
        ++Counter;
        ++Generation;
    }
    Counted.notify_all();
}

void WaitForCount(U64 timeout)
{
    std::unique_lock lock(CounterLock);
    const U64 seen = Generation;
    Counted.wait_for(lock, std::chrono::nanoseconds(timeout), [&] { return Generation != seen; });
}
} // namespace Pacetrue
