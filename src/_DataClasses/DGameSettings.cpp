#include "_DataClasses/DGameSettings.h"

#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

DGameSettings::~DGameSettings()
{
    if (image != nullptr)
        DestroyBitmap(image);
}
