/*
 * Answers a game's display and frame-statistics calls, mostly by passing them on to CVideo,
 * CRender and Pacetrue. Mode changes take a longer way: video_set_mode first asks one shared
 * GameModeRequests, and a request kept there is set later by TickGameVideoMode. EndGameVideoMode
 * drops that shared state, so one game's waiting time does not carry over to the next.
 */
#include "___Game/EngineFunctions_Video.h"
#include "___Game/EngineFunctions_Surface.h"

#include "Main/Engine/CVideo.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"

#include <algorithm>

namespace {

constexpr U32 ProfilingSlots = 10;

std::array<S32, 2> GameResolution()
{
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    return {w, h};
}

GameModeRequests& ModeRequests()
{
    static GameModeRequests requests;
    return requests;
}

} // namespace

BIT GameModeRequests::Request(S32 mode)
{
    if (since_ < interval_) {
        kept_ = mode;
        return false;
    }
    kept_ = NoMode;
    since_ = 0;
    return true;
}

S32 GameModeRequests::Tick(S32 modeInForce)
{
    // Once the interval is over since_ stands still, and the next Request is answered at once.
    if (since_ >= interval_)
        return NoMode;
    if (++since_ < interval_)
        return NoMode;
    if (kept_ == NoMode) {
        interval_ = TicksBetween;
        return NoMode;
    }
    // Requests kept in every interval stretch the wait to 120, 240, 480 and then 960 ticks, even
    // when the mode is already in force and nothing is set.
    const S32 mode = kept_;
    kept_ = NoMode;
    since_ = 0;
    interval_ = std::min(2 * interval_, MostTicksBetween);
    return mode == -1 || (mode & 1) != modeInForce ? mode : NoMode;
}

void GameModeRequests::Reset() { *this = GameModeRequests(); }

void TickGameVideoMode()
{
    if (const S32 mode = ModeRequests().Tick(CVideo::IsFullscreen()); mode != GameModeRequests::NoMode)
        (void)CVideo::SetScreenMode(mode);
}

void EndGameVideoMode() { ModeRequests().Reset(); }

S32 video_is_fullscreen() { return CVideo::IsFullscreen(); }

U32 video_set_mode(S32 use_fullscreen)
{
    return ModeRequests().Request(use_fullscreen) ? U32(CVideo::SetScreenMode(use_fullscreen)) : 0;
}
std::array<S64, 2> video_get_resolution() { return {CVideo::ScreenWidth(), CVideo::ScreenHeight()}; }

std::array<S64, 2> video_get_game_resolution()
{
    const auto [w, h] = GameResolution();
    return {w, h};
}

S32 video_set_game_resolution(S32 width, S32 height)
{
    // Zero and negative sizes skip this check. The product is taken in 64 bits: width 16384 with
    // the largest S32 height stays below 2^47 bytes.
    if (width > 0 && height > 0 &&
        (width > MaxGameWidth || U64(width) * U64(height) * 4 > EngineSurfaces::ByteBudget()))
        return 1;
    CRender::SetGameResolution(width, height);
    return 0;
}

S32 video_get_effective_skip_level() { return CVideo::GetEffectiveSkipLevel(); }
S32 video_get_refresh_rate() { return CVideo::GetRefreshRate(); }

S32 video_get_effective_refresh_rate()
{
    // At 60 Hz a skip level of 1 gives 60 / 2 = 30; a level of -1 would divide by zero without the
    // lower bound.
    const S64 divisor = std::max<S64>(1, S64(CVideo::GetSkipLevel()) + 1);
    return S32(CVideo::GetRefreshRate() / divisor);
}

std::array<F64, 2> video_get_game_resolution_fine()
{
    const auto [w, h] = GameResolution();
    return {F64(w), F64(h)};
}

F64 stats_get_usage_percent(U32 which) { return which < ProfilingSlots ? Pacetrue::UsagePercent(S32(which)) : 0.0; }
U32 stats_get_fps() { return U32(Pacetrue::FrameRate()); }
F64 stats_get_average_fps() { return F64(Pacetrue::FrameRate()); }
