#pragma once
// Calendar time of the platform: the broken-down date-time record and the 64-bit file time
// (100-nanosecond units since 1 January 1601, UTC).

#include "Main/Types/QTypes.h"

// A date-time broken into fields; month and day count from 1, day of the week from Sunday = 0.
struct PlatSystemTime
{
    U16 wYear = 0;
    U16 wMonth = 0;
    U16 wDayOfWeek = 0;
    U16 wDay = 0;
    U16 wHour = 0;
    U16 wMinute = 0;
    U16 wSecond = 0;
    U16 wMilliseconds = 0;
};

// The current local time. wSecond may be 60 during a leap second.
PlatSystemTime PlatLocalTimeNow();

// File time of a date-time read without any time-zone change; false when the fields do not name
// a valid date-time in the years 1601 to 30827 (the file time is then 0).
BIT PlatSystemTimeToFileTime(const PlatSystemTime& time, U64& fileTime);

// The date-time of a file time, without any time-zone change; false beyond the year 30827.
BIT PlatFileTimeToSystemTime(U64 fileTime, PlatSystemTime& time);
