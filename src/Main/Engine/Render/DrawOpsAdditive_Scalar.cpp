/*
 * Runs each operation over a chunk by handing DrawOpKernel the chunk and a formula; the context
 * goes unused. Formulas of both operands go to PerByte as lambdas, while those of A alone are
 * baked into 256-entry curves at compile time and go to PerByteCurve. The arithmetic is 32-bit, so
 * a sum can pass 255 and a signed difference can fall below 0 before it is capped, clamped or left
 * to wrap. That choice is what separates many of these operations from one another.
 */
#include "Main/Engine/Render/DrawOpsAdditive.h"

#include "Main/Engine/Render/DrawOpKernel.h"

using namespace PixelMath;
using DrawOpKernel::MakeCurve;
using DrawOpKernel::PerByte;
using DrawOpKernel::PerByteCurve;

namespace DrawOpsAdditive
{
namespace
{
// |2v - 255|: the distance from mid-grey, doubled; odd, never 0.
constexpr U32 Fold(U32 v) { return AbsoluteDifference(2 * v, 255); }

// |v| of the byte read as a signed value: 0x80 gives 128.
constexpr U32 AbsoluteOfSigned(U32 v) { return v < 128 ? v : 256 - v; }

constexpr auto AbsoluteSignedCurve = MakeCurve(AbsoluteOfSigned);
// Just one input needs the cap: 0x80 gives 2 * 128 = 256, which would wrap to 0 in a byte; the
// others reach at most 254.
constexpr auto AbsoluteSigned2xCurve = MakeCurve([](U32 a) { return std::min<U32>(255, 2 * AbsoluteOfSigned(a)); });
constexpr auto AbsoluteCentredCurve = MakeCurve([](U32 a) { return AbsoluteDifference(a, 128); });
// The two ends differ: 0 lies 128 away and is capped from 256 to 255, while 255 lies 127 away and
// gives 254.
constexpr auto AbsoluteCentred2xCurve = MakeCurve([](U32 a) { return std::min<U32>(255, 2 * AbsoluteDifference(a, 128)); });
constexpr auto FoldCurve = MakeCurve(Fold);
constexpr auto DoubleCurve = MakeCurve([](U32 a) { return std::min<U32>(255, 2 * a); });
// 63 gives 252; from 64 on the result is 255.
constexpr auto QuadrupleCurve = MakeCurve([](U32 a) { return std::min<U32>(255, 4 * a); });
constexpr auto HalveCurve = MakeCurve(Half);
// Rounding up twice equals (a + 3) >> 2, so any non-zero input stays non-zero: 1 gives 1 and 5
// goes through 3 to 2.
constexpr auto QuarterCurve = MakeCurve([](U32 a) { return Half(Half(a)); });
// The mask matters for a = 0 alone, where 256 would not fit a byte; 100 gives 256 - 50 = 206,
// which is -50 as a signed byte.
constexpr auto SignedNegativeCurve = MakeCurve([](U32 a) { return (256 - Half(a)) & 0xFF; });
} // namespace

void AddSaturated(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return std::min<U32>(255, a + b); });
}

void AddSigned(CoreContext&, const CoreChunk& chunk)
{
    // 0x70 + 0x20 is 112 + 32 = 144 and clamps to 127. A negative sum becomes a large U32 whose
    // low byte is the result, so PerByte must keep the low eight bits only.
    PerByte(chunk, [](U32 a, U32 b) { return static_cast<U32>(std::clamp(SignedByte(a) + SignedByte(b), -128, 127)); });
}

void AddWrapped(CoreContext&, const CoreChunk& chunk)
{
    // Sums up to 510 are returned unmasked; the wrap again rests on the low byte being kept.
    PerByte(chunk, [](U32 a, U32 b) { return a + b; });
}

void AddLessOne(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return ClampByte(static_cast<S32>(a + b) - 255); });
}

void Average(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return Half(a + b); });
}

// b - (average - min(a, b)), floored at 0: b moves down by half the distance, rounded up.
void AverageSubtractive(CoreContext&, const CoreChunk& chunk)
{
    // With a = 10 and b = 21 the distance 11 halves to 6 and gives 15; a = 255, b = 0 would give
    // -128 and is floored to 0.
    PerByte(chunk, [](U32 a, U32 b) { return ClampByte(static_cast<S32>(b) - static_cast<S32>(Half(AbsoluteDifference(a, b)))); });
}

void MidpointFlipped(CoreContext&, const CoreChunk& chunk)
{
    // Flipping the top bit adds 128 modulo 256, so an average of 100 gives 228 and one of 200
    // gives 72.
    PerByte(chunk, [](U32 a, U32 b) { return Half(a + b) ^ 0x80; });
}

void MidpointUp(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return std::min<U32>(255, Half(a + b) + 128); });
}

void MidpointDown(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return ClampByte(static_cast<S32>(Half(a + b)) - 128); });
}

void Difference(CoreContext&, const CoreChunk& chunk) { PerByte(chunk, AbsoluteDifference); }

void HalfDifference(CoreContext&, const CoreChunk& chunk)
{
    // A plain shift rounds down, unlike Half: a distance of 5 gives 2, not 3.
    PerByte(chunk, [](U32 a, U32 b) { return AbsoluteDifference(a, b) >> 1; });
}

void AbsoluteSigned(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, AbsoluteSignedCurve); }

void AbsoluteSigned2x(CoreContext&, const CoreChunk& chunk)
{
    PerByteCurve(chunk, AbsoluteSigned2xCurve);
}

void AbsoluteCentred(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, AbsoluteCentredCurve); }

void AbsoluteCentred2x(CoreContext&, const CoreChunk& chunk)
{
    PerByteCurve(chunk, AbsoluteCentred2xCurve);
}

void Maximum(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return std::max(a, b); });
}

void ContrastDetect(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, FoldCurve); }

void ContrastMaximum(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return std::max(Fold(a), Fold(b)); });
}

void ContrastMix(CoreContext&, const CoreChunk& chunk)
{
    PerByte(chunk, [](U32 a, U32 b) { return ScaledProduct(Fold(b), Fold(a)); });
}

void GrainExtract(CoreContext&, const CoreChunk& chunk)
{
    // The floor comes before the offset, so a >= b gives exactly 128 and nothing falls below it; b
    // = 200, a = 150 gives 178.
    PerByte(chunk, [](U32 a, U32 b) { return std::min<U32>(255, ClampByte(static_cast<S32>(b) - static_cast<S32>(a)) + 128); });
}

void GrainMerge(CoreContext&, const CoreChunk& chunk)
{
    // The sum saturates before 128 is taken off, so the result never exceeds 127.
    PerByte(chunk, [](U32 a, U32 b) { return ClampByte(static_cast<S32>(std::min<U32>(255, a + b)) - 128); });
}

void Double(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, DoubleCurve); }

void Quadruple(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, QuadrupleCurve); }

void Halve(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, HalveCurve); }

void Quarter(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, QuarterCurve); }

void SignedNegative(CoreContext&, const CoreChunk& chunk) { PerByteCurve(chunk, SignedNegativeCurve); }
} // namespace DrawOpsAdditive
