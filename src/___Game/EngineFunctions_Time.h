#pragma once
// The datetime and clock categories of the engine function library: the computer's local date
// and time, the frame within the current wall-clock second, and the game runtime's two clocks,
// which count logic ticks while they run. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <ctime>
#include <span>
#include <string>

// One stopwatch of the runtime: stopped with 0 frames at program start.
struct EngineClock
{
    BIT running = false;
    S64 frames = 0;

    // One logic tick of a running game.
    void Tick()
    {
        if (running)
            frames = static_cast<S64>(static_cast<U64>(frames) + 1);
    }
};

struct EngineClocks
{
    EngineClock game;
    EngineClock level;
};

// The clocks the functions act on: the game runtime's, which it names at start-up. Without
// them (null) readings are 0 and changes go nowhere.
void SetEngineClocks(EngineClocks* clocks);

// The local time, broken down. The functions read it anew at every call: time() and localtime_r
// unless a test installs its own reading (null restores them).
using LocalTimeSource = std::tm (*)();
void SetLocalTimeSource(LocalTimeSource source);


std::string datetime_get_date_text();
std::string datetime_get_time_text();
S64 datetime_get_hour_military();
S64 datetime_get_hour();
S64 datetime_get_minute();
S64 datetime_get_second();
S64 datetime_get_frame();
S64 datetime_get_day_in_year();
S64 datetime_get_day_in_month();
S64 datetime_get_day_in_week();
std::string datetime_get_day_in_week_text();
S64 datetime_get_month_in_year();
std::string datetime_get_month_in_year_text();

void clock_game_start();
void clock_game_stop();
S64 clock_game_get_hour();
S64 clock_game_get_minute();
S64 clock_game_get_second();
S64 clock_game_get_frame();
S64 clock_game_get_frames();
void clock_game_set_frames(S64 frames);
void clock_level_start();
void clock_level_stop();
S64 clock_level_get_hour();
S64 clock_level_get_minute();
S64 clock_level_get_second();
S64 clock_level_get_frame();
S64 clock_level_get_frames();
void clock_level_set_frames(S64 frames);
