#include "Main/Engine/ResampleBitmap.h"
#include "Support/AllegroTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Source
{
    S32 w, h;
    std::vector<U32> pixels;
};

// Blue, green / red, clear: source steps of 1, so offsets and their scaled squares are exact.
const Source Square2 = {2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00000000}};
// Black, white, black over a translucent row: source step 0.5 across, 1 down.
const Source Row3 = {3, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0x80204080, 0x80204080, 0x80204080}};

TEST(ResampleBitmapWeighted, HandComputedPixels)
{
    // Target 5 x 5 from Square2 has steps of 0.25; with power p a neighbour weighs (1 - d)^(p + 1).
    struct Case
    {
        const char* what;
        const Source* source;
        S32 dw, dh;
        F64 power;
        S32 x, y;
        U32 expected;
    };
    const Case cases[] = {
        {"corner on a source centre copies it", &Square2, 5, 5, 0, 0, 0, 0xFF0000FF},
        {"clear corner", &Square2, 5, 5, 0, 4, 4, 0x00000000},
        {"quarter way: weights 0.75 and 0.25", &Square2, 5, 5, 0, 1, 0, 0xFF003FBF},     // 191.25, 63.75
        {"half way: 127.5 truncates", &Square2, 5, 5, 0, 2, 0, 0xFF007F7F},
        {"centre: d = sqrt(0.5) for all four", &Square2, 5, 5, 0, 2, 2, 0xBF3F3F3F},      // 63.75, alpha 191.25
        // Three opaque neighbours: alpha is exactly 255, where the floating quotient lands a hair below.
        {"opaque neighbours stay opaque", &Square2, 5, 5, 0, 1, 1, 0xFF32329A}, // 154.7, 50.1
        {"power 1 squares the weights", &Square2, 5, 5, 1, 1, 0, 0xFF0019E5},             // 229.5, 25.5
        {"negative power counts as 0", &Square2, 5, 5, -3, 1, 0, 0xFF003FBF},
        {"power 20: the near pixel dominates, truncated", &Square2, 5, 5, 20, 1, 0, 0xFF0000FE},
        {"weights underflow: the nearest pixel", &Square2, 5, 5, 1e6, 1, 0, 0xFF0000FF},
        // Same size: a neighbour one pixel away has d^2 = 0.5^2 / 0.5, so w = 1 - sqrt(0.5).
        {"same size still mixes the next pixel", &Row3, 3, 2, 0, 0, 0, 0xFF393939},       // 255 * 0.2929 / 1.2929
        {"middle mixes its right neighbour only", &Row3, 3, 2, 0, 1, 0, 0xFFC5C5C5},     // 255 / 1.2929
        {"last column: both neighbours are the edge", &Row3, 3, 2, 0, 2, 0, 0xFF000000},
        {"last row copies the row", &Row3, 3, 2, 0, 1, 1, 0x80204080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapPtr source = MakeBitmap32(c.source->w, c.source->h, c.source->pixels.data());
        BitmapPtr target = MakeBitmap32(c.dw, c.dh);
        ResampleBitmapWeighted(source.get(), target.get(), c.power);
        EXPECT_EQ(Pixel32(target.get(), c.x, c.y), c.expected);
    }
}

TEST(ResampleBitmapWeighted, UniformImagesKeepTheirColour)
{
    for (const F64 power : {0.0, 1.0, 20.0}) {
        SCOPED_TRACE(power);
        const std::vector<U32> solid(7 * 5, 0xFF0000AA);
        BitmapPtr source = MakeBitmap32(7, 5, solid.data());
        BitmapPtr target = MakeBitmap32(48, 48);
        ResampleBitmapWeighted(source.get(), target.get(), power);
        for (S32 y = 0; y < 48; ++y)
            for (S32 x = 0; x < 48; ++x)
                ASSERT_EQ(Pixel32(target.get(), x, y), 0xFF0000AAu) << x << "," << y;
    }
}

TEST(ResampleBitmapWeighted, BitmapsBelowTwoPixelsCopyTheNearestPixel)
{
    const U32 column[3] = {0xFF000001, 0xFF000002, 0xFF000003};
    BitmapPtr thin = MakeBitmap32(1, 3, column);
    BitmapPtr wide = MakeBitmap32(4, 6);
    ResampleBitmapWeighted(thin.get(), wide.get(), 20.0);
    for (S32 y = 0; y < 6; ++y)
        for (S32 x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel32(wide.get(), x, y), column[y / 2]) << x << "," << y;

    BitmapPtr dot = MakeBitmap32(1, 1);
    ResampleBitmapWeighted(wide.get(), dot.get(), 20.0);
    EXPECT_EQ(Pixel32(dot.get(), 0, 0), column[0]);

    ResampleBitmapWeighted(nullptr, wide.get(), 1.0); // nothing to read: the target stays
    EXPECT_EQ(Pixel32(wide.get(), 3, 5), column[2]);
}

} // namespace
