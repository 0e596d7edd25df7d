/*
 * One global callback slot, null until set, is called while the bitmap still exists; Allegro frees
 * it afterwards.
 */
#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

namespace
{
BitmapForgetter Forgetter = nullptr;
} // namespace

void SetBitmapForgetter(BitmapForgetter forgetter) { Forgetter = forgetter; }

void DestroyBitmap(BITMAP* bitmap)
{
    if (!bitmap)
        return;
    if (Forgetter)
        Forgetter(bitmap);
    destroy_bitmap(bitmap);
}
