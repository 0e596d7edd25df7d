#include "Main/Engine/Render/DrawOpsAdditive.h"
#include "Main/Engine/Render/DrawOpsBlendModes.h"
#include "Main/Engine/Render/DrawOpsHd.h"
#include "Main/Engine/Render/DrawOpsMultiplicative.h"
#include "Main/Engine/Render/ScalingRecords.h"
#include "Main/Engine/Render/SpanFused.h"
#include "Main/Engine/Render/SpanPipeline.h"
#include "Main/Engine/Render/SpanStages.h"
#include "Reference/ChannelOpChecks.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Every (a, b) byte pair in every byte position, run in chunks of 61 so that vector loops end
// in a scalar tail as well.
std::vector<U32> RunPairs(OpCore core, std::vector<U32>& a, std::vector<U32>& b)
{
    const U32 n = 65536;
    a.assign(n, 0);
    b.assign(n, 0);
    for (U32 i = 0; i < n; ++i)
        for (U32 k = 0; k < 4; ++k) {
            const U32 pair = (i + k * 16411) & 0xFFFF;
            a[i] |= (pair & 0xFF) << (8 * k);
            b[i] |= (pair >> 8) << (8 * k);
        }
    std::vector<U32> background = b, result(n);
    CoreContext context;
    for (U32 start = 0; start < n; start += 61) {
        const U32 count = std::min<U32>(61, n - start);
        core(context, CoreChunk{a.data() + start, b.data() + start, a.data() + start, background.data() + start,
                                result.data() + start, count});
    }
    return result;
}

struct Pair
{
    const char* name;
    OpCore vector, scalar;
};
} // namespace

TEST(DrawOpsVector, VectorCoresEqualTheScalarOnesOnAllBytePairs)
{
    const Pair pairs[] = {
        {"ADD", DrawOpsAdditive::Vector::AddSaturated, DrawOpsAdditive::AddSaturated},
        {"AVD", DrawOpsAdditive::Vector::Difference, DrawOpsAdditive::Difference},
        {"MUL", DrawOpsMultiplicative::Vector::Multiply, DrawOpsMultiplicative::Multiply},
        {"OVL", DrawOpsBlendModes::Vector::Overlay, DrawOpsBlendModes::Overlay},
        {"HD", DrawOpsHd::Vector::MagicPinkCopy, DrawOpsHd::MagicPinkCopy},
        {"HDA", DrawOpsHd::Vector::FastAlpha, DrawOpsHd::FastAlpha},
        {"HDADD", DrawOpsHd::Vector::Add, DrawOpsHd::Add},
        {"HDSUB", DrawOpsHd::Vector::Subtract, DrawOpsHd::Subtract},
        {"HDAVG", DrawOpsHd::Vector::Average, DrawOpsHd::Average},
        {"HDAVS", DrawOpsHd::Vector::SubtractiveAverage, DrawOpsHd::SubtractiveAverage},
        {"HDMIN", DrawOpsHd::Vector::Minimum, DrawOpsHd::Minimum},
        {"HDMAX", DrawOpsHd::Vector::Maximum, DrawOpsHd::Maximum},
        {"HDGXT", DrawOpsHd::Vector::GrainExtract, DrawOpsHd::GrainExtract},
        {"HDGMR", DrawOpsHd::Vector::GrainMerge, DrawOpsHd::GrainMerge},
        {"HDMUL", DrawOpsHd::Vector::Multiply, DrawOpsHd::Multiply},
        {"HDMLX", DrawOpsHd::Vector::MultiplyX, DrawOpsHd::MultiplyX},
    };
    std::vector<U32> a, b;
    for (const Pair& pair : pairs) {
        const std::vector<U32> fast = RunPairs(pair.vector, a, b);
        const std::vector<U32> slow = RunPairs(pair.scalar, a, b);
        EXPECT_EQ(fast, slow) << pair.name;
    }
}

// The pipeline's stages over chunks of every length up to 67, against their scalar forms.
TEST(DrawOpsVector, VectorStagesEqualTheScalarOnes)
{
    std::mt19937 random(21);
    const auto pixel = [&]() -> U32 {
        switch (random() % 6) {
        case 0: return 0x00FF00FF | (random() & 0xFF000000);
        case 1: return static_cast<U32>(random() & 0x00FFFFFF);
        case 2: return 0xFF000000 | static_cast<U32>(random());
        default: return static_cast<U32>(random());
        }
    };
    for (U32 count = 0; count <= 67; ++count)
        for (U32 round = 0; round < 20; ++round) {
            std::vector<U32> tested(count), b(count), background(count), result(count);
            for (U32 i = 0; i < count; ++i) {
                tested[i] = pixel();
                b[i] = pixel();
                background[i] = pixel();
                result[i] = pixel();
            }
            const BIT invert = round % 2 == 1;
            const U32 substitute = pixel();
            std::vector<U32> b1 = b, b2 = b, ta1(count), ta2(count), tb1(count), tb2(count);
            SpanStages::Transparency(tested.data(), b.data(), b1.data(), invert, substitute, ta1.data(), tb1.data(), count);
            SpanStages::Scalar::Transparency(tested.data(), b2.data(), b2.data(), invert, substitute, ta2.data(), tb2.data(), count);
            ASSERT_EQ(b1, b2);
            ASSERT_EQ(ta1, ta2);
            ASSERT_EQ(tb1, tb2);

            const BIT scaled = round % 3 == 0;
            const U32 opacity = random() & 0xFF;
            std::vector<U32> r1 = result, r2 = result;
            SpanStages::AlphaBlend(r1.data(), tested.data(), background.data(), scaled, opacity, count);
            SpanStages::Scalar::AlphaBlend(r2.data(), tested.data(), background.data(), scaled, opacity, count);
            ASSERT_EQ(r1, r2) << "count " << count;

            SpanStages::Merge(r1.data(), ta1.data(), tb1.data(), background.data(), count);
            SpanStages::Scalar::Merge(r2.data(), ta1.data(), tb1.data(), background.data(), count);
            ASSERT_EQ(r1, r2);
        }
}

// The plain copy moves the row straight across; mirrored, routed to scratch rows and back, it
// still equals the model.
TEST(DrawOpsVector, PlainCopiesMatchTheModel)
{
    std::vector<U32> source(300), row(300);
    std::mt19937 random(4);
    for (U32 i = 0; i < 300; ++i) {
        source[i] = random();
        row[i] = random();
    }
    const DrawSource entry{source.data(), source.size()};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    fixtures::BlitPair pair;
    std::vector<U32> expected;
    const DrawCommand commands[] = {
        {SourceWord(0), SpanWord(-7, 300), 1 | OPF_DEST, 0},
        {SourceWord(0), SpanWord(5, 290, true), 1 | OPF_DEST, 0},
        {SourceWord(0), SpanWord(3, 250), 1 | OPF_DEST | Routing(0, 1, 2), 0},
        {SourceWord(0), SpanWord(0, 250), 1 | OPF_DEST | Routing(2, 1, 1), 0},
        {SolidSource, SpanWord(10, 33), 1 | OPF_DEST, 0xFF123456},
    };
    for (const DrawCommand& command : commands)
        ASSERT_EQ(pair.Draw(command, row, expected, tables), expected) << std::hex << command.opWord;
}

// Every scaling record on random rows, weights, row entries and columns (some reaching past
// the row's end), over an accumulation row of random content, against its scalar form.
TEST(DrawOpsVector, VectorScalingRecordsEqualTheScalarOnes)
{
    using Record = void (*)(const ScalingRecords::Rows&, const U32*, U32, U32);
    struct Case
    {
        const char* name;
        Record vector, scalar;
        U32 entriesPerColumn;
    };
    const Case cases[] = {
        {"505", ScalingRecords::Vector::NearestRow, ScalingRecords::NearestRow, 1},
        {"509", ScalingRecords::Vector::InterpolateRow2Tap, ScalingRecords::InterpolateRow2Tap, 1},
        {"502", ScalingRecords::Vector::InterpolateRow6Tap, ScalingRecords::InterpolateRow6Tap, 2},
        {"501", ScalingRecords::Vector::AccumulateRow2Tap, ScalingRecords::AccumulateRow2Tap, 1},
        {"504", ScalingRecords::Vector::AccumulateRow6Tap, ScalingRecords::AccumulateRow6Tap, 2},
    };
    std::mt19937 random(8);
    std::vector<U32> d0(64), d1(64), columns(202), accumulation(101);
    for (const Case& c : cases)
        for (U32 round = 0; round < 300; ++round) {
            for (U32 i = 0; i < 64; ++i) {
                d0[i] = random();
                d1[i] = random();
            }
            for (U32& p : accumulation)
                p = random();
            // Source columns mostly inside, a few past the end; weights of every size, and now
            // and then the render mode's 0..127 weights and selectors.
            const BIT modest = round % 3 == 0;
            for (U32& e : columns)
                e = (4 * (random() % 66)) << 16 | (random() & (modest ? 0x7F7F : 0xFFFF));
            U32 entry = random();
            if (round % 4 == 1)
                entry = (entry & ~0xFFu) | (round % 8 == 1 ? 0xFF : 0x00);
            if (round % 5 == 2)
                entry = (entry & ~0xFF0000u) | (round % 10 == 2 ? 0xFF0000 : 0);
            const U32 count = 1 + random() % 101;
            std::vector<U32> fast = accumulation, slow = accumulation;
            c.vector({d0.data(), d1.data(), fast.data(), 64}, columns.data(), count, entry);
            c.scalar({d0.data(), d1.data(), slow.data(), 64}, columns.data(), count, entry);
            ASSERT_EQ(fast, slow) << c.name << " round " << round;
        }
}

namespace
{
// The fused loop in one of its forms, with the narrower ones for what it leaves (GTEST_SKIP where
// the CPU lacks the form).
class FusedForms : public ::testing::TestWithParam<SpanFused::Form>
{
protected:
    void SetUp() override
    {
        if (!SpanFused::Supported(GetParam()))
            GTEST_SKIP() << "this CPU lacks the form";
        SpanFused::UseForms(GetParam());
    }
    void TearDown() override { SpanFused::UseForms(SpanFused::Form::Avx512); }
};
} // namespace

// The fused loop of the copies, ADD, AVD, MUL, OVL, the HD add and fast alpha under every flag set it takes,
// and the staged pipeline for those it leaves, equal the model.
TEST_P(FusedForms, FusedSpansMatchTheModel)
{
    for (const U32 op : {2u, 3u, 4u, 5u, 6u, 7u, 18u, 27u, 34u, 35u, 48u, 110u, 151u, 152u, 153u})
        EXPECT_TRUE(fixtures::PipelineMatchesModel(op)) << op;
}

// Long spans of opaque pixels with transparent ones (magic pink, alpha 0 with any red) and pink's
// look-alikes (0x..0000FF, which the coarse tests let through; pink one bit off) in A or B at
// every density from none to most, A at every offset from a 16-byte boundary, forward and
// mirrored: blocks with and without them, and the tails of every vector width, equal the model.
TEST_P(FusedForms, FusedBlocksWithAndWithoutTransparencyMatchTheModel)
{
    std::mt19937 random(31);
    const auto opaque = [&]() -> U32 {
        const U32 p = random() | 0x01000000;
        return (p & 0x00FFFFFF) == 0x00FF00FF ? p ^ 1 : p;
    };
    const auto rare = [&]() -> U32 {
        switch (random() % 5) {
        case 0: return 0x00FF00FF | (random() & 0xFF000000);
        case 1: return random() & 0x00FFFFFF;
        case 2: return 0x00FF0000 | (random() & 0x0000FFFF);
        case 3: return 0xFF0000FF | (random() & 0x00FF0000);
        // Magic pink one bit off in any colour byte, under an alpha that is not 0.
        default: return (0x00FF00FF ^ (1u << (random() % 24))) | (1 + random() % 255) << 24;
        }
    };
    const U32 flagSets[] = {0, FlagInvertA | FlagInvertB | FlagInvertResult, FlagInvertB, FlagAlphaBlend,
                            FlagAlphaBlend | FlagOpacity | FlagInvertA, FlagTextColor | FlagAlphaBlend, FlagTextColor};
    fixtures::BlitPair pair;
    std::vector<U32> expected;
    for (const U32 spacing : {0u, 97u, 29u, 9u, 2u})
        for (const U32 length : {203u, 64u, 47u, 12u, 8u}) {
            const U32 offset = random() % 4;
            std::vector<U32> store(length + offset), b(length);
            U32* a = store.data() + offset;
            for (U32 i = 0; i < length; ++i) {
                a[i] = opaque();
                b[i] = opaque();
                if (spacing && random() % spacing == 0)
                    (random() % 2 ? a[i] : b[i]) = rare();
            }
            const DrawSource source{a, length};
            DrawTables tables;
            tables.sources = &source;
            tables.sourceCount = 1;
            pair.Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, random() % 2 ? 0x00FF00FFu : opaque()), b,
                      expected);
            for (const U32 op : {2u, 3u, 18u, 27u, 48u, 110u, 151u, 152u, 153u})
                for (const U32 flags : flagSets)
                    for (const BIT mirror : {false, true}) {
                        const DrawCommand command{SourceWord(0), SpanWord(0, length, mirror), op | OPF_DEST | flags,
                                                  opaque()};
                        ASSERT_EQ(pair.Draw(command, b, expected, tables), expected)
                            << "op " << op << " flags " << std::hex << flags << " spacing " << std::dec << spacing
                            << " length " << length << (mirror ? " mirrored" : "");
                    }
        }
}

namespace
{
std::string FormName(const ::testing::TestParamInfo<SpanFused::Form>& info)
{
    const char* names[] = {"Sse2", "Avx2", "Avx512"};
    return names[static_cast<int>(info.param)];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(DrawOpsVector, FusedForms,
                         ::testing::Values(SpanFused::Form::Sse2, SpanFused::Form::Avx2, SpanFused::Form::Avx512),
                         FormName);

namespace
{
// Draws `command` straight through the pipeline into the `width` pixels at `row`, stream 0 the
// `length` pixels at `from`.
void DrawOnRow(const DrawCommand& command, U32* row, U32 width, const U32* from, U32 length)
{
    std::vector<U32> scratch(6 * SpanPipeline::RowBufferPixels);
    U32 cell[2] = {};
    const DrawSource source{const_cast<U32*>(from), length};
    DrawTables tables;
    tables.sources = &source;
    tables.sourceCount = 1;
    SpanPipeline::FrameRows rows;
    rows.readRow = rows.writeRow = row;
    for (U32 k = 0; k < 6; ++k)
        rows.scratch[k] = scratch.data() + k * SpanPipeline::RowBufferPixels;
    rows.clipWidth = width;
    const SpanPipeline::FrameRegisters registers{0, nullptr, cell};
    CoreContext context;
    SpanPipeline::DrawSpan(command, rows, tables, nullptr, registers, context);
}

// Draws one span of `op` whose source starts `shift` columns from where it is drawn in the same
// row, forwards or mirrored, in the given form; returns the row.
std::vector<U32> DrawOverlapping(SpanFused::Form form, const std::vector<U32>& start, U32 op, U32 length, S32 shift,
                                 BIT mirror)
{
    SpanFused::UseForms(form);
    std::vector<U32> row = start;
    const DrawCommand command{SourceWord(0), SpanWord(20, length, mirror), op | OPF_DEST, 0x80C04020};
    DrawOnRow(command, row.data(), U32(row.size()), row.data() + 20 + shift, length);
    SpanFused::UseForms(SpanFused::Form::Avx512);
    return row;
}

// A row of random pixels, one in nine transparent.
std::vector<U32> OverlapRow(U32 seed)
{
    std::mt19937 random(seed);
    std::vector<U32> row(180);
    for (U32& p : row)
        p = random() % 9 == 0 ? random() & 0x00FFFFFF : random();
    return row;
}

// Every length, shift and direction of the overlap tests for each op: the row in `wide` equals the
// row in `narrow`.
void ExpectOverlapsDrawAlike(SpanFused::Form wide, SpanFused::Form narrow, U32 seed, std::initializer_list<U32> ops)
{
    const std::vector<U32> start = OverlapRow(seed);
    for (const U32 op : ops)
        for (const U32 length : {108u, 100u, 45u, 13u})
            for (const S32 shift : {-17, -5, -1, 1, 3, 16, 40})
                for (const BIT mirror : {false, true})
                    EXPECT_EQ(DrawOverlapping(wide, start, op, length, shift, mirror),
                              DrawOverlapping(narrow, start, op, length, shift, mirror))
                        << "op " << op << " length " << length << " shift " << shift << (mirror ? " mirrored" : "");
}
} // namespace

// A source that overlaps the row it is drawn into a few columns off, forwards or mirrored: the
// AVX-512 form leaves such spans to the narrower forms (its wider step would read what an earlier
// step wrote), so they draw as in the AVX2 form.
TEST(DrawOpsVector, SourceOverlappingItsRowDrawsAsInTheAvx2Form)
{
    if (!SpanFused::Supported(SpanFused::Form::Avx512))
        GTEST_SKIP() << "no AVX-512 on this CPU";
    ExpectOverlapsDrawAlike(SpanFused::Form::Avx512, SpanFused::Form::Avx2, 44, {1, 3, 18, 152, 153});
}

// The AVX2 form's HD copy, add and fast alpha leave such spans to the SSE2 form in the same way.
TEST(DrawOpsVector, HdOpsFromAnOverlappingSourceDrawInTheAvx2FormAsInTheSse2Form)
{
    if (!SpanFused::Supported(SpanFused::Form::Avx2))
        GTEST_SKIP() << "no AVX2 on this CPU";
    ExpectOverlapsDrawAlike(SpanFused::Form::Avx2, SpanFused::Form::Sse2, 45, {151, 152, 153});
}

// The HD copy reads the destination only in blocks that may hold magic pink: every density of
// pink and of its look-alike, every block position and the tail, against its scalar form.
TEST(DrawOpsVector, HdCopyWithAndWithoutPinkEqualsTheScalarOne)
{
    std::mt19937 random(12);
    for (const U32 spacing : {0u, 50u, 8u, 2u})
        for (U32 count = 0; count <= 75; ++count) {
            std::vector<U32> a(count), b(count), fast(count), slow(count);
            for (U32 i = 0; i < count; ++i) {
                a[i] = random();
                b[i] = random();
                // Magic pink, or its look-alike that only the exact test tells apart.
                if (spacing && random() % spacing == 0)
                    a[i] = (random() % 2 ? 0x00FF00FF : 0x000000FF | (random() & 0x00FF0000)) | (random() & 0xFF000000);
            }
            CoreContext context;
            DrawOpsHd::Vector::MagicPinkCopy(context, CoreChunk{a.data(), b.data(), a.data(), b.data(), fast.data(), count});
            DrawOpsHd::MagicPinkCopy(context, CoreChunk{a.data(), b.data(), a.data(), b.data(), slow.data(), count});
            ASSERT_EQ(fast, slow) << "count " << count << " spacing " << spacing;
        }
}

// The HD copy drawn in a form, on spans of every length up to 75 and long ones, with every
// density of magic pink and of its look-alikes, from another row and in place over its own
// target, against its scalar core.
TEST_P(FusedForms, HdCopySpansEqualTheScalarCore)
{
    std::mt19937 random(29);
    for (const U32 spacing : {0u, 50u, 8u, 2u, 1u})
        for (U32 count = 1; count <= 1100; count += count < 75 ? 1 : 256) {
            std::vector<U32> a(count), b(count), expected(count);
            for (U32 i = 0; i < count; ++i) {
                a[i] = random();
                b[i] = random();
                if (spacing && random() % spacing == 0)
                    a[i] = (random() % 2 ? 0x00FF00FF : 0x00FF00FF ^ (1u << (random() % 24))) | (random() & 0xFF000000);
            }
            CoreContext context;
            DrawOpsHd::MagicPinkCopy(context, CoreChunk{a.data(), b.data(), a.data(), b.data(), expected.data(), count});
            std::vector<U32> drawn = b;
            DrawOnRow(DrawCommand{SourceWord(0), SpanWord(0, count), 151 | OPF_DEST, 0}, drawn.data(), count, a.data(),
                      count);
            ASSERT_EQ(drawn, expected) << "count " << count << " spacing " << spacing;
        }
}

// The HD add and fast alpha drawn in a form over every source alpha with every (source, target)
// byte pair in every colour byte, in spans of lengths that end in each form's tail, against
// their scalar cores.
TEST_P(FusedForms, HdSpansEqualTheScalarCoresOnAllBytes)
{
    std::vector<U32> a, b;
    for (U32 w = 0; w < 256; ++w)
        for (U32 i = 0; i < 65536; i += 3)
            for (U32 k = 0; k < 3; ++k) {
                if (k == 0) {
                    a.push_back(w << 24);
                    b.push_back((i * 40503u) & 0xFF000000);
                }
                const U32 pair = (i + k) & 0xFFFF;
                a.back() |= (pair & 0xFF) << (8 * k);
                b.back() |= (pair >> 8) << (8 * k);
            }
    const U32 lengths[] = {4093, 31, 4096, 7, 1000, 17};
    for (const auto& [op, scalar] : {std::pair<U32, OpCore>{152, DrawOpsHd::FastAlpha}, {153, DrawOpsHd::Add}}) {
        std::vector<U32> drawn = b, expected(b.size());
        CoreContext context;
        scalar(context, CoreChunk{a.data(), b.data(), a.data(), b.data(), expected.data(), U32(b.size())});
        for (U64 start = 0, n = 0; start < a.size(); start += lengths[n++ % 6]) {
            const U32 length = U32(std::min<U64>(lengths[n % 6], a.size() - start));
            const DrawCommand command{SourceWord(0), SpanWord(0, length), op | OPF_DEST, 0};
            DrawOnRow(command, drawn.data() + start, length, a.data() + start, length);
        }
        for (U64 i = 0; i < b.size(); ++i)
            ASSERT_EQ(drawn[i], expected[i]) << "op " << op << " pixel " << i << " a " << std::hex << a[i] << " b "
                                             << b[i];
    }
}

// The plain copy of a span at every offset of source and target from a cache line, of lengths
// about each vector width and long ones, from another row or from the same row a few columns
// off in either direction: the row as memmove leaves it.
TEST_P(FusedForms, PlainCopiesAtEveryOffsetEqualMemmove)
{
    std::mt19937 random(17);
    const auto draw = [](std::vector<U32>& row, U32 x, const U32* from, U32 length) {
        DrawOnRow(DrawCommand{SourceWord(0), SpanWord(S32(x), length), 1 | OPF_DEST, 0}, row.data(), U32(row.size()),
                  from, length);
    };
    std::vector<U32> other(1200);
    for (U32& p : other)
        p = random();
    for (const U32 length : {1u, 7u, 8u, 9u, 15u, 16u, 31u, 32u, 33u, 63u, 100u, 600u, 1000u})
        for (U32 from = 0; from < 16; ++from)
            for (U32 x = 0; x < 16; ++x) {
                std::vector<U32> row(1200), expected;
                for (U32& p : row)
                    p = random();
                expected = row;
                std::memmove(expected.data() + x, other.data() + from, length * sizeof(U32));
                draw(row, x, other.data() + from, length);
                ASSERT_EQ(row, expected) << "length " << length << " from " << from << " x " << x;
            }
    for (const U32 length : {8u, 33u, 600u})
        for (S32 shift = -40; shift <= 40; ++shift) {
            std::vector<U32> row(1200), expected;
            for (U32& p : row)
                p = random();
            expected = row;
            std::memmove(expected.data() + 100, expected.data() + 100 + shift, length * sizeof(U32));
            draw(row, 100, row.data() + 100 + shift, length);
            ASSERT_EQ(row, expected) << "length " << length << " shift " << shift;
        }
}

// One blitter drawing runs of commands that share their op word and parameter (as a caller drawing
// row by row sends them) with the key colour, span, mirroring, clipping and source changing within
// a run: fused, HD and staged ops, random and dithered ones, flags the fused loops leave, B from
// the constant colour, routings through scratch rows, solid spans, sources the tables lack or hold
// too short. Each row equals the model's.
TEST_P(FusedForms, RunsOfOneOpWordDrawAsTheModel)
{
    std::mt19937 random(53);
    const auto pixel = [&]() -> U32 {
        const U32 p = random();
        return random() % 7 ? p : random() % 2 ? 0x00FF00FF | (p & 0xFF000000) : p & 0x00FFFFFF;
    };
    std::vector<U32> first(300), second(60);
    for (U32& p : first)
        p = pixel();
    for (U32& p : second)
        p = pixel();
    const DrawSource sources[2] = {{first.data(), first.size()}, {second.data(), second.size()}};
    DrawTables tables;
    tables.sources = sources;
    tables.sourceCount = 2;
    const U32 ops[] = {1, 2, 3, 9, 12, 13, 18, 27, 48, 110, 137, 141, 151, 152, 153};
    const U32 flagSets[] = {0,        FlagInvertA | FlagInvertResult, FlagAlphaBlend | FlagOpacity, FlagTextColor,
                            FlagSwap, FlagGreyResult,                 FlagMaskOperand | FlagInvertMask};
    const U32 parameters[] = {0x80FF8040, 0x00FF00FF, 0xFF102030};
    fixtures::BlitPair pair;
    std::vector<U32> row(100), expected;
    for (U32& p : row)
        p = pixel();
    for (U32 run = 0; run < 1500; ++run) {
        U32 opWord = ops[random() % std::size(ops)] | flagSets[random() % std::size(flagSets)];
        if (random() % 8)
            opWord |= OPF_DEST;
        // Scratch rows 2 and 3 written and read back into the row.
        const U32 routings[] = {Routing(0, 1, 1), Routing(0, 1, 2), Routing(0, 2, 1), Routing(0, 2, 3), Routing(3, 0, 1)};
        if (random() % 3 == 0)
            opWord |= routings[random() % std::size(routings)];
        const U32 parameter = parameters[random() % std::size(parameters)];
        for (U32 k = 1 + random() % 4; k > 0; --k) {
            if (random() % 5 == 0)
                pair.Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, random() % 2 ? 0x00FF00FF : pixel()),
                          row, expected);
            // The random and dithered ops seed from stream 0's address: a solid span's cell lies
            // elsewhere in the model.
            const U32 op = opWord & OpNumberMask;
            const BIT seeded = op == 12 || op == 13 || op == 137 || op == 141;
            const U32 source = random() % 6 == 0 && !seeded ? SolidSource
                                                            : SourceWord(random() % 5 == 0 ? 1 + random() % 2 : 0);
            const S32 x = S32(random() % 140) - 20;
            const U32 length = random() % 140;
            const DrawCommand command{source, SpanWord(x, length, random() % 3 == 0), opWord, parameter};
            if (source == SourceWord(2) || (source == SourceWord(1) && length > second.size())) {
                // The model has no such source: the blitter draws nothing.
                expected = row;
                pair.blitter->Draw(command, row.data(), S32(row.size()), {}, tables);
            } else {
                row = pair.Draw(command, row, expected, tables);
            }
            ASSERT_EQ(row, expected) << "run " << run << " op word " << std::hex << opWord << " span " << command.span
                                     << " source " << source;
        }
    }
}

// Repeated through one blitter, spans whose source overlaps their row a few columns off draw as
// the pipeline draws them.
TEST_P(FusedForms, RepeatedSpansFromTheirOwnRowDrawAsThePipeline)
{
    const std::vector<U32> start = OverlapRow(46);
    const auto blitter = std::make_unique<ScanlineBlitter>();
    blitter->Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, 0), nullptr, 0, {}); // as DrawOnRow's
    for (const U32 op : {3u, 18u, 151u, 152u, 153u})
        for (const S32 shift : {-5, -1, 0, 3, 40})
            for (const BIT mirror : {false, true}) {
                std::vector<U32> drawn = start, expected = start;
                const DrawCommand command{SourceWord(0), SpanWord(20, 100, mirror), op | OPF_DEST, 0x80C04020};
                for (U32 k = 0; k < 3; ++k) {
                    const DrawSource source{drawn.data() + 20 + shift, 100};
                    DrawTables tables;
                    tables.sources = &source;
                    tables.sourceCount = 1;
                    blitter->Draw(command, drawn.data(), S32(drawn.size()), {}, tables);
                    DrawOnRow(command, expected.data(), U32(expected.size()), expected.data() + 20 + shift, 100);
                    ASSERT_EQ(drawn, expected) << "op " << op << " shift " << shift << (mirror ? " mirrored" : "");
                }
            }
}

namespace
{
// One page of pixels between two pages that fault when touched.
class GuardedPage
{
public:
    GuardedPage() : size_(U64(sysconf(_SC_PAGESIZE)))
    {
        void* at = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at != MAP_FAILED) {
            base_ = static_cast<char*>(at);
            mprotect(base_ + size_, size_, PROT_READ | PROT_WRITE);
        }
    }
    ~GuardedPage()
    {
        if (base_)
            munmap(base_, 3 * size_);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    BIT Mapped() const { return base_ != nullptr; }
    // `count` pixels from the page's first byte, or up to its last.
    U32* First() const { return reinterpret_cast<U32*>(base_ + size_); }
    U32* Last(U32 count) const { return reinterpret_cast<U32*>(base_ + 2 * size_) - count; }

private:
    U64 size_;
    char* base_ = nullptr;
};
} // namespace

// Spans shorter than a vector step or ending in a part of one, with the source and the row against
// pages that fault (a forward source ending at one, a mirrored one starting after one, the row
// ending at one): every form reads and writes nothing past them, and draws as the model.
TEST_P(FusedForms, SpansEndingAtAnUnmappedPageDrawAsTheModel)
{
    GuardedPage sourcePage, rowPage;
    ASSERT_TRUE(sourcePage.Mapped() && rowPage.Mapped());
    std::mt19937 random(61);
    const auto pixel = [&]() -> U32 { return random() % 5 ? random() : random() & 0x00FFFFFF; };
    fixtures::BlitPair pair;
    const auto blitter = std::make_unique<ScanlineBlitter>();
    std::vector<U32> expected;
    for (const U32 op : {2u, 3u, 5u, 18u, 27u, 48u})
        for (const U32 flags : {0u, FlagInvertA | FlagInvertResult})
            for (const BIT mirror : {false, true})
                for (U32 length = 1; length <= 19; ++length) {
                    U32* from = mirror ? sourcePage.First() : sourcePage.Last(length);
                    U32* row = rowPage.Last(length);
                    std::vector<U32> start(length);
                    for (U32 i = 0; i < length; ++i) {
                        from[i] = pixel();
                        row[i] = start[i] = pixel();
                    }
                    const DrawSource source{from, length};
                    DrawTables tables;
                    tables.sources = &source;
                    tables.sourceCount = 1;
                    const DrawCommand command{SourceWord(0), SpanWord(0, length, mirror), op | OPF_DEST | flags, pixel()};
                    pair.Draw(command, start, expected, tables);
                    blitter->Draw(command, row, S32(length), {}, tables);
                    ASSERT_EQ(std::vector<U32>(row, row + length), expected)
                        << "op " << op << " flags " << std::hex << flags << std::dec << " length " << length
                        << (mirror ? " mirrored" : "");
                }
}
