/*
 * Provides monotonic time and sleeping through one replaceable source, held in an atomic pointer
 * that the free functions load afresh on each call. Relative sleeps become a deadline on the
 * current source's own clock, so a substituted source governs both reading and waiting.
 */
#include "Platform/PlatClock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace PlatClock
{
namespace
{
class MonotonicSource final : public Source
{
public:
    U64 Now() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Nanoseconds are added unscaled, so Frequency has to be 1,000,000,000: 2 s and 5 ns give
        // 2,000,000,005.
        return U64(ts.tv_sec) * Frequency + U64(ts.tv_nsec);
    }

    // Absolute deadlines: a sleep cut short by a signal resumes towards the same moment.
    void SleepUntil(U64 deadline) override
    {
        timespec ts{time_t(deadline / Frequency), long(deadline % Frequency)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
};

MonotonicSource Monotonic;
std::atomic<Source*> Current{&Monotonic};
} // namespace

U64 Now() { return Current.load(std::memory_order_acquire)->Now(); }

void SleepUntil(U64 deadline) { Current.load(std::memory_order_acquire)->SleepUntil(deadline); }

void SleepFor(U64 counts) { SleepUntil(Now() + counts); }

void SleepMs(U32 milliseconds) { SleepFor(U64(milliseconds) * (Frequency / 1000)); }

// Null restores the built-in clock. The pointer is only borrowed, so a source must outlive its use
// here.
void SetSource(Source* source) { Current.store(source ? source : &Monotonic, std::memory_order_release); }
} // namespace PlatClock

S64 PlatPerfFrequency() { return S64(PlatClock::Frequency); }
S64 PlatPerfCounter() { return S64(PlatClock::Now()); }
