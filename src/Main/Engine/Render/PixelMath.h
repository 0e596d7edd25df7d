#pragma once
// Per-byte helpers that the draw operations and the scaling records share. Pixels are
// 0xAARRGGBB: blue in byte 0, alpha in byte 3.

#include "Main/Types/QTypes.h"

#include <algorithm>

namespace PixelMath
{
constexpr U32 RgbMask = 0x00FFFFFF;
constexpr U32 MagicPink = 0x00FF00FF; // also the pixel written for "transparent"

constexpr U32 Byte(U32 pixel, U32 k) { return (pixel >> (8 * k)) & 0xFF; }
constexpr U32 Alpha(U32 pixel) { return pixel >> 24; }

constexpr U32 Pack(U32 b, U32 g, U32 r, U32 a) { return b | (g << 8) | (r << 16) | (a << 24); }

// Magic pink (any alpha) or alpha 0.
constexpr BIT IsTransparent(U32 pixel)
{
    return (pixel & RgbMask) == MagicPink || (pixel >> 24) == 0;
}

// (blue + 4 green + 3 red) >> 3.
constexpr U32 Grey(U32 pixel)
{
    return (Byte(pixel, 0) + 4 * Byte(pixel, 1) + 3 * Byte(pixel, 2)) >> 3;
}

// Scaled product sp(x, t) = x (t + (t >> 7)) / 256, truncated; sp(x, 255) = x.
constexpr U32 ScaledProduct(U32 x, U32 t) { return (x * (t + (t >> 7))) >> 8; }

// Fast product: min(255, max(0, min(255, p + q) - 127) + min(p, q)), no multiplication.
constexpr U32 FastProduct(U32 p, U32 q)
{
    const U32 s1 = std::min<U32>(255, p + q);
    const U32 s2 = s1 > 127 ? s1 - 127 : 0;
    return std::min<U32>(255, s2 + std::min(p, q));
}

// v clamped to 0..255.
constexpr U32 ClampByte(S32 v) { return static_cast<U32>(std::clamp(v, 0, 255)); }

// The byte read as a two's-complement value, -128..127.
constexpr S32 SignedByte(U32 v) { return static_cast<S32>(v ^ 0x80) - 128; }

// |a - b| of two unsigned values.
constexpr U32 AbsoluteDifference(U32 a, U32 b) { return a > b ? a - b : b - a; }

// Half rounded up: (v + 1) >> 1.
constexpr U32 Half(U32 v) { return (v + 1) >> 1; }

// Soft product of a 7-bit weight and a channel: the fast product of w and the halved channel.
constexpr U32 SoftProduct(U32 w, U32 p) { return FastProduct(w, Half(p)); }

// background + floor((value - background) a / 256) per byte, all four bytes. That equals
// (value a + background (256 - a)) / 256, at most 65280 per byte: two bytes per 16-bit lane.
constexpr U32 BlendPixel(U32 value, U32 background, U32 a)
{
    const U32 rest = 256 - a;
    const U32 even = ((value & 0x00FF00FF) * a + (background & 0x00FF00FF) * rest) >> 8;
    const U32 odd = ((value >> 8) & 0x00FF00FF) * a + ((background >> 8) & 0x00FF00FF) * rest;
    return (even & 0x00FF00FF) | (odd & 0xFF00FF00);
}

// The largest r with r * r <= n.
constexpr U32 IntegerSquareRoot(U64 n)
{
    U64 r = 0;
    for (U64 bit = U64(1) << 31; bit != 0; bit >>= 1)
        if ((r + bit) * (r + bit) <= n)
            r += bit;
    return static_cast<U32>(r);
}

// Scaled quotient min(255, floor(255 n / max(d, 1))), exact.
constexpr U32 ScaledQuotient(U32 n, U32 d) { return std::min<U32>(255, 255 * n / std::max<U32>(d, 1)); }

// Applies f to each of the four bytes of x and y.
template <class F>
constexpr U32 PerByte(U32 x, U32 y, F f)
{
    U32 out = 0;
    for (U32 k = 0; k < 4; ++k)
        out |= (static_cast<U32>(f(Byte(x, k), Byte(y, k))) & 0xFF) << (8 * k);
    return out;
}
} // namespace PixelMath
