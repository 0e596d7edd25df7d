#include "Platform/PlatRetrace.h"

#include "Platform/PlatClock.h"

#include <atomic>

namespace PlatRetrace
{
namespace
{
constexpr U64 DefaultPeriod = PlatClock::Frequency / 60;
std::atomic<U64> GridPeriod{DefaultPeriod};

class EmulatedRetrace final : public Source
{
public:
    void SetRate(INT) override {}
    // The grid's points are the multiples of the period: every thread that waits for the same
    // retrace wakes at the same moment.
    void Wait() override
    {
        const U64 period = GridPeriod.load(std::memory_order_relaxed);
        PlatClock::SleepUntil((PlatClock::Now() / period + 1) * period);
    }
};

EmulatedRetrace Grid;
std::atomic<Source*> Current{&Grid};
} // namespace

void SetRate(INT hz)
{
    GridPeriod.store(hz >= 1 ? PlatClock::Frequency / U64(hz) : DefaultPeriod, std::memory_order_relaxed);
    Current.load(std::memory_order_acquire)->SetRate(hz);
}

void Wait() { Current.load(std::memory_order_acquire)->Wait(); }

U64 Period() { return GridPeriod.load(std::memory_order_relaxed); }

void SetSource(Source* source) { Current.store(source ? source : &Grid, std::memory_order_release); }

BIT Emulated() { return Current.load(std::memory_order_acquire) == &Grid; }
} // namespace PlatRetrace
