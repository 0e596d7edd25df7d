#include "_DataClasses/DGameSettings.h"

#include <allegro.h>

DGameSettings::~DGameSettings()
{
    if (image != nullptr)
        destroy_bitmap(image);
}
