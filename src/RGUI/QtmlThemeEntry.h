#pragma once
// One named theme declaration: a value, a font, a colour or an image. A value type: copies share
// the bitmaps, which the theme tables own (CRavenGUI), never an entry.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

struct BITMAP;

constexpr S32 QtmlEntryValue = 0;
constexpr S32 QtmlEntryFont = 1;
constexpr S32 QtmlEntryColour = 2;
constexpr S32 QtmlEntryImage = 3;

struct QtmlThemeEntry
{
    S32 kind = -1;
    BIT isDefault = false;
    S32 number = 0; // value: the declared integer; image: the columns of its cell grid
    S32 font = -1;  // data id of the loaded font
    std::vector<U32> backColours;
    std::vector<U32> foreColours;
    std::string file; // as written
    BITMAP* image = nullptr;
    std::vector<BITMAP*> stateImages;
    S32 states = 0;
    S32 mode = 0; // 0 none, 1 hstretch, 2 vstretch, 3 mhstretch, 4 mvstretch
    S32 size = 0;
};
