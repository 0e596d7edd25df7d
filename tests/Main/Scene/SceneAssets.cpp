#include "SceneAssets.h"

#include "Support/TestSprites.h"

#include <allegro.h>

namespace scene
{
namespace
{
using PixelAt = U32 (*)(S32 x, S32 y);

Sx<DGraphic> Painted(S32 w, S32 h, PixelAt pixel)
{
    Sx<DGraphic> frame = testsprites::Frame(w, h, 0);
    BITMAP* bitmap = frame->GetBitmap();
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x)
            reinterpret_cast<U32*>(bitmap->line[y])[x] = pixel(x, y);
    return frame;
}

// Asymmetric in both directions, so that a mirrored draw differs from a plain one.
U32 OpaquePixel(S32 x, S32 y) { return 0xFF000000u | U32(x * 8) << 16 | U32(y * 6) << 8 | 0x40u; }

U32 MaskedPixel(S32 x, S32 y)
{
    if ((x / 4 + y / 4) % 2 == 0 && x > 2)
        return 0xFFFF00FFu; // magic pink, whatever the alpha
    return (x + y) % 5 == 0 ? 0x00123456u : 0xFF20C0E0u - U32(x << 16); // alpha 0 also counts as a hole
}

// Alpha from 7 to 255 across, one fully transparent column at the left.
U32 AlphaPixel(S32 x, S32 y) { return x == 0 ? 0u : U32(x * 8 + 7) << 24 | 0xE00000u | U32(y * 8) << 8 | 0x30u; }

U32 PicturePixel(S32 x, S32 y) { return 0xFF000000u | U32(255 - x * 5) << 16 | U32(y * 6) << 8 | U32((x ^ y) * 4); }

// Glyph c: 6 to 8 pixels wide, a deterministic pattern of ink (alpha 255), half-covered edge
// pixels (alpha 128) and empty pixels (alpha 0); the space is empty.
Sx<DGraphic> Glyph(U32 c)
{
    const S32 w = 6 + S32(c % 3);
    Sx<DGraphic> frame = testsprites::Frame(w, GlyphHeight, 0);
    BITMAP* bitmap = frame->GetBitmap();
    const U32 bits = (c + 1) * 2654435761u;
    for (S32 y = 0; y < GlyphHeight; ++y)
        for (S32 x = 0; x < w; ++x) {
            U32 pixel = 0;
            if (c != 32 && x >= 1 && x < w - 1 && y >= 2 && y < 10) {
                const U32 bit = (bits >> ((x + 3 * y) % 32)) & 1;
                pixel = bit ? 0xFF000000u : (x == 1 ? 0x80000000u : 0u);
            }
            reinterpret_cast<U32*>(bitmap->line[y])[x] = pixel;
        }
    return frame;
}
} // namespace

SceneAssets MakeSceneAssets()
{
    SceneAssets assets;
    std::vector<Sx<DGraphic>> frames{Painted(32, 32, OpaquePixel), Painted(24, 16, MaskedPixel),
                                     Painted(32, 32, AlphaPixel)};
    for (const Sx<DGraphic>& frame : frames)
        assets.frames.push_back(frame->GetBitmap());
    assets.sprite = testsprites::Register(testsprites::Sprite({testsprites::Animation(frames)}));

    std::vector<Sx<DGraphic>> glyphs;
    for (U32 c = 0; c < 128; ++c) {
        glyphs.push_back(Glyph(c));
        assets.glyphs.push_back(glyphs.back()->GetBitmap());
    }
    assets.font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));

    assets.picture = create_bitmap_ex(32, 48, 40);
    for (S32 y = 0; y < 40; ++y)
        for (S32 x = 0; x < 48; ++x)
            reinterpret_cast<U32*>(assets.picture->line[y])[x] = PicturePixel(x, y);
    return assets;
}

void ReleaseSceneAssets(SceneAssets& assets)
{
    if (assets.picture)
        destroy_bitmap(assets.picture);
    assets = {};
}
} // namespace scene
