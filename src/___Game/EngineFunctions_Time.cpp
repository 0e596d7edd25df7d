/*
 * Answers scripts' questions about the local date and time and runs two frame-counting clocks, one
 * for the game and one for the level. Date and time come from the system unless a time source has
 * been set, which then feeds both LocalNow and StampNow. The clocks belong to whoever calls
 * SetEngineClocks; the functions here start, stop, set and read them, but none of them counts a
 * frame.
 */
#include "___Game/EngineFunctions_Time.h"

#include "Fwk/CTimeStamp.h"
#include "Main/Engine/CEngine.h"

#include <array>

namespace {

// Borrowed, so the clocks must outlive their use here or be replaced first. While it is null,
// clock reads give 0 and writes do nothing.
EngineClocks* clocks = nullptr;
LocalTimeSource timeSource = nullptr;

constexpr std::array<const char*, 7> DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> MonthNames = {"January", "February", "March",     "April",
                                                    "May",     "June",     "July",      "August",
                                                    "September", "October", "November", "December"};

std::tm LocalNow()
{
    if (timeSource)
        return timeSource();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return std::tm{};
    return local;
}

CTimeStamp StampNow()
{
    CTimeStamp stamp;
    if (!timeSource) {
        stamp.SetNow();
        return stamp;
    }
    const std::tm local = timeSource();
    PlatSystemTime time;
    // std::tm counts years from 1900 and months from 0, while the system time wants the full year
    // and months from 1: tm_year 124 with tm_mon 0 becomes 2024 and 1.
    time.wYear = static_cast<U16>(local.tm_year + 1900);
    time.wMonth = static_cast<U16>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<U16>(local.tm_wday);
    time.wDay = static_cast<U16>(local.tm_mday);
    time.wHour = static_cast<U16>(local.tm_hour);
    time.wMinute = static_cast<U16>(local.tm_min);
    time.wSecond = static_cast<U16>(local.tm_sec);
    stamp.FromSystemTime(time);
    return stamp;
}

// A field read from a table by a value the C library keeps in range; "" should it not.
template <std::size_t N>
std::string Name(const std::array<const char*, N>& names, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < N ? names[static_cast<std::size_t>(i)] : "";
}

constexpr S64 FramesPerSecond = 60, FramesPerMinute = 3600, FramesPerHour = 216000;

EngineClock* Game() { return clocks ? &clocks->game : nullptr; }
EngineClock* Level() { return clocks ? &clocks->level : nullptr; }

void Start(EngineClock* c)
{
    if (c)
        *c = {true, 0};
}
void Stop(EngineClock* c)
{
    if (c)
        c->running = false;
}
void SetFrames(EngineClock* c, S64 frames)
{
    if (c)
        c->frames = frames;
}
S64 Frames(const EngineClock* c) { return c ? c->frames : 0; }
// Splits one frame count into parts: 219725 frames read as hour 1, minute 1, second 2 and frame 5.
// Hours have no upper wrap, and a negative count gives parts that are negative or zero.
S64 Hour(const EngineClock* c) { return Frames(c) / FramesPerHour; }
S64 Minute(const EngineClock* c) { return Frames(c) / FramesPerMinute % 60; }
S64 Second(const EngineClock* c) { return Frames(c) / FramesPerSecond % 60; }
S64 Frame(const EngineClock* c) { return Frames(c) % FramesPerSecond; }

} // namespace

void SetEngineClocks(EngineClocks* c) { clocks = c; }
void SetLocalTimeSource(LocalTimeSource source) { timeSource = source; }

std::string datetime_get_date_text() { return StampNow().ToText().substr(0, 10); }

std::string datetime_get_time_text()
{
    const std::string text = StampNow().ToText();
    // The time begins after ten characters of date and one separator. The length test matters
    // because substr throws when its start lies beyond the end of the text.
    return text.size() > 11 ? text.substr(11) : std::string();
}

// Each of these getters takes the time anew, so an hour read at 10:59 and a minute read just after
// the change combine to 10:00.
S64 datetime_get_hour_military() { return StampNow().hour; }
// Midnight and noon both give 0, not 12; 15 gives 3.
S64 datetime_get_hour() { return StampNow().hour % 12; }
S64 datetime_get_minute() { return StampNow().minute; }
S64 datetime_get_second() { return StampNow().second; }
// Comes from the engine's tick count, so a time source that has been set does not affect it.
S64 datetime_get_frame() { return CEngine::TicksThisSecond() % 60; }
// Counted from 0, as are the weekday (Sunday is 0) and the month (January is 0); the day in the
// month counts from 1.
S64 datetime_get_day_in_year() { return LocalNow().tm_yday; }
S64 datetime_get_day_in_month() { return LocalNow().tm_mday; }
S64 datetime_get_day_in_week() { return LocalNow().tm_wday; }
std::string datetime_get_day_in_week_text() { return Name(DayNames, LocalNow().tm_wday); }
S64 datetime_get_month_in_year() { return LocalNow().tm_mon; }
std::string datetime_get_month_in_year_text() { return Name(MonthNames, LocalNow().tm_mon); }

void clock_game_start() { Start(Game()); }
void clock_game_stop() { Stop(Game()); }
S64 clock_game_get_hour() { return Hour(Game()); }
S64 clock_game_get_minute() { return Minute(Game()); }
S64 clock_game_get_second() { return Second(Game()); }
S64 clock_game_get_frame() { return Frame(Game()); }
S64 clock_game_get_frames() { return Frames(Game()); }
void clock_game_set_frames(S64 frames) { SetFrames(Game(), frames); }
void clock_level_start() { Start(Level()); }
void clock_level_stop() { Stop(Level()); }
S64 clock_level_get_hour() { return Hour(Level()); }
S64 clock_level_get_minute() { return Minute(Level()); }
S64 clock_level_get_second() { return Second(Level()); }
S64 clock_level_get_frame() { return Frame(Level()); }
S64 clock_level_get_frames() { return Frames(Level()); }
void clock_level_set_frames(S64 frames) { SetFrames(Level(), frames); }
