#include "Main/Engine/DestroyIfAlive.h"

#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

namespace
{
// Written once, on the main thread, by the program's shut-down (CMain::Exit).
bool ShuttingDown = false;
// The library's objects are gone from its shut-down on; a library installed again afterwards
// (a test going on with the bitmap-only one) owns its objects again, and they are released.
bool LibraryGone() { return ShuttingDown && system_driver == nullptr; }
} // namespace

bool IsShuttingDown() { return LibraryGone(); }
void MarkShuttingDown() { ShuttingDown = true; }

void DestroyBitmapRef(BITMAP*& bitmap)
{
    if (LibraryGone() || !bitmap)
        return;
    DestroyBitmap(bitmap);
    bitmap = nullptr;
}

void DestroySampleRef(SAMPLE*& sample)
{
    if (LibraryGone() || !sample)
        return;
    destroy_sample(sample);
    sample = nullptr;
}

void DestroyFontRef(FONT*& font)
{
    if (LibraryGone() || !font)
        return;
    destroy_font(font);
    font = nullptr;
}

void DestroyBitmapPtr(BITMAP* bitmap)
{
    if (!LibraryGone() && bitmap)
        DestroyBitmap(bitmap);
}
