#pragma once
// Operations 119 to 136: greyscale, posterize, the hue colours, saturation and value of A, and
// the light effects that lay A's colour onto B weighted by an alpha. Each pixel by itself.

#include "Main/Engine/Render/DrawOpDesc.h"

namespace DrawOpsColour
{
void Grey(CoreContext& context, const CoreChunk& chunk);            // grey of A, A's alpha
void GreyWith(CoreContext& context, const CoreChunk& chunk);        // grey of B mixed into B by A per channel
void Posterize(CoreContext& context, const CoreChunk& chunk);       // P into A.c steps per byte
void PosterizeWith(CoreContext& context, const CoreChunk& chunk);   // B into A.c steps per byte
void Hue(CoreContext& context, const CoreChunk& chunk);             // (A - min) stretched to 0..255
void HueRaw(CoreContext& context, const CoreChunk& chunk);          // A - min, saturating
void HueSaturated(CoreContext& context, const CoreChunk& chunk);    // A stretched until max is 255
void HueValued(CoreContext& context, const CoreChunk& chunk);       // (A - min) stretched to 0..max
void Saturation(CoreContext& context, const CoreChunk& chunk);      // 255 min / max, replicated
void SaturationColour(CoreContext& context, const CoreChunk& chunk); // that screened with P
void Value(CoreContext& context, const CoreChunk& chunk);           // max, replicated
void ValueColour(CoreContext& context, const CoreChunk& chunk);     // P scaled by max
void LightFx(CoreContext& context, const CoreChunk& chunk);         // A + B weighted by A's alpha
void DarkFx(CoreContext& context, const CoreChunk& chunk);          // ... by 255 - A's alpha
void LightFxBackground(CoreContext& context, const CoreChunk& chunk); // ... by B's alpha
void DarkFxBackground(CoreContext& context, const CoreChunk& chunk);  // ... by 255 - B's alpha
void Ghost(CoreContext& context, const CoreChunk& chunk);           // B + A premultiplied, B's alpha
void Silhouette(CoreContext& context, const CoreChunk& chunk);      // B burnt by A premultiplied, alpha 0
} // namespace DrawOpsColour
