/*
 * Checks operations 85 to 109, which combine the channels of a pixel with each other. One test
 * runs the length operation over a full set of colours against the model; the other compares
 * literal results. In the listed rows up to operation 106, the result is one byte repeated in all
 * four positions, except for operation 100, which keeps alpha at 0xFF.
 */
#include "Main/Engine/Render/DrawCommand.h"
#include "Reference/ChannelOpChecks.h"
#include "Reference/RefDrawOps.h"

#include <gtest/gtest.h>

using fixtures::PixelCase;

namespace
{
// An opaque pixel from its blue, green and red bytes.
constexpr U32 Bgr(U32 b, U32 g, U32 r) { return 0xFF000000 | r << 16 | g << 8 | b; }
// Serves as B where a row is about A; being opaque, it is not replaced by an identity value.
constexpr U32 Opaque = 0xFF123456;
} // namespace

// The single-precision length equals the double-precision one for every sum of three squares.
TEST(DrawOpsHorizontal, DistanceOfEveryColourLength)
{
    // The sum of squares does not depend on the order of the channels, so triples with x >= y >= z
    // are enough: 2829056 colours instead of 16777216.
    std::vector<U32> colours;
    for (U32 x = 0; x < 256; ++x)
        for (U32 y = 0; y <= x; ++y)
            for (U32 z = 0; z <= y; ++z)
                colours.push_back(x | y << 8 | z << 16);
    EXPECT_TRUE(fixtures::CoreMatchesModelOnPixels(105, colours));
}

TEST(DrawOpsHorizontal, ListedExamples)
{
    const U32 white = 0xFFFFFFFF, black = 0xFF000000;
    // Operation 95 takes the middle channel, and 99 the mean of the largest and smallest, rounded
    // up: (200 + 101 + 1) / 2 = 151. Operation 105 divides the length by the root of 3 so that
    // white reaches 255; a single full channel gives 255 / 1.732 = 147, or 0x93. Operation 106
    // measures the distance to B in the same way and ignores alpha.
    const PixelCase cases[] = {
        {85, 0, white, Opaque, 0xFFFFFFFF}, {86, 0, white, Opaque, 0xFFFFFFFF}, {87, 0, white, Opaque, 0xFFFFFFFF},
        {88, 0, white, Opaque, 0xFDFDFDFD}, {89, 0, white, Opaque, 0xFDFDFDFD}, {90, 0, white, Opaque, 0xFFFFFFFF},
        {91, 0, white, Opaque, 0xFFFFFFFF}, {92, 0, white, Opaque, 0xFFFFFFFF}, {93, 0, white, Opaque, 0},
        {94, 0, white, Opaque, 0xFFFFFFFF}, {95, 0, white, Opaque, 0xFFFFFFFF}, {96, 0, white, Opaque, 0xFFFFFFFF},
        {97, 0, white, Opaque, 0xFFFFFFFF}, {98, 0, white, Opaque, 0}, {99, 0, white, Opaque, 0xFFFFFFFF},
        {100, 0, white, Opaque, 0xFFF9F9F9}, {101, 0, white, Opaque, 0xFFFFFFFF}, {102, 0, white, Opaque, 0xFFFFFFFF},
        {103, 0, white, Opaque, 0xFFFFFFFF}, {104, 0, white, Opaque, 0xFFFFFFFF}, {105, 0, white, Opaque, 0xFFFFFFFF},
        {87, 0, black, Opaque, 0}, {93, 0, black, Opaque, 0}, {100, 0, black, Opaque, 0xFF000000},
        {104, 0, black, Opaque, 0}, {105, 0, black, Opaque, 0}, {107, 0, black, Opaque, 0},
        {109, 0, black, Opaque, 0}, {106, 0, black, Bgr(255, 0, 0), 0x93939393},
        {88, 0, Bgr(0x7F, 0x7F, 0x81), Opaque, 0}, {88, 0, Bgr(127, 1, 128), Opaque, 0xFFFFFFFF},
        {88, 0, Bgr(128, 128, 128), Opaque, 0x80808080}, {89, 0, Bgr(100, 100, 100), Opaque, 0x2C2C2C2C},
        {90, 0, Bgr(255, 255, 0), Opaque, 0}, {91, 0, Bgr(255, 255, 0), Opaque, 0x80808080},
        {91, 0, Bgr(200, 200, 200), Opaque, 0xDADADADA}, {92, 0, Bgr(255, 0, 0), Opaque, 0},
        {92, 0, Bgr(128, 128, 0), Opaque, 0x01010101}, {93, 0, Bgr(0, 0, 255), Opaque, 0xA5A5A5A5},
        {93, 0, Bgr(77, 77, 77), Opaque, 0}, {95, 0, Bgr(10, 10, 200), Opaque, 0x0A0A0A0A},
        {95, 0, Bgr(5, 9, 7), Opaque, 0x07070707}, {95, 0, Bgr(10, 200, 100), Opaque, 0x64646464},
        {97, 0, Bgr(200, 100, 150), Opaque, 0xFFFFFFFF}, {97, 0, Bgr(200, 100, 0), Opaque, 0xC8C8C8C8},
        {98, 0, Bgr(200, 100, 150), Opaque, 0x64646464}, {99, 0, Bgr(200, 100, 151), Opaque, 0x96969696},
        {99, 0, Bgr(200, 101, 151), Opaque, 0x97979797}, {99, 0, Bgr(0, 0, 255), Opaque, 0x80808080},
        {101, 0, Bgr(128, 128, 128), Opaque, 0x20202020}, {102, 0, Bgr(128, 128, 128), Opaque, 0x40404040},
        {103, 0, Bgr(128, 128, 128), Opaque, 0x80808080}, {104, 0, Bgr(128, 128, 128), Opaque, 0xFFFFFFFF},
        {105, 0, Bgr(255, 0, 0), Opaque, 0x93939393}, {105, 0, Bgr(0, 0, 255), Opaque, 0x93939393},
        {106, 0, 0x80405060, 0xFF405060, 0}, {106, 0, white, black, 0xFFFFFFFF},
        {106, 0, Bgr(255, 0, 0), 0x00000000, 0x93939393}, // against the identity value, opaque black
        {107, 0, Bgr(0, 40, 100), Opaque, 0x008C64A0}, {108, 0, Bgr(0, 40, 100), Opaque, 0x00463250},
        {109, 0, Bgr(0, 40, 100), Opaque, 0x003C1428}, {107, 0, 0xFF102030, Opaque, 0x00302030},
        {107, 0, 0xFFFF8000, Opaque, 0x00FFFFFF}, {108, 0, 0xFFFF8000, Opaque, 0x00C080BF},
        {109, 0, 0xFFFF8000, Opaque, 0x007F0180}, {108, 0, Bgr(90, 90, 90), Opaque, 0},
        {96, FlagGreyResult, 0xFF102030, Opaque, 0x30303030}, // already grey
    };
    // In the rows of 107, each colour byte is the sum of two channel differences, and 108 halves
    // it, rounding up. Blue 0, green 40 and red 100 differ by 40, 60 and 100, which gives 140, 100
    // and 160, then 70, 50 and 80.
    for (const PixelCase& c : cases)
        EXPECT_TRUE(fixtures::PixelCaseHolds(c));
}
