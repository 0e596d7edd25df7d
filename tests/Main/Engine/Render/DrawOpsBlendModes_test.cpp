/*
 * Checks operations 110 to 118 with fixed bytes and whole pixels, and operation 114 also against
 * the model on all byte pairs under several parameters. The byte rows fix the arithmetic of one
 * channel. The pixel rows add what a single byte cannot show, such as the treatment of alpha and
 * of a transparent D.
 */
#include "Main/Engine/Render/DrawCommand.h"
#include "Reference/ChannelOpChecks.h"

#include <gtest/gtest.h>

using fixtures::ByteCase;
using fixtures::PixelCase;

// The hard mix reads the parameter's byte of each position: every pair under hardness 0, 1,
// 127, 128, 254, 255 and some between.
TEST(DrawOpsBlendModes, HardMixUnderEveryHardness)
{
    // One word tests four hardness values in a pass: 0x807F0100 gives hardness 0 to byte 0, 1 to
    // byte 1, 127 to byte 2 and 128 to byte 3.
    for (const U32 p : {0x00000000u, 0xFFFFFFFFu, 0x807F0100u, 0xFEFF0180u, 0x40C8023Fu, 0x9ADB1166u})
        EXPECT_TRUE(fixtures::CoreMatchesModelOnAllBytePairs(114, p));
}

// The listed examples with exact quotients and roots; a and b are the bytes of A and B.
TEST(DrawOpsBlendModes, ListedExamples)
{
    // The rows of operation 115 fit (A - B) * 255 / (255 - B), held at 0. Here A 0x80 and B 0x40
    // become 191 and 128 after inversion and exchange; 63 * 255 / 127 = 126, inverted 129.
    constexpr U32 DRX = FlagInvertB | FlagInvertResult | FlagSwap;
    constexpr U32 SR = FlagInvertA | FlagInvertResult;
    // Inversion comes before the exchange: A 0xC0 turns into 63, the operands become 128 and 63,
    // and 65 * 255 / 192 gives 0x56. Exchanging first would give 0.
    constexpr U32 SX = FlagInvertA | FlagSwap;
    constexpr U32 D = FlagInvertB;
    // A sixth value, used by operation 114, is the parameter byte. At hardness 255 its threshold
    // is strict: 100 with 100 gives 0, 100 with 101 gives 255.
    const ByteCase cases[] = {
        {110, 0, 0x40, 0x40, 0x20}, {110, 0, 255, 0, 1}, {110, 0, 100, 200, 188}, {110, 0, 77, 255, 255},
        {110, FlagSwap, 200, 100, 188}, {111, 0, 255, 77, 255}, {111, 0, 0, 200, 0}, {111, 0, 0x80, 100, 101},
        {111, 0, 64, 200, 146}, {111, 0, 192, 100, 203}, {112, 0, 0x80, 0x40, 0x41}, {112, 0, 0x7F, 0x40, 0x3F},
        {113, 0, 0x7F, 77, 77}, {113, 0, 0x80, 0, 1}, {113, 0, 0, 0x10, 1}, {114, 0, 100, 100, 0, 255},
        {114, 0, 100, 101, 255, 255}, {114, 0, 100, 200, 255, 128}, {115, 0, 0x80, 0x40, 85}, {115, 0, 0x40, 0x40, 0},
        {115, 0, 0x30, 0x40, 0}, {115, DRX, 0x80, 0x40, 129}, {115, SR, 0x80, 0x40, 171}, {115, SX, 0x80, 0x40, 0},
        {115, D, 0x80, 0x40, 0}, {115, SX, 0xC0, 0x80, 0x56}, {115, D, 0xC0, 0x80, 0x81}, {116, 0, 200, 100, 81},
        {116, 0, 100, 200, 0}, {117, 0, 128, 100, 142}, {117, 0, 0, 200, 200}, {117, 0, 0, 0, 0},
        {117, 0, 255, 1, 255}, {117, 0, 255, 0, 255}, {118, 0, 250, 100, 179}, {118, 0, 255, 100, 154},
        {118, 0, 0, 255, 0}, {118, 0, 0, 254, 255},
    };
    for (const ByteCase& c : cases)
        EXPECT_TRUE(fixtures::ByteCaseHolds(c));

    const PixelCase pixels[] = {
        {110, 0, 0xFF0064FF, 0x00000000, 0xFF0165FF}, // against mid grey: about A
        {110, 0, 0xFF204060, 0x00000000, 0xFF214161},
        {110, 0, 0xFF808080, 0xFF404040, 0xFF414141},
        {110, 0, 0xFF808080, 0xFFC0C0C0, 0xFFC1C1C1},
        {110, 0, 0xFF000000, 0xFF808080, 0xFF010101},
        {110, FlagSwap, 0xFF404040, 0xFFC0C0C0, 0xFF616161},
        {111, 0, 0xFF402010, 0xFF808080, 0xFF030000},
        {111, 0, 0xFFC0E0F0, 0xFF404040, 0xFF82FFFF},
        {112, 0, 0xFF804020, 0xFF606060, 0xFF610000},
        {112, 0, 0xFFFF0000, 0xFF808080, 0xFFFF0000},
        {113, 0, 0xFF204080, 0xFF808080, 0xFF418080},
        {113, 0, 0xFFC0FFE0, 0xFF808080, 0xFF81FFC1},
        {114, 0, 0xFF808080, 0xFFA0A0A0, 0x00AAAAAA, 0xFF404040},
        {114, 0, 0xFF808080, 0xFF909090, 0x00FFFFFF, 0xFFFFFFFF},
        {115, 0, 0xFF808080, 0xFF404040, 0x00555555},
        {115, DRX, 0xFF808080, 0xFF404040, 0x00818181},
        {115, SR, 0xFF808080, 0xFF404040, 0x00ABABAB},
        {115, SX, 0xFF808080, 0xFF404040, 0x00000000},
        {115, SX, 0xFFC0C0C0, 0xFF808080, 0x00565656},
        {115, D, 0xFFC0C0C0, 0xFF808080, 0x00818181},
        {115, DRX, 0x40808080, 0xC0404040, 0xAA818181}, // alpha: the plain core on the exchanged alphas
        {116, 0, 0xFFC0C0C0, 0xFF808080, 0x002A2A2A},
        {116, 0, 0xFF000000, 0xFF808080, 0x00000000},
        {117, 0, 0xFF204060, 0xFF906030, 0xFF9A6F3D},
        {117, FlagSwap, 0xFF204060, 0xFF906030, 0xFF31516B},
        {117, 0, 0xFF808080, 0xFF808080, 0xFFB5B5B5},
        {117, 0, 0xFF000000, 0xFF808080, 0xFF808080},
        {118, 0, 0xFF808080, 0xFFF0F0F0, 0x00323232},
        {118, 0, 0xFFEEEEEE, 0xFFEEEEEE, 0x00161616},
        {118, 0, 0xFF123456, 0xFFFFFFFF, 0x00000000},
    };
    // Operations 114 and 115 work on alpha too, so two opaque pixels give alpha 0. Alpha follows
    // the exchange but not the inversions: with 0x40 and 0xC0 under DRX it is 128 * 255 / 191 =
    // 0xAA.
    for (const PixelCase& c : pixels)
        EXPECT_TRUE(fixtures::PixelCaseHolds(c));
}
