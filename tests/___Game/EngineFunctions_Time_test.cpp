// The datetime and clock categories through the dispatcher: dates and times at fixed local
// times, the frame within the second, and the two clocks as the runtime would step them.
#include "EngineCall.h"
#include "Main/Engine/CEngine.h"
#include "___Game/EngineFunctions_Time.h"

using namespace EngineTest;

namespace {

// The time source is handed over as the plain function Fixed, which takes no arguments, so the
// time it returns has to live in this variable. A test writes it before calling the engine
// functions.
std::tm fixed{};
std::tm Fixed() { return fixed; }

// Takes the year and month as written on a calendar and converts them to the offsets of std::tm:
// 2025 and 3 become 125 and 2. The weekday (0 is Sunday) and the day of the year (0 is 1 January)
// are stored as given; nothing derives or normalises them, so a second of 60 survives.
std::tm At(int year, int month, int day, int hour, int minute, int second, int weekDay, int yearDay)
{
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    t.tm_wday = weekDay, t.tm_yday = yearDay;
    return t;
}

// TearDown takes the fixed source away again, so that DateTimeNow can read the computer's clock.
class DateTime : public ::testing::Test
{
protected:
    void SetUp() override { SetLocalTimeSource(&Fixed); }
    void TearDown() override { SetLocalTimeSource(nullptr); }
};

// GoogleTest builds a new fixture for each test, so both clocks start afresh. The pointer is
// withdrawn in TearDown, before the member it points to is destroyed.
class Clocks : public ::testing::Test
{
protected:
    void SetUp() override { SetEngineClocks(&clocks); }
    void TearDown() override { SetEngineClocks(nullptr); }
    EngineClocks clocks;
};

} // namespace

TEST_F(DateTime, FieldsAndTextsAtFixedTimes)
{
    struct Row
    {
        const char* what;
        std::tm at;
        const char* date;
        const char* time;
        // The hour is the military one modulo 12: 12 gives 0 and 23 gives 11. The day of the year
        // and the month count from 0, the day of the month from 1, so 17 August 2025 is 228, 7 and
        // 17.
        S64 military, hour, yearDay, monthDay, weekDay, month;
        const char* dayName;
        const char* monthName;
    };
    const Row rows[] = {
        {"1 January", At(2025, 1, 1, 7, 5, 9, 3, 0), "2025/01/01", "07:05:09", 7, 7, 0, 1, 3, 0, "Wednesday", "January"},
        {"12:30", At(2025, 3, 3, 12, 30, 0, 1, 61), "2025/03/03", "12:30:00", 12, 0, 61, 3, 1, 2, "Monday", "March"},
        {"00:30", At(2024, 12, 31, 0, 30, 59, 2, 365), "2024/12/31", "00:30:59", 0, 0, 365, 31, 2, 11, "Tuesday", "December"},
        {"a Sunday", At(2025, 8, 17, 23, 59, 59, 0, 228), "2025/08/17", "23:59:59", 23, 11, 228, 17, 0, 7, "Sunday", "August"},
        {"the year 987", At(987, 6, 5, 1, 2, 3, 6, 155), "0987/06/05", "01:02:03", 1, 1, 155, 5, 6, 5, "Saturday", "June"},
        {"a leap second", At(2016, 12, 31, 23, 59, 60, 6, 365), "2016/12/31", "23:59:00", 23, 11, 365, 31, 6, 11, "Saturday", "December"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fixed = r.at;
        EXPECT_EQ(Text(0x0114), r.date);
        EXPECT_EQ(Text(0x0214), r.time);
        EXPECT_EQ(Int(0x0314), r.military);
        EXPECT_EQ(Int(0x0414), r.hour);
        EXPECT_EQ(Int(0x0514), r.at.tm_min);
        // The leap second 60 reads as 0, in step with the text 23:59:00; the minute stays 59.
        EXPECT_EQ(Int(0x0614), r.at.tm_sec % 60);
        EXPECT_EQ(Int(0x0814), r.yearDay);
        EXPECT_EQ(Int(0x0914), r.monthDay);
        EXPECT_EQ(Int(0x0A14), r.weekDay);
        EXPECT_EQ(Text(0x0B14), r.dayName);
        EXPECT_EQ(Int(0x0C14), r.month);
        EXPECT_EQ(Text(0x0D14), r.monthName);
    }
}

TEST(DateTimeNow, ReadsTheComputersClockAndTheMainLoopsTicks)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    const std::string date = Text(0x0114);
    // Stops the test here on a text of another length, before substr and stoi rely on it.
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(std::stoi(date.substr(0, 4)), local.tm_year + 1900);
    EXPECT_EQ(Text(0x0214).size(), 8u);
    EXPECT_EQ(Int(0x0714), CEngine::TicksThisSecond() % 60);
}

TEST_F(Clocks, ReadingsOfSetCounts)
{
    struct Row
    {
        S64 frames, hour, minute, second, frame;
    };
    // An hour is 216000 frames, a minute 3600, a second 60. Hours don't wrap at 24, and negative
    // counts divide towards zero with the remainder keeping the sign: -61 is second -1 and frame
    // -1, with hour and minute 0.
    const Row rows[] = {
        {25 * 216000 + 7 * 3600 + 5 * 60 + 9, 25, 7, 5, 9},
        {-61, 0, 0, -1, -1},
        {0, 0, 0, 0, 0},
        {59, 0, 0, 0, 59},
        {-216000 * S64(3) - 1, -3, 0, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frames);
        Do(0x0F15, {r.frames});
        EXPECT_EQ(Int(0x0715), r.frames);
        EXPECT_EQ(Int(0x0315), r.hour);
        EXPECT_EQ(Int(0x0415), r.minute);
        EXPECT_EQ(Int(0x0515), r.second);
        EXPECT_EQ(Int(0x0615), r.frame);
        // The level clock reads alike and is apart from the game clock.
        Do(0x1015, {r.frames + 1});
        EXPECT_EQ(Int(0x0E15), r.frames + 1);
        EXPECT_EQ(Int(0x0715), r.frames);
        // Back to the row's own count, so that its expected parts hold for the level clock too.
        Do(0x1015, {r.frames});
        EXPECT_EQ(Int(0x0A15), r.hour);
        EXPECT_EQ(Int(0x0B15), r.minute);
        EXPECT_EQ(Int(0x0C15), r.second);
        EXPECT_EQ(Int(0x0D15), r.frame);
    }
}

TEST_F(Clocks, StartStopAndTicks)
{
    // Stopped at program start: ticks of a running game change nothing.
    clocks.game.Tick();
    EXPECT_EQ(Int(0x0715), 0);
    Do(0x0115);
    for (int i = 0; i < 5; ++i)
        clocks.game.Tick(), clocks.level.Tick();
    EXPECT_EQ(Int(0x0715), 5);
    // The level clock was ticked five times as well, but never started.
    EXPECT_EQ(Int(0x0E15), 0);
    Do(0x0215);
    clocks.game.Tick();
    clocks.game.Tick();
    EXPECT_EQ(Int(0x0715), 5);
    // Set frames keeps the flag; start returns to 0, also while running.
    Do(0x0F15, {S64(100)});
    clocks.game.Tick();
    // Setting the count didn't start the stopped clock, so the tick after it adds nothing.
    EXPECT_EQ(Int(0x0715), 100);
    Do(0x0115);
    clocks.game.Tick();
    Do(0x0115);
    EXPECT_EQ(Int(0x0715), 0);
    clocks.game.Tick();
    EXPECT_EQ(Int(0x0715), 1);
    // Level clock functions never touch the game clock.
    Do(0x0815);
    clocks.level.Tick();
    Do(0x0915);
    EXPECT_EQ(Int(0x0E15), 1);
    // Still the 1 from the game clock's last tick: the level clock's start, tick and stop left
    // both its count and its running flag alone.
    EXPECT_EQ(Int(0x0715), 1);
    EXPECT_TRUE(clocks.game.running);
    EXPECT_FALSE(clocks.level.running);
}

// With no clocks set, starting and setting are accepted without effect: the 77 is dropped and the
// readings are 0.
TEST(ClocksUnnamed, WithoutTheRuntimesClocksReadZero)
{
    SetEngineClocks(nullptr);
    Do(0x0115);
    Do(0x0F15, {S64(77)});
    EXPECT_EQ(Int(0x0715), 0);
    EXPECT_EQ(Int(0x0515), 0);
}
