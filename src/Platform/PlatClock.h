#pragma once
// The performance counter and sleeps: CLOCK_MONOTONIC in nanoseconds (frequency 1e9).
// Tests replace the source with a fake whose sleeps only move its own time forward.

#include "Main/Types/QTypes.h"

// Counts per second of PlatPerfCounter: always 1e9.
S64 PlatPerfFrequency();
// Nanoseconds of the monotonic clock (or of the installed source); never goes back.
S64 PlatPerfCounter();

namespace PlatClock
{
// Where time comes from. Implementations are called from several threads at once.
class Source
{
public:
    virtual ~Source() = default;
    virtual U64 Now() = 0;
    // Returns once Now() has reached `deadline` (at once when it already has).
    virtual void SleepUntil(U64 deadline) = 0;
};

// Counts per second of Now(): 1e9.
constexpr U64 Frequency = 1'000'000'000;

U64 Now();
void SleepUntil(U64 deadline);
void SleepFor(U64 counts);
void SleepMs(U32 milliseconds);

// Installs a replacement source (nullptr restores the monotonic clock). The caller keeps it alive
// until it is replaced.
void SetSource(Source* source);
} // namespace PlatClock
