/*
 * Checks how CTimeStamp moves between separate fields, a packed 40-bit value, text and file times,
 * and how SStampRecord keeps such stamps in a 32-byte record. Most stamps are built by Stamp,
 * which takes calendar numbers, while the month and day fields themselves count from zero. Stored
 * exposes the five packed bytes so that they can be compared with literals.
 */
#include "Fwk/CTimeStamp.h"
#include "Fwk/SStampRecord.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
CTimeStamp Stamp(S32 year, S32 month, S32 day, S32 hour, S32 minute, S32 second)
{
    PlatSystemTime t;
    t.wYear = U16(year), t.wMonth = U16(month), t.wDay = U16(day);
    t.wHour = U16(hour), t.wMinute = U16(minute), t.wSecond = U16(second);
    CTimeStamp stamp;
    stamp.FromSystemTime(t);
    return stamp;
}

std::array<U08, 5> Stored(const CTimeStamp& stamp)
{
    std::array<U08, 5> bytes{};
    stamp.WriteStored(bytes.data());
    return bytes;
}
} // namespace

TEST(CTimeStamp, PacksToTheStoredBytesAndBack)
{
    struct Case
    {
        S32 second, minute, hour, day, month, year;
        std::array<U08, 5> bytes;
    };
    // From the top bit down the fields take 14 bits for the year, 4 month, 5 day, 5 hour, 6 minute
    // and 6 second, 40 in all. In the first row 2015 fills 0x1F and the top six bits of 0x7C;
    // month 2 and day 6 mean 7 March.
    for (const Case& c : {Case{9, 5, 14, 6, 2, 2015, {0x1F, 0x7C, 0x8C, 0xE1, 0x49}},
                          Case{59, 59, 23, 30, 11, 16383, {0xFF, 0xFE, 0xFD, 0x7E, 0xFB}},
                          Case{0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}}) {
        CTimeStamp stamp;
        stamp.second = c.second, stamp.minute = c.minute, stamp.hour = c.hour;
        stamp.day = c.day, stamp.month = c.month, stamp.year = c.year;
        stamp.Pack();
        EXPECT_EQ(Stored(stamp), c.bytes) << c.year;

        // Reading starts from the literal bytes, not from the stamp's own output, so matching
        // errors in packing and unpacking cannot cancel out.
        const CTimeStamp back = CTimeStamp::ReadStored(c.bytes.data());
        using Fields = std::array<S32, 6>;
        const Fields got{back.second, back.minute, back.hour, back.day, back.month, back.year};
        const Fields want{c.second, c.minute, c.hour, c.day, c.month, c.year};
        EXPECT_EQ(got, want);
        EXPECT_EQ(back.Packed(), stamp.Packed());
    }
}

TEST(CTimeStamp, FromSystemTimeKeepsFieldsInRange)
{
    const CTimeStamp example = Stamp(2015, 3, 7, 14, 5, 9);
    EXPECT_EQ(Stored(example), (std::array<U08, 5>{0x1F, 0x7C, 0x8C, 0xE1, 0x49}));
    EXPECT_EQ(example.ToText(), "2015/03/07 14:05:09");

    // Second 60 becomes 0 without carrying into the minute.
    const CTimeStamp leap = Stamp(2016, 12, 31, 23, 59, 60);
    EXPECT_EQ(leap.second, 0);
    EXPECT_EQ(leap.minute, 59);

    // Zero fields print as month 01 and day 01 because the text adds one to both.
    CTimeStamp zero;
    zero.Unpack(0, 0);
    EXPECT_EQ(zero.ToText(), "0000/01/01 00:00:00");

    // Fields set by hand past their ranges are written whole, each padded to its width.
    CTimeStamp wide = Stamp(9999, 12, 31, 23, 59, 59);
    EXPECT_EQ(wide.ToText(), "9999/12/31 23:59:59");
    wide.year = 10000;
    wide.minute = 100;
    wide.second = -3;
    // The sign stands outside the two-digit padding, so -3 gives -03.
    EXPECT_EQ(wide.ToText(), "10000/12/31 23:100:-03");
}

TEST(CTimeStamp, PackedValuesOrderChronologically)
{
    // In each pair the earlier stamp has lower fields at least as large, apart from the one that
    // decides, so a wrong field order would show.
    EXPECT_LT(Stamp(2014, 12, 31, 23, 59, 59), Stamp(2015, 1, 1, 0, 0, 0));
    EXPECT_LT(Stamp(2015, 1, 31, 0, 0, 0), Stamp(2015, 2, 1, 0, 0, 0));
    EXPECT_LT(Stamp(2015, 1, 1, 0, 0, 58), Stamp(2015, 1, 1, 0, 0, 59));
    EXPECT_EQ(Stamp(2020, 2, 29, 12, 0, 0), Stamp(2020, 2, 29, 12, 0, 0));
}

TEST(CTimeStamp, FileTimes)
{
    constexpr U64 Epoch1970 = 116'444'736'000'000'000ull;
    const CTimeStamp epoch = Stamp(1970, 1, 1, 0, 0, 0);
    EXPECT_EQ(epoch.ToFileTime(), Epoch1970);

    CTimeStamp back;
    // 59 days are January's 31 and February's 28, which lands on 1 March; 3661 seconds are
    // 01:01:01, and the 1234 units of 100 ns are dropped.
    back.FromFileTime(Epoch1970 + (86'400ull * 59 + 3661) * 10'000'000 + 1234); // 1970-03-01 01:01:01
    EXPECT_EQ(back.ToText(), "1970/03/01 01:01:01");

    PlatSystemTime t;
    ASSERT_TRUE(PlatFileTimeToSystemTime(Epoch1970, t));
    EXPECT_EQ(t.wDayOfWeek, 4); // a Thursday

    // Dates the file time cannot hold give 0.
    EXPECT_EQ(Stamp(1600, 12, 31, 0, 0, 0).ToFileTime(), 0u);
    CTimeStamp feb30 = Stamp(2015, 2, 1, 0, 0, 0);
    // Day 29 counted from zero is 30 February.
    feb30.day = 29;
    EXPECT_EQ(feb30.ToFileTime(), 0u);

    CTimeStamp now;
    now.SetNow();
    EXPECT_GE(now.year, 2024);
    EXPECT_NE(now.ToFileTime(), 0u);
}

TEST(SStampRecord, AccessorsTouchOnlyTheirBytes)
{
    SStampRecord record;
    // Every byte gets its own value, 0xA0 to 0xBF, so a stray write shows up.
    for (U32 i = 0; i < 32; ++i)
        record.bytes[i] = U08(0xA0 + i);
    const SStampRecord before = record;

    record.SetSaved(Stamp(2015, 3, 7, 14, 5, 9));
    EXPECT_EQ(record.bytes[0], 0x1F);
    EXPECT_EQ(record.bytes[4], 0x49);
    for (U32 i = 5; i < 32; ++i)
        EXPECT_EQ(record.bytes[i], before.bytes[i]) << i;
    EXPECT_EQ(record.GetSaved().ToText(), "2015/03/07 14:05:09");

    record.SetStamp2(Stamp(2014, 12, 31, 23, 59, 59));
    EXPECT_EQ(record.GetStamp2(), Stamp(2014, 12, 31, 23, 59, 59));
    EXPECT_EQ(record.GetStamp1(), CTimeStamp::ReadStored(before.bytes + 5));

    // Bits above the fortieth are dropped, and the rest lies in bytes 15 to 19, highest byte
    // first.
    record.SetValue40(0xFF'1234567890ull);
    EXPECT_EQ(record.GetValue40(), 0x1234567890ull);
    EXPECT_EQ(record.bytes[15], 0x12);
    EXPECT_EQ(record.bytes[19], 0x90);

    // Word i starts at byte 20 + 4 * i, so word 1 is at 24 and its neighbours keep their fill.
    // Word 3 would start at 32, past the end of the record, and throws.
    record.SetWord(1, 0xDEADBEEF);
    EXPECT_EQ(record.GetWord(1), 0xDEADBEEFu);
    EXPECT_EQ(record.bytes[24], 0xDE);
    EXPECT_EQ(record.GetWord(0), 0xB4B5B6B7u);
    EXPECT_EQ(record.GetWord(2), 0xBCBDBEBFu);
    EXPECT_THROW(record.GetWord(3), std::out_of_range);
}
