/*
 * Checks the HD operations 151 to 162 by blending one pixel S over one pixel D through the
 * pipeline and comparing with literal results. The first test collects edge cases and repeats each
 * with the modifier flags set. The second puts two fixed sources over the same mid grey, so that
 * the operations can be compared side by side.
 */
#include "Main/Engine/Render/DrawCommand.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

// One pixel S over D with each HD operation. Pixels are 0xAARRGGBB.
TEST(DrawOpsHd, EdgeCases)
{
    struct Row
    {
        U32 op, s, d, expected;
    };
    // Operation 151 tests for pink without regard to alpha, and still copies an all-zero S.
    // Operation 152 adds S to D scaled by about twice S's alpha: with alpha 0x3F, 0x80 shrinks to
    // 0x3F, and adding 0x40 gives 0x7F. Operation 153 adds each byte and stops at 0xFF, and 154
    // subtracts S from D and stops at 0.
    const Row rows[] = {
        {151, 0x80FF00FF, 0x12345678, 0x12345678}, {151, 0x00FF00FE, 0x12345678, 0x00FF00FE},
        {151, 0x00000000, 0x12345678, 0x00000000}, {152, 0x7E000000, 0xFF80FF01, 0xFF7FFD01},
        {152, 0x7E000000, 0xFFFFFFFF, 0xFFFDFDFD}, {152, 0x7E000000, 0x00000000, 0x7E000000},
        {152, 0x00402010, 0xFFFF0080, 0x01412010}, {152, 0x3F404040, 0xFF808080, 0xBE7F7F7F},
        {152, 0x00102030, 0x00000000, 0x00102030}, {152, 0x00102030, 0xFFFFFFFF, 0x01112131},
        {153, 0x10F08040, 0x80204080, 0x90FFC0C0}, {154, 0x10F08040, 0x80204080, 0x70000040},
        {155, 0x00402010, 0xFF808080, 0x80605048}, {156, 0x00402010, 0xFF808080, 0x80605048},
        {157, 0x00402010, 0xFF808080, 0x01402010}, {158, 0x00402010, 0xFF808080, 0xFF808080},
        {159, 0x00808080, 0xFF808080, 0xFF7F7F7F}, {160, 0x00808080, 0xFF808080, 0x80808080},
        {159, 0x7E000000, 0xFF808080, 0xFF818181}, {160, 0x7E000000, 0xFF808080, 0xFE7F7F7F},
        {161, 0x00FFFFFF, 0xFF804000, 0x02814101}, {161, 0x00000000, 0xFF804000, 0x02000000},
        {161, 0x7E000000, 0xFF804000, 0xFF7F3F00}, {162, 0x00808080, 0xFF804000, 0x02814101},
        {162, 0x00FFFFFF, 0x00000000, 0x00808080},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        EXPECT_EQ(fixtures::BlitPixel(row.op, 0, row.s, row.d), row.expected);
        // The modifier flags change nothing, and a transparent D is never keyed.
        EXPECT_EQ(fixtures::BlitPixel(row.op, PipelineFlagsMask, row.s, row.d, 0, 0xFF000000), row.expected);
    }
}

// Over a destination of 0x80 in every byte: the prepared transparent pixel and an opaque grey.
TEST(DrawOpsHd, PreparedPixelsOverMidGrey)
{
    struct Row
    {
        U32 op;
        U32 transparentAlpha, transparentColour, greyAlpha, greyColour;
    };
    // For operation 153 the first source gives alpha 0x7E + 0x80 = 0xFE and leaves the colour at
    // 0x80; the grey one leaves alpha at 0x80 and takes the colour to the limit, 0xFF.
    const Row rows[] = {
        {152, 0xFD, 0x7F, 0x00, 0x80}, {153, 0xFE, 0x80, 0x80, 0xFF}, {154, 0x02, 0x80, 0x80, 0x00},
        {155, 0xBF, 0x80, 0x40, 0x80}, {156, 0x41, 0x7F, 0x40, 0x80}, {157, 0x80, 0x7F, 0x00, 0x80},
        {158, 0xFD, 0x80, 0x80, 0x80}, {159, 0x80, 0x81, 0xFF, 0x7F}, {160, 0x80, 0x7F, 0x01, 0x80},
        {161, 0xBE, 0x7F, 0x00, 0x41}, {162, 0xFE, 0x7F, 0x00, 0x81},
    };
    // The multiplication repeats the colour in three bytes, so it must not exceed 0xFF or it would
    // carry into the next channel.
    const auto pixel = [](U32 alpha, U32 colour) { return alpha << 24 | colour * 0x010101u; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        EXPECT_EQ(fixtures::BlitPixel(row.op, 0, 0x7E000000, 0x80808080),
                  pixel(row.transparentAlpha, row.transparentColour));
        EXPECT_EQ(fixtures::BlitPixel(row.op, 0, 0x00808080, 0x80808080), pixel(row.greyAlpha, row.greyColour));
    }
}
