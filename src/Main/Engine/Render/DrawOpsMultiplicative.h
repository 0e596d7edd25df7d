#pragma once
// Operations 48 to 73: products of B by A, reciprocals and quotients, the whole part and
// remainder of a byte's reciprocal band, roots, the logarithm and exponential curves, the power
// of B by A, and the soft twins whose reciprocal is 2047 / (x + 8) in place of 255 / (x + 1).
// Every byte, alpha included, follows the same formula. Quotients are exact.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsMultiplicative
{
void Multiply(CoreContext& context, const CoreChunk& chunk);              // sp(b, a)
void MultiplyDoubled(CoreContext& context, const CoreChunk& chunk);       // sp(min(255, 2b), a)
void MultiplyLowByte(CoreContext& context, const CoreChunk& chunk);       // b (a + (a >> 7)) mod 256
void Divide(CoreContext& context, const CoreChunk& chunk);                // sp(b, rcp(a))
void ReciprocalOfProduct(CoreContext& context, const CoreChunk& chunk);   // rcp(sp(b, a))
void Reciprocal(CoreContext& context, const CoreChunk& chunk);            // rcp(a) = 255 / (a + 1)
void Modulus(CoreContext& context, const CoreChunk& chunk);               // a - whole(a)
void ModulusFull(CoreContext& context, const CoreChunk& chunk);           // doubled, a held at 253
void WholePart(CoreContext& context, const CoreChunk& chunk);             // whole(a)
void WholePartFull(CoreContext& context, const CoreChunk& chunk);         // doubled
void SquareRoot(CoreContext& context, const CoreChunk& chunk);            // floor(sqrt(a))
void ReciprocalSquareRoot(CoreContext& context, const CoreChunk& chunk);  // floor(255 / sqrt(a + 1))
void Logarithm(CoreContext& context, const CoreChunk& chunk);
void GritLogarithm(CoreContext& context, const CoreChunk& chunk);
void Exponential(CoreContext& context, const CoreChunk& chunk);
void Power(CoreContext& context, const CoreChunk& chunk);                 // exp(sp(255 - exp(255 - b), a))
void ReciprocalOfPower(CoreContext& context, const CoreChunk& chunk);     // rcp(power)
void SoftDivide(CoreContext& context, const CoreChunk& chunk);
void SoftReciprocalOfProduct(CoreContext& context, const CoreChunk& chunk);
void SoftReciprocal(CoreContext& context, const CoreChunk& chunk);        // 2047 / (a + 8)
void SoftModulus(CoreContext& context, const CoreChunk& chunk);
void SoftModulusFull(CoreContext& context, const CoreChunk& chunk);
void SoftWholePart(CoreContext& context, const CoreChunk& chunk);
void SoftWholePartFull(CoreContext& context, const CoreChunk& chunk);
void SoftSquareRoot(CoreContext& context, const CoreChunk& chunk);        // floor(16 sqrt(a))
void SoftReciprocalOfPower(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsMultiplicative

// The product four pixels at a time (SSE2 on x86-64, else the form above); equal byte for byte.
namespace DrawOpsMultiplicative::Vector
{
void Multiply(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsMultiplicative::Vector
