/*
 * Checks operations 18 to 47 against the reference model and against fixed examples. Descriptor
 * rows and cores are compared first, then spans through the pipeline, and last the listed bytes
 * and pixels, whose expected results are written out as literals. The tests share no state, and
 * EXPECT lets the loops continue after a mismatch, so one run reports each operation that fails.
 */
#include "Main/Engine/Render/DrawCommand.h"
#include "Reference/ChannelOpChecks.h"

#include <gtest/gtest.h>

using fixtures::ByteCase;
using fixtures::PixelCase;

TEST(DrawOpsAdditive, EveryBytePairMatchesTheModel)
{
    for (U32 op = 18; op <= 47; ++op) {
        EXPECT_TRUE(fixtures::DescriptorRowMatchesModel(op));
        EXPECT_TRUE(fixtures::CoreMatchesModelOnAllBytePairs(op));
    }
}

TEST(DrawOpsAdditive, SpansMatchTheModelUnderEveryStage)
{
    for (U32 op = 18; op <= 47; ++op)
        EXPECT_TRUE(fixtures::PipelineMatchesModel(op));
}

// The listed examples; a and b are the bytes of A and B (S and D).
TEST(DrawOpsAdditive, ListedExamples)
{
    // With B and the result inverted, the saturating sum of operation 18 becomes B - A, held at 0.
    // A 100 and B 200 give 100 + 55 = 155, inverted 100; A 200 and B 100 reach the limit of 255,
    // inverted 0.
    constexpr U32 DR = FlagInvertB | FlagInvertResult;
    // The opposite difference, A - B: 0x50 and 0x30 give 175 + 48 = 223, inverted 0x20.
    constexpr U32 SR = FlagInvertA | FlagInvertResult;
    // With both operands and the result inverted, the maximum of operation 33 becomes a minimum:
    // 0x30 and 0x50 turn into 207 and 175, and the larger one, 207, inverts back to 0x30.
    constexpr U32 SDR = FlagInvertA | FlagInvertB | FlagInvertResult;
    // Each row holds the operation, the flags, a, b and the expected byte. The sum 200 + 100 tells
    // three additions apart: operation 18 stops at 255, operation 20 wraps to 44, and operation 21
    // subtracts 255 and gives 45.
    const ByteCase cases[] = {
        {18, 0, 200, 100, 255}, {18, 0, 0x80, 0x80, 0xFF}, {18, DR, 200, 100, 0}, {18, DR, 100, 200, 100},
        {18, DR, 0x30, 0x50, 0x20}, {18, DR, 0x50, 0x30, 0}, {18, SR, 0x30, 0x50, 0}, {18, SR, 0x50, 0x30, 0x20},
        {19, 0, 0x70, 0x70, 0x7F}, {19, 0, 0x90, 0x90, 0x80}, {19, 0, 0xFF, 0x01, 0}, {19, 0, 0x80, 0xFF, 0x80},
        {19, 0, 0x7F, 0x01, 0x7F}, {19, 0, 0xC0, 0xC0, 0x80}, {19, DR, 0x20, 0x90, 0x80}, {19, DR, 0x90, 0x10, 0x7F},
        {19, DR, 0x05, 0x03, 0xFE}, {20, 0, 200, 100, 44}, {20, 0, 0xFF, 0x02, 0x01}, {20, DR, 20, 10, 246},
        {20, DR, 0x10, 0x05, 0xF5}, {21, 0, 100, 100, 0}, {21, 0, 200, 100, 45}, {21, 0, 255, 77, 77},
        {22, 0, 0, 1, 1}, {22, 0, 254, 255, 255}, {22, 0, 0xFF, 0, 0x80}, {23, 0, 77, 77, 77}, {23, 0, 0, 100, 50},
        {23, 0, 200, 100, 50}, {23, 0, 255, 0, 0}, {23, 0, 1, 0, 0}, {23, 0, 0, 1, 0}, {23, 0, 4, 10, 7},
        {23, 0, 5, 10, 7}, {23, 0, 10, 4, 1}, {23, 0, 0, 255, 127}, {24, 0, 0, 0, 128}, {24, 0, 255, 255, 127},
        {25, 0, 127, 128, 255}, {25, 0, 0x80, 0x80, 0xFF}, {26, 0, 100, 100, 0}, {26, 0, 0x80, 0x80, 0},
        {27, 0, 0, 255, 255}, {27, 0, 9, 9, 0}, {35, 0, 0, 255, 255}, {28, 0, 0, 1, 0}, {28, 0, 0, 255, 127},
        {29, 0, 0x7F, 0, 127}, {29, 0, 0x80, 0, 128}, {29, 0, 0xFF, 0, 1}, {29, 0, 0, 0, 0}, {30, 0, 0x80, 0, 255},
        {30, 0, 0xFF, 0, 2}, {30, 0, 0xC0, 0, 0x80}, {30, 0, 0x40, 0, 0x80}, {31, 0, 0, 0, 128}, {31, 0, 128, 0, 0},
        {31, 0, 255, 0, 127}, {32, 0, 0, 0, 255}, {32, 0, 255, 0, 254}, {32, 0, 0x80, 0, 0}, {32, 0, 0x40, 0, 0x80},
        {33, 0, 0x30, 0x50, 0x50}, {33, SDR, 0x30, 0x50, 0x30}, {37, 0, 0, 0, 255}, {37, 0, 127, 0, 1},
        {37, 0, 128, 0, 1}, {37, 0, 255, 0, 255}, {37, 0, 64, 0, 127}, {37, 0, 1, 0, 253}, {37, 0, 200, 0, 145},
        {38, 0, 0, 128, 255}, {38, 0, 100, 150, 55}, {39, 0, 0, 255, 255}, {39, 0, 128, 0, 0}, {39, 0, 0, 0, 255},
        {39, 0, 0, 128, 1}, {39, 0, 128, 128, 0}, {39, 0, 64, 64, 63}, {39, 0, 200, 0, 145}, {40, 0, 99, 99, 128},
        {40, 0, 0, 255, 255}, {40, 0, 255, 0, 128}, {40, 0, 10, 100, 218}, {41, 0, 64, 64, 0}, {41, 0, 255, 255, 127},
        {41, 0, 0x7F, 0x7F, 126}, {41, 0, 0x80, 0x7F, 127}, {41, 0, 200, 200, 127}, {41, 0, 100, 100, 72},
        {41, 0, 0, 0x80, 0}, {42, 0, 0x80, 0, 0xFF}, {43, 0, 64, 0, 255}, {43, 0, 63, 0, 252}, {44, 0, 255, 0, 128},
        {44, 0, 1, 0, 1}, {44, 0, 254, 0, 127}, {46, 0, 255, 0, 0x80}, {45, 0, 1, 0, 1}, {45, 0, 4, 0, 1},
        {45, 0, 5, 0, 2}, {45, 0, 254, 0, 64}, {45, 0, 255, 0, 64}, {47, 0, 0, 0, 0}, {47, 0, 255, 0, 0x80},
        {47, 0, 3, 0, 0xFE}, {47, 0, 1, 0, 0xFF}, {47, 0, 2, 0, 0xFF}, {47, 0, 254, 0, 0x81},
    };
    for (const ByteCase& c : cases)
        EXPECT_TRUE(fixtures::ByteCaseHolds(c));

    // Whole pixels: alpha bytes under the inversion flags, and a transparent D with no key colour,
    // which stands in for the identity value.
    const PixelCase pixels[] = {
        {33, SDR, 0x40303030, 0xC0505050, 0xC0303030},
        {18, DR, 0xFFC8C8C8, 0xFF646464, 0xFF000000},
        {40, 0, 0xFF007FC8, 0x00000000, 0x80FF8080},
        {22, 0, 0xFFFFFFFF, 0x00000000, 0xFF808080},
        {18, 0, 0xFF123456, 0x00000000, 0xFF123456},
        {19, 0, 0xFF123456, 0x00000000, 0xFF123456},
        {20, 0, 0xFF123456, 0x00000000, 0xFF123456},
        {21, 0, 0x80123456, 0x00000000, 0x80123456},
        {34, 0, 0x80123456, 0x00000000, 0xFF123456},
        {35, 0, 0x80123456, 0x00000000, 0x7F123456},
        {36, 0, 0x80123456, 0x00000000, 0xC0091A2B},
        {38, 0, 0x80123456, 0x00000000, 0xFFFFFFFF},
        {39, 0, 0x80C04020, 0x00000000, 0x00817EBF},
    };
    // The first row shows that the inversion flags leave alpha alone: the colours give the minimum
    // 0x30, but alpha gives the plain maximum 0xC0. In the row of operation 22, opaque black
    // replaces the transparent D, so white averages to 0x80 while alpha stays 0xFF.
    for (const PixelCase& c : pixels)
        EXPECT_TRUE(fixtures::PixelCaseHolds(c));
}
