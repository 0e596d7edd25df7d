#pragma once
// Operations 1 to 17: copies, bitwise combinations, exclusion, the dissolves, the layer mix,
// the channel copy, the masked replace and the mapping blend.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsPlain
{
void Copy(CoreContext& context, const CoreChunk& chunk); // R := A (operations 1 to 7)
void And(CoreContext& context, const CoreChunk& chunk);
void Xor(CoreContext& context, const CoreChunk& chunk);
void True(CoreContext& context, const CoreChunk& chunk);
void Exclusion(CoreContext& context, const CoreChunk& chunk);
void Dissolve(CoreContext& context, const CoreChunk& chunk);
void LayerMix(CoreContext& context, const CoreChunk& chunk);
void ChannelCopy(CoreContext& context, const CoreChunk& chunk);
void ReplaceMasked(CoreContext& context, const CoreChunk& chunk);
void MappingBlend(CoreContext& context, const CoreChunk& chunk);

void SeedFromSource(CoreContext& context); // the same source address gives the same pattern
void SeedChanging(CoreContext& context);   // a new pattern for every command
} // namespace DrawOpsPlain
