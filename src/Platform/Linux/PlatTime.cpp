/*
 * Converts between calendar fields and a U64 count of 100 ns units since 1601-01-01, and reads the
 * local clock into the same fields. Both directions go through a day number and count years from
 * March, so a leap day falls at the end of a year. The conversions apply no time zone, so local
 * fields give a local count.
 */
#include "Platform/PlatTime.h"

#include <ctime>
#include <time.h>

namespace
{
constexpr U64 TicksPerSecond = 10'000'000;
constexpr S64 SecondsPerDay = 86'400;
constexpr U16 LastYear = 30827;

constexpr BIT IsLeapYear(S64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr S32 DaysInMonth(S64 year, S32 month)
{
    constexpr S32 Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Days since 1601-01-01 of a proleptic Gregorian date (month 1..12, day 1..31).
constexpr S64 DaysSince1601(S64 y, S64 m, S64 d)
{
    // January and February belong to the previous March-based year: 1970-01-01 becomes year 1969,
    // day 306.
    y -= m <= 2;
    const S64 era = y / 400;
    const S64 yoe = y - era * 400;
    const S64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const S64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr S64 Days1601 = 584'694; // 1601-01-01 counted from 0000-03-01
    return era * 146'097 + doe - Days1601;
}
static_assert(DaysSince1601(1601, 1, 1) == 0 && DaysSince1601(1970, 1, 1) == 134'774);
} // namespace

PlatSystemTime PlatLocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    PlatSystemTime time;
    time.wYear = U16(local.tm_year + 1900);
    time.wMonth = U16(local.tm_mon + 1);
    time.wDayOfWeek = U16(local.tm_wday);
    time.wDay = U16(local.tm_mday);
    time.wHour = U16(local.tm_hour);
    time.wMinute = U16(local.tm_min);
    time.wSecond = U16(local.tm_sec);
    return time;
}

BIT PlatSystemTimeToFileTime(const PlatSystemTime& t, U64& fileTime)
{
    fileTime = 0;
    // The month is tested before DaysInMonth uses it as an index; wDayOfWeek is ignored.
    if (t.wYear < 1601 || t.wYear > LastYear || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999)
        return false;
    const S64 seconds = DaysSince1601(t.wYear, t.wMonth, t.wDay) * SecondsPerDay + t.wHour * 3600 +
                        t.wMinute * 60 + t.wSecond;
    // 1601-01-02 00:00:01.500 is 86,401 seconds and 500 ms, giving 864,015,000,000.
    fileTime = U64(seconds) * TicksPerSecond + U64(t.wMilliseconds) * 10'000;
    return true;
}

BIT PlatFileTimeToSystemTime(U64 fileTime, PlatSystemTime& t)
{
    const U64 seconds = fileTime / TicksPerSecond;
    S64 days = S64(seconds / SecondsPerDay);
    const S64 inDay = S64(seconds % SecondsPerDay);
    // 1601-01-01 was a Monday.
    const U16 dayOfWeek = U16((days + 1) % 7);
    // Civil date from days, counted from 0000-03-01.
    days += 584'694;
    const S64 era = days / 146'097;
    const S64 doe = days - era * 146'097;
    // Takes out the leap days before dividing: the last day of an era, 146,096, gives 145,999 /
    // 365 = 399 and not 400.
    const S64 yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const S64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0: day 306 gives mp 10, which is January, and day 1.
    const S64 mp = (5 * doy + 2) / 153;
    const S64 day = doy - (153 * mp + 2) / 5 + 1;
    const S64 month = mp < 10 ? mp + 3 : mp - 9;
    const S64 year = yoe + era * 400 + (month <= 2);
    // A U64 count can reach past this year; t is left untouched then.
    if (year > LastYear)
        return false;
    t.wYear = U16(year);
    t.wMonth = U16(month);
    t.wDayOfWeek = dayOfWeek;
    t.wDay = U16(day);
    t.wHour = U16(inDay / 3600);
    t.wMinute = U16(inDay / 60 % 60);
    t.wSecond = U16(inDay % 60);
    t.wMilliseconds = U16(fileTime % TicksPerSecond / 10'000);
    return true;
}
