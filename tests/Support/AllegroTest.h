#pragma once
// The graphics library for tests that make bitmaps: no display, 32-bit colour, no conversion
// surprises. Safe to call from every test.

#include "Main/Types/QTypes.h"

#include <memory>

struct BITMAP;

void EnsureAllegro();

struct BitmapDeleter
{
    void operator()(BITMAP* bitmap) const;
};
using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;

// A 32-bit memory bitmap; pixel (x, y) is pixels[y * w + x], or 0 without pixels.
BitmapPtr MakeBitmap32(S32 w, S32 h, const U32* pixels = nullptr);
U32 Pixel32(BITMAP* bitmap, S32 x, S32 y);
