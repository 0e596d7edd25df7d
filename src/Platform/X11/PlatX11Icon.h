#pragma once
// The program's built-in icon: a round "Q" on a dark blue tile, drawn at 16, 32 and 48 pixels.

#include "Main/Types/QTypes.h"

#include <vector>

// The icon's sizes, smallest first.
inline constexpr S32 PlatIconSizes[] = {16, 32, 48};

// One image of the icon, `size` x `size` pixels of 0xAARRGGBB (straight alpha), top row first.
std::vector<U32> PlatBuiltInIcon(S32 size);

// The value of `_NET_WM_ICON`: for each size its width, height and pixels, one per element.
std::vector<unsigned long> PlatBuiltInIconProperty();
