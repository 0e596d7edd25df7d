// Walks cut into runs on the worker threads: every place once, the same runs whatever the number
// of workers, what the caller wrote seen by the runs and what they wrote seen after the walk,
// many walks in a row, and walks in a child forked after the workers started.
#include "Fwk/WalkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
class WalkPoolTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        WalkPool::SetRunLimitForTests(0);
        WalkPool::SetWorkersForTests(-1);
    }
};

struct Visit
{
    std::size_t run = ~std::size_t{0};
    int times = 0;
};

// Which run took each place, and how often it was taken.
std::vector<Visit> Walk(std::size_t n, std::size_t grain)
{
    std::vector<Visit> visits(n);
    WalkPool::ForRuns(n, grain, [&](std::size_t run, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            visits[i].run = run, ++visits[i].times;
    });
    return visits;
}

TEST_F(WalkPoolTest, EveryPlaceOnceInTheRunOfItsPlaceWhateverTheWorkers)
{
    constexpr std::size_t Grain = 64;
    for (const int workers : {0, 1, 3, 7}) {
        WalkPool::SetWorkersForTests(workers);
        EXPECT_EQ(WalkPool::Workers(), std::size_t(workers));
        for (const std::size_t n : {std::size_t{0}, std::size_t{1}, Grain - 1, Grain, Grain + 1, 7 * Grain, 8 * Grain, 8 * Grain + 1, 37 * Grain + 5}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << n << " places");
            const std::vector<Visit> visits = Walk(n, Grain);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(visits[i].times, 1) << "place " << i;
                ASSERT_EQ(visits[i].run, i / Grain) << "place " << i;
            }
            EXPECT_EQ(WalkPool::RunCount(n, Grain), (n + Grain - 1) / Grain);
        }
    }
    // The limit shortens the runs a walk asks for, never lengthens them.
    WalkPool::SetWorkersForTests(3);
    WalkPool::SetRunLimitForTests(10);
    const std::vector<Visit> limited = Walk(95, 64);
    for (std::size_t i = 0; i < limited.size(); ++i)
        ASSERT_EQ(limited[i].run, i / 10);
    WalkPool::SetRunLimitForTests(1000);
    EXPECT_EQ(Walk(95, 64)[70].run, 1u);
}

// The caller writes the input before each walk and reads the output after it, thousands of times
// with one, three and seven workers: every walk sees the input of its own and leaves all of its
// output, the same as on the caller alone.
TEST_F(WalkPoolTest, ManyWalksInARowSeeTheirInputAndLeaveTheirOutput)
{
    constexpr std::size_t N = 5000, Grain = 97, Walks = 3000;
    const auto run = [&](int workers) {
        WalkPool::SetWorkersForTests(workers);
        std::vector<std::uint64_t> in(N), out(N), perRun(WalkPool::RunCount(N, Grain));
        std::uint64_t sum = 0;
        for (std::size_t w = 0; w < Walks; ++w) {
            for (std::size_t i = 0; i < N; i += 1 + w % 7)
                in[i] = in[i] * 6364136223846793005u + w + i;
            WalkPool::ForRuns(N, Grain, [&](std::size_t r, std::size_t begin, std::size_t end) {
                std::uint64_t s = 0;
                for (std::size_t i = begin; i < end; ++i)
                    s += out[i] = in[i] ^ (in[i] >> 29);
                perRun[r] = s;
            });
            for (const std::uint64_t s : perRun)
                sum = sum * 31 + s;
            for (std::size_t i = 0; i < N; i += 499)
                sum ^= out[i];
        }
        return sum;
    };
    const std::uint64_t alone = run(0);
    EXPECT_EQ(run(1), alone);
    EXPECT_EQ(run(3), alone);
    EXPECT_EQ(run(7), alone);
}

// A child forked from a process whose workers have started has none of them, and starts none: it
// walks on its own thread, and ends.
TEST_F(WalkPoolTest, AChildForkedAfterTheWorkersStartedWalksAndEnds)
{
    WalkPool::SetWorkersForTests(3);
    ASSERT_EQ(Walk(1000, 10).back().times, 1);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::vector<Visit> visits = Walk(1000, 10);
        int bad = WalkPool::Workers() != 0;
        for (std::size_t i = 0; i < visits.size(); ++i)
            bad += visits[i].times != 1 || visits[i].run != i / 10;
        _exit(bad == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Walk(1000, 10)[999].run, 99u);
}
} // namespace
