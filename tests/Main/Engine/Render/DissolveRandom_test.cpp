/*
 * Compares the generator with its reference over 20000 random states and seed inputs, then with
 * fixed results, so that a mistake shared by both descriptions still shows.
 */
#include "Main/Engine/Render/DissolveRandom.h"
#include "Reference/RefDrawOps.h"

#include <gtest/gtest.h>

#include <random>

// The generator's two descriptions (squares with a shuffle, and the mix Q with the pick Z)
// agree on step, seed and advance.
TEST(DissolveRandom, BothDescriptionsAgree)
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        const U64 state = random();
        const U32 value = static_cast<U32>(random());
        ASSERT_EQ(DissolveRandom::Step(state), ref::Step(state));
        ASSERT_EQ(DissolveRandom::SeedFromAddress(value), ref::Seed(value));
        // SeedChanging writes the advanced state back through its argument and returns it as well,
        // so both the result and the variable have to match.
        U64 changing = state;
        ASSERT_EQ(DissolveRandom::SeedChanging(changing), ref::Advance(state));
        ASSERT_EQ(changing, ref::Advance(state));
    }
}

TEST(DissolveRandom, KnownValues)
{
    EXPECT_EQ(DissolveRandom::Step(DissolveRandom::InitialWord), 0x6847F019E013D00Au);
    U64 changing = DissolveRandom::InitialWord;
    EXPECT_EQ(DissolveRandom::SeedChanging(changing), 0x8AD087E7050316E5u);
    EXPECT_EQ(DissolveRandom::SeedFromAddress(0), 0xC230A2376826D2CEu);
    EXPECT_EQ(DissolveRandom::SeedFromAddress(0x12345678), 0x6BB44278627D5571u);
    EXPECT_EQ(DissolveRandom::SeedFromAddress(0xFFFFFFFF), 0xC23229C3212ED2CEu);
    // Lane 0 takes its byte from the low 32-bit half of the state, lane 1 from the high half.
    EXPECT_EQ(DissolveRandom::LaneByte(0x0000003400000012, 0), 0x12u);
    EXPECT_EQ(DissolveRandom::LaneByte(0x0000003400000012, 1), 0x34u);
}
