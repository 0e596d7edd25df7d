#pragma once
// Operations 110 to 118: the layer blend modes, with A as the blend layer over the base B:
// overlay, vivid, linear and pin light, hard mix (the parameter's bytes set the hardness),
// colour dodge and burn, colour light, reflect and the square-root quotient. Every byte, alpha
// included, follows the same formula; the named variants (hard light, dodge, burn, glow) are
// these cores under the inversion and swap flags. Quotients and roots are exact.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsBlendModes
{
void Overlay(CoreContext& context, const CoreChunk& chunk);
void VividLight(CoreContext& context, const CoreChunk& chunk);
void LinearLight(CoreContext& context, const CoreChunk& chunk);        // clamp(b + 2a - 255)
void PinLight(CoreContext& context, const CoreChunk& chunk);
void HardMix(CoreContext& context, const CoreChunk& chunk);
void ColorDodgeBurn(CoreContext& context, const CoreChunk& chunk);     // sq(max(0, a - b), 255 - b)
void ColorLight(CoreContext& context, const CoreChunk& chunk);
void Reflect(CoreContext& context, const CoreChunk& chunk);
void SquareRootQuotient(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsBlendModes

// The overlay four pixels at a time (SSE2 on x86-64, else the form above); equal byte for byte.
namespace DrawOpsBlendModes::Vector
{
void Overlay(CoreContext& context, const CoreChunk& chunk);
} // namespace DrawOpsBlendModes::Vector
