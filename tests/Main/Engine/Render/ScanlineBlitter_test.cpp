#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace
{
constexpr U32 Copy = 1;
constexpr U32 Xor = 9;

struct Row
{
    std::vector<U32> source = std::vector<U32>(16);
    std::vector<U32> pixels;
    DrawSource entry;
    DrawTables tables;
    std::unique_ptr<ScanlineBlitter> blitter = std::make_unique<ScanlineBlitter>();

    explicit Row(U32 width) : pixels(width, 0xEEEEEEEE)
    {
        std::iota(source.begin(), source.end(), 0xFF000000u);
        entry = DrawSource{source.data(), source.size()};
        tables.sources = &entry;
        tables.sourceCount = 1;
    }

    void Draw(const DrawCommand& command) { blitter->Draw(command, pixels.data(), S32(pixels.size()), {}, tables); }
};
} // namespace

TEST(ScanlineBlitter, ClipsAndMirrorsSpans)
{
    struct Case
    {
        S32 x;
        U32 length;
        BIT mirror;
        U32 width;
        U32 firstColumn;
        std::vector<U32> sourcePixels; // in column order from firstColumn
    };
    const Case cases[] = {
        {-3, 10, false, 100, 0, {3, 4, 5, 6, 7, 8, 9}},
        {-3, 10, true, 100, 0, {6, 5, 4, 3, 2, 1, 0}},
        {5, 10, true, 8, 5, {9, 8, 7}},
        {-10, 10, false, 100, 0, {}},
        {100, 4, false, 100, 0, {}},
        {3, 7, false, 100, 3, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.length << " " << c.mirror);
        Row row(c.width);
        row.Draw(DrawCommand{SourceWord(0), SpanWord(c.x, c.length, c.mirror), Copy | FlagTargetRow | OPF_DEST, 0});
        std::vector<U32> expected(c.width, 0xEEEEEEEE);
        for (U32 i = 0; i < c.sourcePixels.size(); ++i)
            expected[c.firstColumn + i] = row.source[c.sourcePixels[i]];
        EXPECT_EQ(row.pixels, expected);
    }
}

TEST(ScanlineBlitter, RoutingAndTheConstantColour)
{
    // Bits 23..31 = 0x1000000: output to scratch row 0, both operands stream 0; the row stays.
    Row row(8);
    row.Draw(DrawCommand{SourceWord(0), SpanWord(0, 4), Copy | 0x1000000, 0});
    EXPECT_EQ(row.pixels, std::vector<U32>(8, 0xEEEEEEEE));
    row.Draw(DrawCommand{SolidSource, SpanWord(0, 4), Copy | Routing(2, 0, 1), 0});
    EXPECT_EQ(row.pixels[3], row.source[3]);

    // Without OPF_DEST operand 2 is the constant colour, initially transparent 0x0000FF00,
    // so XOR sees the neutral value 0.
    row.Draw(DrawCommand{SolidSource, SpanWord(4, 1), Xor, 0xFF000010});
    EXPECT_EQ(row.pixels[4], 0xFF000010u);
    // 507 in a control record stores the span word itself, bit 31 included.
    row.Draw(ControlRecord(ScanlineBlitter::SetConstantColour, 0x80000001));
    row.Draw(DrawCommand{SolidSource, SpanWord(5, 1), Xor, 0xFF000010});
    EXPECT_EQ(row.pixels[5], 0x7F000011u);
}

TEST(ScanlineBlitter, KeyColour)
{
    Row row(4);
    row.pixels[0] = 0x00123456; // transparent
    // A key colour whose rgb is magic pink counts as none, whatever its alpha.
    row.Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, 0x80FF00FF));
    row.Draw(DrawCommand{SolidSource, SpanWord(0, 1), Xor | OPF_DEST, 0xFF000010});
    EXPECT_EQ(row.pixels[0], 0xFF000010u);
    // A 506 in an invisible span changes nothing; a visible one sets the key.
    row.pixels[1] = row.pixels[2] = 0x00123456;
    row.Draw(DrawCommand{SolidSource, SpanWord(4, 1), ScanlineBlitter::SetKeyColour, 0xFF0000F0});
    row.Draw(DrawCommand{SolidSource, SpanWord(1, 1), Xor | OPF_DEST, 0xFF000010});
    EXPECT_EQ(row.pixels[1], 0xFF000010u);
    row.Draw(DrawCommand{SolidSource, SpanWord(0, 1), ScanlineBlitter::SetKeyColour, 0xFF0000F0});
    row.Draw(DrawCommand{SolidSource, SpanWord(2, 1), Xor | OPF_DEST, 0xFF000010});
    EXPECT_EQ(row.pixels[2], 0x000000E0u);
}

TEST(ScanlineBlitter, NonOperationsDrawNothing)
{
    for (const U32 op : {0u, 163u, 300u, 505u, 508u, 511u}) {
        SCOPED_TRACE(op);
        Row row(8);
        row.Draw(DrawCommand{SourceWord(0), SpanWord(0, 8), op | OPF_DEST, 0});
        row.Draw(DrawCommand{SourceWord(0), SpanWord(0, 8), op | Routing(0, 0, 2), 0});
        row.Draw(DrawCommand{SolidSource, SpanWord(0, 8), Copy | OPF_DEST | Routing(2, 1, 1), 0});
        EXPECT_EQ(row.pixels, std::vector<U32>(8, 0)); // the scratch row is still all zero
    }
}

// A row of width 0 or less draws nothing and leaves the random word alone.
TEST(ScanlineBlitter, EmptyRowsDrawNothing)
{
    fixtures::BlitPair pair;
    U32 pixel = 0xEEEEEEEE;
    constexpr U32 ChangingDissolve = 13;
    for (const S32 width : {0, -5}) {
        pair.blitter->Draw(DrawCommand{SolidSource, SpanWord(-3, 8), ChangingDissolve | OPF_DEST, 0xFF000000}, &pixel,
                           width, {});
        EXPECT_EQ(pixel, 0xEEEEEEEEu);
    }
    // The next draw still meets the random word's first advance, as the model's does.
    std::vector<U32> expected;
    const auto row = pair.Draw(DrawCommand{SolidSource, SpanWord(0, 8), ChangingDissolve | OPF_DEST, 0x80000011},
                               std::vector<U32>(8, 0xFF000000), expected);
    EXPECT_EQ(row, expected);
}

// Widths above the scratch rows: the span reaches scratch streams only inside them.
TEST(ScanlineBlitter, ScratchStreamsStayInsideTheirRows)
{
    Row row(5000);
    row.Draw(DrawCommand{SolidSource, SpanWord(4090, 20), Copy | Routing(0, 0, 2), 0xFF0000AB});
    row.Draw(DrawCommand{SolidSource, SpanWord(4090, 20), Copy | Routing(2, 0, 1), 0});
    EXPECT_EQ(row.pixels[4095], 0xFF0000ABu);
    EXPECT_EQ(row.pixels[4096], 0xEEEEEEEEu);
    row.Draw(DrawCommand{SolidSource, SpanWord(4090, 20), Copy | OPF_DEST, 0xFF0000CD});
    EXPECT_EQ(row.pixels[4109], 0xFF0000CDu);

    // A fused op into scratch row 2, drawn twice as a row-by-row caller sends it: row 3 (next
    // in memory) stays clear.
    constexpr U32 Add = 18;
    for (U32 k = 0; k < 2; ++k)
        row.Draw(DrawCommand{SolidSource, SpanWord(4090, 20), Add | OPF_DEST | Routing(0, 1, 2), 0xFF000001});
    row.Draw(DrawCommand{SolidSource, SpanWord(0, 4), Copy | Routing(3, 0, 1), 0});
    row.Draw(DrawCommand{SolidSource, SpanWord(4095, 1), Copy | Routing(2, 0, 1), 0});
    EXPECT_EQ(row.pixels[0], 0u);
    EXPECT_EQ(row.pixels[3], 0u);
    EXPECT_EQ(row.pixels[4095], 0xFF0000CEu); // over the copy of 0xFF0000CD above
}
