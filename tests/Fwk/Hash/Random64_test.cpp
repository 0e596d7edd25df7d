/*
 * Checks that Random64 does not repeat within 1000 calls, and that Rand15 stays within 0 to 32767
 * and starts each thread from the same state.
 */
#include "Fwk/Hash/Random64.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

TEST(Random64, SuccessiveValuesDiffer)
{
    std::set<U64> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(Random64());
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Random64, TheFifteenBitGeneratorRepeatsPerThread)
{
    std::vector<S32> first, second;
    // A new thread has drawn nothing yet, so its sequence begins at the first value whatever other
    // threads have drawn.
    std::thread([&] {
        for (int i = 0; i < 5; ++i)
            first.push_back(Rand15());
    }).join();
    std::thread([&] {
        for (int i = 0; i < 5; ++i)
            second.push_back(Rand15());
    }).join();
    EXPECT_EQ(first, (std::vector<S32>{41, 18467, 6334, 26500, 19169}));
    EXPECT_EQ(second, first);
    for (int i = 0; i < 10000; ++i) {
        const S32 r = Rand15();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

} // namespace
