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


// A game's mode changes, answered once a second of game time at most, so that no game can hold
// the display in mode changes (each one blanks the screen and holds the loop while it lasts). A
// request when none was answered within the interval is set at once; those that come sooner are
// kept, the last one winning, and answered when the interval is over: set when it asks for
// another mode than the one in force, or for the configured one (-1). A game that keeps asking
// waits twice as long after each answer it was kept for, up to 16 s, and a second again once an
// interval passes without a request.
class GameModeRequests
{
public:
    static constexpr S64 TicksBetween = 60;
    static constexpr S64 MostTicksBetween = 16 * TicksBetween;
    static constexpr S32 NoMode = -0x7FFFFFFF - 1;

    // True: set it now. False: it is kept.
    BIT Request(S32 mode);
    // One logic tick, with the mode in force (0 or 1): the kept request to set now, or NoMode.
    S32 Tick(S32 modeInForce);
    // Forgets what is kept; the next request is set at once.
    void Reset();

private:
    S64 interval_ = TicksBetween;
    S64 since_ = TicksBetween;
    S32 kept_ = NoMode;
};

// The runtime's calls: once each logic tick while a game runs, and when the game stops (what it
// asked for and was kept goes with it).
void TickGameVideoMode();
void EndGameVideoMode();

S32 video_is_fullscreen();
// 1 full screen, 0 a window (bit 0 counts), -1 the configured mode; 0 or the mode change's
// error code. A request kept for later (GameModeRequests) gives 0.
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
