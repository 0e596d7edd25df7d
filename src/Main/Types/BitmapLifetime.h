#pragma once
// Engine bitmaps are destroyed through DestroyBitmap, so that what is kept per bitmap elsewhere
// (the renderer's prepared sources) goes with it before the address can be reused.

struct BITMAP;

using BitmapForgetter = void (*)(const BITMAP* bitmap);

// The one forgetter called before every DestroyBitmap; null for none.
void SetBitmapForgetter(BitmapForgetter forgetter);
// Tells the forgetter, then destroys the bitmap; nothing for null.
void DestroyBitmap(BITMAP* bitmap);
