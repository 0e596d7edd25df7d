#pragma once
// What the render mode's translation units share about the graphics library's bitmaps.

#include "Main/Types/QTypes.h"

#include <allegro.h>

namespace CPhazonLocal
{
// A bitmap the render mode can read: 32-bit, at least one pixel.
inline BIT Usable(BITMAP* bitmap)
{
    return bitmap && bitmap->w > 0 && bitmap->h > 0 && bitmap_color_depth(bitmap) == 32;
}

inline U32* RowPixels(BITMAP* bitmap, S32 y) { return reinterpret_cast<U32*>(bitmap->line[y]); }
} // namespace CPhazonLocal
