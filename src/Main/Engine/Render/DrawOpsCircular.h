#pragma once
// Operations 74 to 84: tone curves of A through arcs of the circle of radius 255 (semicircles,
// a quarter circle and its mirrored pair, at full or half height), a raised cosine and its
// inverse, and the ratio curve of A against B. Every byte, alpha included, follows the same
// formula. Roots and halves are exact.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsCircular
{
void SemicircleTop(CoreContext& context, const CoreChunk& chunk);           // 128 + h(2a - 255) / 2
void SemicircleBottom(CoreContext& context, const CoreChunk& chunk);        // h(2a - 255) / 2
void Semicircle(CoreContext& context, const CoreChunk& chunk);              // h(2a - 255)
void QuarterCircle(CoreContext& context, const CoreChunk& chunk);           // h(255 - a)
void QuarterCircles(CoreContext& context, const CoreChunk& chunk);          // h(256 - |2a - 255|)
void QuarterCirclesTop(CoreContext& context, const CoreChunk& chunk);       // 128 + half of it
void QuarterCirclesBottom(CoreContext& context, const CoreChunk& chunk);    // half of it
void Sine(CoreContext& context, const CoreChunk& chunk);                    // cosine[|2a - 255|]
void Cosine(CoreContext& context, const CoreChunk& chunk);                  // cosine[255 - a]
void ArcCosine(CoreContext& context, const CoreChunk& chunk);
void ArcTangent(CoreContext& context, const CoreChunk& chunk);              // 128 + A above B, - B above A
} // namespace DrawOpsCircular
