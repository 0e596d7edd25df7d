#pragma once
// Operations 137 to 142: random dithering of A by a bit mask or a step count per byte of P,
// and the GIF modes, which then keep each dithered pixel or give way to B by a dissolve test
// against its alpha. The noise is seeded per command from the source address, so one source
// shows one pattern in every frame; the changing GIF modes draw a new dissolve each command.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsDither
{
void SeedMask(CoreContext& context);              // 137
void SeedStep(CoreContext& context);              // 138
void SeedMaskGif(CoreContext& context);           // 139
void SeedMaskGifChanging(CoreContext& context);   // 140
void SeedStepGif(CoreContext& context);           // 141
void SeedStepGifChanging(CoreContext& context);   // 142

void MaskDither(CoreContext& context, const CoreChunk& chunk);
void StepDither(CoreContext& context, const CoreChunk& chunk);
void MaskGif(CoreContext& context, const CoreChunk& chunk);
void StepGif(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsDither
