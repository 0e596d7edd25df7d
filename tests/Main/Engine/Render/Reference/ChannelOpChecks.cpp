/*
 * Holds the production cores and the scanline blitter against the reference model, one operation
 * at a time. The core checks build operand arrays A and B, run the production core over them in
 * one call and let Compare work out the same pixels with ref::ChannelCore. The span check and the
 * listed cases with flags draw through the blitter instead, so the key colour, the modifier flags
 * and mirroring take part as well. Failures carry the operation and its inputs in the message.
 * Random operands come from generators with fixed seeds, so a failing pixel turns up again on the
 * next run.
 */
#include "Reference/ChannelOpChecks.h"

#include "Main/Engine/Render/ScanlineBlitter.h"
#include "Reference/RefDrawOps.h"
#include "Reference/RenderFixtures.h"

#include <iomanip>
#include <random>
#include <sstream>

namespace fixtures
{
namespace
{
std::string Hex(U32 v)
{
    // Always pads to eight digits so that the alpha byte can be read by position: 0xFF prints as
    // 0x000000ff.
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(8) << std::setfill('0') << v;
    return text.str();
}

::testing::AssertionResult Compare(U32 op, const std::vector<U32>& a, const std::vector<U32>& b, U32 p)
{
    const U32 n = static_cast<U32>(a.size());
    // The background is a writable copy of B. A core may store into it, and the b that the model
    // reads below must stay as it was.
    std::vector<U32> background = b, result(n);
    CoreContext context;
    context.parameter = p;
    // The descriptor must have a core here; the two public checks that call Compare test for that
    // first. The core takes the row in one call while the model goes pixel by pixel, so a slip in
    // how a core walks along the row shows up too.
    DrawOpDescriptor(op).core(context, CoreChunk{a.data(), b.data(), a.data(), background.data(), result.data(), n});
    U32 mismatches = 0;
    std::ostringstream text;
    text << std::hex << std::setfill('0');
    for (U32 i = 0; i < n; ++i) {
        const U32 expected = ref::ChannelCore(op, a[i], b[i], p);
        // The && keeps the counter still on equal pixels. The first 8 mismatches are written out
        // in full and later ones only add to the total, which keeps the message short when a whole
        // operation is wrong.
        if (result[i] != expected && mismatches++ < 8)
            text << "\n  a " << std::setw(8) << a[i] << " b " << std::setw(8) << b[i] << " p " << std::setw(8) << p
                 << ": " << std::setw(8) << result[i] << ", model " << std::setw(8) << expected;
    }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "op " << op << ": " << mismatches << " of " << n
                                         << " pixels differ" << text.str();
}
} // namespace

::testing::AssertionResult DescriptorRowMatchesModel(U32 op)
{
    const OpDesc& desc = DrawOpDescriptor(op);
    // Only channel operations fit these conditions. The failure text shows the two identity values
    // whichever condition failed, so equal values there point to one of the other fields.
    if (desc.core && desc.kind == OpKind::Pipeline && !desc.noTransparency && desc.forcedFlags == 0 &&
        !desc.setup && desc.identity == ref::ChannelIdentity(op))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "op " << op << " row: identity " << Hex(desc.identity) << ", model "
                                         << Hex(ref::ChannelIdentity(op));
}

U32 RunCore(U32 op, U32 a, U32 b, U32 p)
{
    // Treats the by-value arguments as rows of one pixel. As in Compare, the background is a
    // separate variable, and the operation must have a core, since nothing tests for it here.
    CoreContext context;
    context.parameter = p;
    U32 background = b, result = 0;
    DrawOpDescriptor(op).core(context, CoreChunk{&a, &b, &a, &background, &result, 1});
    return result;
}

::testing::AssertionResult CoreMatchesModelOnAllBytePairs(U32 op, U32 p)
{
    if (!DrawOpDescriptor(op).core)
        return ::testing::AssertionFailure() << "op " << op << " has no core";
    std::vector<U32> a(65536), b(65536);
    // For a fixed k the pair is i shifted by a constant modulo 65536, so as i runs over the range
    // each pair occurs once per byte position. At i = 0 the four pairs are 0x0000, 0x401B, 0x8036
    // and 0xC051; being different, they expose a core that mixes up neighbouring bytes.
    for (U32 i = 0; i < 65536; ++i)
        for (U32 k = 0; k < 4; ++k) {
            // An odd stride puts every pair into every byte position.
            const U32 pair = (i + k * 16411) & 0xFFFF;
            a[i] |= (pair & 0xFF) << (8 * k);
            b[i] |= (pair >> 8) << (8 * k);
        }
    return Compare(op, a, b, p);
}

std::vector<U32> CrossChannelPixels()
{
    // The set has 14 * 7 = 98 greys, primaries and secondaries, 6 * 6 * 6 = 216 boundary triples
    // and 100000 random pixels, 100314 in all. The boundary triples take x ^ z as alpha, so alpha
    // varies with the colours.
    std::vector<U32> set;
    for (U32 v : {0u, 1u, 2u, 63u, 64u, 126u, 127u, 128u, 129u, 191u, 192u, 253u, 254u, 255u}) {
        set.push_back(0xFF000000 | v * 0x010101u); // greys
        for (U32 k = 0; k < 3; ++k)
            set.push_back(0xFF000000 | v << (8 * k)); // primaries
        for (U32 k = 0; k < 3; ++k)
            set.push_back(0x80000000 | ((v * 0x010101u) & ~(0xFFu << (8 * k)))); // secondaries
    }
    for (U32 x : {0u, 1u, 127u, 128u, 254u, 255u})
        for (U32 y : {0u, 1u, 127u, 128u, 254u, 255u})
            for (U32 z : {0u, 1u, 127u, 128u, 254u, 255u})
                set.push_back(x | y << 8 | z << 16 | (x ^ z) << 24);
    std::mt19937 random(1234);
    for (int i = 0; i < 100000; ++i)
        set.push_back(random());
    return set;
}

::testing::AssertionResult CoreMatchesModelOnPixels(U32 op, const std::vector<U32>& a, U32 p)
{
    if (!DrawOpDescriptor(op).core)
        return ::testing::AssertionFailure() << "op " << op << " has no core";
    std::vector<U32> b(a.size());
    // Steps through `a` by 7919 from entry 13, so b[0] is a[13] and b[1] is a[7932] in a large
    // set. As 7919 is prime, B uses each entry once unless the size is a multiple of it. An empty
    // set skips the loop and so never reaches the modulo by zero.
    for (size_t i = 0; i < a.size(); ++i)
        b[i] = a[(i * 7919 + 13) % a.size()];
    return Compare(op, a, b, p);
}

::testing::AssertionResult ByteCaseHolds(const ByteCase& c)
{
    U32 actual = 0, expected = 0;
    // Multiplying by 0x01010101 copies a byte into all four positions, so the inputs have to stay
    // within 0 to 255 or they would carry into the next byte.
    if (c.flags == 0) {
        actual = RunCore(c.op, c.a * 0x01010101u, c.b * 0x01010101u, c.p * 0x01010101u);
        expected = c.expected * 0x01010101u;
    } else {
        // The operands get alpha 255 so that alpha 0 cannot make them transparent. The mask drops
        // the alpha of the result, which the example does not state.
        actual = BlitPixel(c.op, c.flags, 0xFF000000 | c.a * 0x010101u, 0xFF000000 | c.b * 0x010101u,
                           0xFF000000 | c.p * 0x010101u) & 0xFFFFFF;
        expected = c.expected * 0x010101u;
    }
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "op " << c.op << " flags " << Hex(c.flags) << " a " << c.a << " b "
                                         << c.b << " p " << c.p << ": got " << Hex(actual) << ", want "
                                         << Hex(expected);
}

::testing::AssertionResult PixelCaseHolds(const PixelCase& c)
{
    // All 32 bits are compared, alpha included, unlike the flagged case above.
    const U32 actual = BlitPixel(c.op, c.flags, c.s, c.d, c.p);
    if (actual == c.expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "op " << c.op << " flags " << Hex(c.flags) << " S " << Hex(c.s)
                                         << " D " << Hex(c.d) << ": got " << Hex(actual) << ", want "
                                         << Hex(c.expected);
}

::testing::AssertionResult PipelineMatchesModel(U32 op)
{
    // Operands with transparent, pink, alpha 0, 1, 128 and 255 pixels among noise.
    std::vector<U32> a = {0x00FF00FF, 0xFFFF00FF, 0x00000000, 0xFF000000, 0xFFFFFFFF, 0x01808080, 0x80FF8000,
                          0xFF7F7F7F, 0x40102030, 0xC0F0E0D0};
    std::vector<U32> b = {0xFF123456, 0x00000000, 0xFFFFFFFF, 0x00FF00FF, 0xFF000000, 0x80808080, 0xFF00FF00,
                          0x7F7F7F7F, 0xFFC08040, 0x01020304};
    // Seeding with the operation number gives each operation its own noise, the same on each run.
    // The fill stops at 33 pixels, an odd length, so the model starts the full row with a single
    // pixel before it goes on in pairs.
    std::mt19937 random(op);
    while (a.size() < 33) {
        a.push_back(random());
        b.push_back(random());
    }
    const U32 n = static_cast<U32>(a.size());
    // Made only after `a` has stopped growing, since a push_back could move the storage that this
    // pointer refers to.
    const DrawSource source{a.data(), n};
    DrawTables tables;
    tables.sources = &source;
    tables.sourceCount = 1;
    const U32 flagSets[] = {0,
                            FlagInvertA | FlagInvertResult,
                            FlagInvertB | FlagInvertResult,
                            FlagInvertA | FlagInvertB | FlagInvertResult | FlagSwap,
                            FlagSwap,
                            FlagAlphaBlend,
                            FlagAlphaBlend | FlagOpacity | FlagGreyResult,
                            FlagAlphaBlend | FlagOpacity,
                            FlagAlphaBlend | FlagOpacity | FlagInvertA | FlagInvertB,
                            FlagTextColor | FlagRecolor,
                            FlagInvertMask | FlagAlphaBlend};
    BlitPair pair;
    std::vector<U32> expected;
    // In the model a key whose colour is FF00FF means that the operation's identity value replaces
    // a transparent B, whatever the key's alpha; the first two keys check that. The third key is
    // itself the replacement.
    for (const U32 key : {0x00FF00FFu, 0x80FF00FFu, 0xFF204060u}) {
        pair.Draw(ControlRecord(ScanlineBlitter::SetKeyColour, 0xFFFFFFFF, key), b, expected);
        for (const U32 flags : flagSets)
            for (const BIT mirror : {false, true}) {
                const DrawCommand command{SourceWord(0), SpanWord(0, n, mirror),
                                          op | FlagTargetRow | OPF_DEST | flags, 0x80C04020};
                const std::vector<U32> actual = pair.Draw(command, b, expected, tables);
                if (actual != expected)
                    return ::testing::AssertionFailure() << "op " << op << " flags " << Hex(flags) << " key "
                                                         << Hex(key) << (mirror ? " mirrored" : "");
                // One colour (the parameter) over the row, unless the op seeds from where its
                // source lies; and spans of every length up to 11 at every alignment up to 3.
                const DrawCommand solid{SolidSource, SpanWord(0, n, false), op | FlagTargetRow | OPF_DEST | flags,
                                        mirror ? 0x00FF00FFu : 0x80C04020u};
                // A solid span is never mirrored; the mirror loop just picks its colour here.
                // 0x00FF00FF is transparent both by colour and by alpha, while 0x80C04020 is half
                // opaque.
                if (!DrawOpDescriptor(op).setup && pair.Draw(solid, b, expected, tables) != expected)
                    return ::testing::AssertionFailure() << "op " << op << " flags " << Hex(flags) << " key "
                                                         << Hex(key) << " solid " << Hex(solid.parameter);
                // The furthest span ends at 3 + 11 = 14, well inside the 33 pixels, so these spans
                // test odd and even lengths and not clipping.
                for (U32 x = 0; x < 4; ++x)
                    for (U32 length = 1; length < 12; ++length) {
                        const DrawCommand part{SourceWord(0), SpanWord(x, length, mirror),
                                               op | FlagTargetRow | OPF_DEST | flags, 0x80C04020};
                        if (pair.Draw(part, b, expected, tables) != expected)
                            return ::testing::AssertionFailure()
                                   << "op " << op << " flags " << Hex(flags) << " key " << Hex(key) << " span " << x
                                   << "+" << length << (mirror ? " mirrored" : "");
                    }
            }
    }
    return ::testing::AssertionSuccess();
}
} // namespace fixtures
