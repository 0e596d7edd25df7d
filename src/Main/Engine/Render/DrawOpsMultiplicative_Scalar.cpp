/*
 * Blends byte by byte through constant tables, so that division, roots and logarithms are settled
 * when the tables are built and a pixel costs only lookups and products. Curves of A alone go to
 * PerByteCurve, while operations on both A and B pass a function to PerByte, some of them feeding
 * a product into a table. The tables build on one another in order: Whole and WholeSoft feed the
 * modulus and doubled curves, and Exp feeds PowerOf. No state is kept between chunks.
 */
#include "Main/Engine/Render/DrawOpsMultiplicative.h"

#include "Main/Engine/Render/DrawOpKernel.h"

using namespace PixelMath;
using DrawOpKernel::ByteCurve;
using DrawOpKernel::MakeCurve;
using DrawOpKernel::PerByte;
using DrawOpKernel::PerByteCurve;

namespace DrawOpsMultiplicative
{
namespace
{
// The plain and the soft reciprocal, exact: 255 / (x + 1) and 2047 / (x + 8).
constexpr ByteCurve Rcp = MakeCurve([](U32 x) { return 255 / (x + 1); });
// Runs from 255 at 0 down to 7 at 255, so unlike Rcp, which ends at 0, it never reaches zero.
constexpr ByteCurve RcpSoft = MakeCurve([](U32 x) { return 2047 / (x + 8); });

// The lower end of x's band of equal reciprocal: the reciprocal taken twice, in the form an
// estimate below the exact value gives (254 / (x + 1)), the inner value held at 1 or more.
constexpr ByteCurve Whole = MakeCurve([](U32 x) {
    // Without the hold at 1, inputs 254 and 255 would give q = 0 and jump to 254 instead of
    // staying at 127. For x = 100, q = 254 / 101 = 2 and the result is 254 / 3 = 84.
    const U32 q = std::max<U32>(1, 254 / (x + 1));
    return 254 / (q + 1);
});

// The same on the soft reciprocal (2046 / (x + 8)), the inner value held at 8 or more.
constexpr ByteCurve WholeSoft = MakeCurve([](U32 x) {
    // The hold at 8 caps the result at 2046 / 16 = 127. At the low end the result can exceed x: x
    // = 0 gives q = 255 and 2046 / 263 = 7.
    const U32 q = std::max<U32>(8, 2046 / (x + 8));
    return 2046 / (q + 8);
});

// 32 log2 x, a straight line through each octave, with fifteen entries one higher.
constexpr ByteCurve Log = [] {
    ByteCurve curve = MakeCurve([](U32 x) {
        // The octave formula cannot take 0, where x - 1 would wrap, and would give 0 for 1. This
        // line gives 16 for 1 and agrees with the formula at 2 and 3.
        if (x < 4)
            return 16 * x;
        // e becomes the position of the highest set bit, the whole part of log2 x. For x = 100, e
        // = 6 and the result is 192 + 32 * 36 / 64 = 210.
        U32 e = 0;
        while ((x >> (e + 1)) != 0)
            ++e;
        return 32 * e + (32 * (x - (1u << e))) / (1u << e);
    });
    // The highest of these, 251, goes from 254 to 255, so no entry leaves the byte range.
    for (U32 x : {31u, 59u, 62u, 118u, 119u, 124u, 125u, 236u, 237u, 238u, 239u, 248u, 249u, 250u, 251u})
        curve[x] += 1;
    return curve;
}();

// A coarse logarithm on the run of leading one bits; the bit after the run is ignored, so the
// second half of every segment repeats the first.
constexpr ByteCurve GritLog = MakeCurve([](U32 x) -> U32 {
    U32 ones = 0;
    while (ones < 8 && (x & (0x80u >> ones)))
        ++ones;
    // Has to come before the mask below: with seven or eight ones, 6 - ones would wrap and make
    // the shift invalid.
    if (ones >= 7)
        return 255;
    if (ones == 6)
        return 223;
    // Drops the zero that ends the run and the bit below it. 0xC5 and 0xD5 both have two leading
    // ones and r = 5, so both give 65 + 10 = 75.
    const U32 r = x & ((1u << (6 - ones)) - 1);
    switch (ones) {
    case 0: return r == 2 || r == 3 ? 0 : r == 8 || r == 9 ? 3 : r >> 1;
    case 1: return r == 1 ? 32 : r == 4 ? 35 : 32 + r;
    case 2: return r == 0 ? 64 : 65 + 2 * r;
    case 3: return 99 + 4 * r;
    case 4: return 135 + 8 * r;
    default: return 175 + 16 * r;
    }
});

// Close to 2^(x / 32); no closed rule.
constexpr ByteCurve Exp = {
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   //
    1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   //
    2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   //
    2,   2,   2,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   //
    4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   5,   5,   5,   5,   5,   5,   //
    5,   5,   5,   6,   6,   6,   6,   6,   6,   6,   7,   7,   7,   7,   7,   7,   //
    8,   8,   8,   8,   8,   9,   9,   9,   9,   9,   10,  10,  10,  10,  10,  11,  //
    11,  11,  11,  12,  12,  12,  13,  13,  13,  13,  14,  14,  14,  15,  15,  15,  //
    16,  16,  16,  17,  17,  18,  18,  18,  19,  19,  20,  20,  20,  21,  21,  22,  //
    22,  23,  23,  24,  24,  25,  26,  26,  27,  27,  28,  29,  29,  30,  30,  31,  //
    32,  33,  33,  34,  35,  36,  37,  37,  38,  39,  40,  41,  41,  42,  43,  44,  //
    45,  46,  47,  48,  49,  50,  52,  53,  54,  55,  56,  58,  59,  60,  61,  62,  //
    64,  66,  66,  68,  71,  73,  75,  75,  76,  78,  80,  82,  83,  85,  87,  89,  //
    90,  92,  94,  96,  99,  101, 105, 107, 108, 110, 112, 116, 119, 121, 123, 125, //
    128, 132, 133, 137, 142, 146, 151, 151, 152, 156, 161, 165, 166, 170, 175, 179, //
    180, 184, 189, 193, 198, 202, 211, 215, 216, 220, 225, 233, 238, 242, 247, 251, //
};

// Never wraps, because Whole[a] is at most a: a = 100 leaves 100 - 84 = 16.
constexpr ByteCurve ModulusCurve = MakeCurve([](U32 a) { return a - Whole[a]; });
constexpr ByteCurve ModulusFullCurve = MakeCurve([](U32 a) {
    // The hold keeps the doubled remainder at 252 or less; 255 would leave 128, and twice that
    // does not fit a byte.
    const U32 m = std::min<U32>(a, 253);
    return 2 * (m - Whole[m]);
});
// Whole peaks at 127, so the doubled value ends at 254.
constexpr ByteCurve WholeFullCurve = MakeCurve([](U32 a) { return 2 * (Whole[a] & 127u); });
// Signed and clamped because WholeSoft exceeds the smallest inputs: a = 0 gives 0 - 7, held at 0.
constexpr ByteCurve SoftModulusCurve = MakeCurve([](U32 a) { return ClampByte(S32(a) - S32(WholeSoft[a])); });
constexpr ByteCurve SoftModulusFullCurve = MakeCurve([](U32 a) {
    const U32 m = std::min<U32>(a, 253);
    return 2 * ClampByte(S32(m) - S32(WholeSoft[m]));
});
constexpr ByteCurve SoftWholeFullCurve = MakeCurve([](U32 a) { return 2 * (WholeSoft[a] & 127u); });
constexpr ByteCurve SquareRootCurve = MakeCurve([](U32 a) { return IntegerSquareRoot(a); });
// The factor 256 sits inside the root to keep the fraction: a = 2 gives 22, not 16. The top input,
// 255, gives 255 and still fits.
constexpr ByteCurve SoftSquareRootCurve = MakeCurve([](U32 a) { return IntegerSquareRoot(256 * a); });
// floor(255 / sqrt(a + 1)) = floor(sqrt(floor(65025 / (a + 1)))).
constexpr ByteCurve ReciprocalSquareRootCurve = MakeCurve([](U32 a) { return IntegerSquareRoot(65025 / (a + 1)); });

// 255 - Exp[255 - b] stands in for the logarithm of b, rising from 4 at b = 0 to 254 at b = 255.
// Scaling it by a and taking Exp approximates a power of b, between 1 and 251.
constexpr U32 PowerOf(U32 a, U32 b) { return Exp[ScaledProduct(255 - Exp[255 - b], a)]; }
} // namespace

// The vector form also hands this function to its runner, so a change here must be matched in the
// SSE2 product.
void Multiply(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return ScaledProduct(b, a); });
}

void MultiplyDoubled(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return ScaledProduct(std::min<U32>(255, 2 * b), a); });
}

void MultiplyLowByte(CoreContext&, const CoreChunk& chunk)
{
    // The product is not shifted down: a = 128 and b = 3 give 387, stored as 131, and a = 255
    // weighs 256, which leaves 0 for every b.
    PerByte(chunk, [](U32 a, U32 b) { return b * (a + (a >> 7)); });
}

void Divide(CoreContext&, const CoreChunk& chunk)
{
    // A zero divisor is harmless, as Rcp[0] is 255. The reciprocal is truncated before the
    // product, so divisors 127 to 254 all share the factor 1.
    PerByte(chunk, [](U32 a, U32 b) { return ScaledProduct(b, Rcp[a]); });
}

void ReciprocalOfProduct(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return Rcp[ScaledProduct(b, a)]; });
}

void Reciprocal(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, Rcp); }
void Modulus(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, ModulusCurve); }
void ModulusFull(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, ModulusFullCurve); }
void WholePart(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, Whole); }
void WholePartFull(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, WholeFullCurve); }
void SquareRoot(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SquareRootCurve); }
void ReciprocalSquareRoot(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, ReciprocalSquareRootCurve); }
void Logarithm(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, Log); }
void GritLogarithm(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, GritLog); }
void Exponential(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, Exp); }

void Power(CoreContext&, const CoreChunk& chunk) { PerByte(chunk, PowerOf); }

void ReciprocalOfPower(CoreContext&, const CoreChunk& chunk)
{
    // PowerOf is at least 1, so the result is at most 255 / 2 = 127.
    PerByte(chunk, [](U32 a, U32 b) { return Rcp[PowerOf(a, b)]; });
}

void SoftDivide(CoreContext&, const CoreChunk& chunk)
{
    // The factor stays between 7 and 255, so even a = 255 keeps a nonzero weight.
    PerByte(chunk, [](U32 a, U32 b) { return ScaledProduct(b, RcpSoft[a]); });
}

void SoftReciprocalOfProduct(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return RcpSoft[ScaledProduct(b, a)]; });
}

void SoftReciprocal(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, RcpSoft); }
void SoftModulus(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SoftModulusCurve); }
void SoftModulusFull(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SoftModulusFullCurve); }
void SoftWholePart(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, WholeSoft); }
void SoftWholePartFull(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SoftWholeFullCurve); }
void SoftSquareRoot(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SoftSquareRootCurve); }

void SoftReciprocalOfPower(CoreContext&, const CoreChunk& chunk)
{
    // With the power at 1 or more, the result peaks at 2047 / 9 = 227.
    PerByte(chunk, [](U32 a, U32 b) { return RcpSoft[PowerOf(a, b)]; });
}
} // namespace DrawOpsMultiplicative
