#include "Main/Engine/Render/DrawOpInterpreter.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>

namespace
{
constexpr U32 Copy = 1; // NRM: copies A unchanged

// A target of `rows` rows of `width` pixels, the buffer from a builder, the tables and an
// interpreter, composed in one call.
struct Frame
{
    U32 width;
    std::vector<U32> target;
    fixtures::CommandBufferBuilder builder;
    std::vector<U32> source = std::vector<U32>(64);
    std::vector<DrawSource> sources;
    std::vector<RowParameterBlock> blocks;
    std::vector<U32> columns;
    std::vector<U32> rowTable;
    U32 viewWidth = 64;
    U32 scaledX = 0;
    U32 scaledWidth = 0;
    std::unique_ptr<DrawOpInterpreter> interpreter = std::make_unique<DrawOpInterpreter>();

    explicit Frame(U32 width, U32 rows = 1, U32 layers = 1)
        : width(width), target(U64(width) * rows, 0xEEEEEEEE), builder(rows, layers, 64)
    {
        std::iota(source.begin(), source.end(), 0xFF000000u);
        sources.push_back(DrawSource{source.data(), source.size()});
    }

    InterpreterCall Call()
    {
        InterpreterCall call;
        call.commandBuffer = builder.Finish().data();
        call.rowStride = builder.RowStride();
        call.bufferSize = builder.Size();
        call.targetRow = target.data();
        call.targetPitch = width;
        call.targetWidth = width;
        call.targetRows = builder.Rows();
        call.viewWidth = viewWidth;
        call.scaledX = scaledX;
        call.columnTable = columns.data();
        call.columnCount = columns.size();
        call.rowTable = rowTable.data();
        call.rowCount = rowTable.size();
        call.scaledWidth = scaledWidth;
        call.layerStride = builder.LayerStride();
        call.tables.sources = sources.data();
        call.tables.sourceCount = sources.size();
        call.tables.rowBlocks = blocks.data();
        call.tables.rowBlockCount = blocks.size();
        return call;
    }

    void Run() { interpreter->Run(Call()); }
};

DrawCommand ToTarget(S32 x, U32 length, BIT mirror = false, U32 op = Copy, U32 flags = 0, U32 parameter = 0)
{
    return DrawCommand{SourceWord(0), SpanWord(x, length, mirror), op | FlagTargetRow | flags, parameter};
}
} // namespace

// Target column X + i receives source pixel i, or L - 1 - i mirrored, inside the clip width.
TEST(DrawOpInterpreter, ClipsAndMirrorsSpans)
{
    struct Row
    {
        S32 x;
        U32 length;
        BIT mirror;
        std::vector<std::pair<U32, U32>> written; // column, source pixel
    };
    const Row rows[] = {
        {-3, 5, false, {{0, 3}, {1, 4}}},
        {-3, 5, true, {{0, 1}, {1, 0}}},
        {98, 5, false, {{98, 0}, {99, 1}}},
        {98, 5, true, {{98, 4}, {99, 3}}},
        {10, 3, true, {{10, 2}, {11, 1}, {12, 0}}},
        {-5, 5, false, {}},
        {100, 5, false, {}},
        {10, 0, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << " " << row.length << " " << row.mirror);
        Frame frame(100);
        frame.builder.Add(0, 0, ToTarget(row.x, row.length, row.mirror));
        frame.Run();
        std::vector<U32> expected(100, 0xEEEEEEEE);
        for (const auto& [column, pixel] : row.written)
            expected[column] = frame.source[pixel];
        EXPECT_EQ(frame.target, expected);
    }
}

TEST(DrawOpInterpreter, TargetClipIsTheWidthRoundedDownToFour)
{
    Frame frame(803);
    frame.builder.Add(0, 0, ToTarget(795, 8));
    frame.Run();
    EXPECT_EQ(frame.target[799], frame.source[4]);
    EXPECT_EQ(frame.target[800], 0xEEEEEEEEu);
}

// Without FlagReadTarget, B is the backdrop colour; 507 sets it from word 1 and it persists.
TEST(DrawOpInterpreter, BackdropAndSecondParameterPersist)
{
    Frame frame(8);
    constexpr U32 Xor = 9;
    frame.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(0, 2), Xor | FlagTargetRow, 0xFF00000F});
    frame.Run();
    // The initial backdrop 0x0000FF00 is transparent: B becomes the identity value 0.
    EXPECT_EQ(frame.target[0], 0xFF00000Fu);

    Frame second(8);
    second.interpreter = std::move(frame.interpreter);
    second.builder.Add(0, 0, ControlRecord(ControlOp::SetBackdropColor, 0xFF0000F0, 0xFF00FFFF));
    second.builder.Add(0, 0, ControlRecord(ControlOp::SetSecondParameter, 0xFFFFFFFF, 0x12345678));
    second.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(0, 1), Xor | FlagTargetRow, 0xFF00000F});
    second.Run();
    EXPECT_EQ(second.target[0], 0x000000FFu); // word 1, not word 3

    // Both persist into the next call; the second parameter replaces transparent B pixels.
    Frame third(8);
    third.interpreter = std::move(second.interpreter);
    third.target[1] = 0x00000000;
    third.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(0, 1), Xor | FlagTargetRow, 0xFF00000F});
    third.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(1, 1), Xor | FlagTargetRow | FlagReadTarget, 0xFF00000F});
    third.Run();
    EXPECT_EQ(third.target[0], 0x000000FFu);
    EXPECT_EQ(third.target[1], 0xED345677u);
}

// Commands of one row run layer by layer; scratch rows keep their pixels into later rows.
TEST(DrawOpInterpreter, LayersInOrderAndScratchRowsPersist)
{
    Frame frame(8, 2, 3);
    constexpr U32 Fill = 1;
    frame.builder.Add(0, 2, DrawCommand{SolidSource, SpanWord(0, 1), Fill | FlagTargetRow, 0xFF000003});
    frame.builder.Add(0, 1, DrawCommand{SolidSource, SpanWord(0, 2), Fill | FlagTargetRow, 0xFF000002});
    frame.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(0, 3), Fill | FlagTargetRow, 0xFF000001});
    frame.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(4, 2), Fill | FlagTargetRow | Routing(0, 0, 2), 0xFF0000AA});
    frame.builder.Add(1, 0, DrawCommand{SolidSource, SpanWord(3, 4), Fill | FlagTargetRow | Routing(2, 0, 1), 0});
    frame.Run();
    EXPECT_EQ(frame.target[0], 0xFF000003u);
    EXPECT_EQ(frame.target[1], 0xFF000002u);
    EXPECT_EQ(frame.target[2], 0xFF000001u);
    EXPECT_EQ(frame.target[4], 0xEEEEEEEEu); // output to scratch leaves the target alone
    const std::vector<U32> second(frame.target.begin() + 8, frame.target.end());
    EXPECT_EQ(second, (std::vector<U32>{0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0, 0xFF0000AA, 0xFF0000AA, 0,
                                        0xEEEEEEEE}));
}

// The scaling records on the examples of their formulas: spans drawn into destination row 0,
// one record, then 510 copies the accumulation row into the target.
TEST(DrawOpInterpreter, ScalingRecordExamples)
{
    struct Row
    {
        const char* what;
        U32 record;
        U32 columnLow, columnHigh; // first (and for six taps second) column entry
        U32 rowEntry;
        U32 d0s, d0s1;             // D0[s], D0[s + 1]
        U32 accumulated;           // Acc before the record (a 501/504 of the same column first)
        U32 expected;
    };
    const U32 s = 2;
    const Row rows[] = {
        {"505 selector FF takes D0", ControlOp::NearestRow, 4 * s << 16, 0, 0x000000FF, 0x12345678, 0, 0, 0x12345678},
        {"509 reproduces even channels", ControlOp::InterpolateRow2Tap, (4 * s << 16) | 127, 0, 0x7F7F, 0x80402010, 0, 0,
         0x80402010},
        {"509 lifts odd channels", ControlOp::InterpolateRow2Tap, (4 * s << 16) | 127, 0, 0x7F7F, 0x81412111, 0, 0,
         0x82422212},
        {"504 single tap loses one below 128", ControlOp::AccumulateRow6Tap, 0x000000FF, 4 * s << 16, 0x0000FF,
         0x80FF1020, 0, 0, 0x80FF0E1E},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Frame frame(16);
        frame.viewWidth = 16;
        frame.scaledWidth = 2;
        const BIT sixTap = row.record == ControlOp::AccumulateRow6Tap;
        frame.columns = sixTap ? std::vector<U32>{row.columnLow, row.columnHigh, row.columnLow, row.columnHigh}
                               : std::vector<U32>{row.columnLow, row.columnLow};
        frame.rowTable = {row.rowEntry};
        frame.blocks = {RowParameterBlock{0x00010000}};
        U32 pixels[2] = {row.d0s, row.d0s1};
        frame.sources.push_back(DrawSource{pixels, 2});
        frame.builder.Add(0, 0, DrawCommand{SourceWord(1), SpanWord(S32(s), 2), Copy, 0});
        frame.builder.Add(0, 0, ControlRecord(row.record));
        frame.builder.Add(0, 0, ControlRecord(ControlOp::CopyVisibleSpans, 0xFFFFFFFF, 0));
        frame.Run();
        EXPECT_EQ(frame.target[0], row.expected);
    }
}

// K = 0xFF adds to what the accumulation row holds, clamping each byte.
TEST(DrawOpInterpreter, AccumulationKeepsAndClamps)
{
    Frame frame(8);
    frame.viewWidth = 8;
    frame.scaledWidth = 1;
    frame.columns = {0x000000FF, 0, 0x000000FF, 0};
    frame.rowTable = {0x000001, 0xFF00FF};
    frame.blocks = {RowParameterBlock{0x00010000}};
    U32 pixels[2] = {0xFFFFFFFF, 0x80FF1020};
    frame.sources.push_back(DrawSource{pixels, 2});
    // The first accumulation of 1 x white leaves 1 in every byte; then K = 0xFF adds.
    frame.builder.Add(0, 0, DrawCommand{SourceWord(1), SpanWord(0, 1), Copy, 0});
    frame.builder.Add(0, 0, ControlRecord(ControlOp::AccumulateRow6Tap));
    frame.builder.Add(0, 0, DrawCommand{SourceWord(1), SpanWord(-1, 2), Copy, 0});
    frame.builder.Add(0, 0, ControlRecord(ControlOp::AccumulateRow6Tap));
    frame.builder.Add(0, 0, ControlRecord(ControlOp::CopyVisibleSpans));
    frame.Run();
    EXPECT_EQ(frame.target[0], 0x81FF0F1Fu);
}

// Bit 17 toggles the parity even with bit 16 set; a zero scaled width toggles nothing but
// still consumes its row entry.
TEST(DrawOpInterpreter, RowEntriesToggleParityAndAreConsumed)
{
    for (const U32 scaledWidth : {2u, 0u}) {
        SCOPED_TRACE(scaledWidth);
        Frame frame(8);
        frame.viewWidth = 8;
        frame.scaledWidth = scaledWidth;
        frame.columns = {0, 0};
        frame.rowTable = {0x30000, 0x00000};
        frame.blocks = {RowParameterBlock{0x00020000}};
        frame.builder.Add(0, 0, ControlRecord(ControlOp::NearestRow)); // toggles, writes nothing
        frame.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(0, 1), Copy, 0xFF000011});
        frame.builder.Add(0, 0, ControlRecord(ControlOp::NearestRow)); // second entry: D1 whole
        frame.builder.Add(0, 0, ControlRecord(ControlOp::CopyVisibleSpans));
        frame.Run();
        // With the toggle the fill went to D1, which the second entry copies; without a scaled
        // width nothing reaches the accumulation row.
        EXPECT_EQ(frame.target[0], scaledWidth ? 0xFF000011u : 0u);
    }
}

TEST(DrawOpInterpreter, CopyVisibleSpansStopsAtTheFirstZeroWord)
{
    Frame frame(16);
    frame.viewWidth = 16;
    frame.scaledWidth = 16;
    frame.columns.resize(16);
    for (U32 j = 0; j < 16; ++j)
        frame.columns[j] = 4 * j << 16;
    frame.rowTable = {0xFF};
    frame.blocks = {RowParameterBlock{0x00050003, 0, 0x00010000}, RowParameterBlock{}};
    frame.builder.Add(0, 0, DrawCommand{SourceWord(0), SpanWord(0, 16), Copy, 0});
    frame.builder.Add(0, 0, ControlRecord(ControlOp::NearestRow));
    frame.builder.Add(0, 0, ControlRecord(ControlOp::CopyVisibleSpans, 0xFFFFFFFF, 1));
    frame.builder.Add(0, 0, ControlRecord(ControlOp::CopyVisibleSpans, 0xFFFFFFFF, 0));
    frame.Run();
    for (U32 column = 0; column < 16; ++column)
        EXPECT_EQ(frame.target[column], column >= 3 && column < 8 ? frame.source[column] : 0xEEEEEEEE) << column;
}

// Commands that would read or write what they may not are refused; nothing else changes.
TEST(DrawOpInterpreter, RefusesUnsafeCommands)
{
    struct Row
    {
        const char* what;
        DrawCommand command;
    };
    const Row rows[] = {
        {"operation above 162", DrawCommand{SourceWord(0), SpanWord(0, 4), 300 | FlagTargetRow, 0}},
        {"control record from a span", DrawCommand{SourceWord(0), SpanWord(0, 4), ControlOp::CopyVisibleSpans | FlagTargetRow, 0}},
        {"end of row from a span", DrawCommand{SolidSource, SpanWord(0, 4), ControlOp::EndOfRow | FlagTargetRow, 0}},
        {"source index out of range", DrawCommand{SourceWord(7), SpanWord(0, 4), Copy | FlagTargetRow, 0}},
        {"span longer than its source", DrawCommand{SourceWord(0), SpanWord(0, 65), Copy | FlagTargetRow, 0}},
        {"palette index out of range", DrawCommand{SourceWord(0), SpanWord(0, 4), Copy | FlagTargetRow | FlagPalette, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Frame frame(8);
        frame.builder.Add(0, 0, row.command);
        frame.builder.Add(0, 0, ToTarget(4, 1));
        frame.Run();
        EXPECT_EQ(frame.target, (std::vector<U32>{0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, frame.source[0],
                                                  0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE}));
    }
}

// Rows wider than 4096 pixels: the row buffers widen to hold them, scratch rows, the view's rows
// and the picture row alike.
TEST(DrawOpInterpreter, RowBuffersWidenToTheWidestRow)
{
    Frame frame(4200);
    frame.source.resize(300, 0xFF123456);
    frame.sources[0] = DrawSource{frame.source.data(), frame.source.size()};
    frame.viewWidth = 5000;
    frame.scaledWidth = 5000;
    for (U32 j = 0; j < 5000; ++j)
        frame.columns.push_back(j << 18);
    frame.rowTable = {0xFF};
    frame.blocks = {RowParameterBlock{4080u | (30u << 16)}};
    constexpr U32 Xor = 9;
    // Through a scratch row past column 4096.
    frame.builder.Add(0, 0, ToTarget(4000, 200));
    frame.builder.Add(0, 0, DrawCommand{SourceWord(0), SpanWord(4000, 200), Copy | FlagTargetRow | Routing(0, 0, 2), 0});
    frame.builder.Add(0, 0, DrawCommand{SolidSource, SpanWord(4050, 100),
                                        Xor | FlagTargetRow | FlagReadTarget | Routing(2, 1, 1), 0});
    // A view span past column 4096 reaches the picture row through the scaling record, and 510
    // copies it out.
    frame.builder.Add(0, 0, DrawCommand{SourceWord(0), SpanWord(4090, 10), Copy, 0});
    frame.builder.Add(0, 0, ControlRecord(ControlOp::NearestRow));
    frame.builder.Add(0, 0, ControlRecord(ControlOp::CopyVisibleSpans));
    frame.Run();
    EXPECT_GE(frame.interpreter->RowWidth(), 5005u);
    EXPECT_EQ(frame.target[3999], 0xEEEEEEEEu);
    EXPECT_EQ(frame.target[4000], frame.source[0]);
    for (const U32 x : {4050u, 4079u, 4110u, 4149u})
        EXPECT_EQ(frame.target[x], 0u) << x; // XOR of equal pixels
    EXPECT_EQ(frame.target[4089], 0u);       // the view's row where nothing was drawn
    EXPECT_EQ(frame.target[4090], frame.source[0]);
    EXPECT_EQ(frame.target[4099], frame.source[9]);
    EXPECT_EQ(frame.target[4150], frame.source[150]);
    EXPECT_EQ(frame.target[4199], frame.source[199]);
}

// Layouts that cannot be walked safely are refused before anything is drawn.
TEST(DrawOpInterpreter, RefusesBrokenLayouts)
{
    Frame frame(8);
    frame.builder.Add(0, 0, ToTarget(0, 1));
    InterpreterCall call = frame.Call();
    using Break = void (*)(InterpreterCall&);
    const Break breaks[] = {Break([](InterpreterCall& c) { c.layerStride = 0; }),
                               [](InterpreterCall& c) { c.rowStride = 8; },
                               [](InterpreterCall& c) { c.bufferSize += 16; },
                               [](InterpreterCall& c) { c.targetRows = 0; }};
    for (const Break broken : breaks) {
        InterpreterCall copy = call;
        broken(copy);
        frame.interpreter->Run(copy);
        EXPECT_EQ(frame.target[0], 0xEEEEEEEEu);
    }
    frame.interpreter->Run(call);
    EXPECT_EQ(frame.target[0], frame.source[0]);
}

// A row that runs out of records without an end-of-row record ends where its slots end.
TEST(DrawOpInterpreter, UnclosedRowsEndAtTheirLastSlot)
{
    std::vector<DrawCommand> buffer(2 * 4, ToTarget(0, 1));
    std::vector<U32> target(16, 0xEEEEEEEE);
    std::vector<U32> source(4, 0xFF000001);
    const DrawSource entry{source.data(), 4};
    InterpreterCall call;
    call.commandBuffer = buffer.data();
    call.rowStride = 4 * sizeof(DrawCommand);
    call.bufferSize = 8 * sizeof(DrawCommand);
    call.targetRow = target.data();
    call.targetPitch = 8;
    call.targetWidth = 8;
    call.targetRows = 2;
    call.layerStride = call.rowStride;
    call.tables.sources = &entry;
    call.tables.sourceCount = 1;
    auto interpreter = std::make_unique<DrawOpInterpreter>();
    interpreter->Run(call);
    EXPECT_EQ(target[0], 0xFF000001u);
    EXPECT_EQ(target[8], 0xFF000001u);
}

// The extension behind a command of operations 143 to 150 is stepped over with its command,
// drawn or skipped, never read as a command of its own.
TEST(DrawOpInterpreter, ExtensionsAreSteppedOverWithTheirCommand)
{
    for (const S32 x : {0, -20}) {
        SCOPED_TRACE(x);
        Frame frame(8);
        const DrawCommand lookalike = ToTarget(0, 8);
        CommandExtension extension;
        std::memcpy(extension.bytes.data(), &lookalike, sizeof lookalike);
        frame.builder.Add(0, 0, DrawCommand{SourceWord(0), SpanWord(x, 4), 143 | FlagTargetRow, 0});
        frame.builder.AddExtension(0, 0, extension);
        frame.builder.Add(0, 0, ToTarget(7, 1));
        frame.Run();
        // Read as a command, the extension would have copied the source over columns 4 to 6.
        for (U32 column = 4; column < 7; ++column)
            EXPECT_EQ(frame.target[column], 0xEEEEEEEEu);
        EXPECT_EQ(frame.target[7], frame.source[0]);
    }
}
