/*
 * Checks the calls that draw straight into a target bitmap, then calls that queue records in a
 * mode's row lists. The direct calls need no SetUpMode: a bare CPhazon gets source, target and
 * clip as arguments, and the result is read back pixel by pixel. The queued ones need a screen
 * size first; their lists are decoded without composing, so positions, lengths and source pointers
 * are compared rather than colours.
 */
#include "PhazonFixture.h"

#include <gtest/gtest.h>

namespace
{
// Gives each pixel of these small bitmaps its own opaque colour, so that a copy from the wrong
// column or row shows up; index 23, the last of a 6 x 4 bitmap, becomes 0xFF552E17.
std::vector<U32> Ramp(S32 w, S32 h)
{
    std::vector<U32> p(size_t(w) * h);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = 0xFF000000 | U32(i * 0x030201 + 0x100000);
    return p;
}

TEST(CPhazonImmediate, DrawBitmapToCopiesClippedAndMirrored)
{
    const std::vector<U32> pixels = Ramp(6, 4);
    BitmapPtr source = MakeBitmap32(6, 4, pixels.data());
    for (const U32 mirror : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(mirror);
        BitmapPtr target = MakeBitmap32(10, 8);
        CPhazon mode;
        const ClipRect clip{2, 1, 6, 100}; // cut on the left, the right and by the target's height
        mode.DrawBitmapTo(source.get(), target.get(), 0, 5, mirror, 1, 0, 0, 0, 0, 0, 0, clip);
        for (S32 y = 0; y < 8; ++y)
            for (S32 x = 0; x < 10; ++x) {
                U32 expected = 0;
                if (x >= 2 && x < 6 && y >= 5) {
                    // Mirroring turns the whole bitmap, not the clipped part: with mirror 1,
                    // column 2 shows source column 3; with mirror 2, row 5 shows source row 3.
                    const S32 sx = (mirror & 1) ? 5 - x : x, sy = (mirror & 2) ? 3 - (y - 5) : y - 5;
                    expected = pixels[size_t(sy) * 6 + sx];
                }
                EXPECT_EQ(Pixel32(target.get(), x, y), expected) << x << "," << y;
            }
    }
}

TEST(CPhazonImmediate, FillRectToIncludesBothCorners)
{
    BitmapPtr target = MakeBitmap32(8, 6);
    CPhazon mode;
    // Columns 1 to 4 are asked for, both ends included, but the clip's right edge 4 lies outside,
    // so columns 1 to 3 are filled.
    mode.FillRectTo(target.get(), 1, 2, 4, 3, 1, 0, 0xFF556677, 0, 0, 0, 0, ClipRect{0, 0, 4, 100});
    mode.FillRectTo(target.get(), 5, 5, 4, 5, 1, 0, 0xFF000001, 0, 0, 0, 0, ClipRect{0, 0, 8, 6}); // empty
    mode.FillRectTo(target.get(), 0, 0, 7, 5, 163, 0, 0xFF000001, 0, 0, 0, 0, ClipRect{0, 0, 8, 6});
    for (S32 y = 0; y < 6; ++y)
        for (S32 x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel32(target.get(), x, y), (x >= 1 && x < 4 && y >= 2 && y <= 3) ? 0xFF556677u : 0u)
                << x << "," << y;
}

TEST(CPhazonImmediate, RowCopyModes)
{
    // Half alpha, opaque magenta, zero alpha and opaque green tell the modes apart: modes 2 and 3
    // leave the target alone under magenta although its alpha is full.
    const U32 src[4] = {0x80FF0000, 0xFFFF00FF, 0x000000FF, 0xFF00FF00};
    BitmapPtr source = MakeBitmap32(4, 1, src);
    struct Case
    {
        U32 mode, param;
        std::array<U32, 4> expected;
    };
    const U32 t = 0xFF404040;
    // Mode 3 on the first pixel, alpha 0x80: red is 0x40 + ((0xFF - 0x40) * 0x80 >> 8) = 0x9F,
    // green and blue are 0x40 - 0x20 = 0x20. Full alpha gives green 0xFE, not 0xFF, because the
    // shift divides by 256.
    const Case cases[] = {
        {0, 0, {t, t, t, t}},
        {1, 0, {src[0], src[1], src[2], src[3]}},
        {2, 0, {src[0], t, t, src[3]}},
        {3, 0, {0xFF9F2020, t, t, 0xFF00FE00}}, // t + (((s - t) x a) >> 8)
        {7, 0x12345678, {0x12345678, 0x12345678, 0x12345678, 0x12345678}},
        {9, 0, {src[0], src[1], src[2], src[3]}}, // modulo 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<U32> fill(4, t);
        BitmapPtr target = MakeBitmap32(4, 1, fill.data());
        CPhazon mode;
        mode.BlitRows(source.get(), target.get(), 0, 0, c.mode, c.param, ClipRect{0, 0, 4, 1});
        for (S32 x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel32(target.get(), x, 0), c.expected[x]) << x;
    }
}

TEST(CPhazonImmediate, HdOperationsDrawFromThePreparedCopy)
{
    // Static so that the lambda can use it without a capture. The queued record points into this
    // bitmap's row, so it is released only after the checks.
    static BitmapPtr prepared;
    const U32 a = 0xFF010203, b = 0xFF0A0B0C;
    BitmapPtr original = MakeBitmap32(1, 1, &a);
    prepared = MakeBitmap32(1, 1, &b);
    CPhazon mode;
    SetUpMode(mode, 8, 2);
    mode.SetHdSourcePreparer([](BITMAP*) { return prepared.get(); });
    mode.DrawBitmap(FullPlane, 1, original.get(), 0, 0, 0, 151, 0, 0);
    mode.DrawBitmap(FullPlane, 1, original.get(), 0, 1, 0, 152, 0, 0);
    EXPECT_EQ(DecodeList(mode, 0, 0).at(0).source, reinterpret_cast<const U32*>(original->line[0]));
    EXPECT_EQ(DecodeList(mode, 0, 1).at(0).source, reinterpret_cast<const U32*>(prepared->line[0]));
    prepared.reset();
}

TEST(CPhazonImmediate, GradientsAndBars)
{
    const U32 column[3] = {0xFF000011, 0xFF000022, 0xFF000033};
    BitmapPtr vertical = MakeBitmap32(1, 3, column);
    const U32 cap[4] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000};
    BitmapPtr bar = MakeBitmap32(4, 1, cap);
    CPhazon mode;
    SetUpMode(mode, 64, 8);

    // The end column lies outside, so 10 to 10 is empty, and 10 to 20 cut at 12 leaves 8 columns.
    mode.GradientH(FullPlane, 1, vertical.get(), 10, 10, 0, 1, 0);
    EXPECT_EQ(mode.ListCount(0, 0), 0u);
    mode.GradientH(ClipRect{12, 0, 64, 2}, 1, vertical.get(), 10, 20, 0, 1, 0);
    const auto g = DecodeList(mode, 0, 1);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].x, 12);
    EXPECT_EQ(g[0].length, 8);
    EXPECT_EQ(g[0].parameter, column[1]);
    EXPECT_EQ(mode.ListCount(0, 2), 0u); // below the clip

    mode.BeginFrame();
    mode.GradientV(ClipRect{2, 0, 64, 8}, 1, bar.get(), 3, 5, 0, 1, 0);
    for (S32 r = 3; r < 5; ++r) {
        const auto v = DecodeList(mode, 0, r);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].x, 2);
        EXPECT_EQ(v[0].length, 2);
        // Cutting two columns on the left moves the source by two pixels too; otherwise the
        // gradient would shift with the clip.
        EXPECT_EQ(v[0].source, reinterpret_cast<const U32*>(bar->line[0]) + 2);
    }
    EXPECT_EQ(mode.ListCount(0, 5), 0u);

    mode.BeginFrame();
    // The bitmap is 4 pixels wide, so the right cap starts at 30 - 4 = 26, and the middle runs
    // from 10 + 2 to 30 - 2 in the colour of pixel 2. The middle is queued after the caps because
    // it reaches past the right cap's start.
    mode.BarH(FullPlane, 1, bar.get(), 10, 30, 6, 1, 0);
    const auto b = DecodeList(mode, 0, 6);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].x, 10); // left cap
    EXPECT_EQ(b[1].x, 26); // right cap
    EXPECT_EQ(b[2].kind, "solid");
    EXPECT_EQ(b[2].x, 12);
    EXPECT_EQ(b[2].length, 16);
    EXPECT_EQ(b[2].parameter, cap[2]);
    mode.BarH(FullPlane, 1, bar.get(), 10, 12, 7, 1, 0); // caps overlap: no middle
    EXPECT_EQ(mode.ListCount(0, 7), 2u);

    // A bar drawn again inside part of its width (a window repainting where a popup lay): the
    // middle stays inside the clip, as the caps do; a clip between the caps draws the middle alone.
    mode.BeginFrame();
    mode.BarH(ClipRect{20, 0, 64, 8}, 1, bar.get(), 10, 30, 6, 1, 0);
    const auto right = DecodeList(mode, 0, 6);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].x, 26); // the right cap
    EXPECT_EQ(right[1].kind, "solid");
    EXPECT_EQ(right[1].x, 20);
    // The middle still ends at 28, which leaves 28 - 20 = 8 columns.
    EXPECT_EQ(right[1].length, 8);
    mode.BarH(ClipRect{14, 0, 18, 8}, 1, bar.get(), 10, 30, 5, 1, 0);
    const auto inside = DecodeList(mode, 0, 5);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].x, 14);
    EXPECT_EQ(inside[0].length, 4);
    mode.BarH(ClipRect{0, 0, 11, 8}, 1, bar.get(), 10, 30, 4, 1, 0); // the left cap's first pixel alone
    ASSERT_EQ(DecodeList(mode, 0, 4).size(), 1u);
    EXPECT_EQ(DecodeList(mode, 0, 4)[0].length, 1);
}
} // namespace
