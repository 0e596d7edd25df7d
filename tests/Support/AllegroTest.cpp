#include "Support/AllegroTest.h"

#include "ContainerWriter/PngWriter.h"

#include <allegro.h>

// One set-up of the graphics library for the tests and the game-file writers.
void EnsureAllegro() { levelbuilder::EnsureBitmapLibrary(); }

void BitmapDeleter::operator()(BITMAP* bitmap) const { destroy_bitmap(bitmap); }

BitmapPtr MakeBitmap32(S32 w, S32 h, const U32* pixels)
{
    EnsureAllegro();
    BitmapPtr bitmap(create_bitmap_ex(32, w, h));
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x)
            reinterpret_cast<U32*>(bitmap->line[y])[x] = pixels ? pixels[y * w + x] : 0;
    return bitmap;
}

U32 Pixel32(BITMAP* bitmap, S32 x, S32 y) { return reinterpret_cast<const U32*>(bitmap->line[y])[x]; }
