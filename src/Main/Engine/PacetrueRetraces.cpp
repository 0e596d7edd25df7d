// The retrace count that the retrace thread publishes and the frame end reads.
#include "Main/Engine/Pacetrue.h"

#include "Platform/PlatClock.h"
#include "Platform/PlatRetrace.h"

#include <algorithm>
#include <chrono>
#include <climits>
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
// Counting from the grid: the index of the last grid point counted, on the period it was taken with.
BIT FromGrid = false;
U64 GridSeen = 0;
U64 GridPeriod = 0;

// Counts the grid points passed since the last look, each as CountRetrace would have. Under the
// counter mutex.
void CatchUp()
{
    if (!FromGrid)
        return;
    const U64 period = std::max<U64>(PlatRetrace::Period(), 1);
    const U64 index = PlatClock::Now() / period;
    if (period != GridPeriod) {
        // A new rate has a new grid: counting starts again from its current point.
        GridPeriod = period;
        GridSeen = index;
        return;
    }
    if (index <= GridSeen)
        return;
    const S64 passed = S64(std::min<U64>(index - GridSeen, U64(INT_MAX)));
    GridSeen = index;
    Generation += U64(passed);
    Published = INT(std::clamp<S64>(S64(Counter) + passed - 1, INT_MIN, INT_MAX));
    Counter = INT(std::clamp<S64>(S64(Counter) + passed, INT_MIN, INT_MAX));
}
} // namespace

INT TakeRetraces(INT value)
{
    std::lock_guard lock(CounterLock);
    CatchUp();
    const INT published = Published;
    Counter = value;
    return published;
}

INT PeekRetraces()
{
    std::lock_guard lock(CounterLock);
    CatchUp();
    return Published;
}

INT ConsumeRetraces()
{
    std::lock_guard lock(CounterLock);
    CatchUp();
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

void CountFromGrid(BIT on)
{
    std::lock_guard lock(CounterLock);
    CatchUp();
    if (on && !FromGrid) {
        GridPeriod = std::max<U64>(PlatRetrace::Period(), 1);
        GridSeen = PlatClock::Now() / GridPeriod;
    }
    FromGrid = on;
}

BIT CountingFromGrid()
{
    std::lock_guard lock(CounterLock);
    return FromGrid;
}

void WaitForCount(U64 timeout)
{
    std::unique_lock lock(CounterLock);
    const U64 seen = Generation;
    Counted.wait_for(lock, std::chrono::nanoseconds(timeout), [&] { return Generation != seen; });
}
} // namespace Pacetrue
