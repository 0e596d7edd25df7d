/*
 * Checks the blitter's pixel results in two ways: against a reference run on the same commands,
 * and against values written out in the tests. The sweep over flag combinations relies on the
 * reference alone, while the edge cases pin down single stages with known numbers. A BlitPair
 * carries scratch rows and the key colour from one Draw to the next, so the order of calls
 * matters: A is stored in a scratch row before a routed command reads it, and the key is set
 * before the draw it affects. The last test leaves the blitter out and checks the packed blend
 * against floating-point arithmetic.
 */
#include "Main/Engine/Render/PixelMath.h"
#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Reference/RefDrawOps.h"
#include "Reference/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Operands that meet every branch: transparent by colour or by alpha, alpha 0, 1, 128, 255,
// black, white, and some noise.
std::vector<U32> OperandSet()
{
    std::vector<U32> set = {0x00FF00FF, 0xFFFF00FF, 0x80FF00FF, 0x00000000, 0x00123456, 0xFF000000,
                            0xFFFFFFFF, 0x01000000, 0x80808080, 0x7F7F7F7F, 0xFF808080, 0x80FFFFFF,
                            0x01FF00FE, 0xFE00FF00, 0x40102030, 0xC0F0E0D0, 0xFF7F8081, 0x01010101};
    // The fixed seed gives the same operands on every run, so a failing combination can be
    // repeated.
    std::mt19937 random(5);
    // The size 41 is prime, so the strides 7 and 13 used by the sweep visit every operand exactly
    // once. A size sharing a factor with a stride would leave some operands out of B or the mask.
    while (set.size() < 41)
        set.push_back(random());
    return set;
}

// The returned vector owns the tables and the pointers appended here only refer to them, so the
// caller must keep the result alive while drawing. Moving a unique_ptr into the vector does not
// move its table, so the stored addresses stay valid.
std::vector<std::unique_ptr<PaletteTable>> Palettes(std::vector<const PaletteTable*>& pointers)
{
    std::vector<std::unique_ptr<PaletteTable>> tables;
    std::mt19937 random(9);
    for (int t = 0; t < 4; ++t) {
        auto table = std::make_unique<PaletteTable>();
        // About one entry in seven is pink with a random top byte, so that lookups also produce
        // transparent colours; purely random entries would almost never do so.
        for (U32& entry : *table)
            entry = random() % 7 == 0 ? 0x00FF00FF | (random() & 0xFF000000) : random();
        pointers.push_back(table.get());
        tables.push_back(std::move(table));
    }
    return tables;
}
} // namespace

// Every combination of the twelve modifier flags, over operand triples (A, B, mask), with A
// from the source or from a scratch row, forwards and mirrored, with and without a key colour.
TEST(SpanPipeline, EveryFlagCombinationMatchesTheReference)
{
    const std::vector<U32> set = OperandSet();
    const U32 n = static_cast<U32>(set.size());
    std::vector<U32> a(n), b(n), m(n);
    for (U32 i = 0; i < n; ++i) {
        a[i] = set[i];
        // B and the mask are the same operands in different orders: element 0 pairs set[0] with
        // set[3] and set[5], element 1 pairs set[1] with set[10] and set[18].
        b[i] = set[(i * 7 + 3) % n];
        m[i] = set[(i * 13 + 5) % n];
    }
    std::vector<const PaletteTable*> palettePointers;
    const auto palettes = Palettes(palettePointers);
    const DrawSource sources[2] = {{a.data(), n}, {m.data(), n}};
    DrawTables tables;
    tables.sources = sources;
    tables.sourceCount = 2;
    tables.palettes = palettePointers.data();
    tables.paletteCount = palettePointers.size();

    for (const U32 op : {2u, 3u, 8u, 14u, 1u, 9u, 11u, 12u, 13u, 15u, 16u, 17u}) {
        fixtures::BlitPair pair;
        std::vector<U32> expected;
        // Scratch row 0 holds A for the routed pass.
        pair.Draw(DrawCommand{SourceWord(0), SpanWord(0, n), 1 | Routing(0, 0, 2), 0}, b, expected, tables);
        for (U32 combo = 0; combo < 4096; ++combo) {
            // The twelve flags are the adjacent bits 11 to 22, so counting to 4096 and shifting by
            // 11 reaches each combination once and leaves the op number in the low bits alone.
            const U32 flags = combo << 11;
            const BIT palette = (flags & FlagPalette) != 0;
            const U32 key = combo % 3 == 0 ? 0xFF102030 : 0x00FF00FF;
            // The key is set by a command of its own, which has to run before the draw below.
            pair.Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, key), b, expected);
            // With the palette flag P selects a table and must stay below the four that exist.
            // Otherwise it is a colour taken from the operands with one red bit flipped.
            const U32 p = palette ? combo % 4 : set[combo % n] ^ 0x00400000;
            const BIT routed = combo & 1;
            // A routed draw takes A from scratch row 0, which frees the source to supply the mask,
            // hence source 1. An unrouted one reads A directly from source 0.
            const U32 routing = routed ? Routing(2, 1, 1) : 0;
            const DrawCommand command{SourceWord(routed ? 1 : 0), SpanWord(0, n, (combo >> 1) & 1),
                                      op | FlagTargetRow | OPF_DEST | flags | routing, p};
            const std::vector<U32> actual = pair.Draw(command, b, expected, tables);
            ASSERT_EQ(actual, expected) << "op " << op << " flags 0x" << std::hex << flags;
        }
    }
}

// Edge cases of the pipeline's stages, one pixel S over D through the blitter. Pixels are
// 0xAARRGGBB.
TEST(SpanPipeline, StageEdgeCases)
{
    constexpr U32 None = 0x00FF00FF;
    struct Row
    {
        const char* what;
        U32 op, flags, s, d, p, key, expected;
    };
    // Worked examples: 200 over 100 at weight 0x80 gives 100 + 100 * 128 / 256 = 150 = 0x96, and
    // its alpha gives 255 + floor(-127 * 128 / 256) = 191 = 0xBF. Pure red, green and blue turn
    // into greys 95, 127 and 31, which are 3/8, 4/8 and 1/8 of 255 rounded down. Op 9 gives an
    // exclusive or, so 0xFF00FF00 with the key 0xFF0000FF yields 0x0000FFFF.
    const Row rows[] = {
        {"blend divides by 256", 3, 0, 0xFFFFFFFF, 0x00000000, 0, None, 0xFEFEFEFE},
        {"opaque pink over opaque B keeps B", 2, 0, 0xFFFF00FF, 0xFF123456, 0, None, 0xFF123456},
        {"opaque pink over transparent B", 2, 0, 0xFFFF00FF, 0x00000000, 0, None, 0x00FF00FF},
        {"A over pink B whatever the key", 2, 0, 0xFF123456, 0x00FF00FF, 0, 0xFF654321, 0xFF123456},
        {"NRM copies pink", 1, 0, 0x00FF00FF, 0xFF123456, 0, None, 0x00FF00FF},
        {"NRM blends pink over B unsubstituted", 1, FlagAlphaBlend, 0x00FF00FF, 0xFF000000, 0, None, 0xFF000000},
        {"inverted mask: A 0 is opaque", 2, FlagInvertMask, 0x00000000, 0xFF123456, 0, None, 0xFF000000},
        {"inverted mask: opaque A is transparent", 2, FlagInvertMask, 0xFF00FF00, 0xFF123456, 0, None, 0xFF123456},
        {"inverted mask: pink alpha 0 drawn with alpha 255", 2, OPF_INV_A, 0x00FF00FF, 0xFF123456, 0, None,
         0xFFFF00FF},
        {"blend 200 over 100 at 0x80", 3, 0, 0x800000C8, 0xFF000064, 0, None, 0xBF000096},
        {"blend 100 over 200 at 0x80", 3, 0, 0x80000064, 0xFF0000C8, 0, None, 0xBF000096},
        {"blend alpha 0 after inversion gives Bs", 2, FlagAlphaBlend | FlagInvertMask, 0xFF112233, 0xFF445566, 0,
         None, 0xFF445566},
        {"opacity 255 x 255 gives weight 254", 3, FlagOpacity, 0xFFFFFFFF, 0xFF000000, 0xFF000000, None, 0xFFFDFDFD},
        {"opacity alone changes nothing", 2, FlagOpacity, 0xFF112233, 0xFF445566, 0x80000000, None, 0xFF112233},
        {"grey of pure red", 1, FlagGreyResult, 0xFFFF0000, 0, 0, None, 0xFF5F5F5F},
        {"grey of pure green", 1, FlagGreyResult, 0xFF00FF00, 0, 0, None, 0xFF7F7F7F},
        {"grey of pure blue", 1, FlagGreyResult, 0xFF0000FF, 0, 0, None, 0xFF1F1F1F},
        {"recolour by grey 255", 1, FlagRecolor, 0xFFFFFFFF, 0, 0x00FF8040, None, 0xFFFF8040},
        {"recolour by grey 128", 1, FlagRecolor, 0xFF808080, 0, 0x00FF8040, None, 0xFF804020},
        {"tint then recolour uses P's own grey", 1, FlagTextColor | FlagRecolor, 0xFF000000, 0, 0x00FF8040, None,
         0xFFA7542A},
        {"swap with inverted A: core sees inverted A as B", 9, FlagSwap | FlagInvertA, 0xFF000000, 0xFF000000, 0,
         None, 0x00FFFFFF},
        {"inverted B reaches the core, blend uses B", 9, FlagInvertB | FlagAlphaBlend, 0x80FFFFFF, 0xFF000000, 0,
         None, 0xBF000000},
        {"result inversion", 2, FlagInvertResult, 0xFF102030, 0xFF000000, 0, None, 0xFFEFDFCF},
        {"transparent D replaced by neutral 0", 9, 0, 0xFF00FF00, 0x00123456, 0, None, 0xFF00FF00},
        {"key colour with pink rgb counts as none", 8, 0, 0xFF00FF00, 0x00123456, 0, 0x7FFF00FF, 0xFF00FF00},
        {"key colour substitutes", 9, 0, 0xFF00FF00, 0x00123456, 0, 0xFF0000FF, 0x0000FFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace
        // names the row that failed.
        EXPECT_EQ(fixtures::BlitPixel(row.op, row.flags, row.s, row.d, row.p, row.key), row.expected);
    }
}

// With the mask operand, M's transparency and alpha stand in for A's.
TEST(SpanPipeline, MaskOperandDecidesTransparencyAndWeight)
{
    fixtures::BlitPair pair;
    std::vector<U32> a = {0xFF112233, 0x00FF00FF, 0xFF405060};
    std::vector<U32> m = {0x00FF00FF, 0xFF000000, 0x80000000};
    std::vector<U32> d = {0xFF000000, 0xFF000000, 0xFF000000};
    const DrawSource sources[2] = {{a.data(), 3}, {m.data(), 3}};
    DrawTables tables;
    tables.sources = sources;
    tables.sourceCount = 2;
    std::vector<U32> expected;
    // Op 1 copies A into scratch row 0. The next command must go through the same pair, because it
    // reads A from that row while its own source supplies M.
    pair.Draw(DrawCommand{SourceWord(0), SpanWord(0, 3), 1 | Routing(0, 0, 2), 0}, d, expected, tables);
    const auto out = pair.Draw(
        DrawCommand{SourceWord(1), SpanWord(0, 3), 2 | OPF_DEST | OPF_MASK | OPF_BLEND | Routing(2, 1, 1), 0}, d,
        expected, tables);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out[0], 0xFF000000u);            // transparent M keeps D although A is opaque
    // Colour bytes give floor(255 * 255 / 256) = 254 = 0xFE, so even the greatest weight does not
    // quite reach A.
    EXPECT_EQ(out[1], 0xFFFE00FEu);            // opaque M draws the pink A with M's alpha 255
    EXPECT_EQ(out[2], 0xBF202830u);            // M's alpha 0x80 weights the blend
}

// A palette lookup keeps A's alpha and feeds the looked-up colour to the transparency test.
TEST(SpanPipeline, PaletteLookup)
{
    auto palette = std::make_unique<PaletteTable>();
    (*palette)[0x3456] = 0x11ABCDEF;
    (*palette)[0xFFFF] = 0x00FF00FF;
    const PaletteTable* pointer = palette.get();
    DrawTables tables;
    tables.palettes = &pointer;
    tables.paletteCount = 1;
    ScanlineBlitter blitter;
    // The low 16 bits of a pixel are the palette index: 0x80123456 looks up entry 0x3456, takes
    // its colour ABCDEF and keeps its own alpha 0x80 instead of the entry's 0x11.
    U32 s[2] = {0x80123456, 0x7F00FFFF};
    U32 row[2] = {0xFF000000, 0xFF010203};
    const DrawSource source{s, 2};
    tables.sources = &source;
    tables.sourceCount = 1;
    blitter.Draw(DrawCommand{SourceWord(0), SpanWord(0, 2), 2 | OPF_DEST | OPF_PALETTE, 0}, row, 2, {}, tables);
    EXPECT_EQ(row[0], 0x80ABCDEFu);
    EXPECT_EQ(row[1], 0xFF010203u); // entry 0xFFFF is pink: A counts as transparent
}

// The packed blend equals background + floor((value - background) a / 256) in every byte,
// for every value, background and weight.
TEST(SpanPipeline, BlendIsExactForEveryByteTriple)
{
    for (U32 a = 0; a < 256; ++a)
        for (U32 v = 0; v < 256; ++v)
            for (U32 bg = 0; bg < 256; ++bg) {
                // Rounding goes down, not towards zero: value 0 over background 255 at weight 1
                // gives 255 + floor(-0.996) = 254, where truncation would give 255. Dividing by
                // 256 is exact in a double, so the expected value carries no rounding error.
                const S32 expected = S32(bg) + static_cast<S32>(std::floor((S32(v) - S32(bg)) * S32(a) / 256.0));
                // Each byte position with its own neighbours, so that no carry hides.
                const U32 value = v | (255 - v) << 8 | v << 16 | (255 - v) << 24;
                const U32 background = bg | (255 - bg) << 8 | bg << 16 | (255 - bg) << 24;
                const U32 blended = PixelMath::BlendPixel(value, background, a);
                // Both bytes are complements here, so their difference is (255 - v) - (255 - bg) =
                // bg - v.
                const S32 inverse = S32(255 - bg) + static_cast<S32>(std::floor((S32(bg) - S32(v)) * S32(a) / 256.0));
                ASSERT_EQ(blended, U32(expected) | U32(inverse) << 8 | U32(expected) << 16 | U32(inverse) << 24)
                    << v << " " << bg << " " << a;
            }
}
