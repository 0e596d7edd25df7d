#include "PhazonFixture.h"

#include <gtest/gtest.h>

namespace
{
// The intervals of a row's occluder block, up to the record that ends it.
std::vector<std::array<S32, 2>> Intervals(const CPhazon& mode, S32 row, S32 window)
{
    std::vector<std::array<S32, 2>> out;
    for (const OccluderRecord* r = mode.OccluderBlock(row, window); r->x1 < r->x2; ++r)
        out.push_back({r->x1, r->x2});
    return out;
}

TEST(CPhazonCompose, ScreenDrawingMatchesADirectDrawing)
{
    constexpr S32 W = 32, H = 12;
    const std::vector<U32> sprite = SpritePixels();
    BitmapPtr bitmap = MakeBitmap32(5, 3, sprite.data());
    BitmapPtr target = MakeBitmap32(W, H);

    CPhazon mode;
    SetUpMode(mode, W, H);
    Reference expected(W, H, 0);
    for (S32 frame = 0; frame < 2; ++frame) { // the second frame reuses every container
        mode.BeginFrame();
        mode.RectFill(FullPlane, 1, 0, 0, W - 1, H - 1, 0xFF203040, 1, 0);
        mode.RectFill(ClipRect{4, 2, 12, 6}, 1, 0, 0, 20, 20, 0xFF00FF00, 1, 0);
        mode.Line(FullPlane, 1, 20, 1, 2, 1, 0xFFFF0000, 1, 0);
        for (const U32 mirror : {0u, 1u, 2u, 3u})
            mode.DrawBitmap(ClipRect{0, 0, 30, H}, 1, bitmap.get(), 7 * S32(mirror) - 1, 7, 0, 2, ReadTarget,
                            mirror);
        mode.DrawBitmap(FullPlane, 1, bitmap.get(), 28, 0, 0, 1, ReadTarget, 0); // cut by the row's end
        mode.Compose(target.get());
    }

    expected.Fill(0, 0, W - 1, H - 1, 0xFF203040);
    expected.Fill(4, 2, 11, 5, 0xFF00FF00);
    expected.Fill(2, 1, 20, 1, 0xFFFF0000);
    for (S32 mirror = 0; mirror < 4; ++mirror)
        for (S32 j = 0; j < 3; ++j)
            for (S32 i = 0; i < 5; ++i) {
                const S32 si = (mirror & 1) ? 4 - i : i, sj = (mirror & 2) ? 2 - j : j;
                const S32 x = 7 * mirror - 1 + i;
                if (x >= 0 && x < 30 && !Transparent(sprite[sj * 5 + si]))
                    expected.Put(x, 7 + j, sprite[sj * 5 + si]);
            }
    for (S32 j = 0; j < 3; ++j)
        for (S32 i = 0; i < 4; ++i)
            expected.Put(28 + i, j, sprite[j * 5 + i]);
    ExpectSame(target.get(), expected);
}

TEST(CPhazonCompose, GamePictureIsScaledIntoTheVisibleSpans)
{
    constexpr S32 W = 24, H = 10, GW = 6, GH = 3, K = 2, PX = 4, TOP = 2;
    const std::vector<U32> sprite = SpritePixels();
    BitmapPtr bitmap = MakeBitmap32(5, 3, sprite.data());
    BitmapPtr target = MakeBitmap32(W, H);

    CPhazon mode;
    SetUpMode(mode, W, H, GW, GH, K, PX, TOP, true);
    mode.RectFill(FullPlane, 1, 0, 0, W - 1, H - 1, 0xFF102030, 1, 0);
    mode.RectFill(FullPlane, 0, 0, 0, GW - 1, GH - 1, 0xFF445566, 1, 0);
    mode.DrawBitmap(FullPlane, 0, bitmap.get(), 2, 1, 0, 2, 0, 1); // mirrored, cut by the game's right edge
    mode.ExcludeRect(8, 4, 12, 6);                                 // a window over the picture
    mode.Compose(target.get());

    std::vector<U32> game(GW * GH, 0xFF445566);
    for (S32 j = 0; j < 2; ++j)
        for (S32 i = 0; i < 5; ++i) {
            const S32 x = 2 + i;
            const U32 p = sprite[j * 5 + (4 - i)];
            if (x < GW && !Transparent(p))
                game[(1 + j) * GW + x] = p;
        }
    Reference expected(W, H, 0xFF102030);
    for (S32 y = 0; y < GH * K; ++y)
        for (S32 x = 0; x < GW * K; ++x) {
            const S32 sx = PX + x, sy = TOP + y;
            if (!(sx >= 8 && sx < 12 && sy >= 4 && sy < 6))
                expected.Put(sx, sy, game[(y / K) * GW + x / K]);
        }
    ExpectSame(target.get(), expected);
}

TEST(CPhazonCompose, WindowsInFrontCutTheSpansOfTheWindowBehind)
{
    constexpr S32 W = 40, H = 4;
    std::vector<U32> row(30, 0xFF0000AA);
    for (U32 i = 0; i < row.size(); ++i)
        row[i] += i << 8;
    BitmapPtr bitmap = MakeBitmap32(30, 1, row.data());
    BitmapPtr target = MakeBitmap32(W, H);

    CPhazon mode;
    SetUpMode(mode, W, H);
    // Four windows; the three in front of window 0 lie side by side, registered right to left.
    mode.SelectLayer(0x8000 | 4);
    mode.MarkWindowRect(26, 0, 30, 4); // window 3
    mode.MarkWindowRect(16, 0, 20, 4); // window 2
    mode.MarkWindowRect(6, 0, 10, 4);  // window 1
    const OccluderRecord* block = mode.OccluderBlock(1, 0);
    EXPECT_EQ((std::array<S32, 6>{block[0].x1, block[0].x2, block[1].x1, block[1].x2, block[2].x1, block[2].x2}),
              (std::array<S32, 6>{6, 10, 16, 20, 26, 30}));
    EXPECT_GE(block[3].x1, block[3].x2);

    mode.RectFill(FullPlane, 1, 0, 0, W - 1, H - 1, 0xFF000000, 1, 0);
    mode.SelectLayer(0);
    mode.DrawBitmap(FullPlane, 1, bitmap.get(), 2, 1, 0, 1, 0, 1);
    mode.SelectLayer(U32(-1));
    mode.Compose(target.get());

    Reference expected(W, H, 0xFF000000);
    for (S32 i = 0; i < 30; ++i) {
        const S32 x = 2 + i;
        const BIT covered = (x >= 6 && x < 10) || (x >= 16 && x < 20) || (x >= 26 && x < 30);
        if (!covered)
            expected.Put(x, 1, row[29 - i]);
    }
    ExpectSame(target.get(), expected);
}

TEST(CPhazonCompose, OccluderBlocksMergeAndStayBounded)
{
    CPhazon mode;
    SetUpMode(mode, 200, 3);
    mode.SelectLayer(0x8000 | 4);
    mode.MarkWindowRect(10, 0, 20, 2); // window 3 in front of 2
    mode.MarkWindowRect(20, 1, 30, 3); // window 2 touches it on row 1
    mode.MarkWindowRect(50, 0, 40, 3); // window 1: empty, block 0 copies block 1
    const auto intervals = [&](S32 row, S32 window) { return Intervals(mode, row, window); };
    using Spans = std::vector<std::array<S32, 2>>;
    EXPECT_EQ(intervals(0, 2), (Spans{{10, 20}}));
    EXPECT_EQ(intervals(1, 1), (Spans{{10, 30}}));
    EXPECT_EQ(intervals(2, 1), (Spans{{20, 30}}));
    EXPECT_EQ(intervals(1, 0), intervals(1, 1));
    EXPECT_TRUE(intervals(0, 3).empty());

    // More windows than blocks: the 32 blocks hold windows 0 to 31, block 0 the 31 in front.
    mode.BeginFrame();
    mode.SelectLayer(0x8000 | 40);
    for (S32 w = 39; w >= 1; --w)
        mode.MarkWindowRect(w * 5, 0, w * 5 + 2, 3);
    const Spans row = intervals(0, 0);
    EXPECT_EQ(row.size(), 31u);
    EXPECT_EQ(row.back(), (std::array<S32, 2>{155, 157}));
    mode.SelectLayer(77);
    mode.PutPixel(FullPlane, 1, 6, 0, 1, 1, 0);
    EXPECT_EQ(mode.ListCount(0, 0), 1u);
}

// Occluders are kept from frame to frame: the window on top always starts with an empty block,
// even where an earlier frame's windows filled it, and a new screen height keeps the records of
// the rows that stay.
TEST(CPhazonCompose, OccluderBlocksLastAcrossFramesAndHeights)
{
    CPhazon mode;
    SetUpMode(mode, 100, 4);
    const auto intervals = [&](S32 row, S32 window) { return Intervals(mode, row, window); };
    using Spans = std::vector<std::array<S32, 2>>;
    for (S32 frame = 0; frame < 3; ++frame) {
        mode.BeginFrame();
        mode.SelectLayer(0x8000 | 3);
        mode.MarkWindowRect(30, 0, 40, 4); // window 2 in front of 1
        mode.MarkWindowRect(10, 1, 20, 3); // window 1 in front of 0
        EXPECT_EQ(intervals(1, 0), (Spans{{10, 20}, {30, 40}}));
        EXPECT_EQ(intervals(0, 0), (Spans{{30, 40}}));
        EXPECT_TRUE(intervals(2, 2).empty());
    }
    // One window now: block 0, filled above, is its empty top block again, on every frame.
    for (S32 frame = 0; frame < 2; ++frame) {
        mode.BeginFrame();
        mode.SelectLayer(0x8000 | 1);
        for (S32 r = 0; r < 4; ++r)
            EXPECT_TRUE(intervals(r, 0).empty()) << "row " << r;
        mode.SelectLayer(0);
        mode.RectFill(FullPlane, 1, 0, 1, 99, 1, 0xFF000000, 1, 0);
        EXPECT_EQ(mode.ListCount(0, 1), 1u);
    }
    // Windows registered again, then a taller and a shorter screen: each row keeps its records.
    mode.BeginFrame();
    mode.SelectLayer(0x8000 | 2);
    mode.MarkWindowRect(50, 0, 60, 4);
    SetUpMode(mode, 100, 7);
    for (S32 r = 0; r < 4; ++r)
        EXPECT_EQ(intervals(r, 0), (Spans{{50, 60}})) << "row " << r;
    EXPECT_TRUE(intervals(5, 0).empty());
    SetUpMode(mode, 100, 2);
    EXPECT_EQ(intervals(1, 0), (Spans{{50, 60}}));
    mode.SelectLayer(0x8000 | 1);
    EXPECT_TRUE(intervals(1, 0).empty());
}

TEST(CPhazonCompose, ExcludedRectanglesSplitTheVisibleSpans)
{
    CPhazon mode;
    SetUpMode(mode, 640, 12, 64, 4, 10, 0, 0, true); // picture 640 x 40 clamped to 12 rows
    using Spans = std::vector<std::array<S32, 2>>;
    mode.ExcludeRect(100, 0, 200, 10);
    EXPECT_EQ(mode.VisibleSpans(3), (Spans{{0, 100}, {200, 640}}));
    mode.ExcludeRect(50, 0, 250, 10);
    EXPECT_EQ(mode.VisibleSpans(3), (Spans{{0, 50}, {250, 640}}));
    EXPECT_EQ(mode.VisibleSpans(10), (Spans{{0, 640}}));
    // Every frame starts from whole rows, also after frames that cut none.
    for (S32 frame = 0; frame < 2; ++frame) {
        mode.BeginFrame();
        EXPECT_EQ(mode.VisibleSpans(3), (Spans{{0, 640}}));
    }
    mode.ExcludeRect(100, 0, 200, 10);

    for (S32 k = 0; k < 40; ++k)
        mode.ExcludeRect(300 + 8 * k, 11, 304 + 8 * k, 12);
    mode.PackVisibleSpans_();
    const RowParameterBlock& block = mode.SpanBlock(11);
    EXPECT_EQ(block[0], 616u | (24u << 16)); // rightmost first
    EXPECT_EQ(block[30], U32(304 + 8 * 9) | (4u << 16));
    EXPECT_EQ(block[31], 0u);
}

// Frames with nothing drawn write nothing and, once one was composed, are not run again; their
// lists still read as composed, and the next drawing composes in full onto the kept pixels.
TEST(CPhazonCompose, EmptyFramesComposeNothingAndKeepTheirLists)
{
    constexpr S32 W = 24, H = 6;
    BitmapPtr target = MakeBitmap32(W, H);
    CPhazon mode;
    SetUpMode(mode, W, H);
    const auto fill = [&] { mode.RectFill(FullPlane, 1, 2, 1, 9, 3, 0xFF336699, 1, 0); };
    mode.BeginFrame();
    fill();
    mode.Compose(target.get());
    EXPECT_EQ(mode.ComposedRowCount(), 3);
    Reference expected(W, H, 0);
    expected.Fill(2, 1, 9, 3, 0xFF336699);

    U64 commands = 0;
    for (S32 frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        mode.BeginFrame();
        mode.Compose(target.get());
        EXPECT_EQ(mode.ComposedRowCount(), 0);
        for (S32 r = 0; r < H; ++r)
            EXPECT_EQ(ListOps(mode, 0, r), std::vector<U32>{ControlOp::EndOfRow});
        if (frame > 0) {
            EXPECT_EQ(mode.CommandCount(), commands);
        }
        commands = mode.CommandCount();
        ExpectSame(target.get(), expected);
    }
    EXPECT_EQ(commands, U64(H));

    mode.BeginFrame();
    // Drawn again: composed, and what it draws lands on the kept pixels.
    fill();
    mode.RectFill(FullPlane, 1, 12, 4, 14, 4, 0xFFAA0000, 1, 0);
    mode.Compose(target.get());
    EXPECT_EQ(mode.ComposedRowCount(), 4);
    expected.Fill(12, 4, 14, 4, 0xFFAA0000);
    ExpectSame(target.get(), expected);

    // Forgotten rows are never taken as composed by an empty frame.
    mode.BeginFrame();
    mode.Compose(target.get());
    mode.ForgetComposedRows();
    mode.BeginFrame();
    mode.Compose(target.get());
    EXPECT_EQ(mode.ComposedRowCount(), 0);
    EXPECT_EQ(mode.CommandCount(), U64(H));
}
} // namespace

// A rectangle one pixel wide or high is a line over both corners, also where it starts above or
// left of the game view: the level's origin cross at the view's corner shows 17 pixels an arm.
TEST(CPhazonCompose, ThinRectanglesReachBothEnds)
{
    constexpr S32 W = 40, H = 30, GW = 40, GH = 30;
    constexpr U32 Grey = 0xFF303030, Marker = 0xFF0094FF;
    BitmapPtr target = MakeBitmap32(W, H);
    CPhazon mode;
    SetUpMode(mode, W, H, GW, GH, 1, 0, 0, true);
    mode.RectFill(FullPlane, 0, 0, 0, GW - 1, GH - 1, Grey, 1, 0);
    mode.Rect(FullPlane, 0, -16, 0, 16, 0, Marker, 1, 0);
    mode.Rect(FullPlane, 0, 0, -16, 0, 16, Marker, 1, 0);
    mode.Rect(FullPlane, 0, 30, 5, 30, 9, Marker, 1, 0);
    mode.Compose(target.get());

    Reference expected(W, H, Grey);
    expected.Fill(0, 0, 16, 0, Marker);
    expected.Fill(0, 0, 0, 16, Marker);
    expected.Fill(30, 5, 30, 9, Marker);
    ExpectSame(target.get(), expected);
}
