#pragma once
// A clock that moves only when told: sleeps jump straight to their deadline. Installed for the
// lifetime of the object.

#include "Platform/PlatClock.h"

#include <atomic>

class FakeClock final : public PlatClock::Source
{
public:
    FakeClock() { PlatClock::SetSource(this); }
    ~FakeClock() override { PlatClock::SetSource(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    U64 Now() override { return now_.load(); }
    void SleepUntil(U64 deadline) override
    {
        U64 now = now_.load();
        while (deadline > now && !now_.compare_exchange_weak(now, deadline)) {
        }
        sleeps_.fetch_add(1);
    }
    void Advance(U64 counts) { now_.fetch_add(counts); }
    U64 Sleeps() const { return sleeps_.load(); }

private:
    std::atomic<U64> now_{1'000'000'000'000};
    std::atomic<U64> sleeps_{0};
};
