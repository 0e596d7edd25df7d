#include "Main/Engine/DestroyIfAlive.h"

#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

namespace
{
// Written once, on the main thread, inside CMain::Exit.
bool ShuttingDown = false;
} // namespace

bool CMain::IsShuttingDown() { return ShuttingDown; }
void CMain::SetShuttingDown_() { ShuttingDown = true; }

void DestroyBitmapRef(BITMAP*& bitmap)
{
    if (ShuttingDown || !bitmap)
        return;
    DestroyBitmap(bitmap);
    bitmap = nullptr;
}

void DestroySampleRef(SAMPLE*& sample)
{
    if (ShuttingDown || !sample)
        return;
    destroy_sample(sample);
    sample = nullptr;
}

void DestroyFontRef(FONT*& font)
{
    if (ShuttingDown || !font)
        return;
    destroy_font(font);
    font = nullptr;
}

void DestroyBitmapPtr(BITMAP* bitmap)
{
    if (!ShuttingDown && bitmap)
        DestroyBitmap(bitmap);
}
