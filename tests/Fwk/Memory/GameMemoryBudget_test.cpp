/*
 * Tests the process-wide count of bytes that game data may hold: direct reservations, the
 * Reservation object that gives its bytes back, use from several threads, and the reclaimer that
 * frees idle data before a request is refused. The budget is shared static state, so the fixture
 * sets a limit of 1000 bytes before each test and empties the budget afterwards. Refusals are
 * logged to standard error, which the tests capture either to check the message or to keep it out
 * of the output.
 */
#include "Fwk/GameMemoryBudget.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct GameMemoryBudgetTest : ::testing::Test {
    void SetUp() override { GameMemoryBudget::SetLimit(1000); }
    void TearDown() override
    {
        // Releases whatever the test left reserved, so the next one starts from zero even after a
        // failure.
        GameMemoryBudget::Release(GameMemoryBudget::Used());
        GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
    }
};

TEST_F(GameMemoryBudgetTest, ReservesUpToTheLimitAndRefusesBeyondIt)
{
    EXPECT_TRUE(GameMemoryBudget::Reserve(600, "a"));
    // 600 + 400 fills the limit exactly, which is still allowed; one byte more is refused.
    EXPECT_TRUE(GameMemoryBudget::Reserve(400, "b"));
    EXPECT_EQ(GameMemoryBudget::Used(), 1000u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameMemoryBudget::Reserve(1, "c"));
    // A plain sum of 1000 and the largest U64 would wrap to 999 and seem to fit.
    EXPECT_FALSE(GameMemoryBudget::Reserve(~U64(0), "d")); // no wrap-around
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("c: refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("d: refused"), std::string::npos) << "one line until a reservation succeeds again";
    EXPECT_EQ(GameMemoryBudget::Used(), 1000u);
    GameMemoryBudget::Release(5000); // never below zero
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);
    // A reservation that succeeds allows the refusal message again, so "f" (1 + 1000 = 1001 bytes)
    // is logged where "d" was not.
    EXPECT_TRUE(GameMemoryBudget::Reserve(1, "e"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameMemoryBudget::Reserve(1000, "f"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("f: refused"), std::string::npos);
}

TEST_F(GameMemoryBudgetTest, ReservationGivesBackWhatItHolds)
{
    {
        GameMemoryBudget::Reservation r;
        EXPECT_TRUE(r.Take(300, "r"));
        // Further bytes add to the same reservation. The refused 500 below would make 1100, and
        // the 600 already held stay as they are.
        EXPECT_TRUE(r.Take(300, "r"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.Take(500, "r"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.Bytes(), 600u);
        GameMemoryBudget::Reservation moved(std::move(r));
        // The source is empty after the move, so the 600 bytes are given back once although both
        // objects are destroyed.
        EXPECT_EQ(r.Bytes(), 0u);
        EXPECT_EQ(GameMemoryBudget::Used(), 600u);
    }
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);
}

TEST_F(GameMemoryBudgetTest, ThreadsNeverTakeMoreThanTheLimit)
{
    GameMemoryBudget::SetLimit(10000);
    std::vector<std::thread> threads;
    std::atomic<U64> granted{0};
    testing::internal::CaptureStderr();
    // Four threads ask for 40,000 single bytes against a limit of 10,000, so exactly 10,000 must
    // be granted; a check and an addition done as separate steps could let more through.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                if (GameMemoryBudget::Reserve(1, "t"))
                    granted += 1;
        });
    for (auto& th : threads)
        th.join();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(granted.load(), 10000u);
    EXPECT_EQ(GameMemoryBudget::Used(), 10000u);
}
// What a reclaimer stands for: reservations of idle data it gives back, oldest first, and a
// record of what it was asked for.
struct IdleData
{
    // Static because the reclaimer is installed as a plain function address and has no object to
    // carry its state.
    static inline std::vector<GameMemoryBudget::Reservation> held;
    static inline std::vector<U64> asked;
    static inline int depth = 0;
    static inline BIT reentered = false;
    static BIT Reclaim(U64 bytes)
    {
        // Recorded before anything else, so a call that finds nothing to give back is counted as
        // well.
        asked.push_back(bytes);
        // A reservation made while reclaiming never reclaims again.
        reentered = reentered || ++depth > 1;
        (void)GameMemoryBudget::ReserveQuietly(GameMemoryBudget::Limit());
        --depth;
        // False says that nothing is left, which ends the attempts; true has the reservation tried
        // again.
        if (held.empty())
            return false;
        held.erase(held.begin());
        return true;
    }
    static void Hold(U64 bytes)
    {
        held.emplace_back();
        ASSERT_TRUE(held.back().Take(bytes, "idle"));
    }
};

TEST_F(GameMemoryBudgetTest, AReservationThatWouldFailHasIdleDataGivenBackFirst)
{
    IdleData::held.clear();
    IdleData::asked.clear();
    for (int i = 0; i < 3; ++i)
        IdleData::Hold(300);
    GameMemoryBudget::SetReclaimer(&IdleData::Reclaim);
    // 900 held: 500 more take two of the three back, one at a time.
    EXPECT_TRUE(GameMemoryBudget::ReserveQuietly(500));
    // 900 + 500 is too much, and so is 600 + 500 after the first reclaim; 300 + 500 = 800 fits
    // after the second. Each call is told the full 500 bytes, not the shortfall.
    EXPECT_EQ(IdleData::asked, (std::vector<U64>{500, 500}));
    EXPECT_EQ(IdleData::held.size(), 1u);
    EXPECT_EQ(GameMemoryBudget::Used(), 800u);
    // A request past the whole limit asks for nothing; once nothing is left to give back, the
    // reservation is refused.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameMemoryBudget::Reserve(1001, "bigger"));
    EXPECT_EQ(IdleData::asked.size(), 2u);
    // 800 + 400 needs the last idle 300 back and ends at 900. The 200 that follow find nothing
    // left to reclaim and are refused.
    EXPECT_TRUE(GameMemoryBudget::Reserve(400, "big"));
    EXPECT_FALSE(GameMemoryBudget::Reserve(200, "more"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("more: refused"), std::string::npos) << log;
    EXPECT_EQ(IdleData::asked, (std::vector<U64>{500, 500, 400, 200}));
    EXPECT_FALSE(IdleData::reentered);
    EXPECT_EQ(GameMemoryBudget::Used(), 900u);
    // Another thread's reservations never run it: the data it gives back is the installer's.
    GameMemoryBudget::Release(900);
    IdleData::Hold(900);
    BIT other = true;
    // 900 + 200 would fit only after a reclaim, which does not happen on this thread. The result
    // starts as true so that false must come from the call.
    std::thread([&] { other = GameMemoryBudget::ReserveQuietly(200); }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(IdleData::asked.size(), 4u);
    EXPECT_EQ(IdleData::held.size(), 1u);
    // The reclaimer goes first, and the static reservations are then emptied before TearDown; left
    // alive, they would release their bytes a second time later on.
    GameMemoryBudget::SetReclaimer(nullptr);
    IdleData::held.clear();
}
} // namespace
