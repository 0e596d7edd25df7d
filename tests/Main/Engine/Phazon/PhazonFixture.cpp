/*
 * Helpers that let tests look into a render mode and compare its frames. DecodeList unpacks the
 * packed draw commands of one list into records, and ListOps reduces those to op numbers.
 * IntegerScaling works out the scaling tables from plain formulas, as a second opinion on the
 * production builder. SetUpMode prepares a mode for drawing, and ExpectSame holds the composed
 * target against a Reference.
 */
#include "PhazonFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

std::vector<Decoded> DecodeList(const CPhazon& mode, S32 layer, S32 row)
{
    std::vector<Decoded> out;
    const U32 count = mode.ListCount(layer, row);
    for (U32 slot = 0; slot < count; ++slot) {
        const DrawCommand& c = *mode.CommandAt(layer, row, slot);
        Decoded d;
        d.op = c.opWord & OpNumberMask;
        d.parameter = c.parameter;
        if (c.source == ControlSource) {
            d.kind = "ctl";
        } else {
            d.kind = c.source == SolidSource ? "solid" : "span";
            // The span word holds a signed x in its low 16 bits, the length in the next 15 and the
            // mirror flag in the top bit; x must be sign-extended for spans that start left of the
            // screen.
            d.x = static_cast<std::int16_t>(c.span & 0xFFFF);
            d.length = S32((c.span >> 16) & 0x7FFF);
            d.mirror = c.span >> 31;
            d.screen = (c.opWord & FlagTargetRow) != 0;
            if (c.source != SolidSource)
                d.source = mode.Sources().at(c.source - 1).pixels;
        }
        out.push_back(d);
        if (d.kind != "ctl" && CarriesExtension(d.op)) {
            // Such a command fills two slots. The second is no command of its own, so it is
            // stepped over here and its source word is kept as the parameter of an "extra" record.
            ++slot;
            out.push_back(Decoded{"extra", 0, 0, false, 0, false, mode.CommandAt(layer, row, slot)->source, nullptr});
        }
    }
    return out;
}

std::vector<U32> ListOps(const CPhazon& mode, S32 layer, S32 row)
{
    std::vector<U32> ops;
    // An "extra" record gives a 0 too, so a span with an extension shows as two zeros.
    for (const Decoded& d : DecodeList(mode, layer, row))
        ops.push_back(d.kind == "ctl" ? d.op : 0);
    return ops;
}

ViewportScaling::Tables IntegerScaling(S32 gw, S32 gh, S32 k, S32 top)
{
    ViewportScaling::Tables s;
    const S32 tw = gw * k, th = gh * k;
    const auto sourceOf = [](S64 p, S32 g, S32 t) {
        // The 0.001 lifts quotients that floating point leaves just under a whole number. The
        // clamp matters for the row after the last: with 2 game rows at scale 3, row 6 would give
        // 2 and becomes 1.
        return std::clamp<S64>(S64(std::trunc(F64(p) * g / t + 0.001)), 0, g - 1);
    };
    for (S32 j = 0; j < tw; ++j)
        s.columnTable.push_back(U32(sourceOf(j, gw, tw)) << 18);
    s.gameRowMap.push_back(0);
    U32 parity = 0, q = 0, u = 0;
    for (S32 i = 0; i < th; ++i) {
        const S64 s0 = sourceOf(i, gh, th), s1 = sourceOf(i + 1, gh, th);
        const BIT changed = U32(s1) != q;
        const F64 edge = F64(s0 + 1) / gh;
        U32 w = 0;
        if (edge >= F64(i) / th && edge < F64(i + 1) / th)
            w = std::min<U32>(255, U32(std::trunc((F64(i + 1) / th - edge) * th * 255)));
        const U32 b = parity == 0 ? 255 - w : w;
        const U32 fresh = i == 0 || changed, repeat = !changed && u > 1;
        // The weight stands in both low bytes, and parity swaps it between 255 and 0 from one game
        // row to the next. Bit 17 marks row 0 and rows whose successor shows another game row; bit
        // 16 marks further repeats.
        s.rowTable.push_back(b | (b << 8) | (repeat << 16) | (fresh << 17));
        if (changed) {
            u = 0;
            parity ^= 1;
            // At scale 1 the change is seen at i = 0 already, and without the maximum game row 1
            // would share row 0 with game row 0.
            s.gameRowMap.push_back(std::max(U32(i), s.gameRowMap.back() + 1)); // one game row a list
        }
        ++u;
        q = U32(s1);
    }
    s.gameRowMap.resize(gh + 1);
    s.gameRowMap[gh] = U32(th);
    for (U32& e : s.gameRowMap)
        e += U32(top);
    return s;
}

void SetUpMode(CPhazon& mode, S32 w, S32 h, S32 gw, S32 gh, S32 k, S32 px, S32 top, BIT active)
{
    mode.SetViewport(gw, gh, px, top, gw * k, gh * k, w, h, 0);
    mode.SetViewportActive(active);
    mode.BeginFrame();
}

BIT Transparent(U32 pixel) { return (pixel >> 24) == 0 || (pixel & 0xFFFFFF) == 0xFF00FF; }

void ExpectSame(BITMAP* target, const Reference& expected)
{
    S32 wrong = 0;
    // The count goes up for every miss, but only the first five are printed.
    for (S32 y = 0; y < expected.h; ++y)
        for (S32 x = 0; x < expected.w; ++x)
            if (Pixel32(target, x, y) != expected.pixels[size_t(y) * expected.w + x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << Pixel32(target, x, y)
                              << " instead of " << expected.pixels[size_t(y) * expected.w + x];
    EXPECT_EQ(wrong, 0);
}

std::vector<U32> SpritePixels()
{
    std::vector<U32> p(15);
    for (U32 i = 0; i < 15; ++i)
        p[i] = 0xFF000000 | (i * 0x101010 + 0x0A0B0C);
    // Column 2 of each row has alpha 0 but a visible colour, so drawing it by mistake shows up.
    p[2] = p[7] = p[12] = 0x00123456;
    p[4] = 0xFFFF00FF;
    return p;
}
