#pragma once
// The processor time the calling thread has used: a bound on how much work a call does that
// holds on a loaded machine, where the wall clock also counts the other processes' turns.

#include <chrono>
#include <ctime>

inline std::chrono::nanoseconds ThreadCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
