/*
 * Checks the dithering operations 137 to 142, whose results depend on pseudo-random draws.
 * RunDither runs a core from chosen generator states and replays the same generator beside it, so
 * that each pixel can be judged against the draws it took. Further tests cover the seeds that an
 * operation's setup derives from the source address, and the patterns that appear when whole
 * commands go through the blitter.
 */
#include "Main/Engine/Render/DissolveRandom.h"
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/DrawOpDesc.h"
#include "Reference/ChannelOpChecks.h"
#include "Reference/RefDrawOps.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace
{
// One command's core over `a` (B is `b`), with the noise state W1 and the dissolve state W2
// injected after the operation's setup; `noise` and `draw` get each pixel's draws as the steps
// of the span hand them out.
struct DitherRun
{
    // All three run parallel to the input pixels; a noise entry holds four draws, one per byte,
    // and a draw entry holds the pixel's single dissolve byte.
    std::vector<U32> result, noise, draw;
};

DitherRun RunDither(U32 op, const std::vector<U32>& a, const std::vector<U32>& b, U32 p, U64 w1, U64 w2)
{
    const U32 n = static_cast<U32>(a.size());
    DissolveState random;
    CoreContext context;
    context.parameter = p;
    context.random = &random;
    // Has to agree with the StepLane calls below, or the replayed draws would shift against those
    // of the core.
    context.oddFirst = n % 2 == 1;
    const OpDesc& desc = DrawOpDescriptor(op);
    desc.setup(context);
    // Must follow setup, which writes its own seeds into the same state.
    random.working = w1;
    random.second = w2;
    DitherRun run;
    run.result.resize(n);
    // The chunk gets a copy as its background, so the caller's b, which the tests compare with
    // later, keeps its values whatever the core writes.
    std::vector<U32> background = b;
    desc.core(context, CoreChunk{a.data(), b.data(), a.data(), background.data(), run.result.data(), n});
    for (U32 i = 0; i < n; ++i) {
        const U32 lane = StepLane(i, context.oddFirst);
        // A step serves two pixels and is taken at the first of them. With three pixels the lanes
        // are 0, 0, 1, so the first pixel uses up a step alone. Stepping comes before reading, so
        // the injected word itself is not a draw.
        if (lane == 0) {
            w1 = DissolveRandom::Step(w1);
            w2 = DissolveRandom::Step(w2);
        }
        // Lane 0 takes the low 32 bits of the noise word and lane 1 the high 32 bits.
        run.noise.push_back(static_cast<U32>(w1 >> (32 * lane)));
        run.draw.push_back(DissolveRandom::LaneByte(w2, lane));
    }
    return run;
}

U32 Byte(U32 v, U32 k) { return (v >> (8 * k)) & 0xFF; }

// Two different seeds, so that a core reading the noise word in place of the dissolve word, or the
// reverse, shows up.
constexpr U64 SeedA = 0x0123456789ABCDEF;
constexpr U64 SeedB = 0x5EED5EED12345679;
} // namespace

TEST(DrawOpsDither, CoresMatchTheModelOnEveryByteWithInjectedDraws)
{
    std::vector<U32> a, b;
    std::mt19937 random(7);
    for (U32 v = 0; v < 256; ++v)
        for (U32 r = 0; r < 8; ++r) {
            // The random nibble is shifted by at most 3 and so stays inside its byte; XOR varies
            // the bits below the top one, without carries between channels.
            a.push_back(v * 0x01010101u ^ (random() & 0x0F0F0F0F) << (r % 4));
            b.push_back(random());
        }
    a.push_back(0xFFFFFFFF); // an odd span: the first step has one pixel
    b.push_back(0x12345678);
    for (U32 op = 137; op <= 142; ++op)
        for (const U32 p : {0xFFFFFFFFu, 0xE0C08000u, 0x0F030201u, 0x00FF04FFu, 0x07FE0580u}) {
            const DitherRun run = RunDither(op, a, b, p, SeedA, SeedB);
            // Counting first gives one failure line per operation and parameter instead of up to
            // 2049.
            U32 mismatches = 0;
            for (size_t i = 0; i < a.size(); ++i)
                mismatches += run.result[i] != ref::DitherCore(op, a[i], b[i], p, run.noise[i], run.draw[i]);
            EXPECT_EQ(mismatches, 0u) << "op " << op << " p " << std::hex << p;
        }
}

TEST(DrawOpsDither, SpansMatchTheModelUnderEveryStage)
{
    for (U32 op = 137; op <= 142; ++op)
        EXPECT_TRUE(fixtures::PipelineMatchesModel(op));
}

// The listed examples, each byte against the draw it took.
TEST(DrawOpsDither, ListedExamplesByDraw)
{
    struct Case
    {
        U32 op, p, a;
        // A null function means that the byte must come out unchanged.
        std::function<U32(U32 draw)> expected; // per byte, from that byte's noise draw
    };
    // The results of operation 137 under 0xE0 repeat the three kept bits: 109 is 011 011 01 and
    // 146 is 100 100 10. In operation 138 the parameter byte counts the steps between 0 and 255: 3
    // allows 85 and 170, and the draw picks the neighbour, so 100 becomes 170 for draws from 214
    // on and 85 below.
    const Case cases[] = {
        {137, 0xFFFFFFFF, 0x9A3C05F1, nullptr},
        {137, 0xE0E0E0E0, 0x64646464, [](U32 d) { return (d & 31) >= 29 ? 146u : 109u; }},
        {137, 0xE0E0E0E0, 0x05050505, [](U32 d) { return (d & 31) >= 28 ? 36u : 0u; }},
        {137, 0xE0E0E0E0, 0x00000000, [](U32) { return 0u; }},
        {137, 0xE0E0E0E0, 0xFFFFFFFF, [](U32) { return 255u; }},
        {137, 0x00000000, 0x9A3C05F1, [](U32) { return 0u; }},
        {137, 0xF0F0F0F0, 0x20202020, [](U32) { return 34u; }},
        {137, 0xF0F0F0F0, 0x80808080, [](U32) { return 136u; }},
        {138, 0x01010101, 0x80808080, [](U32 d) { return d >= 128 ? 255u : 0u; }},
        {138, 0x01010101, 0xFFFFFFFF, [](U32) { return 255u; }},
        {138, 0x04040404, 0x40404040, [](U32) { return 64u; }},
        {138, 0x04040404, 0x64646464, [](U32 d) { return d >= 116 ? 128u : 64u; }},
        {138, 0x03030303, 0x64646464, [](U32 d) { return d >= 214 ? 170u : 85u; }},
        {138, 0x03030303, 0x55555555, [](U32) { return 85u; }},
        {138, 0x00000000, 0x9A3C05F1, nullptr},
    };
    // An odd length, so these runs also begin with a step of one pixel.
    std::vector<U32> b(301, 0xFF102030);
    for (const Case& c : cases) {
        const std::vector<U32> a(b.size(), c.a);
        const DitherRun run = RunDither(c.op, a, b, c.p, SeedA, SeedB);
        for (size_t i = 0; i < a.size(); ++i)
            for (U32 k = 0; k < 4; ++k) {
                const U32 want = c.expected ? c.expected(Byte(run.noise[i], k)) : Byte(c.a, k);
                ASSERT_EQ(Byte(run.result[i], k), want) << "op " << c.op << " p " << std::hex << c.p << " a " << c.a
                                                        << " pixel " << std::dec << i << " byte " << k;
            }
    }
}

TEST(DrawOpsDither, GifModesKeepAPixelByItsAlphaAgainstTheDissolveDraw)
{
    struct Case
    {
        U32 op, p, a;
        std::function<BIT(U32 draw)> kept;
    };
    // The parameters leave the colours as they are, so a kept pixel equals A exactly. Alpha 0x80
    // keeps A for draws below 128; a parameter with a zero alpha byte keeps none.
    const Case cases[] = {
        {139, 0xFFFFFFFF, 0xFF804020, [](U32) { return true; }},
        {139, 0xFFFFFFFF, 0xFE804020, [](U32 d) { return d < 254; }},
        {139, 0xFFFFFFFF, 0x01804020, [](U32 d) { return d == 0; }},
        {139, 0x00FFFFFF, 0xFF804020, [](U32) { return false; }},
        {141, 0x00000000, 0x80804020, [](U32 d) { return d < 128; }},
        {142, 0x00000000, 0x80804020, [](U32 d) { return d < 128; }},
    };
    // Each background pixel has its own value, so one taken from a neighbouring position is
    // noticed.
    std::vector<U32> b(257);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = 0xFF000000 | static_cast<U32>(i);
    for (const Case& c : cases) {
        const std::vector<U32> a(b.size(), c.a);
        const DitherRun run = RunDither(c.op, a, b, c.p, SeedA, SeedB);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(run.result[i], c.kept(run.draw[i]) ? c.a : b[i]) << "op " << c.op << " pixel " << i;
    }
}

TEST(DrawOpsDither, SeedsComeFromTheNegatedAddress)
{
    DissolveState random;
    CoreContext context;
    context.random = &random;
    context.seedValue = 8; // the address value 1, negated: 0xFFFFFFFF
    DrawOpDescriptor(137).setup(context);
    // The literal pins the seed formula itself; the next line ties setup to the helper and would
    // still pass if both changed together.
    EXPECT_EQ(random.working, 0xC23229C3212ED2CEu);
    EXPECT_EQ(random.working, DissolveRandom::SeedFromAddress(0xFFFFFFFF));

    // The plain GIF modes dissolve with the noise seed; the changing ones advance the changing
    // word once per command and dissolve with its new value.
    random = DissolveState{};
    DrawOpDescriptor(139).setup(context);
    EXPECT_EQ(random.second, random.working);
    const U64 before = random.changing;
    DrawOpDescriptor(142).setup(context);
    EXPECT_NE(random.changing, before);
    EXPECT_EQ(random.second, random.changing);
    // The noise seed still comes from the address in a changing mode, which is why such a mode can
    // vary the pixels it replaces without varying their colours.
    EXPECT_EQ(random.working, DissolveRandom::SeedFromAddress(0xFFFFFFFF));
}

// Through the blitter: the same source at the same address gives the same output; the changing
// GIF modes keep their colours but replace a different set of pixels.
TEST(DrawOpsDither, RepeatedCommandsRepeatTheirPatternUnlessTheyChange)
{
    std::vector<U32> source(200);
    std::mt19937 random(3);
    // Alpha becomes an odd value from 1 to 127, so no source pixel is fully transparent or opaque
    // and the draws have something to decide.
    for (U32& v : source)
        v = (random() & 0x7FFFFFFF) | 0x01000000;
    const DrawSource entry{source.data(), source.size()};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    // Shared by all the draws below, because the changing word has to carry over from one command
    // to the next.
    ScanlineBlitter blitter;
    const auto draw = [&](U32 op) {
        std::vector<U32> row(200, 0xFF0000FF);
        const DrawCommand command{SourceWord(0), SpanWord(0, 200), op | FlagTargetRow | OPF_DEST, 0xE0C0F0FC};
        blitter.Draw(command, row.data(), 200, CommandExtension{}, tables);
        return row;
    };
    for (const U32 op : {137u, 138u, 139u, 141u})
        EXPECT_EQ(draw(op), draw(op)) << "op " << op;
    for (const U32 op : {140u, 142u}) {
        const std::vector<U32> first = draw(op), second = draw(op);
        EXPECT_NE(first, second) << "op " << op;
        for (size_t i = 0; i < first.size(); ++i) {
            // The background colour marks a pixel that was not replaced, so colours are compared
            // where both draws kept the source.
            if (first[i] != 0xFF0000FF && second[i] != 0xFF0000FF) {
                ASSERT_EQ(first[i], second[i]) << "op " << op << " pixel " << i;
            }
        }
    }
}
