#pragma once
// A render mode sized for small test frames, the integer-scale tables of the viewport set-up
// computed independently, the command buffer decoded into readable records, and a plain
// picture drawn pixel by pixel to hold a composed frame against.

#include "Main/Engine/Render/CPhazon.h"
#include "Support/AllegroTest.h"

#include <allegro.h>

#include <string>
#include <vector>

// One slot of a list, decoded.
struct Decoded
{
    std::string kind; // "span", "solid" or "ctl"
    S32 x = 0;
    S32 length = 0;
    BIT mirror = false;
    U32 op = 0;
    BIT screen = false;
    U32 parameter = 0;
    const U32* source = nullptr; // first source pixel of a span
};

std::vector<Decoded> DecodeList(const CPhazon& mode, S32 layer, S32 row);
// The control ops of a list in order (spans as 0).
std::vector<U32> ListOps(const CPhazon& mode, S32 layer, S32 row);

// Integer magnification k of a gw x gh game with its picture's top row at `top`.
ViewportScaling::Tables IntegerScaling(S32 gw, S32 gh, S32 k, S32 top);

// A screen of w x h with the game picture (gw x gh scaled by k at px, top) active or not.
void SetUpMode(CPhazon& mode, S32 w, S32 h, S32 gw = 0, S32 gh = 0, S32 k = 1, S32 px = 0, S32 top = 0,
           BIT active = false);

constexpr ClipRect FullPlane{0, 0, 65536, 65536};
constexpr U32 ReadTarget = FlagReadTarget >> 10; // op flag: screen spans read the target row

// A 5 x 3 sprite with a transparent column and a pink pixel.
std::vector<U32> SpritePixels();

// A plain picture drawn pixel by pixel, as a composed frame should come out.
struct Reference
{
    S32 w, h;
    std::vector<U32> pixels;
    Reference(S32 width, S32 height, U32 fill) : w(width), h(height), pixels(size_t(width) * height, fill) {}
    void Put(S32 x, S32 y, U32 c)
    {
        if (x >= 0 && x < w && y >= 0 && y < h)
            pixels[size_t(y) * w + x] = c;
    }
    void Fill(S32 x1, S32 y1, S32 x2, S32 y2, U32 c) // corners included
    {
        for (S32 y = y1; y <= y2; ++y)
            for (S32 x = x1; x <= x2; ++x)
                Put(x, y, c);
    }
};

// Alpha 0, or magic pink whatever the alpha.
BIT Transparent(U32 pixel);
// Every pixel of the target's top-left w x h against the reference; the first few misses named.
void ExpectSame(BITMAP* target, const Reference& expected);
