#pragma once
// Operations 143 to 150: duotone, colorize and luminize, each plain and "with" a second
// operand, and the active colour replacer. Their colours, levels, colour box and blend mode come
// from the command's extension record, read once per command.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsTone
{
void ReadExtension(CoreContext& context); // the setup of all eight

void Duotone(CoreContext& context, const CoreChunk& chunk);
void DuotoneWith(CoreContext& context, const CoreChunk& chunk);
void Colorize(CoreContext& context, const CoreChunk& chunk);
void ColorizeWith(CoreContext& context, const CoreChunk& chunk);
void Luminize(CoreContext& context, const CoreChunk& chunk);
void LuminizeWith(CoreContext& context, const CoreChunk& chunk);
void ReplaceColour(CoreContext& context, const CoreChunk& chunk);     // tests A, moves it toward C
void ReplaceColourWith(CoreContext& context, const CoreChunk& chunk); // tests B, moves it toward A
} // namespace DrawOpsTone
