#include "Reference/ChannelOpChecks.h"

#include <gtest/gtest.h>

#include <string>

// Operations 18 to 118 against the model: the descriptor row; the core on every byte pair (the
// per-byte operations) or on greys, primaries, boundary values and seeded random pixels (the
// cross-channel operations 85 to 109); and spans through the pipeline under every stage.
class ChannelOperation : public ::testing::TestWithParam<U32>
{
};

TEST_P(ChannelOperation, MatchesTheModel)
{
    static const std::vector<U32> pixels = fixtures::CrossChannelPixels();
    const U32 op = GetParam();
    EXPECT_TRUE(fixtures::DescriptorRowMatchesModel(op));
    if (op >= 85 && op <= 109)
        EXPECT_TRUE(fixtures::CoreMatchesModelOnPixels(op, pixels));
    else
        EXPECT_TRUE(fixtures::CoreMatchesModelOnAllBytePairs(op));
    EXPECT_TRUE(fixtures::PipelineMatchesModel(op));
}

INSTANTIATE_TEST_SUITE_P(Operations18To118, ChannelOperation, ::testing::Range(18u, 119u),
                         [](const ::testing::TestParamInfo<U32>& info) { return "Op" + std::to_string(info.param); });
