/*
 * Pins down pixel arithmetic on 32-bit colours by comparing exact results, so a change in rounding
 * shows up as a failure. The colour functions are tried first on bare values. The bitmap functions
 * then run on tiny Allegro bitmaps whose results can be worked out by hand, and the resampling
 * tests lean on the blend and transparency rules tested before them. Bitmaps are built by the test
 * that uses them, so the tests share no state and can run in any order.
 */
#include "Main/Engine/BitmapEffects.h"
#include "Support/AllegroTest.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A weight of 128 or more counts as one higher, so 255 becomes 256 and returns the first colour
// unchanged, while 0 returns the second. The product is divided by 256 and truncated, in alpha
// just as in the colours.
TEST(BitmapEffects, BlendColoursWeighsAllFourChannels)
{
    struct Case { U32 a, b, weight, expected; };
    const Case cases[] = {
        {0xFF804020, 0x00000000, 255, 0xFF804020},
        {0xFF804020, 0x10203040, 0, 0x10203040},
        {0xFF000000, 0x00000000, 128, 0x80000000}, // 255 * 129 / 256
        {0xFF000000, 0x00000000, 127, 0x7E000000}, // 255 * 127 / 256
        {0x00FF0000, 0x00000000, 128, 0x00800000},
        {0x00400000, 0x00000000, 128, 0x00200000}, // 64 * 129 / 256 = 32.25
        {0x00FE0000, 0x00000000, 128, 0x007F0000}, // 254 * 129 / 256 = 127.99
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        EXPECT_EQ(BlendColours(c.a, c.b, c.weight), c.expected);
    }
}

// Every channel pair at every weight against the per-channel formula, all four channels at once.
TEST(BitmapEffects, BlendColoursMatchesThePerChannelFormulaEverywhere)
{
    // Multiplying by 0x01010101 puts the same byte in all four channels, so a carry or borrow
    // leaking from one channel into its neighbour breaks the comparison. The loops make about 16.7
    // million calls, which is why a plain comparison is used and FAIL leaves the test at the first
    // mismatch.
    for (U32 weight = 0; weight < 256; ++weight) {
        const U32 w = weight + ((weight >> 7) & 1);
        for (U32 a = 0; a < 256; ++a)
            for (U32 b = 0; b < 256; ++b) {
                const U32 channel = std::min((a * w + b * (256 - w)) >> 8, 255u);
                if (BlendColours(a * 0x01010101u, b * 0x01010101u, weight) != channel * 0x01010101u)
                    FAIL() << a << " " << b << " " << weight;
            }
    }
}

TEST(BitmapEffects, LerpAndPercentColours)
{
    // Half of 255 is 127.5 and truncates to 0x7F. The result is opaque although both inputs have
    // alpha 0.
    EXPECT_EQ(LerpColour(0x00000000, 0x00FF8040, 50), 0xFF7F4020u);
    // A quarter of the way from 255 to 0 is 191.25, truncated to 0xBF. Truncating the step of
    // 63.75 first and subtracting it from 255 would give 0xC0 instead.
    EXPECT_EQ(LerpColour(0x00FF0000, 0x00000000, 25), 0xFFBF0000u); // falling channel from b
    struct Case { F64 percent; U32 expected; };
    // The ramp does not blend into its top colour: 99.999 still gives 0xFFFD7FB4, while 100 and
    // above give 0xFFA71F00. NaN gets white, a value of its own.
    const Case cases[] = {
        {0, 0xFF003EFF},    {5, 0xFF0094FF},  {10, 0xFF00FFFF}, {50, 0xFFB6FF00},
        {99.999, 0xFFFD7FB4}, {100, 0xFFA71F00}, {250, 0xFFA71F00},
        {std::numeric_limits<F64>::quiet_NaN(), 0xFFFFFFFF},
        {-5, 0xFF00E8FF}, // extrapolates below the first stop: 0x3E - 0x56 wraps to 0xE8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(PercentColour(c.percent), c.expected);
    }
}

// A pixel is clear if its colour is magenta, even at half alpha, or if its alpha is 0 whatever the
// colour. An alpha of 1 is already enough to count as visible.
TEST(BitmapEffects, TransparencyRule)
{
    EXPECT_TRUE(IsTransparentColour(0x80FF00FF));
    EXPECT_TRUE(IsTransparentColour(0x00123456));
    EXPECT_FALSE(IsTransparentColour(0x01123456));
}

TEST(BitmapEffects, ConvertToHDSource)
{
    const U32 pixels[] = {0xFF804020, 0x01FFFFFF, 0x80FF00FF, 0x00123456, 0x80FF8040};
    BitmapPtr bitmap = MakeBitmap32(5, 1, pixels);
    ConvertToHDSource(bitmap.get());
    // Alpha comes out inverted on a smaller scale, 0xFF to 0x00 and 0x80 to 0x3F, and the colours
    // are scaled by the old alpha, so 0xFF8040 at 0x80 becomes 0x804020. The magenta pixel, the
    // one with alpha 0 and the one with alpha 1 all end as 0x7E000000.
    const U32 expected[] = {0x00804020, 0x7E000000, 0x7E000000, 0x7E000000, 0x3F804020};
    for (S32 x = 0; x < 5; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Pixel32(bitmap.get(), x, 0), expected[x]);
    }
}

TEST(BitmapEffects, ResampleUpByTwoCopiesBlocks)
{
    const U32 pixels[] = {0xFF111111, 0xFF222222, 0xFF333333, 0x80FF00FF};
    BitmapPtr source = MakeBitmap32(2, 2, pixels);
    BitmapPtr target = MakeBitmap32(4, 4);
    ResampleBitmap(source.get(), target.get(), 0xFF101010);
    for (S32 y = 0; y < 4; ++y)
        for (S32 x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Each source pixel fills a 2 x 2 block, so target (3, 1) reads pixels[0 * 2 + 1]. The
            // magenta pixel is replaced by the fill colour, not copied.
            const U32 want = pixels[(y / 2) * 2 + x / 2];
            EXPECT_EQ(Pixel32(target.get(), x, y), IsTransparentColour(want) ? 0xFF101010u : want);
        }
}

// Each target pixel spans 4/3 source pixels. The first covers all of pixel 0 and a third of pixel
// 1, so pixel 0 has 1 / (4/3) = 0.75 of the area, a weight of 192. The second covers two thirds of
// each neighbour, giving 128, and the third mirrors the first with 64.
TEST(BitmapEffects, ResampleFourToThreeMixesByArea)
{
    const U32 pixels[] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    BitmapPtr source = MakeBitmap32(4, 1, pixels);
    BitmapPtr target = MakeBitmap32(3, 1);
    ResampleBitmap(source.get(), target.get(), 0);
    EXPECT_EQ(Pixel32(target.get(), 0, 0), BlendColours(pixels[0], pixels[1], 192));
    EXPECT_EQ(Pixel32(target.get(), 1, 0), BlendColours(pixels[1], pixels[2], 128));
    EXPECT_EQ(Pixel32(target.get(), 2, 0), BlendColours(pixels[2], pixels[3], 64));
}

TEST(BitmapEffects, ResampleFitCentresAndStaysInsideTarget)
{
    std::vector<U32> pixels(4 * 2, 0xFF00FF00);
    BitmapPtr source = MakeBitmap32(4, 2, pixels.data());
    BitmapPtr target = MakeBitmap32(8, 8);
    clear_to_color(target.get(), 0xFF000000);
    // The 4 x 2 source doubles to 8 x 4 and sits in rows 2 to 5. The rows above and below keep the
    // black they had and do not take the fill.
    ResampleBitmapFit(source.get(), target.get(), 8, 8, 0);
    for (S32 y = 0; y < 8; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Pixel32(target.get(), 3, y), (y >= 2 && y < 6) ? 0xFF00FF00u : 0xFF000000u);
    }
    // A box larger than the target is clipped, not written past it.
    BitmapPtr small = MakeBitmap32(3, 3);
    clear_to_color(small.get(), 0);
    // In a 6 x 6 box the picture is 6 x 3 and starts at row 1, so row 0 stays clear and rows 1 and
    // 2 are drawn. In the 100 x 100 box it starts at row 25, wholly outside the bitmap, and a box
    // of width 0 draws nothing.
    ResampleBitmapFit(source.get(), small.get(), 6, 6, 0);
    ResampleBitmapFit(source.get(), small.get(), 100, 100, 0);
    ResampleBitmapFit(source.get(), small.get(), 0, 5, 0);
    EXPECT_EQ(Pixel32(small.get(), 0, 0), 0u);
    EXPECT_EQ(Pixel32(small.get(), 2, 1), 0xFF00FF00u);
}

TEST(BitmapEffects, SizeToRectAndBorders)
{
    S32 rect[4];
    // A side of 1 collapses the whole rectangle to zeros, even though the other side is 5.
    const S32 thin[2] = {1, 5}, square[2] = {2, 2};
    SizeToRect(rect, thin);
    EXPECT_EQ(std::vector<S32>(rect, rect + 4), (std::vector<S32>{0, 0, 0, 0}));
    SizeToRect(rect, square);
    EXPECT_EQ(std::vector<S32>(rect, rect + 4), (std::vector<S32>{0, 0, 2, 2}));
    // The right and bottom edges belong to the border, so x = 5 counts. The point (6, 2) is level
    // with the top edge but lies beyond the right one.
    EXPECT_TRUE(IsOnRectBorder(2, 2, 2, 2, 5, 5));
    EXPECT_TRUE(IsOnRectBorder(5, 3, 2, 2, 5, 5));
    EXPECT_FALSE(IsOnRectBorder(3, 3, 2, 2, 5, 5));
    EXPECT_FALSE(IsOnRectBorder(6, 2, 2, 2, 5, 5));
}

// With a palette the low bits pick the colour and the pixel keeps its own alpha: index 2 finds
// 0xFF123456, and the result is 0x80123456. Clear pixels, magenta ones and positions outside the
// bitmap all read as magenta with alpha 0, so callers have one value to test for.
TEST(BitmapEffects, SampleSourcePixelUsesPaletteAndKey)
{
    const U32 pixels[] = {0x80000002, 0x00000001, 0xFFFF00FF};
    BitmapPtr bitmap = MakeBitmap32(3, 1, pixels);
    std::vector<U32> palette(65536, 0);
    palette[2] = 0xFF123456;
    EXPECT_EQ(SampleSourcePixel(bitmap.get(), 0, 0, palette.data()), 0x80123456u);
    EXPECT_EQ(SampleSourcePixel(bitmap.get(), 0, 0, nullptr), 0x80000002u);
    EXPECT_EQ(SampleSourcePixel(bitmap.get(), 1, 0, nullptr), 0xFF00FFu);
    EXPECT_EQ(SampleSourcePixel(bitmap.get(), 2, 0, nullptr), 0xFF00FFu);
    EXPECT_EQ(SampleSourcePixel(bitmap.get(), 3, 0, nullptr), 0xFF00FFu);
    EXPECT_EQ(SampleSourcePixel(bitmap.get(), 0, -1, nullptr), 0xFF00FFu);
}

TEST(BitmapEffects, AreaPreviewWidensToOriginAndMapsBack)
{
    std::vector<U32> pixels(20 * 20, 0xFF336699);
    BitmapPtr source = MakeBitmap32(20, 20, pixels.data());
    BitmapPtr target = MakeBitmap32(40, 40);
    S32 area[4] = {10, 10, 20, 20};
    const S32 offset[2] = {0, 0};
    const S32 highlight[4] = {0, 0, 19, 19};
    S32 out[2];
    DrawAreaPreview(out, source.get(), target.get(), 40, 40, highlight, offset, area, 0, 0xFF101010, nullptr);
    // The call rewrites the area it is given: the corner at (10, 10) is pulled to the origin,
    // leaving 20 x 20 source pixels shown at twice their size.
    EXPECT_EQ(std::vector<S32>(area, area + 4), (std::vector<S32>{0, 0, 20, 20}));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(Pixel32(target.get(), 0, 0), 0xFFFFFFFFu);   // highlight outline
    EXPECT_EQ(Pixel32(target.get(), 10, 10), 0xFF336699u); // inside
    S32 back[2];
    // The draw call has changed the first area, so the way back needs a fresh one. Preview point
    // (0, 0) then maps to that area's own corner, (10, 10).
    S32 again[4] = {10, 10, 20, 20};
    PreviewToArea(back, 0, 0, 40, 40, offset, again, 0, 20, 20);
    EXPECT_EQ(back[0], 10);
    EXPECT_EQ(back[1], 10);

    // A margin grows the area after the widening; the origin moves into the box.
    S32 grown[4] = {10, 10, 20, 20};
    DrawAreaPreview(out, source.get(), target.get(), 44, 44, nullptr, offset, grown, 2, 0xFF101010, nullptr);
    EXPECT_EQ(std::vector<S32>(grown, grown + 4), (std::vector<S32>{-2, -2, 22, 22}));
    // The box is now 24 wide on 44 pixels, so the origin, 2 units in, lands at 2 * 44 / 24 = 3.67,
    // truncated to 3.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(Pixel32(target.get(), 0, 0), 0xFF101010u); // outside the source reads as fill
    // A width of 0 still writes the output: out[0] held 3 from the call before and must become 0.
    DrawAreaPreview(out, source.get(), target.get(), 0, 40, nullptr, offset, grown, 0, 0, nullptr);
    EXPECT_EQ(out[0], 0);
}

} // namespace
