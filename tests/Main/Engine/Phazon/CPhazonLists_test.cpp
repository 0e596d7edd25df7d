/*
 * Checks the command lists that drawing calls leave behind, one for each layer and row, rather
 * than composed pixels. A drawing call cuts its shape to the clip and the row and appends records
 * at once; Compose then adds the control records that close the lists, so tests of those compose
 * first, while the others read the lists right after drawing. BeginFrame empties the lists between
 * steps, and SetViewport sizes them, which decides how many records fit.
 */
#include "PhazonFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// What ListOps gives for the drawing records compared here, whether their op is 1 or 3.
constexpr U32 Span = 0;

TEST(CPhazonLists, IntegerScaleFixtureMatchesTheKnownTables)
{
    // Two game rows at scale 3 give 2 * 3 = 6 entries in the row table; the row map has one entry
    // more than the game has rows.
    const ViewportScaling::Tables s = IntegerScaling(4, 2, 3, 0);
    EXPECT_EQ(s.rowTable, (std::vector<U32>{0x2FFFF, 0xFFFF, 0x2FFFF, 0, 0x10000, 0x10000}));
    EXPECT_EQ(s.gameRowMap, (std::vector<U32>{0, 2, 6}));
}

TEST(CPhazonLists, RowsCloseWithTheirControlRecordsInOrder)
{
    // Inactive viewport: screen spans, then 511 alone.
    CPhazon inactive;
    SetUpMode(inactive, 16, 8, 4, 2, 2, 4, 2, false);
    inactive.RectFill(FullPlane, 1, 0, 3, 15, 3, 0xFF112233, 1, 0);
    // A fill in game space is dropped while the viewport is inactive, so row 0 ends up with its
    // closing record alone.
    inactive.RectFill(FullPlane, 0, 0, 0, 3, 1, 0xFF112233, 1, 0);
    inactive.Compose(MakeBitmap32(16, 8).get());
    EXPECT_EQ(ListOps(inactive, 0, 3), (std::vector<U32>{Span, ControlOp::EndOfRow}));
    EXPECT_EQ(ListOps(inactive, 0, 0), (std::vector<U32>{ControlOp::EndOfRow}));

    // Active, integer scale 2 of a 4 x 2 game at row 2: picture rows 2..5, 508 on row 6.
    CPhazon active;
    SetUpMode(active, 16, 8, 4, 2, 2, 4, 2, true);
    active.RectFill(FullPlane, 1, 0, 2, 15, 2, 0xFF112233, 1, 0);
    active.Compose(MakeBitmap32(16, 8).get());
    EXPECT_EQ(ListOps(active, 0, 1), (std::vector<U32>{ControlOp::EndOfRow}));
    // Row 2 is both filled and part of the picture. The fill was queued while drawing and the
    // control records follow at Compose, so the picture is copied over the fill.
    EXPECT_EQ(ListOps(active, 0, 2),
              (std::vector<U32>{Span, ControlOp::NearestRow, ControlOp::CopyVisibleSpans, ControlOp::EndOfRow}));
    EXPECT_EQ(ListOps(active, 0, 5),
              (std::vector<U32>{ControlOp::NearestRow, ControlOp::CopyVisibleSpans, ControlOp::EndOfRow}));
    EXPECT_EQ(ListOps(active, 0, 6), (std::vector<U32>{ControlOp::ClearAccumulationRow, ControlOp::EndOfRow}));
    EXPECT_EQ(DecodeList(active, 0, 2)[2].parameter, 2u); // 510 names its row's span block
    EXPECT_EQ(active.GetViewRect(), (ClipRect{4, 2, 12, 6}));

    // Box scaling with three layers: 504 behind each game row, 503 ending the lower layers.
    CPhazon boxed;
    // A 4 x 4 game shrunk to 2 x 2 on an 8 x 4 screen.
    boxed.SetViewport(4, 4, 0, 0, 2, 2, 8, 4, 0);
    ASSERT_EQ(boxed.ScaleVariant(), 3);
    ASSERT_EQ(boxed.Scaling().gameRowMap, (std::vector<U32>{0, (1u << 16) | 0, (2u << 16) | 0, (1u << 16) | 1, 2}));
    boxed.SetViewportActive(true);
    boxed.BeginFrame();
    boxed.Compose(MakeBitmap32(8, 4).get());
    EXPECT_EQ(ListOps(boxed, 0, 0), (std::vector<U32>{ControlOp::AccumulateRow6Tap, ControlOp::EndOfLayer}));
    EXPECT_EQ(ListOps(boxed, 1, 0), (std::vector<U32>{ControlOp::AccumulateRow6Tap, ControlOp::EndOfLayer}));
    // Four game rows give four accumulating records: one each in layers 0 and 1 and two here, the
    // second behind the copy. On this row only the last layer copies spans and closes with
    // EndOfRow.
    EXPECT_EQ(ListOps(boxed, 2, 0),
              (std::vector<U32>{ControlOp::AccumulateRow6Tap, ControlOp::CopyVisibleSpans,
                                ControlOp::AccumulateRow6Tap, ControlOp::EndOfRow}));
    EXPECT_EQ(ListOps(boxed, 2, 1), (std::vector<U32>{ControlOp::CopyVisibleSpans, ControlOp::EndOfRow}));
    EXPECT_EQ(ListOps(boxed, 2, 2), (std::vector<U32>{ControlOp::ClearAccumulationRow, ControlOp::EndOfRow}));
}

TEST(CPhazonLists, LinesAndRectanglesBecomeSolidSpans)
{
    CPhazon mode;
    SetUpMode(mode, 32, 16);
    // Drawn from right to left with both ends included: the span starts at the smaller end and has
    // 5 - 1 + 1 = 5 pixels.
    mode.Line(FullPlane, 1, 5, 3, 1, 3, 0xFFABCDEF, 1, 0);
    auto row3 = DecodeList(mode, 0, 3);
    ASSERT_EQ(row3.size(), 1u);
    EXPECT_EQ(row3[0].kind, "solid");
    EXPECT_EQ(row3[0].x, 1);
    EXPECT_EQ(row3[0].length, 5);
    EXPECT_EQ(row3[0].parameter, 0xFFABCDEFu);
    EXPECT_TRUE(row3[0].screen);

    // Outline: corners twice; a one-column fill; nothing for reversed corners.
    mode.BeginFrame();
    mode.Rect(FullPlane, 1, 2, 2, 6, 4, 1, 1, 0);
    EXPECT_EQ(DecodeList(mode, 0, 2).size(), 3u); // left, right, top
    EXPECT_EQ(DecodeList(mode, 0, 3).size(), 2u);
    mode.BeginFrame();
    mode.RectFill(FullPlane, 1, 10, 1, 10, 2, 1, 1, 0);
    mode.RectFill(FullPlane, 1, 10, 1, 9, 2, 1, 1, 0);
    EXPECT_EQ(DecodeList(mode, 0, 1).size(), 1u);
    EXPECT_EQ(DecodeList(mode, 0, 1)[0].length, 1);

    // A slope goes pixel by pixel, one span per visited pixel.
    mode.BeginFrame();
    mode.Line(FullPlane, 1, 0, 0, 3, 3, 1, 1, 0);
    for (S32 r = 0; r < 4; ++r) {
        const auto pixels = DecodeList(mode, 0, r);
        ASSERT_EQ(pixels.size(), 1u) << r;
        EXPECT_EQ(pixels[0].x, r);
        EXPECT_EQ(pixels[0].length, 1);
    }
    // A circle stays inside its box and inside the clip.
    mode.BeginFrame();
    // Centre 8 and radius 4 reach from 4 to 12 both ways; the clip's right edge 8 lies outside,
    // which leaves columns 4 to 7.
    mode.Circle(ClipRect{0, 0, 8, 16}, 1, 8, 8, 4, 1, 1, 0);
    for (S32 r = 0; r < 16; ++r)
        for (const Decoded& d : DecodeList(mode, 0, r)) {
            EXPECT_GE(r, 4);
            EXPECT_LE(r, 12);
            EXPECT_LT(d.x, 8);
            EXPECT_GE(d.x, 4);
        }
}

TEST(CPhazonLists, SpansAreCutToTheRow)
{
    CPhazon mode;
    SetUpMode(mode, 32, 4);
    mode.RectFill(FullPlane, 1, -3, 0, 1, 0, 7, 1, 0);
    // The clip is far wider than the 32 columns, so the row itself has to cut: 20 to 31 is 12
    // pixels. On row 2 the start lies past the row, and the end 65540 kept in 16 bits would read
    // as 4.
    mode.RectFill(ClipRect{-100000, 0, 100000, 4}, 1, 20, 1, 99999, 1, 7, 1, 0);
    mode.RectFill(ClipRect{-100000, 0, 100000, 4}, 1, 65530, 2, 65540, 2, 7, 1, 0);
    const auto a = DecodeList(mode, 0, 0), b = DecodeList(mode, 0, 1);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].x, 0);
    EXPECT_EQ(a[0].length, 2);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].x, 20);
    EXPECT_EQ(b[0].length, 12);
    EXPECT_TRUE(DecodeList(mode, 0, 2).empty()); // would have wrapped to the left edge
}

TEST(CPhazonLists, MirroredBitmapRows)
{
    std::vector<U32> pixels(16 * 2);
    for (U32 i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000 | i;
    BitmapPtr bitmap = MakeBitmap32(16, 2, pixels.data());
    const auto* row0 = reinterpret_cast<const U32*>(bitmap->line[0]);
    const auto* row1 = reinterpret_cast<const U32*>(bitmap->line[1]);
    struct Case
    {
        U32 mirror;
        const U32* firstRowSource;
        const U32* secondRowSource;
    };
    // Drawn at -4, the 16 pixel row loses four columns. Unmirrored, column 0 shows source pixel 4.
    // Mirrored, it shows pixel 15 - 4 = 11 and the others run down to 0; the record names the
    // lowest pixel used, hence a row start without offset.
    for (const Case& c : {Case{0, row0 + 4, row1 + 4}, Case{1, row0, row1}, Case{3, row1, row0}}) {
        SCOPED_TRACE(c.mirror);
        CPhazon mode;
        SetUpMode(mode, 32, 4);
        mode.DrawBitmap(ClipRect{0, 0, 32, 4}, 1, bitmap.get(), -4, 1, 0, 1, 0, c.mirror);
        const auto a = DecodeList(mode, 0, 1), b = DecodeList(mode, 0, 2);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].kind, "span");
        EXPECT_EQ(a[0].x, 0);
        EXPECT_EQ(a[0].length, 12);
        // Only the left-right bit goes into the record; the top-bottom bit is settled by which
        // source row each list gets.
        EXPECT_EQ(a[0].mirror, BIT(c.mirror & 1));
        EXPECT_EQ(a[0].source, c.firstRowSource);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].source, c.secondRowSource);
    }
}

TEST(CPhazonLists, ColourWordRecordsPrecedeScreenBitmapRows)
{
    BitmapPtr bitmap = MakeBitmap32(4, 2);
    struct Case
    {
        BIT setColour;
        U32 op;
        std::vector<U32> row;
    };
    // Of these cases only a set colour together with op 3 needs the colour record; op 1 goes
    // without it even when a colour is set.
    const Case cases[] = {
        {false, 3, {Span}},
        {true, 3, {ControlOp::SetBackdropColor, Span}},
        {true, 1, {Span}},
    };
    for (const Case& c : cases) {
        CPhazon mode;
        SetUpMode(mode, 16, 4);
        if (c.setColour)
            mode.SetDrawColor(0xFF808080);
        mode.DrawBitmap(FullPlane, 1, bitmap.get(), 0, 0, 0, c.op, 0, 0);
        for (S32 r = 0; r < 2; ++r)
            EXPECT_EQ(ListOps(mode, 0, r), c.row) << c.op << " " << c.setColour;
        if (c.row.size() == 2) {
            const Decoded record = DecodeList(mode, 0, 0)[0];
            EXPECT_EQ(record.parameter, 0xFF808080u);
            // The colour stands in both the span word and the parameter, so a change to this
            // record has to keep the two alike.
            EXPECT_EQ(mode.CommandAt(0, 0, 0)->span, 0xFF808080u);
        }
    }
}

TEST(CPhazonLists, ExtraRecordsFollowOnlyTheToneOperations)
{
    CPhazon mode;
    SetUpMode(mode, 16, 4);
    mode.SetExtraParams(1, 2, 3, 4);
    // Slots after the three calls: 0 the first pixel, 1 its extra record, 2 the op 3 pixel, which
    // gets none although parameters are set, 3 the pixel drawn after clearing, 4 its unset record.
    mode.PutPixel(FullPlane, 1, 0, 0, 9, 145, 0);
    mode.PutPixel(FullPlane, 1, 1, 0, 9, 3, 0);
    mode.ClearExtraParams();
    mode.PutPixel(FullPlane, 1, 2, 0, 9, 145, 0);
    const auto row = DecodeList(mode, 0, 0);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[1].kind, "extra");
    // The four arguments fill the record's four words in order. The 3 in opWord is data here, not
    // an op, so code that walks a list must not take this slot for a command.
    const DrawCommand extra = *mode.CommandAt(0, 0, 1);
    EXPECT_EQ((std::array<U32, 4>{extra.source, extra.span, extra.opWord, extra.parameter}),
              (std::array<U32, 4>{1, 2, 3, 4}));
    EXPECT_EQ(row[2].op, 3u);
    EXPECT_EQ(row[3].op, 145u);
    // Cleared: the interpreter still steps over one slot, so the unset record stands there.
    EXPECT_EQ(mode.CommandAt(0, 0, 4)->source, 0xFFFFFFFFu);
    EXPECT_EQ(mode.CommandAt(0, 0, 4)->parameter, 0xFFFFFFFFu);
    EXPECT_EQ(mode.ListCount(0, 0), 5u);
}

TEST(CPhazonLists, RefusedOperations)
{
    CPhazon mode;
    SetUpMode(mode, 16, 4, 4, 2, 1, 0, 0, false);
    BitmapPtr bitmap = MakeBitmap32(4, 1);
    mode.SetDrawColor(0xFF808080);
    // 163 is one past the highest op that can be queued. 511 on the next line is the value of
    // EndOfRow: let through, it would end the row early.
    mode.RectFill(FullPlane, 1, 0, 0, 3, 0, 1, 163, 0);
    mode.DrawBitmap(FullPlane, 1, bitmap.get(), 0, 1, 0, 511, 0, 0);
    mode.PutPixel(FullPlane, 0, 0, 0, 1, 1, 0); // game space while the viewport is off
    const U32 palette = FlagPalette >> 10;
    mode.DrawBitmap(FullPlane, 1, bitmap.get(), 0, 2, 0, 1, palette, 0); // no palette attached
    for (S32 r = 0; r < 4; ++r)
        EXPECT_EQ(mode.ListCount(0, r), 0u) << r;

    // Static, so the table outlives the mode that is given its address. The index returned goes
    // into DrawBitmap, and the call refused above is then queued.
    static PaletteTable table{};
    const U32 index = mode.AttachPalette(&table);
    mode.DrawBitmap(FullPlane, 1, bitmap.get(), 0, 2, index, 1, palette, 0);
    EXPECT_EQ(mode.ListCount(0, 2), 1u);
}

// Every queued primitive refuses an op above 162, and a palette flag with no palette attached.
TEST(CPhazonLists, EveryPrimitiveRefusesBadOperations)
{
    BitmapPtr bitmap = MakeBitmap32(4, 4);
    using Draw = void (*)(CPhazon&, BITMAP*, U32 op, U32 opFlags);
    // Lambdas without captures turn into plain function pointers, so one loop runs the same checks
    // on each; a primitive is covered only if it has an entry here.
    const Draw draws[] = {
        [](CPhazon& m, BITMAP*, U32 op, U32 f) { m.PutPixel(FullPlane, 1, 1, 1, 1, op, f); },
        [](CPhazon& m, BITMAP*, U32 op, U32 f) { m.Line(FullPlane, 1, 0, 0, 5, 3, 1, op, f); },
        [](CPhazon& m, BITMAP*, U32 op, U32 f) { m.Circle(FullPlane, 1, 4, 4, 3, 1, op, f); },
        [](CPhazon& m, BITMAP*, U32 op, U32 f) { m.Arc(FullPlane, 1, 4, 4, 0, 128 << 16, 3, 1, op, f); },
        [](CPhazon& m, BITMAP*, U32 op, U32 f) { m.Rect(FullPlane, 1, 0, 0, 5, 5, 1, op, f); },
        [](CPhazon& m, BITMAP*, U32 op, U32 f) { m.RectFill(FullPlane, 1, 0, 0, 5, 5, 1, op, f); },
        [](CPhazon& m, BITMAP* b, U32 op, U32 f) { m.DrawBitmap(FullPlane, 1, b, 0, 0, 1, op, f, 0); },
        [](CPhazon& m, BITMAP* b, U32 op, U32 f) { m.GradientH(FullPlane, 1, b, 0, 6, 0, op, f); },
        [](CPhazon& m, BITMAP* b, U32 op, U32 f) { m.GradientV(FullPlane, 1, b, 0, 6, 0, op, f); },
        [](CPhazon& m, BITMAP* b, U32 op, U32 f) { m.BarH(FullPlane, 1, b, 0, 12, 0, op, f); },
    };
    for (size_t k = 0; k < std::size(draws); ++k) {
        SCOPED_TRACE(k);
        CPhazon mode;
        SetUpMode(mode, 16, 8);
        // With a colour set, op 3 puts a colour record ahead of a bitmap row. Refusal has to come
        // before that, or a refused draw would still leave a record behind.
        mode.SetDrawColor(0xFF808080);
        draws[k](mode, bitmap.get(), 163, 0);
        draws[k](mode, bitmap.get(), 505, 0);
        draws[k](mode, bitmap.get(), 3, FlagPalette >> 10);
        for (S32 r = 0; r < 8; ++r)
            EXPECT_EQ(mode.ListCount(0, r), 0u) << r;
        // The same shape with a permitted op must reach the lists; otherwise the zero counts above
        // could come from a shape that misses the screen.
        draws[k](mode, bitmap.get(), 3, 0);
        U32 total = 0;
        for (S32 r = 0; r < 8; ++r)
            total += mode.ListCount(0, r);
        EXPECT_GT(total, 0u);
    }
}

TEST(CPhazonLists, FullListsDropAndGrowAtTheNextViewport)
{
    CPhazon mode;
    SetUpMode(mode, 16, 2);
    // Records beyond the 1999th are dropped and the overflow is remembered; the higher cap comes
    // only with the next SetViewport.
    for (S32 i = 0; i < 2100; ++i)
        mode.PutPixel(FullPlane, 1, 0, 0, 1, 1, 0);
    EXPECT_EQ(mode.ListCount(0, 0), 1999u);
    EXPECT_TRUE(mode.Overflowed());
    mode.Compose(MakeBitmap32(16, 2).get());
    EXPECT_EQ(ListOps(mode, 0, 0).back(), ControlOp::EndOfRow); // the reserve takes the closing record

    struct Step
    {
        S32 stride, cap;
    };
    // Each overflow earns one step of 2048 slots with 2000 more for the cap: 4096 and 4000, then
    // 6144 and 6000. The fill inside the loop overflows again, which is what makes the second
    // round grow.
    for (const Step step : {Step{4096, 4000}, Step{6144, 6000}}) {
        mode.SetViewport(0, 0, 0, 0, 0, 0, 16, 2, 0);
        EXPECT_EQ(mode.ListStride(), step.stride);
        EXPECT_EQ(mode.ListCap(), step.cap);
        EXPECT_FALSE(mode.Overflowed());
        for (S32 i = 0; i < step.cap + 10; ++i)
            mode.PutPixel(FullPlane, 1, 0, 1, 1, 1, 0);
        EXPECT_EQ(mode.ListCount(0, 1), U32(step.cap - 1));
    }
    // Growth stops at its bound however often the lists overflow.
    for (S32 tick = 0; tick < 40; ++tick) {
        mode.PutPixel(FullPlane, 1, 0, 0, 1, 1, 0);
        for (S32 i = 0; i < mode.ListCap(); ++i)
            mode.PutPixel(FullPlane, 1, 0, 0, 1, 1, 0);
        mode.SetViewport(0, 0, 0, 0, 0, 0, 16, 2, 0);
    }
    EXPECT_EQ(mode.ListStride(), CPhazon::MaxListStride);
}

// The viewport set again as it was leaves the frame's lists alone; a change of any argument or
// of the slot floor sizes them again.
TEST(CPhazonLists, ViewportSetAgainResetsOnlyWhenSomethingChanged)
{
    const std::array<S32, 9> set{32, 24, 0, 40, 640, 480, 640, 600, 0};
    const auto apply = [](CPhazon& mode, const std::array<S32, 9>& a) {
        mode.SetViewport(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    };
    // Round -1 changes nothing, 0 to 8 add one to that argument, and 9 changes the slot floor. The
    // cast matters: compared with an unsigned size, -1 would become a huge number and the loop
    // would not run.
    for (S32 changed = -1; changed <= S32(set.size()); ++changed) {
        SCOPED_TRACE(changed);
        CPhazon mode;
        apply(mode, set);
        mode.BeginFrame();
        mode.PutPixel(FullPlane, 1, 1, 1, 1, 1, 0);
        std::array<S32, 9> again = set;
        if (changed == S32(set.size()))
            mode.SetSlotStrideFloor(CPhazon::MinSlotStride * 2);
        else if (changed >= 0)
            again[U64(changed)] += 1;
        apply(mode, again);
        // The pixel drawn earlier is the mark: still counted if the lists were left alone, gone if
        // they were sized again.
        EXPECT_EQ(mode.ListCount(0, 1), changed < 0 ? 1u : 0u);
    }
}

TEST(CPhazonLists, FrameStateAndLifeCycle)
{
    CPhazon mode;
    SetUpMode(mode, 640, 600, 32, 24, 20, 0, 40, true);
    EXPECT_EQ(mode.GetViewRect()[1], 40);
    // Top 40 plus 24 game rows at scale 20 gives 40 + 480 = 520, the first row below the view.
    EXPECT_EQ(mode.GetViewRect()[3], 520);

    mode.RectFill(FullPlane, 1, 0, 0, 5, 5, 1, 1, 0);
    mode.ExcludeRect(0, 0, 10, 10);
    mode.BeginFrame();
    // A second BeginFrame in a row must do no harm: the list stays empty and row 0 is whole again
    // despite the excluded rectangle.
    mode.BeginFrame();
    EXPECT_EQ(mode.ListCount(0, 0), 0u);
    EXPECT_EQ(mode.VisibleSpans(0), (std::vector<std::array<S32, 2>>{{0, 640}}));

    mode.Reset();
    mode.BeginFrame();
    mode.PutPixel(FullPlane, 1, 1, 1, 1, 1, 0);
    mode.Compose(MakeBitmap32(640, 600).get()); // nothing sized: nothing drawn or composed
    EXPECT_EQ(mode.GetViewRect(), (ClipRect{0, 0, 0, 0}));
    // Reset dropped the sizes, so a viewport has to be set before drawing is queued again.
    mode.SetViewport(32, 24, 0, 40, 640, 480, 640, 600, 0);
    mode.BeginFrame();
    mode.PutPixel(FullPlane, 1, 1, 1, 1, 1, 0);
    EXPECT_EQ(mode.ListCount(0, 1), 1u);
}
} // namespace
