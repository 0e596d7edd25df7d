/*
 * Models the drawing operations one pixel at a time, in plain arithmetic, as the yardstick for the
 * production blitter. Blit takes one command and Compose a whole command buffer; both clip a span
 * into per-pixel stream addresses with BuildSpan and hand it to RunSpan, which applies the flag
 * stages around Core. Compose also scales finished rows into the accumulation row and copies that
 * to the target. Machine carries the key colour, backdrop, random states and scratch rows from one
 * span to the next, so commands must run in their drawing order.
 */
#include "Reference/RefDrawOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

namespace ref
{
namespace
{
U32 Bt(U32 p, U32 k) { return (p >> (8 * k)) & 0xFF; }
// Replaces byte k and cuts v to eight bits, so a large v cannot spill over: Put(0x11223344, 1,
// 0x1FF) is 0x1122FF44.
U32 Put(U32 p, U32 k, U32 v) { return (p & ~(0xFFu << (8 * k))) | ((v & 0xFF) << (8 * k)); }
BIT Transparent(U32 p) { return (p & 0xFFFFFF) == 0xFF00FF || (p >> 24) == 0; }
// The weights 1, 4 and 3 add up to 8, so white stays 255. For 0xFF8000 the sum is 0 + 512 + 765 =
// 1277, which gives 159.
U32 GreyOf(U32 p) { return (Bt(p, 0) + 4 * Bt(p, 1) + 3 * Bt(p, 2)) / 8; }
// Rounds towards minus infinity, where integer division in C++ rounds towards zero: -1 over 256
// gives -1 here and not 0. The blends below depend on it whenever the result is darker than the
// background.
S32 FloorDiv(S32 n, S32 d) { return static_cast<S32>(std::floor(static_cast<double>(n) / d)); }
U32 Sat(S32 v) { return static_cast<U32>(std::clamp(v, 0, 255)); }

U32 Lane16(U64 y, U32 i) { return static_cast<U32>(y >> (16 * i)) & 0xFFFF; }
U64 FromLanes(U32 a, U32 b, U32 c, U32 d)
{
    return U64(a & 0xFFFF) | U64(b & 0xFFFF) << 16 | U64(c & 0xFFFF) << 32 | U64(d & 0xFFFF) << 48;
}
constexpr U64 C = 0x72e98f431f4a7c4b;
constexpr U64 N1 = 0x413dac36413dac36;
constexpr U64 N2 = 0x4ef8629c4ef8629c;
U64 Reversed(U64 y) { return FromLanes(Lane16(y, 3), Lane16(y, 2), Lane16(y, 1), Lane16(y, 0)); }

constexpr U32 Pink = 0x00FF00FF;

U32 ForcedFlags(U32 op)
{
    // Operations 3 to 7 share the plain copy in Core and differ only by these bits, which RunSpan
    // adds to the command's own flags. Bit 22 blends by alpha, 21 scales that alpha by the
    // parameter's, 20 takes the colour from the parameter and 19 tints the grey of A with it.
    switch (op) {
    case 3: return 1u << 22;
    case 4: return (1u << 21) | (1u << 22);
    case 5: return (1u << 20) | (1u << 22);
    case 6: return (1u << 20) | (1u << 21) | (1u << 22);
    case 7: return 1u << 19;
    default: return 0;
    }
}

U32 Identity(U32 op)
{
    // The value that stands in for a transparent B when no key colour is set. For operation 8, an
    // AND, all ones leave A unchanged.
    if (op == 144 || op == 146 || op == 148)
        return 0xFF000000;
    return op == 8 ? 0xFFFFFFFF : ChannelIdentity(op);
}

// Piece of a pixel's step: per lane, what a core may use besides A and B.
struct LaneInputs
{
    U32 p = 0;
    U32 draw = 0;          // random byte of the lane (dissolves)
    // Points at RunSpan's copy of B taken before inversion and swap. Operation 14 writes its new
    // count there, so the count also survives where A is transparent and that copy becomes the
    // result.
    U32* background = nullptr;
    U32 noise = 0;         // four noise bytes of the lane (dithers)
    U32 dissolve = 0;      // the lane's draw from the second working state (GIF modes)
    const std::array<U08, 16>* extension = nullptr;
};

U32 Half(U32 v) { return (v + 1) >> 1; }
// Approximates x * y with x on a scale where 127 is one and y already halved. For x = 64 and y =
// 100, half of 200, it gives (164 - 127) + 64 = 101, close to 200 * 64 / 127.
U32 Fast(U32 x, U32 y) { return std::min<U32>(255, std::max<S32>(0, S32(std::min<U32>(255, x + y)) - 127) + std::min(x, y)); }

U32 HdByte(U32 op, U32 s, U32 d, U32 a)
{
    // Here a is the alpha of A and weighs the destination: at 127 d is kept and s added on top, at
    // 0 hardly anything of d is left. For values up to 127, a ^ 127 is 127 - a, the opposite
    // weight.
    const U32 x = std::min<U32>(255, s + Fast(a, Half(d))); // the HDA result
    const U32 a1 = a ^ 127;
    switch (op) {
    case 152: return x;
    case 153: return std::min<U32>(255, d + s);
    case 154: return Sat(S32(d) - S32(s));
    case 155: return (d + x + 1) >> 1;
    case 156: return Sat(S32(d) - S32((std::abs(S32(x) - S32(d)) + 1) >> 1));
    case 157: return std::min(d, x);
    case 158: return std::max(d, x);
    case 159: return std::min<U32>(255, Sat(S32(d) - S32(Fast(a1, Half(s)))) + a1);
    case 160: return Sat(S32(std::min<U32>(255, d + Fast(a1, Half(s)))) - S32(a1));
    case 161: return std::min<U32>(255, Fast(a, Half(d)) + Fast(Half(s), Half(d)));
    case 162: return std::min<U32>(255, Fast(a, Half(d)) + Fast(s, Half(d)));
    default: return 0;
    }
}

U32 Core(U32 op, U32 a, U32 b, const LaneInputs& in)
{
    switch (op) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: return a;
    case 8: return a & b;
    case 9: return a ^ b;
    case 10: return 0xFFFFFFFF;
    case 11: {
        U32 r = 0;
        // The product is signed around 128. With bytes 127 and 129 it is -1, which floors to -1
        // and gives 127; with 0 and 255 it is -16256, which gives 126 + 127 = 253.
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, Sat(126 - FloorDiv((S32(Bt(a, k)) - 128) * (S32(Bt(b, k)) - 128), 128)));
        return r;
    }
    case 12: case 13: {
        // Clearing the low bit caps the draw at 254, so a pixel with alpha 255 is always taken.
        // Alpha 0 can never exceed the draw and always leaves B.
        U32 g = in.draw;
        if (Bt(a, 3) == 255)
            g &= 0xFE;
        return Bt(a, 3) > g ? a : b;
    }
    case 14: {
        // A running average with B's alpha as the count of pixels so far. At n = 0, k is capped to
        // 255 and v becomes 256, so A replaces B outright; at n = 3, v is 64, a quarter. The count
        // stops at 255.
        const U32 n = Bt(b, 3);
        const U32 k = std::min<U32>(255, 255 / (n + 1) + 1);
        const U32 v = k + (k >> 7);
        U32 r = 0;
        for (U32 c = 0; c < 3; ++c)
            r = Put(r, c, (Bt(b, c) * (256 - v) + Bt(a, c) * v) / 256);
        const U32 count = std::min<U32>(255, n + 1);
        r = Put(r, 3, count);
        *in.background = Put(*in.background, 3, count);
        return r;
    }
    case 15: {
        // Any bit offset is allowed, not just whole bytes; 8 picks byte 1, and from 25 on zeros
        // come in at the top.
        const U32 s = in.p % 32;
        return ((a >> s) & 0xFF) * 0x01010101u;
    }
    case 16: return (a & in.p) | (b & ~in.p);
    case 17: {
        if (Transparent(a))
            return b;
        U32 r = 0;
        // The weight is alpha over 256, so even alpha 255 falls just short of A: 255 over 0 gives
        // 254.
        for (U32 k = 0; k < 4; ++k)
            r = Put(r, k, U32(S32(Bt(b, k)) + FloorDiv((S32(Bt(a, k)) - S32(Bt(b, k))) * S32(Bt(a, 3)), 256)));
        return r;
    }
    // Tests the colour alone. Pixels with alpha 0 are still copied, unlike in Transparent, and
    // RunSpan applies no transparency stage to this operation.
    case 151: return (a & 0xFFFFFF) == 0xFF00FF ? b : a;
    default:
        if (op >= 119 && op <= 136)
            return ColourCore(op, a, b, in.p);
        if (op >= 137 && op <= 142)
            return DitherCore(op, a, b, in.p, in.noise, in.dissolve);
        if (op >= 143 && op <= 150)
            return ToneCore(op, a, b, *in.extension);
        if (op >= 152 && op <= 162) {
            U32 r = 0;
            for (U32 k = 0; k < 4; ++k)
                r = Put(r, k, HdByte(op, Bt(a, k), Bt(b, k), Bt(a, 3)));
            return r;
        }
        if (KnowsChannelOp(op))
            return ChannelCore(op, a, b, in.p);
        // RunSpan leaves early for operations that Knows rejects, so this is just a harmless
        // fallback.
        return b;
    }
}

BIT Dissolves(U32 op) { return op == 12 || op == 13; }
BIT Dithers(U32 op) { return op >= 137 && op <= 142; }
BIT GifMode(U32 op) { return op >= 139 && op <= 142; }
} // namespace

U64 Q(U64 y)
{
    U32 lo[4], hi[4];
    // Squares each lane as a signed 16-bit number and XORs the low halves with the high halves,
    // moved in the order that Z uses. The square is at most 2^30 and fits S32. With 0x0100 in each
    // lane the low halves are 0 and the high halves 1, so each result lane is 1.
    for (U32 i = 0; i < 4; ++i) {
        const S32 v = static_cast<std::int16_t>(Lane16(y, i));
        const U32 p = static_cast<U32>(v * v);
        lo[i] = p & 0xFFFF;
        hi[i] = p >> 16;
    }
    return FromLanes(hi[2] ^ lo[0], hi[0] ^ lo[1], hi[0] ^ lo[2], hi[1] ^ lo[3]);
}

U64 Z(U64 y) { return FromLanes(Lane16(y, 2), Lane16(y, 0), Lane16(y, 0), Lane16(y, 1)); }

// Moves the state on by one step, which serves two pixels: lane 0 uses the low 32 bits and lane 1
// the high 32.
U64 Step(U64 y) { return Q(y) ^ N1; }

U64 Seed(U32 v)
{
    // Only the low 24 bits of v count: t takes bits 0 to 15 and u bits 8 to 23. For v = 0x1234, t
    // is 0x1234 ^ 0x3400 = 0x2634.
    const U32 t = (v & 0xFFFF) ^ ((v & 0xFF) << 8);
    U64 a = FromLanes(t, t, t, t);
    U64 sub = 0;
    // Subtracts byte by byte, with no borrow from one byte into the next; a plain 64-bit
    // subtraction would give another seed.
    for (U32 k = 0; k < 8; ++k)
        sub |= U64((U32(a >> (8 * k)) - U32(C >> (8 * k))) & 0xFF) << (8 * k);
    a = sub;
    const U32 u = (v >> 8) & 0xFFFF;
    const U64 b = FromLanes(u, u, u, u) ^ a ^ C ^ Reversed(C);
    return Q(b) ^ Z(Reversed(C));
}

// Moves the long-lived state once per span, so operations 13, 140 and 142 get a new pattern on
// each draw.
U64 Advance(U64 w) { return Q(w ^ C) ^ Z(C) ^ N2; }

BIT Knows(U32 op) { return (op >= 1 && op <= 17) || KnowsChannelOp(op) || (op >= 119 && op <= 162); }

U32 SoftProduct(U32 w, U32 p)
{
    // The same arithmetic as Fast with p halved first. The weight 127 stands for one: w = 127 and
    // p = 200 give 100 + 100 = 200.
    const U32 h = (p + 1) >> 1;
    return Sat(S32(Sat(S32(Sat(S32(w + h))) - 127)) + S32(std::min(w, h)));
}

// Adding the top bit of p turns 255 into 256, so a full p returns w itself.
U32 WeightedProduct(U32 w, U32 p) { return (w * (p + (p >> 7))) / 256; }

void RunSpan(const Span& span, Machine& machine)
{
    const U32 op = span.opWord & 0x1FF;
    if (!Knows(op))
        return;
    const BIT hd = op >= 151;
    // When bits 23 to 31 are all zero the default streams apply: A from stream 0, B from stream 1
    // and the result to stream 1.
    U32 w = span.opWord;
    if ((w & 0xFF800000) == 0)
        w |= (1u << 23) | (1u << 26);
    const U32 flags = (w & ~0x1FFu) | ForcedFlags(op);
    const U32 aStream = (w >> 29) & 7, bStream = (w >> 26) & 7, outStream = (w >> 23) & 7;
    const U32 p = span.parameter;
    const BIT noTransparency = op == 1;
    // Stands in for a transparent B. A key with the colour FF00FF counts as unset, and the
    // identity value is used instead.
    const U32 f = (machine.second & 0xFFFFFF) != 0xFF00FF ? machine.second : Identity(op);
    const auto has = [&](U32 bit) { return (flags >> bit) & 1; };

    // Seeded from an address, so the same source at the same place dissolves in the same pattern
    // each time, while operation 13 below moves on with each span.
    if (op == 12)
        machine.working = Seed(span.seedValue >> 3);
    if (op == 13) {
        machine.changing = Advance(machine.changing);
        machine.working = machine.changing;
    }
    if (Dithers(op))
        machine.working = Seed(0u - (span.seedValue >> 3));
    // Must come after the seeding above, because it copies the fresh state.
    if (op == 139 || op == 141)
        machine.secondWorking = machine.working;
    if (op == 140 || op == 142) {
        machine.changing = Advance(machine.changing);
        machine.secondWorking = machine.changing;
    }

    U32 i = 0;
    BIT first = true;
    while (i < span.length) {
        // An odd span takes its single pixel first and pairs after that. A length of 5 runs as 1,
        // 2, 2. This fixes which half of the random state each pixel gets.
        const U32 lanes = (first && span.length % 2 == 1) ? 1 : 2;
        first = false;
        if (Dissolves(op) || Dithers(op))
            machine.working = Step(machine.working);
        if (GifMode(op))
            machine.secondWorking = Step(machine.secondWorking);
        U32 results[2];
        for (U32 lane = 0; lane < lanes; ++lane) {
            const U32 at = i + lane;
            U32 a = *span.streams.read[aStream][at];
            U32 b = *span.streams.read[bStream][at];
            if (hd) {
                // These operations skip every flag stage, and Core gets empty inputs, as none of
                // their formulas reads the parameter or the noise.
                results[lane] = Core(op, a, b, {});
                continue;
            }
            // With bit 15 set, stream 0 is a mask: it decides transparency and the blend alpha,
            // while A supplies the colour.
            U32 m = has(15) ? *span.streams.read[0][at] : 0;
            // The low 16 bits of A are the palette index and its alpha is kept. Callers must have
            // set the palette whenever bit 17 is on.
            if (has(17))
                a = ((*span.palette)[a & 0xFFFF] & 0xFFFFFF) | (a & 0xFF000000);
            BIT ta = false, tb = false;
            if (!noTransparency) {
                // Transparency is judged before the alpha is inverted below. Turning the answer
                // round as well lets a pixel with alpha 0 be drawn, with alpha 255.
                ta = Transparent(has(15) ? m : a);
                if (has(16))
                    ta = !ta;
                tb = Transparent(b);
                if (tb)
                    b = f;
            }
            if (has(16)) {
                a = Put(a, 3, 255 - Bt(a, 3));
                if (has(15))
                    m = Put(m, 3, 255 - Bt(m, 3));
            }
            // Both copies are taken before recolouring, inversion and swap. The blend needs the
            // unchanged alpha of the source and the background as it lies, even if A and B trade
            // places for the core.
            const U32 s = has(15) ? m : a;
            U32 bs = b;
            if (has(20))
                a = (p & 0xFFFFFF) | (a & 0xFF000000);
            // The grey is worked out once, before the bytes of A are overwritten. A grey of 255
            // becomes the factor 256 and returns the parameter's colour unchanged.
            if (has(19)) {
                const U32 g = GreyOf(a);
                for (U32 c = 0; c < 3; ++c)
                    a = Put(a, c, (Bt(p, c) * (g + (g >> 7))) >> 8);
            }
            if (has(14))
                a ^= 0xFFFFFF;
            if (has(13))
                b ^= 0xFFFFFF;
            if (has(11))
                std::swap(a, b);
            LaneInputs in{p, U32(machine.working >> (32 * lane)) & 0xFF, &bs, U32(machine.working >> (32 * lane)),
                          U32(machine.secondWorking >> (32 * lane)) & 0xFF, &span.extension};
            U32 r = Core(op, a, b, in);
            if (has(18))
                r = (r & 0xFF000000) | GreyOf(r) * 0x010101u;
            if (has(12))
                r ^= 0xFFFFFF;
            // Comes after greying and inversion, so the finished colour is what gets blended.
            // Parameter alpha 128 with pixel alpha 255 gives the weight 127.
            if (has(22)) {
                const U32 alpha = Bt(s, 3);
                r = Put(r, 3, alpha);
                const U32 weight = has(21) ? (Bt(p, 3) * alpha) / 256 : alpha;
                for (U32 k = 0; k < 4; ++k)
                    r = Put(r, k, U32(S32(Bt(bs, k)) + FloorDiv((S32(Bt(r, k)) - S32(Bt(bs, k))) * S32(weight), 256)));
            }
            if (!noTransparency && ta)
                r = tb ? Pink : bs;
            results[lane] = r;
        }
        // Written after both lanes have been read, so the second pixel sees the old values even if
        // input and output share memory.
        for (U32 lane = 0; lane < lanes; ++lane)
            *span.streams.write[outStream][i + lane] = results[lane];
        i += lanes;
    }
}

namespace
{
// Per-pixel stream addresses of a clipped span.
struct Layout
{
    S32 x = 0;
    S32 length = 0;
    BIT mirror = false;
};

void BuildSpan(Span& span, const DrawCommand& c, S32 clip, U32* source, U32* cell, U32* stream1Read,
               BIT stream1Constant, U32* stream1Write, Machine& machine)
{
    const S32 x = static_cast<std::int16_t>(c.span & 0xFFFF);
    const S32 length = (c.span >> 16) & 0x7FFF;
    const BIT mirror = (c.span >> 31) != 0;
    std::vector<S32> index;
    std::vector<S32> column;
    // Keeps the pixels inside the row. With x = -2 and length 5, columns 0, 1, 2 take source
    // pixels 2, 3, 4, or 2, 1, 0 when mirrored; the mirror turns the whole span, not just its
    // visible part.
    for (S32 i = 0; i < length; ++i)
        if (x + i >= 0 && x + i < clip) {
            column.push_back(x + i);
            index.push_back(mirror ? length - 1 - i : i);
        }
    span.opWord = c.opWord;
    span.parameter = c.parameter;
    span.length = static_cast<U32>(column.size());
    span.solid = source == nullptr;
    // Two cells, one per lane, hold the solid colour. Stream 0 can be written as well, and then
    // later steps read the changed cells.
    cell[0] = cell[1] = c.parameter;
    for (auto& v : span.streams.read)
        v.clear();
    for (auto& v : span.streams.write)
        v.clear();
    const BIT odd = span.length % 2 == 1;
    for (U32 k = 0; k < span.length; ++k) {
        // Follows RunSpan's pairing: in an odd span pixel 0 uses lane 0, then pixels 1 and 2 use
        // lanes 0 and 1.
        const U32 lane = odd ? (k == 0 ? 0 : (k - 1) % 2) : k % 2;
        U32* s0 = source ? source + index[k] : cell + lane;
        span.streams.read[0].push_back(s0);
        span.streams.write[0].push_back(s0);
        span.streams.read[1].push_back(stream1Constant ? stream1Read : stream1Read + column[k]);
        span.streams.write[1].push_back(stream1Write + column[k]);
        // Streams 2 to 7 are the scratch rows, addressed by column and not by source index, so a
        // later span finds what an earlier one left at the same place.
        for (U32 r = 0; r < 6; ++r) {
            span.streams.read[2 + r].push_back(&machine.scratch[r][column[k]]);
            span.streams.write[2 + r].push_back(&machine.scratch[r][column[k]]);
        }
    }
    // The lowest address of stream 0's first step.
    if (span.length > 0) {
        U32* firstRead = span.streams.read[0][0];
        // In a mirrored span the second pixel lies lower in memory, so the smaller address of the
        // first pair is taken.
        if (!odd && span.length > 1)
            firstRead = std::min(firstRead, span.streams.read[0][1]);
        span.seedValue = static_cast<U32>(reinterpret_cast<std::uintptr_t>(span.solid ? cell : firstRead));
    }
}

U32* SourceOf(const DrawCommand& c, const DrawTables& tables)
{
    // Source numbers start at 1; 0 means a solid colour. Callers deal with the control value
    // 0xFFFFFFFF before they come here.
    return c.source == 0 ? nullptr : tables.sources[c.source - 1].pixels;
}

// min(255, w0 (x) p0 + w1 (x) p1) on each byte.
U32 SoftMix(U32 w0, U32 p0, U32 w1, U32 p1)
{
    U32 r = 0;
    for (U32 k = 0; k < 4; ++k)
        r = Put(r, k, std::min<U32>(255, SoftProduct(w0, Bt(p0, k)) + SoftProduct(w1, Bt(p1, k))));
    return r;
}

U32 Weighted6(const U32 (&v)[6], const U32 (&wt)[6])
{
    U32 r = 0;
    for (U32 k = 0; k < 4; ++k) {
        U32 sum = 0;
        for (U32 t = 0; t < 6; ++t)
            sum += WeightedProduct(wt[t], Bt(v[t], k));
        r = Put(r, k, std::min<U32>(255, sum));
    }
    return r;
}

U32 Accumulate(U32 acc, U32 c, U32 e)
{
    // Byte 2 of the row entry masks the old sum: 0xFF adds to it, 0 starts afresh. Byte 0 weighs
    // the new row, so 128 with a colour byte of 200 adds 100.
    const U32 keep = Bt(e, 2);
    U32 r = 0;
    for (U32 k = 0; k < 4; ++k)
        r = Put(r, k, std::min<U32>(255, (Bt(acc, k) & keep) + WeightedProduct(Bt(e, 0), Bt(c, k))));
    return r;
}

void Scale(U32 op, const InterpreterCall& call, Machine& m, U32 e, U32 n)
{
    const U32* d0 = m.destination[0].data();
    const U32* d1 = m.destination[1].data();
    U32* acc = m.accumulation.data() + call.scaledX;
    for (U32 j = 0; j < n; ++j) {
        if (op == 505 || op == 509 || op == 501) {
            const U32 col = call.columnTable[j];
            // The top half of a column entry is a byte offset, so 8 means pixel 2.
            const U32 s = (col >> 16) / 4;
            const U32 c0 = Bt(col, 0), c1 = Bt(col, 1);
            if (op == 505) {
                // Byte 0 acts as a bit mask: 0xFF takes the pixel from the first destination row
                // and 0 from the second.
                const U32 sel = Bt(e, 0) * 0x01010101u;
                acc[j] = (d0[s] & sel) | (d1[s] & ~sel);
            } else if (op == 509) {
                const U32 r0 = Bt(e, 0), r1 = Bt(e, 1);
                // Blends the two rows at each of two neighbouring columns, then blends across. For
                // weights up to 127, r ^ 0x7F is 127 - r, so the two row weights add up to 127.
                const U32 v0 = SoftMix(r0, d0[s], r0 ^ 0x7F, d1[s]);
                const U32 v1 = SoftMix(r1, d0[s + 1], r1 ^ 0x7F, d1[s + 1]);
                acc[j] = SoftMix(c0, v0, c1, v1);
            } else {
                acc[j] = Accumulate(acc[j], SoftMix(c0, d0[s], c1, d0[s + 1]), e);
            }
        } else {
            const U32 lo = call.columnTable[2 * j], hi = call.columnTable[2 * j + 1];
            const U32 s = (hi >> 16) / 4;
            const U32 wt[6] = {Bt(lo, 0), Bt(lo, 1), Bt(lo, 2), Bt(lo, 3), Bt(hi, 0), Bt(hi, 1)};
            U32 v[6];
            for (U32 k = 0; k < 6; ++k) {
                if (op == 502) {
                    // Even and odd taps take their row weight from bytes 0 and 1 of the entry in
                    // turn.
                    const U32 r = Bt(e, k % 2);
                    v[k] = SoftMix(r, d0[s + k], r ^ 0x7F, d1[s + k]);
                } else {
                    v[k] = d0[s + k];
                }
            }
            const U32 c = Weighted6(v, wt);
            acc[j] = op == 502 ? c : Accumulate(acc[j], c, e);
        }
    }
}
} // namespace

void Compose(const InterpreterCall& call, Machine& machine)
{
    const U08* buffer = reinterpret_cast<const U08*>(call.commandBuffer);
    const U64 end = call.bufferSize;
    // The width is cut to a multiple of 4 and the scaled width is rounded up to an even number: 5
    // becomes 6, so the column table and accumulation row need room for one more pixel.
    const U32 w = call.targetWidth & ~3u;
    const U32 n = (call.scaledWidth + 1) & ~1u;
    U32 parity = 0;
    U64 cursor = 0;
    U32* target = call.targetRow;
    U64 rowStart = 0, layerStart = 0, position = 0;
    U32 cell[2];
    for (;;) {
        DrawCommand c;
        std::memcpy(&c, buffer + position, 16);
        const U32 op = c.opWord & 0x1FF;
        if (c.source == 0xFFFFFFFF) {
            position += 16;
            switch (op) {
            case 503:
                // Jumps to the next layer by its stride, whatever space is left in the current
                // one.
                layerStart += call.layerStride;
                position = layerStart;
                break;
            case 511:
                // Ends a row: the target moves on by its pitch and reading starts at the next
                // row's block. After the last row the accumulation row is cleared, so the next
                // call does not add to old sums.
                target += call.targetPitch;
                rowStart += call.rowStride;
                layerStart = position = rowStart;
                if (rowStart >= end) {
                    std::fill(machine.accumulation.begin(), machine.accumulation.begin() + w, 0u);
                    return;
                }
                break;
            case 506: machine.second = c.parameter; break;
            case 507: machine.backdrop = c.span; break;
            case 508: std::fill(machine.accumulation.begin(), machine.accumulation.begin() + w, 0u); break;
            case 510: {
                const RowParameterBlock& block = call.tables.rowBlocks[c.parameter];
                // Each word holds a start column in its low half and a length in its high half. A
                // zero word ends the list early.
                for (U32 word : block) {
                    if (word == 0)
                        break;
                    const U32 x = word & 0xFFFF, len = word >> 16;
                    for (U32 k = x; k < x + len; ++k)
                        target[k] = machine.accumulation[k];
                }
                break;
            }
            default: {
                // The entry is used up even if nothing gets scaled, which keeps the table in step
                // with the commands.
                const U32 e = call.rowTable[cursor++];
                if (n == 0)
                    break;
                if (op == 502 || op == 505 || op == 509) {
                    // The switch comes before the skip test, so a row that is not scaled can still
                    // change which destination row is drawn next. The other one keeps its earlier
                    // content for the blend.
                    if (e & (1u << 17))
                        parity ^= 1;
                    if (e & (1u << 16))
                        break;
                }
                Scale(op, call, machine, e, n);
                break;
            }
            }
            continue;
        }
        const BIT toTarget = (c.opWord >> 9) & 1;
        const S32 clip = toTarget ? S32(w) : S32(call.viewWidth);
        const S32 x = static_cast<std::int16_t>(c.span & 0xFFFF);
        const S32 length = (c.span >> 16) & 0x7FFF;
        const BIT tone = op >= 143 && op <= 150;
        if (x + length <= 0 || x >= clip || length == 0) {
            // Tone records carry 16 more bytes, which must be stepped over even when the span is
            // out of view, or they would be read as a command.
            position += tone ? 32 : 16;
            continue;
        }
        position += 16;
        Span span;
        if (tone) {
            std::memcpy(span.extension.data(), buffer + position, 16);
            position += 16;
        }
        // A span into the target reads either the target itself or the single backdrop pixel; a
        // span into a destination row reads that row.
        U32* read1 = toTarget ? ((c.opWord >> 10) & 1 ? target : &machine.backdrop) : machine.destination[parity].data();
        U32* write1 = toTarget ? target : machine.destination[parity].data();
        BuildSpan(span, c, clip, SourceOf(c, call.tables), cell, read1, toTarget && !((c.opWord >> 10) & 1), write1,
                  machine);
        span.palette = ((c.opWord >> 17) & 1) ? call.tables.palettes[c.parameter] : nullptr;
        RunSpan(span, machine);
    }
}

void Blit(const DrawCommand& c, U32* row, S32 width, const std::array<U08, 16>& extra, const DrawTables& tables,
          Machine& machine)
{
    const U32 op = c.opWord & 0x1FF;
    if (c.source == 0xFFFFFFFF) {
        if (op == 506)
            machine.second = c.parameter;
        if (op == 507)
            machine.backdrop = c.span;
        return;
    }
    const S32 x = static_cast<std::int16_t>(c.span & 0xFFFF);
    const S32 length = (c.span >> 16) & 0x7FFF;
    // Leaving here also means that a span out of view does not advance the random state.
    if (x + length <= 0 || x >= width)
        return;
    if (op == 506) {
        machine.second = c.parameter;
        return;
    }
    if (op == 507) {
        machine.backdrop = c.span;
        return;
    }
    Span span;
    span.extension = extra;
    if (op >= 143 && op <= 150 && ((c.opWord >> 19) & 1)) {
        // The parameter's colour replaces the first eight bytes: 0x80C04020 gives 20 40 C0 FF and
        // four zeros. The other eight come from `extra`.
        const U08 first[8] = {U08(c.parameter), U08(c.parameter >> 8), U08(c.parameter >> 16), 0xFF, 0, 0, 0, 0};
        std::copy(first, first + 8, span.extension.begin());
    }
    // Static, so the cells keep one address for the whole run; solid spans are seeded from that
    // address and so repeat their pattern from call to call.
    static U32 cell[2];
    const BIT dest = (c.opWord >> 10) & 1;
    BuildSpan(span, c, width, SourceOf(c, tables), cell, dest ? row : &machine.backdrop, !dest, row, machine);
    span.palette = ((c.opWord >> 17) & 1) ? tables.palettes[c.parameter] : nullptr;
    RunSpan(span, machine);
}
} // namespace ref
