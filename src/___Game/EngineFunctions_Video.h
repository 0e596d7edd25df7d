#pragma once
// The video and stats categories of the engine function library: the display mode, the screen
// and game resolutions, frame skipping and refresh rates, and the frame statistics. Main thread
// only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>

// The widest game screen: the renderer's column tables hold a picture column's game column in
// 14 bits. A height has no bound of its own (its row map takes 4 bytes a row).
inline constexpr S32 MaxGameWidth = 16384;


S32 video_is_fullscreen();
// 1 full screen, 0 a window (bit 0 counts), -1 the configured mode; 0 or the mode change's
// error code.
U32 video_set_mode(S32 use_fullscreen);
std::array<S64, 2> video_get_resolution();
std::array<S64, 2> video_get_game_resolution();
// Sizes are handed on unchecked and give 0, also of 0 or below (nothing is drawn); a size whose
// screen, at 4 bytes a pixel, would not fit in the surfaces' budget ([Limits] SurfaceMemoryMiB),
// or wider than MaxGameWidth, is refused with 1 and the size set before stays.
S32 video_set_game_resolution(S32 width, S32 height);
S32 video_get_effective_skip_level();
S32 video_get_refresh_rate();
// The refresh rate over the configured skip level plus one, a divisor of at least 1.
S32 video_get_effective_refresh_rate();
std::array<F64, 2> video_get_game_resolution_fine();

// Slot 0 to 9; 0.0 for any other.
F64 stats_get_usage_percent(U32 which);
U32 stats_get_fps();
F64 stats_get_average_fps();
