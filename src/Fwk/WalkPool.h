#pragma once
// Worker threads for the long read-mostly walks of a tick. A walk over [0, n) is cut into runs
// of `grain` places, run r covering [r * grain, min(n, (r + 1) * grain)), whatever the number of
// threads: a body that writes only its own places, and keeps what it gathers per run, gives the
// same result on one thread as on many. The calling thread takes runs too and returns once every
// run is done, so what the body wrote is seen after the call, and what the caller wrote before
// the call is seen by the body. A body makes and drops no Sx handle: their counts are kept
// unlocked, for the main thread.

#include <cstddef>

namespace WalkPool
{
// The body of a walk: run `run`, from `begin` to `end`.
using RunBody = void (*)(void* context, std::size_t run, std::size_t begin, std::size_t end);

// Runs of a walk over n places.
constexpr std::size_t RunCount(std::size_t n, std::size_t grain) { return grain == 0 ? 0 : (n + grain - 1) / grain; }

// Every run of the walk, on this thread and the workers; below eight runs, or without workers,
// on this thread alone, in order.
void ForRuns(std::size_t n, std::size_t grain, RunBody body, void* context);

template <class Body>
void ForRuns(std::size_t n, std::size_t grain, const Body& body)
{
    ForRuns(
        n, grain,
        [](void* context, std::size_t run, std::size_t begin, std::size_t end) {
            (*static_cast<const Body*>(context))(run, begin, end);
        },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// The workers beside the calling thread: one fewer than the processors the program may run on,
// at most three, none on a machine of one or two, nor in a child forked from the process. Started
// at the first walk with runs to share.
std::size_t Workers();
// Seams for the tests: from now on this many workers (0 for none), or the machine's count after
// a negative one; and runs of at most `places` places (0: as the walks ask), so that small
// levels are walked in many runs.
void SetWorkersForTests(int workers);
void SetRunLimitForTests(std::size_t places);
} // namespace WalkPool
