#pragma once
// A render mode sized for small test frames, the integer-scale tables of the viewport set-up
// computed independently, and the command buffer decoded into readable records.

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
