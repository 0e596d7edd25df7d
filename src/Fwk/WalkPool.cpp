#include "Fwk/WalkPool.h"

#include "Platform/PlatProcess.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
using Count = std::uint32_t;

struct Job
{
    WalkPool::RunBody body;
    void* context;
    std::size_t n, grain;
    Count runs;
    std::atomic<Count> next{0};
    std::atomic<Count> done{0};
};

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Takes runs until none is left; true for the thread that finished the last.
bool Work(Job& job)
{
    bool last = false;
    for (;;) {
        const Count r = job.next.fetch_add(1, std::memory_order_relaxed);
        if (r >= job.runs)
            return last;
        const std::size_t begin = std::size_t(r) * job.grain;
        job.body(job.context, r, begin, std::min(job.n, begin + job.grain));
        last = job.done.fetch_add(1, std::memory_order_acq_rel) + 1 == job.runs;
    }
}

// A walk comes a few milliseconds after the last: a worker looks for one a little while before
// it sleeps, and the caller spins a little before it sleeps on the last run.
constexpr int SpinsBeforeSleep = 1 << 14;

std::size_t MachineWorkers()
{
    const U32 cpus = PlatUsableProcessors();
    return cpus <= 2 ? 0 : std::size_t(std::min<U32>(cpus - 1, 3));
}

// Never destroyed: at exit the workers sleep, holding nothing, and go with the process.
class Pool
{
public:
    std::size_t Workers()
    {
        if (!threads_ || !Usable())
            return 0;
        if (wanted_ < 0)
            wanted_ = int(MachineWorkers());
        return std::size_t(wanted_);
    }
    void SetWorkers(int workers)
    {
        if (!threads_ || !Usable())
            return;
        Stop_();
        wanted_ = workers < 0 ? int(MachineWorkers()) : workers;
    }

    // False in a forked child, which has none of its parent's workers and starts none: it leaves
    // their handles, and the lock one of them may have held, as they are.
    bool Usable()
    {
        if (owner_ == PlatProcessId())
            return true;
        (void)threads_.release();
        (void)sync_.release();
        return false;
    }

    void Run(Job& job)
    {
        if (threads_->size() != Workers()) {
            Stop_();
            // A worker slow to start still finds the walks from this one on.
            const Count seen = epoch_.load(std::memory_order_relaxed);
            // Where the system gives fewer threads, the walks go on with those it gave.
            try {
                while (threads_->size() < Workers())
                    threads_->emplace_back([this, seen] { Loop_(seen); });
            } catch (const std::system_error&) {
                wanted_ = int(threads_->size());
            }
        }
        {
            const std::lock_guard lock(sync_->mutex);
            job_.store(&job, std::memory_order_seq_cst);
            epoch_.fetch_add(1, std::memory_order_release);
        }
        sync_->wake.notify_all();
        (void)Work(job);
        const auto allDone = [&job] { return job.done.load(std::memory_order_acquire) == job.runs; };
        for (int spins = 0; !allDone() && spins < SpinsBeforeSleep; ++spins)
            Pause();
        if (!allDone()) {
            std::unique_lock lock(sync_->mutex);
            sync_->finished.wait(lock, allDone);
        }
        // No worker may still hold the job when it goes: one that comes in later sees none.
        job_.store(nullptr, std::memory_order_seq_cst);
        while (inside_.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }

private:
    void Loop_(Count seen)
    {
        for (;;) {
            const auto moved = [this, seen] {
                return epoch_.load(std::memory_order_acquire) != seen || stop_.load(std::memory_order_acquire);
            };
            for (int spins = 0; !moved() && spins < SpinsBeforeSleep; ++spins)
                Pause();
            if (!moved()) {
                std::unique_lock lock(sync_->mutex);
                sync_->wake.wait(lock, moved);
            }
            seen = epoch_.load(std::memory_order_acquire);
            if (stop_.load(std::memory_order_acquire))
                return;
            inside_.fetch_add(1, std::memory_order_seq_cst);
            if (Job* job = job_.load(std::memory_order_seq_cst); job && Work(*job)) {
                // The caller may be asleep on the last run: the lock orders its look before this.
                { const std::lock_guard lock(sync_->mutex); }
                sync_->finished.notify_one();
            }
            inside_.fetch_sub(1, std::memory_order_release);
        }
    }

    void Stop_()
    {
        if (threads_->empty())
            return;
        {
            const std::lock_guard lock(sync_->mutex);
            stop_.store(true, std::memory_order_release);
            epoch_.fetch_add(1, std::memory_order_release);
        }
        sync_->wake.notify_all();
        for (std::thread& t : *threads_)
            t.join();
        threads_->clear();
        stop_.store(false, std::memory_order_relaxed);
    }

    int wanted_ = -1;
    S64 owner_ = PlatProcessId();
    std::unique_ptr<std::vector<std::thread>> threads_ = std::make_unique<std::vector<std::thread>>();
    std::atomic<Job*> job_{nullptr};
    std::atomic<Count> epoch_{0};
    std::atomic<Count> inside_{0};
    std::atomic<bool> stop_{false};
    // Sleeping workers wait for the epoch to move, a sleeping caller for the last run.
    struct Sync
    {
        std::mutex mutex;
        std::condition_variable wake, finished;
    };
    std::unique_ptr<Sync> sync_ = std::make_unique<Sync>();
};

std::size_t runLimit = 0;
// A shorter walk stays on the calling thread: its places are likely still in that thread's
// caches, and the workers would have to fetch them from there.
constexpr std::size_t RunsToShare = 8;

Pool& ThePool()
{
    static Pool& pool = *new Pool;
    return pool;
}
} // namespace

namespace WalkPool
{
void ForRuns(std::size_t n, std::size_t grain, RunBody body, void* context)
{
    if (runLimit != 0)
        grain = std::min(grain, runLimit);
    const std::size_t runs = RunCount(n, grain);
    if (runs < RunsToShare || runs > ~Count{0} || ThePool().Workers() == 0) {
        for (std::size_t r = 0; r < runs; ++r)
            body(context, r, r * grain, std::min(n, (r + 1) * grain));
        return;
    }
    Job job{body, context, n, grain, Count(runs)};
    ThePool().Run(job);
}

std::size_t Workers() { return ThePool().Workers(); }

void SetWorkersForTests(int workers) { ThePool().SetWorkers(workers); }

void SetRunLimitForTests(std::size_t places) { runLimit = places; }
} // namespace WalkPool
