#pragma once
// PNG files without a compressor: RGBA, 8 bits per channel, the image data in stored deflate
// blocks. Needs only CRC-32 and Adler-32.

#include "Main/Types/QTypes.h"

#include <vector>

// Pixels are 0xAARRGGBB, `pitch` pixels from the start of one row to the next; w and h at least 1.
std::vector<U08> EncodeStoredPNG(const U32* pixels, U32 w, U32 h, U32 pitch);
