#include "Platform/PlatClock.h"

#include <time.h>

S64 PlatPerfFrequency() { return 1'000'000'000; }

S64 PlatPerfCounter()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<S64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
