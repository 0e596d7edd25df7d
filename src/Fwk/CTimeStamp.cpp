/*
 * Converts a date-time between six fields, a 40-bit packed value, platform times, text and five
 * stored bytes. The object holds the fields and the packed value side by side: Pack derives the
 * second from the first, Unpack the reverse. Comparisons and WriteStored use the packed value,
 * while ToText and ToSystemTime use the fields, so code that sets a field itself must call Pack
 * afterwards.
 */
#include "Fwk/CTimeStamp.h"

#include "Fwk/StringUtils.h"

#include <algorithm>

void CTimeStamp::SetNow() { FromSystemTime(PlatLocalTimeNow()); }

void CTimeStamp::FromSystemTime(const PlatSystemTime& time)
{
    // The moduli keep every field in range; a leap second 60 becomes 0. A day or month of 0,
    // which no platform time holds, wraps to the last value.
    second = time.wSecond % 60;
    minute = time.wMinute % 60;
    hour = time.wHour % 24;
    // Shifts 1..31 down to 0..30: day 1 gives 31 % 31 = 0, day 31 gives 61 % 31 = 30.
    day = (time.wDay + 30) % 31;
    month = (time.wMonth + 11) % 12;
    year = time.wYear;
    Pack();
}

void CTimeStamp::FromFileTime(U64 fileTime)
{
    PlatSystemTime time;
    // A failed conversion goes on with a zeroed time, which comes out as 0000/12/31 00:00:00.
    if (!PlatFileTimeToSystemTime(fileTime, time))
        time = {};
    FromSystemTime(time);
}

void CTimeStamp::Unpack(U32 packedLow, U08 packedHigh)
{
    low = packedLow;
    high = packedHigh;
    const U64 v = Packed();
    second = S32(v & 63);
    minute = S32((v >> 6) & 63);
    hour = S32((v >> 12) & 31);
    day = S32((v >> 17) & 31);
    month = S32((v >> 22) & 15);
    year = S32(v >> 26);
}

void CTimeStamp::Pack()
{
    // The year sits on top, so packed values sort by time. Nothing is masked: a field wider than
    // its slot would run into the next one. Year 2024 with all other fields 0 gives high 31 and
    // low 0xA0000000, since 2024 = 31 * 64 + 40.
    const U64 v = U64(second) | U64(minute) << 6 | U64(hour) << 12 | U64(day) << 17 | U64(month) << 22 |
                  U64(year) << 26;
    low = U32(v);
    high = U08(v >> 32);
}

void CTimeStamp::ToSystemTime(PlatSystemTime& time) const
{
    time = {};
    time.wYear = U16(year);
    time.wMonth = U16(month + 1);
    time.wDay = U16(day + 1);
    time.wHour = U16(hour);
    time.wMinute = U16(minute);
    time.wSecond = U16(second);
}

U64 CTimeStamp::ToFileTime() const
{
    PlatSystemTime time;
    ToSystemTime(time);
    U64 fileTime = 0;
    PlatSystemTimeToFileTime(time, fileTime);
    return fileTime;
}

std::string CTimeStamp::ToText() const
{
    std::string text;
    ToText(text);
    return text;
}

void CTimeStamp::ToText(std::string& into) const
{
    const S32 fields[6] = {year, month + 1, day + 1, hour, minute, second};
    const BIT plain = year >= 0 && year <= 9999 && std::all_of(fields + 1, fields + 6, [](S32 f) { return f >= 0 && f <= 99; });
    if (plain) {
        // Written whole: a listing makes two of these per file.
        char text[19] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                         char('0' + year % 10), '/', 0, 0, '/', 0, 0, ' ', 0, 0, ':', 0, 0, ':', 0, 0};
        for (std::size_t i = 1; i < 6; ++i) {
            // Month lands at 5 and 6, second at 17 and 18, between the separators already in
            // place.
            text[2 + 3 * i] = char('0' + fields[i] / 10);
            text[3 + 3 * i] = char('0' + fields[i] % 10);
        }
        into.assign(text, sizeof text);
        return;
    }
    into = IntToText(year, 4, true) + "/" + IntToText(month + 1, 2, true) + "/" + IntToText(day + 1, 2, true) +
           " " + IntToText(hour, 2, true) + ":" + IntToText(minute, 2, true) + ":" + IntToText(second, 2, true);
}

void CTimeStamp::WriteStored(U08* bytes) const
{
    bytes[0] = high;
    bytes[1] = U08(low >> 24);
    bytes[2] = U08(low >> 16);
    bytes[3] = U08(low >> 8);
    bytes[4] = U08(low);
}

CTimeStamp CTimeStamp::ReadStored(const U08* bytes)
{
    CTimeStamp stamp;
    stamp.Unpack(U32(bytes[1]) << 24 | U32(bytes[2]) << 16 | U32(bytes[3]) << 8 | bytes[4], bytes[0]);
    return stamp;
}
