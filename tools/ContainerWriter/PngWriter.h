#pragma once
// PNG images written by the engine's own PNG writer from 32-bit memory bitmaps, for the images
// that game files embed (sprite frames, tile sets, icons).

#include "Main/Types/QTypes.h"

#include <vector>

namespace levelbuilder
{
using Bytes = std::vector<U08>;

// The graphics library without a display, at 32-bit colour; safe to call again.
void EnsureBitmapLibrary();
// A w x h 32-bit PNG; pixel (x, y) is pixels[y * w + x] as 0xAARRGGBB.
Bytes PngImage(S32 w, S32 h, const std::vector<U32>& pixels);
// A w x h 32-bit PNG of one colour.
Bytes PngBlob(S32 w, S32 h, U32 colour);
} // namespace levelbuilder
