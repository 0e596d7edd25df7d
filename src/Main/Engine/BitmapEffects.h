#pragma once
// Pixel routines on 32-bit bitmaps (0xAARRGGBB) outside the render queue: colour mixing, the HD
// source form, resampling, aspect fitting and an area preview. Main thread; no shared state.

#include "Main/Types/QTypes.h"

struct BITMAP;

// A pixel is transparent when its alpha is 0 or its colour part is the key 0xFF00FF.
constexpr BIT IsTransparentColour(U32 pixel)
{
    return (pixel >> 24) == 0 || (pixel & 0xFFFFFF) == 0xFF00FF;
}

// Mixes all four channels; weight 255 gives a, 0 gives b (128..255 count as 129..256). Each
// channel is (a * w + b * (256 - w)) >> 8, at most 255; two channels at a time, 16 bits apart,
// cannot carry into each other.
constexpr U32 BlendColours(U32 a, U32 b, U32 weight)
{
    const U32 w = weight + ((weight >> 7) & 1);
    const U32 blueRed = (((a & 0xFF00FF) * w + (b & 0xFF00FF) * (256 - w)) >> 8) & 0xFF00FF;
    const U32 greenAlpha = (((a >> 8) & 0xFF00FF) * w + ((b >> 8) & 0xFF00FF) * (256 - w)) & 0xFF00FF00;
    return blueRed | greenAlpha;
}

// Moves each colour channel percent of the way from a to b; the alpha is always opaque.
U32 LerpColour(U32 a, U32 b, F64 percent);
// A colour scale from blue (0) through green and yellow to red and pink (100).
U32 PercentColour(F64 percent);

// Converts in place to the form the HD draw operations read: colours premultiplied by their
// alpha, the inverted half alpha (0..126) on top, transparent pixels 0x7E000000.
void ConvertToHDSource(BITMAP* bitmap);

// Scales the whole source onto the whole target, bilinear with area weights; transparent source
// pixels become fill before mixing.
void ResampleBitmap(BITMAP* source, BITMAP* target, U32 fill);
// The same into the largest rectangle of the source's aspect inside (0, 0, boxW, boxH), centred.
void ResampleBitmapFit(BITMAP* source, BITMAP* target, S32 boxW, S32 boxH, U32 fill);

// rect = (0, 0, w, h) when both sizes are at least 2, else all zero.
void SizeToRect(S32 rect[4], const S32 size[2]);

// 0xFF00FF outside the bitmap or for a transparent pixel; with a palette, the pixel's alpha over
// palette[pixel & 0xFFFF] (the caller's palette covers 65536 entries).
U32 SampleSourcePixel(BITMAP* bitmap, S32 x, S32 y, const U32* palette);

// True on the outline of the rectangle (x1, y1)-(x2, y2), corners included.
constexpr BIT IsOnRectBorder(S32 x, S32 y, S32 x1, S32 y1, S32 x2, S32 y2)
{
    return ((y == y1 || y == y2) && x1 <= x && x <= x2) || ((x == x1 || x == x2) && y1 <= y && y <= y2);
}

// Draws the area (widened to contain the origin, grown by margin; written back) of the source,
// shifted by offset, fitted into the box of the target, the highlight outline in white. out is
// where the area's origin lands in the box.
void DrawAreaPreview(S32 out[2], BITMAP* source, BITMAP* target, S32 boxW, S32 boxH, const S32 highlight[4],
                     const S32 offset[2], S32 area[4], S32 margin, U32 fill, const U32* palette);
// Maps a point of the box drawn by DrawAreaPreview back to source coordinates.
void PreviewToArea(S32 out[2], S32 boxX, S32 boxY, S32 boxW, S32 boxH, const S32 offset[2], S32 area[4],
                   S32 margin, S32 x, S32 y);
