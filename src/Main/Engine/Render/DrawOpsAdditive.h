#pragma once
// Operations 18 to 47: per-byte sums with three overflow rules, averages and midpoints,
// differences and absolute values, extremes, the contrast fold, the grain pair and the fixed
// scalings of A. Every byte, alpha included, follows the same formula. Operations that equal
// another one's core (34 = 18, 35 = 27, 36 = 22, 46 = 44) share it and differ in their
// identity value only.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsAdditive
{
void AddSaturated(CoreContext& context, const CoreChunk& chunk);      // sat(a + b)
void AddSigned(CoreContext& context, const CoreChunk& chunk);         // signed bytes, signed saturation
void AddWrapped(CoreContext& context, const CoreChunk& chunk);        // (a + b) mod 256
void AddLessOne(CoreContext& context, const CoreChunk& chunk);        // max(0, a + b - 255)
void Average(CoreContext& context, const CoreChunk& chunk);           // (a + b + 1) >> 1
void AverageSubtractive(CoreContext& context, const CoreChunk& chunk); // b moved down by half |a - b|
void MidpointFlipped(CoreContext& context, const CoreChunk& chunk);   // average XOR 0x80
void MidpointUp(CoreContext& context, const CoreChunk& chunk);        // min(255, average + 128)
void MidpointDown(CoreContext& context, const CoreChunk& chunk);      // max(0, average - 128)
void Difference(CoreContext& context, const CoreChunk& chunk);        // |b - a|
void HalfDifference(CoreContext& context, const CoreChunk& chunk);    // |b - a| >> 1
void AbsoluteSigned(CoreContext& context, const CoreChunk& chunk);    // |signed a|
void AbsoluteSigned2x(CoreContext& context, const CoreChunk& chunk);
void AbsoluteCentred(CoreContext& context, const CoreChunk& chunk);   // |a - 128|
void AbsoluteCentred2x(CoreContext& context, const CoreChunk& chunk);
void Maximum(CoreContext& context, const CoreChunk& chunk);
void ContrastDetect(CoreContext& context, const CoreChunk& chunk);    // fold(a) = |2a - 255|
void ContrastMaximum(CoreContext& context, const CoreChunk& chunk);   // max(fold(a), fold(b))
void ContrastMix(CoreContext& context, const CoreChunk& chunk);       // sp(fold(b), fold(a))
void GrainExtract(CoreContext& context, const CoreChunk& chunk);      // min(255, max(0, b - a) + 128)
void GrainMerge(CoreContext& context, const CoreChunk& chunk);        // max(0, sat(a + b) - 128)
void Double(CoreContext& context, const CoreChunk& chunk);
void Quadruple(CoreContext& context, const CoreChunk& chunk);
void Halve(CoreContext& context, const CoreChunk& chunk);             // (a + 1) >> 1
void Quarter(CoreContext& context, const CoreChunk& chunk);           // (a + 3) >> 2
void SignedNegative(CoreContext& context, const CoreChunk& chunk);    // -((a + 1) >> 1) mod 256
} // namespace DrawOpsAdditive

// The hot members four pixels at a time (SSE2 on x86-64, else the forms above); equal to them
// byte for byte.
namespace DrawOpsAdditive::Vector
{
void AddSaturated(CoreContext& context, const CoreChunk& chunk);
void Difference(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsAdditive::Vector
