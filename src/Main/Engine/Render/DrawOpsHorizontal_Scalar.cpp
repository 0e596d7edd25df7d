#include "Main/Engine/Render/DrawOpsHorizontal.h"

#include "Main/Engine/Render/DrawOpKernel.h"

#include <bit>
#include <cmath>

using namespace PixelMath;
using DrawOpKernel::PerPixel;

namespace DrawOpsHorizontal
{
namespace
{
constexpr U32 Replicate(U32 v) { return (v & 0xFF) * 0x01010101u; }
constexpr U32 Gap(U32 x, U32 y) { return AbsoluteDifference(x, y); }
constexpr U32 Doubled(U32 c) { return std::min<U32>(255, 2 * c); }

// 21/64 of n, each shift truncating: the division by three of the sum and the differences.
constexpr U32 Third(U32 n) { return (n >> 2) + (n >> 4) + (n >> 6); }

// v := f(blue, green, red) of A in all four bytes.
template <class F>
void Fold(const CoreChunk& chunk, F f)
{
    PerPixel(chunk, [&](U32 a, U32) { return Replicate(f(Byte(a, 0), Byte(a, 1), Byte(a, 2))); });
}

constexpr U32 Min3(U32 b, U32 g, U32 r) { return std::min({b, g, r}); }
constexpr U32 Max3(U32 b, U32 g, U32 r) { return std::max({b, g, r}); }

// Red and blue widened so that 255 acts as 256; green is not.
constexpr U32 Product(U32 b, U32 g, U32 r)
{
    const U32 t = (g * (b + (b >> 7))) >> 1;
    return (2 * (r + (r >> 7)) * t) >> 16;
}

// The length of (x, y, z) scaled by 0.5788 in single precision: an exact integer sum, a
// correctly rounded root and product, truncated. Never above 255.
U32 Length(U32 x, U32 y, U32 z)
{
    constexpr F32 Scale = 0.5788f;
    static_assert(std::bit_cast<U32>(Scale) == 0x3F142C3D);
    const F32 root = std::sqrt(static_cast<F32>(x * x + y * y + z * z));
    return static_cast<U32>(root * Scale);
}

// Per colour byte from the two differences of one channel to the others; the outer channels
// trade places: blue is made from red's differences and red from blue's.
template <class F>
void Cross(const CoreChunk& chunk, F f)
{
    PerPixel(chunk, [&](U32 a, U32) {
        const U32 b = Byte(a, 0), g = Byte(a, 1), r = Byte(a, 2);
        return f(Gap(r, b), Gap(r, g)) | f(Gap(g, b), Gap(g, r)) << 8 | f(Gap(b, g), Gap(b, r)) << 16;
    });
}
} // namespace

void And(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return b & g & r; });
}

void Xor(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return b ^ g ^ r; });
}

void Add(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return std::min<U32>(255, b + g + r); });
}

// Blue plus green saturates before red is added: (0x7F, 0x7F, 0x81) gives 0, not 0x7F.
void AddSigned(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) {
        const S32 s = std::clamp(SignedByte(b) + SignedByte(g), -128, 127);
        return static_cast<U32>(std::clamp(s + SignedByte(r), -128, 127));
    });
}

void AddWrapped(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return b + g + r; });
}

void AddLessTwo(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return ClampByte(static_cast<S32>(b + g + r) - 510); });
}

void AddLessOneHalf(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return ClampByte(static_cast<S32>(b + g + r) - 382); });
}

void AddLessOne(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return ClampByte(static_cast<S32>(b + g + r) - 255); });
}

void AverageDifference(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return Third(Gap(b, g) + Gap(g, r) + Gap(b, r)); });
}

void Minimum(CoreContext&, const CoreChunk& chunk) { Fold(chunk, Min3); }

void Median(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return b + g + r - Min3(b, g, r) - Max3(b, g, r); });
}

void Maximum(CoreContext&, const CoreChunk& chunk) { Fold(chunk, Max3); }

void AddMinToMax(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return std::min<U32>(255, Max3(b, g, r) + Min3(b, g, r)); });
}

void SubtractMinFromMax(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return Max3(b, g, r) - Min3(b, g, r); });
}

void AverageMinMax(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return Half(Max3(b, g, r) + Min3(b, g, r)); });
}

void Average(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32) {
        return Third(Byte(a, 0) + Byte(a, 1) + Byte(a, 2)) * 0x010101u | (a & 0xFF000000);
    });
}

void Multiply(CoreContext&, const CoreChunk& chunk) { Fold(chunk, Product); }

void Multiply2(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return Product(Doubled(b), g, r); });
}

void Multiply4(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return Product(Doubled(b), g, Doubled(r)); });
}

void Multiply8(CoreContext&, const CoreChunk& chunk)
{
    Fold(chunk, [](U32 b, U32 g, U32 r) { return Product(Doubled(b), Doubled(g), Doubled(r)); });
}

void DistanceToZero(CoreContext&, const CoreChunk& chunk) { Fold(chunk, Length); }

void Distance(CoreContext&, const CoreChunk& chunk)
{
    PerPixel(chunk, [](U32 a, U32 b) {
        return Replicate(Length(Gap(Byte(a, 0), Byte(b, 0)), Gap(Byte(a, 1), Byte(b, 1)), Gap(Byte(a, 2), Byte(b, 2))));
    });
}

void ChannelSum(CoreContext&, const CoreChunk& chunk)
{
    Cross(chunk, [](U32 x, U32 y) { return std::min<U32>(255, x + y); });
}

void ChannelAverage(CoreContext&, const CoreChunk& chunk)
{
    Cross(chunk, [](U32 x, U32 y) { return Half(x + y); });
}

void ChannelDifference(CoreContext&, const CoreChunk& chunk) { Cross(chunk, Gap); }
} // namespace DrawOpsHorizontal
