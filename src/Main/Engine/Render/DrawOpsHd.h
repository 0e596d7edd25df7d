#pragma once
// Operations 151 to 162: the magic-pink copy and the Fast Alpha blends of prepared sources,
// whose colour is premultiplied and whose alpha byte is the destination's weight (0..126).

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsHd
{
void MagicPinkCopy(CoreContext& context, const CoreChunk& chunk);
void FastAlpha(CoreContext& context, const CoreChunk& chunk);
void Add(CoreContext& context, const CoreChunk& chunk);
void Subtract(CoreContext& context, const CoreChunk& chunk);
void Average(CoreContext& context, const CoreChunk& chunk);
void SubtractiveAverage(CoreContext& context, const CoreChunk& chunk);
void Minimum(CoreContext& context, const CoreChunk& chunk);
void Maximum(CoreContext& context, const CoreChunk& chunk);
void GrainExtract(CoreContext& context, const CoreChunk& chunk);
void GrainMerge(CoreContext& context, const CoreChunk& chunk);
void Multiply(CoreContext& context, const CoreChunk& chunk);
void MultiplyX(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsHd

// The same operations four pixels at a time (SSE2 on x86-64, else the forms above); equal to
// them byte for byte. The descriptor table runs these.
namespace DrawOpsHd::Vector
{
void MagicPinkCopy(CoreContext& context, const CoreChunk& chunk);
void FastAlpha(CoreContext& context, const CoreChunk& chunk);
void Add(CoreContext& context, const CoreChunk& chunk);
void Subtract(CoreContext& context, const CoreChunk& chunk);
void Average(CoreContext& context, const CoreChunk& chunk);
void SubtractiveAverage(CoreContext& context, const CoreChunk& chunk);
void Minimum(CoreContext& context, const CoreChunk& chunk);
void Maximum(CoreContext& context, const CoreChunk& chunk);
void GrainExtract(CoreContext& context, const CoreChunk& chunk);
void GrainMerge(CoreContext& context, const CoreChunk& chunk);
void Multiply(CoreContext& context, const CoreChunk& chunk);
void MultiplyX(CoreContext& context, const CoreChunk& chunk);

// MagicPinkCopy of `count` pixels of rows a and b into result, read and written in the same order.
void MagicPinkCopyRow(const U32* a, const U32* b, U32* result, U32 count);
} // namespace DrawOpsHd::Vector
