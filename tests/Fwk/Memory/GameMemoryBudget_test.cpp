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
        GameMemoryBudget::Release(GameMemoryBudget::Used());
        GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
    }
};

TEST_F(GameMemoryBudgetTest, ReservesUpToTheLimitAndRefusesBeyondIt)
{
    EXPECT_TRUE(GameMemoryBudget::Reserve(600, "a"));
    EXPECT_TRUE(GameMemoryBudget::Reserve(400, "b"));
    EXPECT_EQ(GameMemoryBudget::Used(), 1000u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GameMemoryBudget::Reserve(1, "c"));
    EXPECT_FALSE(GameMemoryBudget::Reserve(~U64(0), "d")); // no wrap-around
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("c: refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("d: refused"), std::string::npos) << "one line until a reservation succeeds again";
    EXPECT_EQ(GameMemoryBudget::Used(), 1000u);
    GameMemoryBudget::Release(5000); // never below zero
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);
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
        EXPECT_TRUE(r.Take(300, "r"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.Take(500, "r"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.Bytes(), 600u);
        GameMemoryBudget::Reservation moved(std::move(r));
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
} // namespace
