/*
 * Draws the program's icon by calculation, at any size, with no image file. PlatBuiltInIcon tests
 * sample points of each pixel against shapes defined on the unit square and turns the hits into
 * opacity and colour; PlatBuiltInIconProperty strings the sizes together for a window property.
 */
#include "Platform/X11/PlatX11Icon.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr S32 Samples = 4; // per axis, per pixel
constexpr U32 TileColour = 0x203050, RingColour = 0xF0C040;

// Coverage of the shapes at one point of the unit square: the rounded tile, and the ring with
// its tail over it.
BIT InTile(F64 x, F64 y)
{
    // Clamping finds the nearest point of the inner square, which rounds the corners: (0.05, 0.05)
    // is over 0.18 from (0.22, 0.22), so outside.
    constexpr F64 r = 0.18, lo = 0.04, hi = 0.96;
    const F64 cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    return x >= lo && x <= hi && y >= lo && y <= hi && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

BIT InRing(F64 x, F64 y)
{
    const F64 dx = x - 0.48, dy = y - 0.46, d = std::sqrt(dx * dx + dy * dy);
    if (d >= 0.20 && d <= 0.32)
        return true;
    // The tail: a bar from inside the ring down to the lower right.
    const F64 t = ((x - 0.52) + (y - 0.56)) / 2.0, along = std::clamp(t, 0.0, 0.20);
    // Distance to the nearest point of the tail's diagonal.
    const F64 px = x - (0.52 + along), py = y - (0.56 + along);
    return px * px + py * py <= 0.065 * 0.065;
}

// Blends each channel separately: 0x20 and 0xF0 at 0.5 give 0x88.
U32 Mix(U32 a, U32 b, F64 share)
{
    U32 out = 0;
    for (S32 s = 0; s < 24; s += 8) {
        const F64 ca = F64((a >> s) & 0xFF), cb = F64((b >> s) & 0xFF);
        out |= U32(std::lround(ca + (cb - ca) * share)) << s;
    }
    return out;
}
} // namespace

std::vector<U32> PlatBuiltInIcon(S32 size)
{
    std::vector<U32> pixels(size_t(size) * size_t(size), 0);
    for (S32 y = 0; y < size; ++y)
        for (S32 x = 0; x < size; ++x) {
            S32 tile = 0, ring = 0;
            for (S32 sy = 0; sy < Samples; ++sy)
                for (S32 sx = 0; sx < Samples; ++sx) {
                    const F64 u = (x + (sx + 0.5) / Samples) / size, v = (y + (sy + 0.5) / Samples) / size;
                    const BIT inTile = InTile(u, v);
                    tile += inTile;
                    // Counted only inside the tile, so the share never exceeds 1.
                    ring += inTile && InRing(u, v);
                }
            // Leaves the pixel transparent and avoids dividing by zero.
            if (tile == 0)
                continue;
            // 8 of 16 hits give 128.
            const U32 alpha = U32(std::lround(255.0 * tile / (Samples * Samples)));
            pixels[size_t(y) * size_t(size) + size_t(x)] = alpha << 24 | Mix(TileColour, RingColour, F64(ring) / tile);
        }
    return pixels;
}

std::vector<unsigned long> PlatBuiltInIconProperty()
{
    std::vector<unsigned long> value;
    for (const S32 size : PlatIconSizes) {
        // Width and height precede each image's pixels.
        value.push_back(static_cast<unsigned long>(size));
        value.push_back(static_cast<unsigned long>(size));
        for (const U32 pixel : PlatBuiltInIcon(size))
            value.push_back(pixel);
    }
    return value;
}
