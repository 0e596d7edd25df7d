/*
 * Checks the tone operations, op numbers 143 to 150, pixel by pixel against fixed results and then
 * span by span against a reference model. Small builders pack an operation's settings into the 16
 * bytes of a command extension, and Blit sends one source pixel and one row pixel through a real
 * ScanlineBlitter. Check compares that outcome with a table entry, alpha included. The last test
 * draws 37-pixel spans through a blitter and model pair that share key colour, flags and
 * extension, and compares whole rows.
 */
#include "Main/Engine/Render/DrawCommand.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <random>
#include <sstream>

namespace
{
// Extension words E0, E1 (bytes 0..7) of the duotone, colorize and luminize operations.
CommandExtension Levels(U32 e0, U32 e1)
{
    CommandExtension e;
    for (U32 k = 0; k < 4; ++k) {
        // Lowest byte first, so Levels(0xFFFFE0C0, 0x00402010) stores C0 E0 FF FF 10 20 40 00.
        e.bytes[k] = U08(e0 >> (8 * k));
        e.bytes[4 + k] = U08(e1 >> (8 * k));
    }
    return e;
}

// The colour box of the replacers, one value for all three channels; c is 0x00RRGGBB.
CommandExtension Box(U32 upper, U32 lower, U32 upperFade, U32 lowerFade, U32 c, U32 mode)
{
    CommandExtension e;
    for (U32 k = 0; k < 3; ++k) {
        e.bytes[k] = U08(upper);
        e.bytes[3 + k] = U08(lower);
        e.bytes[6 + k] = U08(upperFade);
        e.bytes[9 + k] = U08(lowerFade);
        // Blue goes to byte 12 and red to byte 14; the top byte of c is dropped. 0x00FF0000 gives
        // 00 00 FF.
        e.bytes[12 + k] = U08(c >> (8 * k));
    }
    e.bytes[15] = U08(mode);
    return e;
}

// The row pixel starts as d and is overwritten in place, so it serves as operand B and as the
// output. A draw that writes nothing returns d unchanged.
U32 Blit(U32 op, const CommandExtension& e, U32 s, U32 d, U32 flags = 0, U32 p = 0)
{
    ScanlineBlitter blitter;
    U32 source = s, row = d;
    // The tables hold plain pointers to these locals, which must therefore live until Draw
    // returns.
    const DrawSource entry{&source, 1};
    DrawTables tables;
    tables.sources = &entry;
    tables.sourceCount = 1;
    blitter.Draw(DrawCommand{SourceWord(0), SpanWord(0, 1), op | FlagTargetRow | OPF_DEST | flags, p}, &row, 1, e,
                 tables);
    return row;
}

struct ToneCase
{
    U32 op;
    CommandExtension e;
    U32 s, d, expected;
};

// Comparing fixed-width text makes a failure show all eight digits, leading zeros of the alpha
// included.
std::string Hex(U32 v)
{
    std::ostringstream text;
    text << std::hex << std::setw(8) << std::setfill('0') << v;
    return text.str();
}

// EXPECT rather than ASSERT, so one wrong entry does not hide the rest of the table.
void Check(const ToneCase& c)
{
    EXPECT_EQ(Hex(Blit(c.op, c.e, c.s, c.d)), Hex(c.expected)) << "op " << c.op << " S " << Hex(c.s) << " D " << Hex(c.d);
}

// The product copies v into the three colour bytes, 80 giving 0xFF505050. v must stay within
// 0..255, or the copies carry into each other.
U32 Grey(U32 v) { return 0xFF000000 | v * 0x010101u; }
} // namespace

// The listed examples; pixels and extension words are 0xAARRGGBB.
TEST(DrawOpsTone, DuotoneColorizeAndLuminizeExamples)
{
    // The top bytes are the white and black levels, the rest the highlight and shadow colours.
    // With levels 0xFF and 0, grey 0x80 lands about halfway: red 0x9F between 0x40 and 0xFF.
    const CommandExtension duo = Levels(0xFFFFE0C0, 0x00402010);
    const CommandExtension identity = Levels(0xFFFFFFFF, 0);
    const CommandExtension ramp = Levels(0xC0FFFFFF, 0x40000000);
    const ToneCase cases[] = {
        {143, duo, 0xFF808080, 0xFF000000, 0xFF9F7F67},
        {143, identity, 0xFF808080, 0xFF000000, 0xFF808080},
        {143, identity, 0x40646464, 0xFF000000, 0x40636363},
        {143, Levels(0x40FFE0C0, 0x80402010), 0xFFFFFFFF, 0xFF000000, 0xFF402010}, // white level <= black
        {145, Levels(0xC8FF8040, 0x32000000), 0xFF646464, 0xFF000000, 0xFF542A15},
        {145, Levels(0xC8FF8040, 0x32000000), Grey(50), 0xFF000000, 0xFF000000},
        {145, Levels(0xC8FF8040, 0x32000000), Grey(200), 0xFF000000, 0xFFFF8040},
        {144, duo, 0xFF80FF00, 0xFF646464, 0x00766A64},
        {144, duo, 0x01000000, 0xFF646464, 0xFE646464}, // a zero colour mask keeps B's colour
        {146, Levels(0x00C8C8C8, 0x00323232), 0xFF112255, 0xFF808080, 0xFF1A3585},
        {146, Levels(0x00C8C8C8, 0x00323232), 0xFF000000, 0x80808080, 0x80000000},
        {146, Levels(0x00FFFFFF, 0), 0xFF804020, 0xFF808080, 0xFF804020},
        {146, Levels(0x00FFFFFF, 0), 0xFF804020, 0x80FFFFFF, 0x80FF8040},
        {146, Levels(0x00FFFFFF, 0), 0xFF804020, 0x00000000, 0xFF000000}, // transparent B: opaque black
        {147, identity, 0xFFCC9933, 0xFF000000, 0xFFCC720C},
        {147, ramp, 0xFFCC9933, 0xFF000000, 0xFFA56916},
        {147, identity, 0xFFFF8000, 0xFF000000, 0xFFFF4000},
        {147, identity, 0x8000FF00, 0xFF000000, 0x8000FF00},
        {148, identity, 0xFF808080, 0xFFCC9933, 0xFF806020},
        {148, ramp, 0xFF808080, 0xFFCC9933, 0xFF7F5F1F},
        {148, identity, 0x80808080, 0x00000000, 0x80000000}, // transparent B: black, A's alpha
    };
    for (const ToneCase& c : cases)
        Check(c);

    // Highlight black and shadow white: the ramp runs down.
    const U32 greys[] = {0, 1, 64, 127, 128, 200, 255}, want[] = {255, 254, 191, 128, 126, 54, 0};
    // The wanted values pin the rounding too: 64 gives 191, exactly 255 - 64, while 128 gives 126
    // and 200 gives 54, one less than the plain complement.
    for (U32 i = 0; i < 7; ++i)
        Check({143, Levels(0xFF000000, 0x00FFFFFF), Grey(greys[i]), 0xFF000000, Grey(want[i])});
    // An opaque mask tones B wholly and takes its alpha to 0.
    Check({144, duo, 0xFFFFFFFF, 0xFF808080, Blit(143, duo, 0xFF808080, 0) & 0x00FFFFFF});
}

TEST(DrawOpsTone, ColourReplacerExamples)
{
    // Full replacement from 100 to 150, bounds included, fading out at 50 and 200. In mode 0, grey
    // 80 is 30/50 = 0.6 of the way in on each channel; the three shares multiply to about 0.2, so
    // red moves from 80 to 0x74 and green to 0x3F. Mode 2 has no fade and leaves grey 80 alone.
    const auto box = [](U32 mode) { return Box(150, 100, 200, 50, 0x00FF0000, mode); };
    const ToneCase cases[] = {
        {149, box(0), Grey(80), 0xFF000000, 0xFF743F3F},  {149, box(0), Grey(170), 0xFF000000, 0xFFBB8686},
        {149, box(2), Grey(80), 0xFF000000, 0xFF505050},  {149, box(2), Grey(170), 0xFF000000, 0xFFAAAAAA},
        {149, box(3), Grey(80), 0xFF000000, 0xFF505050},  {149, box(1), Grey(80), 0xFF000000, 0xFF6D3636},
        {149, box(1), Grey(170), 0xFF000000, 0xFFC79090}, {149, box(0), Grey(100), 0xFF000000, 0xFFFF0000},
        {149, box(0), Grey(125), 0xFF000000, 0xFFFF0000}, {149, box(2), Grey(150), 0xFF000000, 0xFFFF0000},
        {149, box(1), Grey(125), 0xFF000000, 0xFEFF0101}, {149, box(0), Grey(40), 0xFF000000, Grey(40)},
        {149, box(2), Grey(220), 0xFF000000, Grey(220)},  {149, box(0 | 0xFC), Grey(80), 0xFF000000, 0xFF743F3F},
        {150, box(0), 0xFF0000FF, Grey(80), 0xFF3F3F74},
        {150, Box(150, 100, 200, 50, 0x00123456, 0), 0xFF0000FF, Grey(80), 0xFF3F3F74}, // C unused
    };
    for (const ToneCase& c : cases)
        Check(c);

    // In 0x588080 only red lies outside 0x70..0x90, 8 of the 32 steps from 0x50. That quarter
    // moves every channel: red 0x58 to 0x4A, green 0x80 to 0x70, and alpha 0x80 to 0xA0.
    const auto other = [](U32 mode) { return Box(0x90, 0x70, 0xB0, 0x50, 0x002040C0, mode); };
    const ToneCase second[] = {
        {149, other(0), 0x80808080, 0xFF000000, 0xFF2040C0}, {149, other(0), 0xFF000000, 0xFF123456, 0xFF000000},
        {149, other(0), 0xFF588080, 0xFF000000, 0xFF4A708F}, {149, other(0), 0x80588080, 0xFF000000, 0xA04A708F},
        {149, other(2), 0x80808080, 0xFF000000, 0xFF2040C0}, {149, other(2), 0xFF588080, 0xFF000000, 0xFF588080},
        {149, other(1), 0x80808080, 0xFF000000, 0xFE2141C1}, {149, other(0), 0x00808080, 0xFF123456, 0xFF123456},
        {150, other(0), 0x11223344, 0x80808080, 0xFF223344}, {150, other(0), 0x11223344, 0xFF000000, 0xFF000000},
        {150, other(0), 0x11223344, 0xFF588080, 0xFF4A6D71},
    };
    for (const ToneCase& c : second)
        Check(c);

    // Fade limits on their bounds: no fall-off, so the weight is 254 or 255 everywhere.
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i) {
        // Alpha is forced to 0xFF because a source with alpha 0 would leave the black row as it
        // was and fail the check below.
        const U32 s = random() | 0xFF000000;
        const U32 r = Blit(149, Box(150, 100, 150, 100, 0x00FFFFFF, 0), s, 0xFF000000);
        for (U32 k = 0; k < 3; ++k)
            ASSERT_GE((r >> (8 * k)) & 0xFF, 254u) << Hex(s);
    }
}

// Spans of every tone operation through the blitter equal the model's, with random extensions,
// the colourise rewrite of the extension, and the other stages.
TEST(DrawOpsTone, SpansMatchTheModel)
{
    std::mt19937 random(11);
    // 37 is no multiple of 4, 8 or 16, so a loop stepping by any of these also has a remainder to
    // draw.
    std::vector<U32> a(37), b(37);
    for (size_t i = 0; i < a.size(); ++i) {
        // Transparent pixels fall at different intervals in A and B, so they occur alone and, at
        // index 0, together.
        a[i] = i % 9 == 0 ? 0x00FF00FF : random();
        b[i] = i % 7 == 0 ? 0x00000000 : random();
    }
    const DrawSource source{a.data(), a.size()};
    DrawTables tables;
    tables.sources = &source;
    tables.sourceCount = 1;
    // The four boxes cover modes 0 to 3, and the last has its upper bounds below its lower ones.
    std::vector<CommandExtension> extensions = {Levels(0xFFFFE0C0, 0x00402010), Levels(0xC0FFFFFF, 0x40000000),
                                                Box(150, 100, 200, 50, 0x00FF0000, 0), Box(150, 100, 200, 50, 0, 1),
                                                Box(0x90, 0x70, 0xB0, 0x50, 0x002040C0, 2), Box(100, 150, 90, 160, 7, 3)};
    for (int i = 0; i < 6; ++i) {
        CommandExtension e;
        for (U08& byte : e.bytes)
            byte = U08(random());
        extensions.push_back(e);
    }
    const U32 flagSets[] = {0, FlagRecolor, FlagInvertA | FlagSwap, FlagAlphaBlend | FlagGreyResult, FlagInvertB | FlagInvertResult};
    fixtures::BlitPair pair;
    std::vector<U32> expected;
    // 8 operations, 12 extensions, 5 flag sets and 2 keys make 960 compared spans.
    for (U32 op = 143; op <= 150; ++op)
        for (const CommandExtension& e : extensions)
            for (const U32 flags : flagSets)
                for (const U32 key : {0x00FF00FFu, 0xFF204060u}) {
                    // The key colour is kept between draws, so it is set in blitter and model
                    // before the command that depends on it.
                    pair.Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, key), b, expected);
                    const DrawCommand command{SourceWord(0), SpanWord(0, 37), op | FlagTargetRow | OPF_DEST | flags,
                                              0x80C04020};
                    // Draw returns the blitter's row and fills `expected` with the model's; the
                    // macro takes `expected` by reference, so it compares the filled row.
                    ASSERT_EQ(pair.Draw(command, b, expected, tables, e), expected) << "op " << op << " flags " << flags;
                }
}
