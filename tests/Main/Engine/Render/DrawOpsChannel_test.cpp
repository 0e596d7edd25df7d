#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Reference/ChannelOpChecks.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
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

// The frame interpreter drawing into the target row and the blitter drawing into the same row
// give the same pixels.
TEST_P(ChannelOperation, FrameAndBlitterAgree)
{
    const U32 op = GetParam();
    constexpr U32 Width = 36;
    std::mt19937 random(op);
    std::vector<U32> source(Width), row(Width);
    for (U32 i = 0; i < Width; ++i) {
        source[i] = i % 5 == 0 ? 0x00FF00FF : random();
        row[i] = i % 7 == 0 ? 0x00000000 : random();
    }
    const DrawSource entry{source.data(), Width};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    for (const U32 flags : {0u, FlagInvertA | FlagInvertB | FlagInvertResult | FlagSwap | FlagAlphaBlend}) {
        SCOPED_TRACE(flags);
        const DrawCommand command{SourceWord(0), SpanWord(1, Width - 3, true),
                                  op | FlagTargetRow | FlagReadTarget | flags, 0x80C04020};
        std::vector<U32> blitted = row;
        const auto blitter = std::make_unique<ScanlineBlitter>();
        blitter->Draw(command, blitted.data(), Width, {}, tables);

        fixtures::CommandBufferBuilder builder(1, 1, 4);
        builder.Add(0, 0, command);
        std::vector<U32> composed = row;
        const U32 column = 0;
        InterpreterCall call;
        call.commandBuffer = builder.Finish().data();
        call.rowStride = builder.RowStride();
        call.bufferSize = builder.Size();
        call.targetRow = composed.data();
        call.targetPitch = Width;
        call.targetWidth = Width;
        call.targetRows = 1;
        call.viewWidth = Width;
        call.columnTable = &column;
        call.columnCount = 1;
        call.rowTable = &column;
        call.rowCount = 1;
        call.layerStride = builder.LayerStride();
        call.tables = tables;
        const auto interpreter = std::make_unique<DrawOpInterpreter>();
        interpreter->Run(call);
        EXPECT_EQ(composed, blitted);
        EXPECT_NE(composed, row);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations18To118, ChannelOperation, ::testing::Range(18u, 119u),
                         [](const ::testing::TestParamInfo<U32>& info) { return "Op" + std::to_string(info.param); });
