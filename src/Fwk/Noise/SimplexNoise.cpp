/*
 * Each noise function finds the simplex of the lattice that holds the point, hashes every corner
 * of it through the permutation table to pick a gradient, and adds up the corners' contributions,
 * each fading to zero with distance from its corner. In two and four dimensions the point is first
 * skewed onto a square grid, where finding the cell is a plain floor, and the offsets are then
 * taken back in unskewed space. A constant factor at the end scales the sum. The tables are built
 * at compile time, so calls share only constant data and may come in any order.
 */
#include "Fwk/Noise/SimplexNoise.h"

#include <array>
#include <cmath>

namespace {

// The classic permutation of gradient noise.
constexpr std::array<U08, 256> Permutation{
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// With 256 entries of 8 bits, finding no repeat proves that each value 0 to 255 occurs exactly
// once.
constexpr BIT IsPermutation(const std::array<U08, 256>& table)
{
    std::array<BIT, 256> seen{};
    for (U08 v : table) {
        if (seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}
static_assert(IsPermutation(Permutation));

// Stored twice in a row, so an index up to 511 needs no wrapping.
constexpr std::array<U08, 512> Perm = [] {
    std::array<U08, 512> twice{};
    for (int i = 0; i < 512; ++i)
        twice[i] = Permutation[i & 255];
    return twice;
}();

// The index must lie in 0..511 and is not checked. Callers mask coordinates to 0..255, so the
// largest sum is 255 + 1 + 255 = 511.
int P(S64 index) { return Perm[static_cast<std::size_t>(index)]; }

// Truncation, one lower for 0 and negative values (the remainder is then 1 at integers).
// Arguments beyond 2^52, where doubles hold no fraction, are clamped: the conversion stays
// defined and sums of four lattice coordinates cannot overflow.
S64 FastFloor(F64 v)
{
    constexpr F64 Limit = 0x1p52;
    // Written as a negation so that NaN, which fails every comparison, also ends up at the lower
    // limit.
    if (!(v > -Limit))
        v = -Limit;
    else if (v > Limit)
        v = Limit;
    const S64 t = static_cast<S64>(v);
    // 2.5 gives 2 and -0.25 gives -1, but 0 gives -1 and -2.0 gives -3.
    return v > 0 ? t : t - 1;
}

// The even power loses the sign, so a negative falloff must be cut to 0 before it gets here.
F64 Pow4(F64 t)
{
    t *= t;
    return t * t;
}

// F skews a point onto the square grid, G takes it back: F2 = (sqrt(3) - 1) / 2, G2 = (3 -
// sqrt(3)) / 6, F4 = (sqrt(5) - 1) / 4, G4 = (5 - sqrt(5)) / 20.
constexpr F64 F2 = 0.3660254;
constexpr F64 G2 = 0.21132487;
constexpr F64 G2x2 = 0.42264974;
constexpr F64 F4 = 0.309017;
constexpr F64 G4 = 0.1381966;
constexpr F64 G4x2 = 0.2763932;
constexpr F64 G4x3 = 0.41458982;
constexpr F64 G4x4Minus1 = -0.4472136;

} // namespace

F64 SimplexGrad1(S32 hash, F64 x)
{
    // The low three bits give a slope of 1 to 8 and the fourth its sign: hash 11 gives -4x.
    const int h = hash & 15;
    F64 g = 1.0 + (h & 7);
    if (h & 8)
        g = -g;
    return g * x;
}

F64 SimplexGrad2(S32 hash, F64 x, F64 y)
{
    // Eight gradients, one axis weighted twice the other: hash 5 gives 2x - y.
    const int h = hash & 7;
    const F64 u = h < 4 ? x : y;
    const F64 v = h < 4 ? y : x;
    return ((h & 1) ? -u : u) + ((h & 2) ? -2.0 * v : 2.0 * v);
}

F64 SimplexGrad3(S32 hash, F64 x, F64 y, F64 z)
{
    // Twelve gradients along cube edges; hashes 12 to 15 repeat four of them to fill 16.
    const int h = hash & 15;
    const F64 u = h < 8 ? x : y;
    const F64 v = h < 4 ? y : (h == 12 || h == 14) ? x : z;
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

F64 SimplexGrad4(S32 hash, F64 x, F64 y, F64 z, F64 w)
{
    // Each gradient leaves out one axis, chosen by the top two bits; the low three are signs. Hash
    // 21 gives -x + z - w.
    const int h = hash & 31;
    const F64 u = h < 24 ? x : y;
    const F64 v = h < 16 ? y : z;
    const F64 t = h < 8 ? z : w;
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v) + ((h & 4) ? -t : t);
}

F64 SimplexNoise1(F64 x)
{
    const S64 i0 = FastFloor(x);
    const F64 x0 = x - static_cast<F64>(i0);
    const F64 x1 = x0 - 1.0;
    // No cutoff is needed: both offsets stay within -1..1, so the falloff cannot go negative.
    const F64 n0 = Pow4(1.0 - x0 * x0) * SimplexGrad1(P(i0 & 255), x0);
    const F64 n1 = Pow4(1.0 - x1 * x1) * SimplexGrad1(P((i0 + 1) & 255), x1);
    return 0.25 * (n0 + n1);
}

F64 SimplexNoise2(F64 x, F64 y)
{
    const F64 s = (x + y) * F2;
    const S64 i = FastFloor(x + s);
    const S64 j = FastFloor(y + s);
    const F64 t = static_cast<F64>(i + j) * G2;
    const F64 x0 = x - (static_cast<F64>(i) - t);
    const F64 y0 = y - (static_cast<F64>(j) - t);
    // The larger offset decides which middle corner is crossed; a tie goes to y. Offsets (0.5,
    // 0.2) take corner (1, 0).
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = 1 - i1;
    // One lattice step along an axis takes 1 from that offset, and unskewing adds G2 to both.
    const F64 x1 = x0 - i1 + G2, y1 = y0 - j1 + G2;
    const F64 x2 = x0 - 1.0 + G2x2, y2 = y0 - 1.0 + G2x2;
    const S64 ii = i & 255, jj = j & 255;

    const auto corner = [](F64 cx, F64 cy, int hash) {
        const F64 c = 0.5 - cx * cx - cy * cy;
        return c < 0 ? 0.0 : Pow4(c) * SimplexGrad2(hash, cx, cy);
    };
    const F64 n0 = corner(x0, y0, P(ii + P(jj)));
    const F64 n1 = corner(x1, y1, P(ii + i1 + P(jj + j1)));
    const F64 n2 = corner(x2, y2, P(ii + 1 + P(jj + 1)));
    return 40.0 * (n0 + n1 + n2);
}

F64 SimplexNoise4(F64 x, F64 y, F64 z, F64 w)
{
    const F64 s = (x + y + z + w) * F4;
    const S64 i = FastFloor(x + s), j = FastFloor(y + s), k = FastFloor(z + s), l = FastFloor(w + s);
    const F64 t = static_cast<F64>(i + j + k + l) * G4;
    const F64 x0 = x - (static_cast<F64>(i) - t);
    const F64 y0 = y - (static_cast<F64>(j) - t);
    const F64 z0 = z - (static_cast<F64>(k) - t);
    const F64 w0 = w - (static_cast<F64>(l) - t);

    // The rank of each offset among the four orders the simplex's corners.
    int rx = 0, ry = 0, rz = 0, rw = 0;
    (x0 > y0 ? rx : ry)++;
    (x0 > z0 ? rx : rz)++;
    (x0 > w0 ? rx : rw)++;
    (y0 > z0 ? ry : rz)++;
    (y0 > w0 ? ry : rw)++;
    (z0 > w0 ? rz : rw)++;

    const S64 ii = i & 255, jj = j & 255, kk = k & 255, ll = l & 255;
    // Each step moves one more axis by 1, largest offset first. Offsets (0.5, 0.1, 0.3, 0.2) rank
    // 3, 0, 2, 1, so the corners add x, then z, then w, then y.
    const auto corner = [&](int step, F64 offset) {
        const int di = step == 4 || rx >= 4 - step, dj = step == 4 || ry >= 4 - step;
        const int dk = step == 4 || rz >= 4 - step, dl = step == 4 || rw >= 4 - step;
        const auto at = [&](F64 v, int d) { return step == 4 ? v + G4x4Minus1 : v - d + offset; };
        const F64 cx = at(x0, di), cy = at(y0, dj), cz = at(z0, dk), cw = at(w0, dl);
        const F64 c = 0.6 - cx * cx - cy * cy - cz * cz - cw * cw;
        if (c < 0)
            return 0.0;
        const int hash = P(ii + di + P(jj + dj + P(kk + dk + P(ll + dl))));
        return Pow4(c) * SimplexGrad4(hash, cx, cy, cz, cw);
    };
    const F64 n0 = corner(0, 0.0);
    const F64 n1 = corner(1, G4);
    const F64 n2 = corner(2, G4x2);
    const F64 n3 = corner(3, G4x3);
    const F64 n4 = corner(4, 0.0);
    return 27.0 * (n0 + n1 + n2 + n3 + n4);
}
