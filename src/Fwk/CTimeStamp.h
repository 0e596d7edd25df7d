#pragma once
// The date-time of the system, to the second: six fields and the 40-bit packed value stored in
// files as 5 big-endian bytes. Packed values compare chronologically.

#include "Main/Types/QTypes.h"
#include "Platform/PlatTime.h"

#include <compare>
#include <string>

class CTimeStamp
{
public:
    constexpr static U32 StoredSize = 5;

    S32 second = 0; // 0..59
    S32 minute = 0; // 0..59
    S32 hour = 0;   // 0..23
    S32 day = 0;    // 0..30: day of the month minus one
    S32 month = 0;  // 0..11: month minus one
    S32 year = 0;   // full year; 0..16383 fit the packed form
    U32 low = 0;    // packed bits 0..31
    U08 high = 0;   // packed bits 32..39

    // Fields from the current local time, then packed.
    void SetNow();
    void FromSystemTime(const PlatSystemTime& time);
    // A file time read as it is (no time-zone change).
    void FromFileTime(U64 fileTime);
    // Stores the packed value and derives the six fields from it.
    void Unpack(U32 packedLow, U08 packedHigh);
    void Pack();

    void ToSystemTime(PlatSystemTime& time) const;
    // The file time of the fields; 0 when they name no date the platform can represent.
    U64 ToFileTime() const;
    // "YYYY/MM/DD hh:mm:ss".
    std::string ToText() const;
    // The same text into `into`, in its storage where it has room.
    void ToText(std::string& into) const;

    constexpr U64 Packed() const { return U64(high) << 32 | low; }

    // The 5-byte stored form: byte 0 holds bits 32..39, bytes 1..4 the low part, high byte first.
    void WriteStored(U08* bytes) const;
    static CTimeStamp ReadStored(const U08* bytes);

    friend constexpr std::strong_ordering operator<=>(const CTimeStamp& a, const CTimeStamp& b)
    {
        return a.Packed() <=> b.Packed();
    }
    friend constexpr BIT operator==(const CTimeStamp& a, const CTimeStamp& b) { return a.Packed() == b.Packed(); }
};
