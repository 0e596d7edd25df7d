#pragma once
// What the test scene and the render benchmark draw: a sprite of three frames (opaque, with
// magic-pink holes, with an alpha ramp), a 128-glyph sprite font and a plain bitmap, all made in
// memory. The sprite and the font live in the loaded-data registry, which must be initialised.

#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/QGEID.h"

#include <vector>

struct BITMAP;

namespace scene
{
struct SceneAssets
{
    QGEID sprite = NoQGEID;
    QGEID font = NoQGEID;
    // The frames of the sprite's animation 0 and the glyphs of the font, owned by the registry.
    std::vector<BITMAP*> frames;
    std::vector<BITMAP*> glyphs;
    // Owned by the assets: 48 x 40, opaque.
    BITMAP* picture = nullptr;
};

constexpr S32 GlyphHeight = 12;
constexpr U32 FrameOpaque = 0, FrameMasked = 1, FrameAlpha = 2;

// Registers the sprite and the font and makes the bitmap; the graphics library must be installed.
SceneAssets MakeSceneAssets();
// Destroys the bitmap; the registry keeps the sprite and the font until it exits.
void ReleaseSceneAssets(SceneAssets& assets);
} // namespace scene
