#pragma once
// Sprites built in memory and put into the loaded-data registry, for tests that draw them.

#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/QGEID.h"

#include <vector>

struct BITMAP;

namespace testsprites
{
// A 32-bit frame of w x h filled with `colour`, its hotspot at (hx, hy).
Sx<DGraphic> Frame(S32 w, S32 h, U32 colour, S32 hx = 0, S32 hy = 0);
// One animation holding the frames in order, each lasting one time unit.
Sx<DAnimation> Animation(const std::vector<Sx<DGraphic>>& frames);
Sx<DSprite> Sprite(const std::vector<Sx<DAnimation>>& animations);
// Registers the sprite in table 0 through an in-memory catalogue record; the registry must have
// been initialised. NoQGEID on failure.
QGEID Register(const Sx<DSprite>& sprite);
} // namespace testsprites
