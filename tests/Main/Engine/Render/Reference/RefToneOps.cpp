// The model of operations 119 to 150, each formula as its description states it, byte by byte
// with plain integers; quotients are rounded exactly (halves up) in double precision.

#include "Reference/RefDrawOps.h"

#include <algorithm>
#include <cmath>

namespace ref
{
namespace
{
U32 Bt(U32 p, U32 k) { return (p >> (8 * k)) & 0xFF; }
U32 Put(U32 p, U32 k, U32 v) { return (p & ~(0xFFu << (8 * k))) | ((v & 0xFF) << (8 * k)); }
U32 Sat(S32 v) { return static_cast<U32>(std::clamp(v, 0, 255)); }
S32 I(U32 v) { return static_cast<S32>(v); }
// The weight is widened from 0..255 to 0..256, so 255 returns x unchanged: Sp(200, 128) = 200 *
// 129 / 256 = 100.
U32 Sp(U32 x, U32 a) { return x * (a + (a >> 7)) / 256; }
U32 GreyOf(U32 p) { return (Bt(p, 0) + 4 * Bt(p, 1) + 3 * Bt(p, 2)) / 8; }
U32 Hi(U32 p) { return std::max({Bt(p, 0), Bt(p, 1), Bt(p, 2)}); }
U32 Lo(U32 p) { return std::min({Bt(p, 0), Bt(p, 1), Bt(p, 2)}); }

// floor(n m / d + 1/2) clamped to 255, d = 0 read as 255.
U32 Rq(U32 n, U32 m, U32 d)
{
    const double q = std::floor(double(n) * m / (d == 0 ? 255 : d) + 0.5);
    return static_cast<U32>(std::min(q, 255.0));
}

// s = 0 means 256 levels and leaves v as it is. The index can reach the level count itself, which
// would yield 256, hence the clamp: with s = 2, v = 100 gives index 1 and 128, v = 200 gives index
// 2 and 255.
U32 Posterize(U32 v, U32 s)
{
    const U32 levels = s == 0 ? 256 : s;
    const U32 index = (v * levels + 128) / 256;
    return std::min<U32>(255, index * 256 / levels);
}

// A white point at or below black makes the width 0 and the result 0. With black 50 and white 150,
// v = 100 gives 50 * 255 / 100, rounded to 128.
U32 Levels(U32 v, U32 black, U32 white)
{
    const U32 width = Sat(I(white) - I(black));
    return Rq(std::min(Sat(I(v) - I(black)), width), 255, width);
}

U32 Norm(U32 x, U32 c) { return Hi(x) == 0 ? 0 : Rq(Bt(x, c), 255, Hi(x)); }

// Approximates a product with sums and minima. Replace passes halved bytes, 0..128, and gets full
// scale back: 64 and 128 give (192 - 127) + 64 = 129.
U32 FastProduct(U32 x, U32 y) { return std::min<U32>(255, Sat(I(std::min<U32>(255, x + y)) - 127) + std::min(x, y)); }
U32 HalfUp(U32 v) { return (v + 1) / 2; }

// Moves x towards y by how well x's colour bytes fit a range. In e, bytes 0..2 are the upper
// limits, 3..5 the lower ones, 6..8 and 9..11 the outer limits where the fit reaches 0, and the
// low two bits of byte 15 pick the blend.
U32 Replace(U32 x, U32 y, const std::array<U08, 16>& e)
{
    const U32 mode = e[15] & 3;
    U32 closeness[3];
    BIT inRange = true;
    for (U32 k = 0; k < 3; ++k) {
        const U32 u = e[k], l = e[3 + k], fu = e[6 + k], fl = e[9 + k], v = Bt(x, k);
        inRange = inRange && l <= v && v <= u;
        U32 du = 0, wu = 0, dl = 0, wl = 0;
        if (v > u) {
            du = Sat(I(std::min(v, fu)) - I(u));
            wu = Sat(I(fu) - I(u));
        }
        if (v < l) {
            dl = Sat(I(l) - I(std::max(v, fl)));
            wl = Sat(I(l) - I(fl));
        }
        const U32 d = du | dl, w = wu | wl;
        // A falloff without width counts as a full fit. With u = 100, fu = 140 and v = 110 the
        // quotient is 10 * 255 / 40, rounded to 64, so the closeness is 191.
        closeness[k] = 255 - (w == 0 ? 0 : Rq(d, 255, w));
    }
    const auto widen = [](U32 v) { return v + (v >> 7); };
    U32 weight = (widen(closeness[2]) * ((closeness[1] * widen(closeness[0])) >> 8)) >> 8;
    U32 colourWeight = weight, alphaWeight = weight;
    if (inRange) {
        colourWeight = alphaWeight = 255;
    } else if (closeness[2] >= 128) {
        // Colour flips the lowest bit while alpha sets it, so a weight of 255 becomes 254 for
        // colour and stays 255 for alpha.
        colourWeight ^= 1;
        alphaWeight |= 1;
    }
    U32 r = 0;
    for (U32 k = 0; k < 4; ++k) {
        // Alpha is blended as its complement towards 0 and inverted back when stored, so a larger
        // weight makes the pixel more opaque; y's own alpha is not used.
        const U32 xb = k == 3 ? 255 - Bt(x, 3) : Bt(x, k);
        const U32 yb = k == 3 ? 0 : Bt(y, k);
        const U32 w = k == 3 ? alphaWeight : colourWeight;
        U32 z;
        if (mode == 0)
            z = (xb * (256 - widen(w)) + yb * widen(w)) >> 8;
        else if (mode == 1)
            z = std::min<U32>(255, FastProduct(HalfUp(yb), HalfUp(w)) + FastProduct(HalfUp(xb), HalfUp(255 - w)));
        else
            z = std::min(xb, 255 - w) + Sat(I(std::min(yb, w)) - I(255 - w));
        r = Put(r, k, k == 3 ? 255 - z : z);
    }
    return r;
}
} // namespace

U32 ColourCore(U32 op, U32 a, U32 b, U32 p)
{
    U32 r = 0;
    switch (op) {
    case 119: return (a & 0xFF000000) | GreyOf(a) * 0x010101u;
    case 120:
        r = b & 0xFF000000;
        // Each channel of a sets how far b goes to its grey: 255 gives the grey, 0 keeps b.
        for (U32 c = 0; c < 3; ++c)
            r = Put(r, c, std::min<U32>(255, Sp(GreyOf(b), Bt(a, c)) + Sp(Bt(b, c), 255 - Bt(a, c))));
        return r;
    case 121: case 122:
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, Posterize(Bt(op == 121 ? p : b, k), Bt(a, k)));
        return r;
    case 123:
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, Rq(Sat(I(Bt(a, k)) - I(Lo(a))), 255, Hi(a) - Lo(a)));
        // The highest channel maps to 255 unless the pixel is grey, so zero rgb means a grey
        // input, which becomes opaque white.
        return (r & 0xFFFFFF) == 0 ? 0xFFFFFFFF : r;
    case 124:
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, Sat(I(Bt(a, k)) - I(Lo(a))));
        return r;
    case 125:
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, Rq(Bt(a, k), 255, Hi(a)));
        return (r & 0xFFFFFF) == 0 ? 0xFFFFFFFF : r;
    case 126:
        // A grey pixel has range 0, which Rq would read as 255, turning its colour to 0.
        if (Hi(a) == Lo(a))
            return a;
        // The lowest channel goes to 0 and the highest stays: with 200 and 100 as extremes, 150
        // becomes 50 * 200 / 100 = 100. An alpha below the lowest channel wraps by 256 first.
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, Rq((Bt(a, k) + 256 - Lo(a)) % 256, Hi(a), Hi(a) - Lo(a)));
        return r;
    case 127: case 128: {
        const U32 s = std::min({Rq(Bt(a, 0), 255, Hi(a)), Rq(Bt(a, 1), 255, Hi(a)), Rq(Bt(a, 2), 255, Hi(a))});
        if (op == 127)
            return s * 0x01010101u;
        // Screens s with p: a p byte of 0 gives s, 255 gives 255.
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, 255 - Sp(255 - s, 255 - Bt(p, k)));
        return r;
    }
    case 129: return Hi(a) * 0x01010101u;
    case 130:
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, Sp(Hi(a), Bt(p, k)));
        return r;
    case 131: case 132: case 133: case 134: {
        const U32 t = op == 131 ? Bt(a, 3) : op == 132 ? 255 - Bt(a, 3) : op == 133 ? Bt(b, 3) : 255 - Bt(b, 3);
        for (U32 c = 0; c < 3; ++c)
            r = Put(r, c, std::min<U32>(255, Bt(a, c) + Sp(Bt(b, c), t)));
        return Put(r, 3, Sp(Bt(b, 3), t));
    }
    case 135: case 136:
        for (U32 c = 0; c < 3; ++c) {
            const U32 x = Sp(Bt(a, 3), Bt(a, c));
            r = Put(r, c, op == 135 ? std::min<U32>(255, Bt(b, c) + x) : Sat(I(Bt(b, c) + x) - 255));
        }
        return op == 135 ? Put(r, 3, Bt(b, 3)) : r;
    default: return 0;
    }
}

U32 DitherCore(U32 op, U32 a, U32 b, U32 p, U32 noise, U32 draw)
{
    const BIT step = op == 138 || op == 141 || op == 142;
    U32 x = 0;
    for (U32 k = 0; k < 4; ++k) {
        const U32 s = Bt(a, k), pk = Bt(p, k), g = Bt(noise, k);
        U32 v;
        if (!step) {
            // n holds the bits that pk drops, and noise within them decides the rounding. With pk
            // = 0xF0, d runs from -7 to 7, so s = 100 keeps 96 or 112, which the rescaling turns
            // into 102 or 119.
            const U32 n = 255 - pk, h = n >> 1;
            const S32 d = std::max(0, I(g & n) - 1) - I(h);
            const U32 y = Sat(I(Sat(I(s) + d)) + I(h));
            v = Rq(y & pk, 255, pk);
        } else {
            const U32 levels = pk == 0 ? 256 : pk;
            // Noise is scaled to one level step: 4 levels give l = 64 and d from -32 to 30. With
            // pk = 0 the offset is 0 and the byte passes unchanged.
            const U32 l = std::min<U32>(255, 256 / levels);
            const U32 u = Sp(g, l);
            const S32 d = std::max(0, I(u) - 1) - I(l >> 1);
            v = Posterize(Sat(I(s) + d), pk);
        }
        x = Put(x, k, v);
    }
    // Restored before the dissolve test, which then uses the source alpha, not the dithered one.
    if (op == 141 || op == 142)
        x = Put(x, 3, Bt(a, 3));
    if (op == 137 || op == 138)
        return x;
    // Clearing the low bit keeps the draw at 254 or less, so alpha 255 always passes; alpha 0
    // never does.
    const U32 t = Bt(x, 3) == 255 ? draw & 0xFE : draw;
    return Bt(x, 3) > t ? x : b;
}

U32 ToneCore(U32 op, U32 a, U32 b, const std::array<U08, 16>& e)
{
    const U32 e0 = U32(e[0]) | U32(e[1]) << 8 | U32(e[2]) << 16 | U32(e[3]) << 24;
    const U32 e1 = U32(e[4]) | U32(e[5]) << 8 | U32(e[6]) << 16 | U32(e[7]) << 24;
    U32 r = 0;
    switch (op) {
    case 143: case 144: case 145: {
        // Byte 3 of e1 and e0 holds the black and white points, their rgb the colours for dark and
        // light.
        const U32 t = Levels(GreyOf(op == 144 ? b : a), Bt(e1, 3), Bt(e0, 3));
        for (U32 c = 0; c < 3; ++c)
            r = Put(r, c, op == 145 ? Sp(Bt(e0, c), t) : Sat(I(Sp(Bt(e0, c), t) + Sp(Bt(e1, c), 255 - t))));
        if (op != 144)
            return Put(r, 3, Bt(a, 3));
        U32 mixed = 0;
        for (U32 k = 0; k < 4; ++k)
            mixed = Put(mixed, k, Sat(I(Sp(Bt(r, k), Bt(a, k)) + Sp(Bt(b, k), 255 - Bt(a, k)))));
        // r's alpha is still 0 here, so the result's alpha is b's, faded by a's alpha.
        return mixed;
    }
    case 146:
        for (U32 c = 0; c < 3; ++c)
            r = Put(r, c, Sp(Norm(a, c), Levels(GreyOf(b), Bt(e1, c), Bt(e0, c))));
        return Put(r, 3, Bt(b, 3));
    case 147: case 148:
        for (U32 c = 0; c < 3; ++c) {
            const U32 t = Levels(op == 147 ? Bt(a, c) : GreyOf(a), Bt(e1, c), Bt(e0, c));
            // Here the roles swap: the rgb bytes are per-channel black and white points, byte 3
            // the output range.
            const U32 l = Sat(I(Sp(Bt(e0, 3), t) + Sp(Bt(e1, 3), 255 - t)));
            r = Put(r, c, Sp(l, Norm(op == 147 ? a : b, c)));
        }
        return Put(r, 3, Bt(a, 3));
    case 149: return Replace(a, U32(e[12]) | U32(e[13]) << 8 | U32(e[14]) << 16, e);
    // Tests b against the range and replaces it with a.
    case 150: return Replace(b, a, e);
    default: return 0;
    }
}
} // namespace ref
