/*
 * Checks the plain operations in two ways: through the whole pipeline with BlitPixel, and by
 * calling a core directly with RunCore. The direct calls show a core's own arithmetic, without the
 * stages around it. The dissolve tests then replay the generator to predict single pixels, and
 * compare patterns between repeated commands, where the state held by the blitter matters.
 */
#include "Main/Engine/Render/DrawOpsPlain.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

namespace
{
constexpr U32 None = 0x00FF00FF;

// A core on one pixel pair, as the pipeline hands it over.
U32 RunCore(OpCore core, U32 a, U32 b, U32 p = 0)
{
    // No setup runs and no random state is attached, so this suits cores that take no draws.
    CoreContext context;
    context.parameter = p;
    U32 background = b;
    U32 result = 0;
    core(context, CoreChunk{&a, &b, &a, &background, &result, 1});
    return result;
}
} // namespace

// End to end through the pipeline, one pixel S over D. Pixels are 0xAARRGGBB.
TEST(DrawOpsPlain, OperationEdgeCases)
{
    struct Row
    {
        const char* what;
        U32 op, s, d, p, expected;
    };
    // Blending divides by 256, so full alpha falls just short of A: 255 * 255 / 256 = 254. With
    // opacity 0x80 the weight is 255 * 128 / 256 = 127, and 255 * 127 / 256 gives 0x7E. MEA keeps
    // its layer count in B's alpha: the second layer averages 255 and 0 to 0x80, and the count
    // stops at 0xFF.
    const Row rows[] = {
        {"NRM writes pink", 1, 0x00FF00FF, 0xFF123456, 0, 0x00FF00FF},
        {"MPK keeps B under pink", 2, 0x00FF00FF, 0xFF123456, 0, 0xFF123456},
        {"MPK over transparent B", 2, 0x00FF00FF, 0x00000000, 0, 0x00FF00FF},
        {"MPK draws black with alpha 1", 2, 0x01000000, 0xFF123456, 0, 0x01000000},
        {"MPK skips pink with alpha 0x7F", 2, 0x7FFF00FF, 0xFF123456, 0, 0xFF123456},
        {"ALP at 255 gives 254", 3, 0xFF0000FF, 0xFF000000, 0, 0xFF0000FE},
        {"ALP of 0x80 grey at 255", 3, 0xFF808080, 0xFF000000, 0, 0xFF7F7F7F},
        {"ALP half over black", 3, 0x80FF8040, 0xFF000000, 0, 0xBF7F4020},
        {"ALP alpha 0 keeps B", 3, 0x00FFFFFF, 0xFF123456, 0, 0xFF123456},
        {"ALPo opacity 0x80 weight 127", 4, 0xFF0000FF, 0xFF000000, 0x80000000, 0xFF00007E},
        {"ALPo opacity 0 keeps B", 4, 0xFF0000FF, 0xFF000010, 0x00000000, 0xFF000010},
        {"TXT half-covered glyph", 5, 0x80000000, 0xFF000000, 0x00FFFFFF, 0xBF7F7F7F},
        {"TXT full glyph in blue", 5, 0xFF000000, 0xFF000000, 0x000000FF, 0xFF0000FE},
        {"TXT alpha 0 draws nothing", 5, 0x00000000, 0xFF123456, 0x00FFFFFF, 0xFF123456},
        {"COL white takes P", 7, 0xFFFFFFFF, 0xFF000000, 0x00FF8040, 0xFFFF8040},
        {"COL black stays black", 7, 0xFF000000, 0xFF123456, 0x00FF8040, 0xFF000000},
        {"AND", 8, 0xFF00FF00, 0xFFFFFF00, 0, 0xFF00FF00},
        {"AND over transparent B yields A", 8, 0xFF00FF00, 0x00123456, 0, 0xFF00FF00},
        {"XOR of equal pixels", 9, 0xFF123456, 0xFF123456, 0, 0x00000000},
        {"TRU", 10, 0xFF010203, 0xFF123456, 0, 0xFFFFFFFF},
        {"TRU under transparent A keeps B", 10, 0x00010203, 0xFF123456, 0, 0xFF123456},
        {"XCL over transparent B: s - 2", 11, 0xFFFF6402, 0x00000000, 0, 0xFDFD6200},
        {"MEA over transparent B", 14, 0xFF102030, 0x00000000, 0, 0x01102030},
        {"MEA second layer", 14, 0xFF0000FF, 0x01000000, 0, 0x02000080},
        {"MEA second layer, other way", 14, 0xFF000000, 0x010000FF, 0, 0x0200007E},
        {"MEA count saturates", 14, 0xFF0000FF, 0xFF000000, 0, 0xFF000000},
        {"MEA transparent A raises the count", 14, 0x00FF00FF, 0x05102030, 0, 0x06102030},
        {"REP takes A's alpha, B's colour", 16, 0x80112233, 0xFF445566, 0xFF000000, 0x80445566},
        {"MAP pink keeps B", 17, 0xFFFF00FF, 0xFF445566, 0, 0xFF445566},
        {"MAP half blend", 17, 0x80FFFFFF, 0xFF000000, 0, 0xBF7F7F7F},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(fixtures::BlitPixel(row.op, 0, row.s, row.d, row.p, None), row.expected);
    }
}

TEST(DrawOpsPlain, CoreEdgeCases)
{
    struct Row
    {
        const char* what;
        OpCore core;
        U32 a, b, p, expected;
    };
    // Exclusion is a + b - 2ab / 256 - 2, held at 0: 64 and 192 give 256 - 96 - 2 = 158, or 0x9E.
    // ChannelCopy shifts A right by P modulo 32 and repeats the low byte. A B with alpha 0 is used
    // as it stands here, since no identity value is put in its place.
    const Row rows[] = {
        {"XCL 0/0, 255/0, 0/255, 255/255", DrawOpsPlain::Exclusion, 0x00FF00FF, 0x0000FFFF, 0, 0x00FDFD00},
        {"XCL 128 with anything", DrawOpsPlain::Exclusion, 0x80808080, 0x00FF4010, 0, 0x7E7E7E7E},
        {"XCL 64/192 and 200/100", DrawOpsPlain::Exclusion, 0x000040C8, 0x0000C064, 0, 0x00009E8E},
        {"CPY red", DrawOpsPlain::ChannelCopy, 0x11223344, 0, 16, 0x22222222},
        {"CPY shift 36 is 4", DrawOpsPlain::ChannelCopy, 0x000012AB, 0, 36, 0x2A2A2A2A},
        {"CPY 0x38 is alpha", DrawOpsPlain::ChannelCopy, 0xAB000000, 0, 0x38, 0xABABABAB},
        {"CPY 28 takes alpha's top bits", DrawOpsPlain::ChannelCopy, 0xAB000000, 0, 28, 0x0A0A0A0A},
        {"REP 0 is B", DrawOpsPlain::ReplaceMasked, 0x11223344, 0x55667788, 0, 0x55667788},
        {"REP all ones is A", DrawOpsPlain::ReplaceMasked, 0x11223344, 0x55667788, 0xFFFFFFFF, 0x11223344},
        {"REP colour of A, alpha of B", DrawOpsPlain::ReplaceMasked, 0x11223344, 0x55667788, 0x00FFFFFF, 0x55223344},
        {"MAP opaque white over nothing", DrawOpsPlain::MappingBlend, 0xFFFFFFFF, 0x00000000, 0, 0xFEFEFEFE},
        {"MAP pink with half alpha", DrawOpsPlain::MappingBlend, 0x80FF00FF, 0x12345678, 0, 0x12345678},
        {"MEA with 255 layers", DrawOpsPlain::LayerMix, 0xFF0000FF, 0xFF000010, 0, 0xFF000010},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(RunCore(row.core, row.a, row.b, row.p), row.expected);
    }
}

// Draws follow the generator: one step per pipeline step, byte 0 for the step's first pixel
// and byte 4 for its second; the single first pixel of an odd span takes a step of its own.
TEST(DrawOpsPlain, DissolveDrawsPerStep)
{
    DissolveState random;
    random.working = 0x0123456789ABCDEF;
    CoreContext context;
    context.random = &random;
    context.oddFirst = true;
    U32 a[3] = {0x80000001, 0x80000002, 0x80000003};
    U32 b[3] = {0xFF0000F1, 0xFF0000F2, 0xFF0000F3};
    U32 background[3];
    U32 result[3];
    DrawOpsPlain::Dissolve(context, CoreChunk{a, b, a, background, result, 3});
    const U64 first = DissolveRandom::Step(0x0123456789ABCDEF);
    const U64 second = DissolveRandom::Step(first);
    // Three pixels take exactly two steps, and the state is left at the last word used, ready for
    // the next step.
    EXPECT_EQ(random.working, second);
    const U32 draws[3] = {DissolveRandom::LaneByte(first, 0), DissolveRandom::LaneByte(second, 0),
                          DissolveRandom::LaneByte(second, 1)};
    // 0x80 is the alpha of each A pixel; A wins when its alpha is strictly greater than the draw.
    for (U32 i = 0; i < 3; ++i)
        EXPECT_EQ(result[i], 0x80u > draws[i] ? a[i] : b[i]) << i;

    // Alpha 255 always keeps A (the draw loses its low bit), alpha 0 never does.
    for (U64 state = 1; state < 2000; state += 7) {
        random.working = state;
        // One opaque and one transparent pixel share a step, so both limits are tested in both
        // generator states' lanes without a second run.
        U32 opaque[2] = {0xFF000001, 0x00000002};
        U32 under[2] = {0xFF0000F1, 0xFF0000F2};
        // Both pixels must come from one step; the flag is still set from the odd span above.
        context.oddFirst = false;
        DrawOpsPlain::Dissolve(context, CoreChunk{opaque, under, opaque, background, result, 2});
        ASSERT_EQ(result[0], opaque[0]);
        ASSERT_EQ(result[1], under[1]);
    }
}

TEST(DrawOpsPlain, DissolvePatternsFollowTheirSeeds)
{
    std::vector<U32> source(64);
    // Alpha 0x80 gives each pixel about an even chance, and the index in the low byte makes the
    // pixels distinct.
    for (U32 i = 0; i < 64; ++i)
        source[i] = 0x80000000 | i;
    // Refers to the vector's own storage, whose address seeds the pattern, so the vector must stay
    // in place between draws that are expected to match.
    const DrawSource entry{source.data(), source.size()};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    ScanlineBlitter blitter;
    const auto draw = [&](U32 op, U32 length) {
        std::vector<U32> row(64, 0xFF0000FF);
        blitter.Draw(DrawCommand{SourceWord(0), SpanWord(0, length), op | OPF_DEST, 0}, row.data(), 64, {}, tables);
        return row;
    };
    // The same source address gives the same pattern; about half the pixels are kept.
    const auto first = draw(12, 64);
    EXPECT_EQ(draw(12, 64), first);
    // No source pixel equals the background colour, because their alphas differ, so this counts
    // the kept pixels. About 32 of 64 are expected, and the limits below allow 16 either way.
    const auto kept = std::count_if(first.begin(), first.end(), [](U32 p) { return p != 0xFF0000FF; });
    EXPECT_GT(kept, 16);
    EXPECT_LT(kept, 48);
    // The changing seed gives a new pattern per call, and every call advances it once.
    EXPECT_NE(draw(13, 64), draw(13, 64));
    ref::Machine model;
    // The first blitter's changing word has already moved on; the comparison needs one that starts
    // from the initial word, as the model does.
    ScanlineBlitter fresh;
    for (int call = 0; call < 3; ++call) {
        // A single pixel is enough, because the word advances once per command whatever the span's
        // length.
        std::vector<U32> row(1, 0xFF0000FF), expected(1, 0xFF0000FF);
        const DrawCommand one{SourceWord(0), SpanWord(0, 1), 13 | OPF_DEST, 0};
        fresh.Draw(one, row.data(), 1, {}, tables);
        ref::Blit(one, expected.data(), 1, {}, tables, model);
        EXPECT_EQ(row, expected);
    }
    // Three commands, three advances: this pins the model's count, while the rows compared above
    // tie the blitter to the model.
    EXPECT_EQ(model.changing, ref::Advance(ref::Advance(ref::Advance(ref::InitialWord))));
}
