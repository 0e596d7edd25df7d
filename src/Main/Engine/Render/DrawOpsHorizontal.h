#pragma once
// Operations 85 to 109: the blue, green and red bytes of one pixel of A folded into one value v,
// written to all four bytes (85 to 106; the average keeps A's alpha), and the cross-channel
// operations, whose colour bytes come from the absolute differences between A's channels and
// whose alpha is 0 (107 to 109). Neighbouring pixels never take part.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsHorizontal
{
void And(CoreContext& context, const CoreChunk& chunk);
void Xor(CoreContext& context, const CoreChunk& chunk);
void Add(CoreContext& context, const CoreChunk& chunk);              // min(255, b + g + r)
void AddSigned(CoreContext& context, const CoreChunk& chunk);        // signed, saturated after each add
void AddWrapped(CoreContext& context, const CoreChunk& chunk);
void AddLessTwo(CoreContext& context, const CoreChunk& chunk);       // clamp(sum - 510)
void AddLessOneHalf(CoreContext& context, const CoreChunk& chunk);   // clamp(sum - 382)
void AddLessOne(CoreContext& context, const CoreChunk& chunk);       // clamp(sum - 255)
void AverageDifference(CoreContext& context, const CoreChunk& chunk); // about a third of the differences
void Minimum(CoreContext& context, const CoreChunk& chunk);
void Median(CoreContext& context, const CoreChunk& chunk);
void Maximum(CoreContext& context, const CoreChunk& chunk);
void AddMinToMax(CoreContext& context, const CoreChunk& chunk);
void SubtractMinFromMax(CoreContext& context, const CoreChunk& chunk);
void AverageMinMax(CoreContext& context, const CoreChunk& chunk);
void Average(CoreContext& context, const CoreChunk& chunk);          // about a third of the sum, A's alpha
void Multiply(CoreContext& context, const CoreChunk& chunk);         // about b g r / 255^2
void Multiply2(CoreContext& context, const CoreChunk& chunk);        // blue doubled first
void Multiply4(CoreContext& context, const CoreChunk& chunk);        // blue and red doubled
void Multiply8(CoreContext& context, const CoreChunk& chunk);        // all three doubled
void DistanceToZero(CoreContext& context, const CoreChunk& chunk);   // 0.5788 |(b, g, r)|
void Distance(CoreContext& context, const CoreChunk& chunk);         // the same of |A - B| per channel
void ChannelSum(CoreContext& context, const CoreChunk& chunk);
void ChannelAverage(CoreContext& context, const CoreChunk& chunk);
void ChannelDifference(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsHorizontal
