// The report-descriptor parser over handwritten descriptors of typical pads and joysticks.
#include "Platform/PlatHidParser.h"
#include "Support/HidDescriptors.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace HidDescriptors;
constexpr PlatHidReportType Input = PlatHidReportType::Input;

// Wraps the descriptor bytes in a blob and parses that. The blob is destroyed on return, so the
// tests need a description that stays usable without it.
PlatHidDescription Parse(const std::vector<U08>& descriptor)
{
    const std::vector<U08> blob = PlatHidParser::MakeBlob(descriptor.data(), descriptor.size());
    return PlatHidDescription(blob.data(), blob.size());
}

using CapQuery = PlatHidStatus (PlatHidDescription::*)(PlatHidReportType, U16, U16, U16, PlatHidCap*, U16&) const;

// Runs either capability query through a member pointer. The count goes in as the capacity of the
// table and comes back as the number of entries written. The status is dropped on purpose: a query
// that finds nothing sets the count to 0, so callers see an empty list.
std::vector<PlatHidCap> Caps(CapQuery query, const PlatHidDescription& d, U16 page, U16 link, U16 usage)
{
    std::vector<PlatHidCap> caps(PlatHidCapTableSize);
    U16 count = U16(caps.size());
    (d.*query)(Input, page, link, usage, caps.data(), count);
    caps.resize(count);
    return caps;
}

// A filter left at 0 matches everything. The same holds for the link collection, so 0 there does
// not restrict the result to the top collection: the joystick lists its pointer axes of collection
// 1 as well.
std::vector<PlatHidCap> ValueCaps(const PlatHidDescription& d, U16 page = 0, U16 link = 0, U16 usage = 0)
{
    return Caps(&PlatHidDescription::GetSpecificValueCaps, d, page, link, usage);
}

std::vector<PlatHidCap> ButtonCaps(const PlatHidDescription& d, U16 page = 0, U16 link = 0, U16 usage = 0)
{
    return Caps(&PlatHidDescription::GetSpecificButtonCaps, d, page, link, usage);
}

// Lists the pressed buttons on a page in the order the parser reports them. The status is checked
// here, and the list is then cut to the returned count, so a test of a failing call also proves
// that the count was reset by comparing with an empty list.
std::vector<U16> Usages(const PlatHidDescription& d, U16 page, const std::vector<U08>& report, PlatHidStatus expected = PlatHidStatus::Success)
{
    std::vector<U16> usages(128);
    U32 count = U32(usages.size());
    EXPECT_EQ(d.GetUsages(Input, page, 0, usages.data(), count, report.data(), report.size()), expected);
    usages.resize(count);
    return usages;
}

// Compares the totals in the capability summary with hand-counted ones, then with the lengths of
// the lists that the two queries return, so that the summary and the queries cannot drift apart.
TEST(PlatHidParser, CapabilitiesOfEachFixture)
{
    struct Row
    {
        const char* name;
        std::vector<U08> descriptor;
        // inputLength includes the leading report id byte, which is there even when the descriptor
        // declares no ids. AxesOnly ends at bit 41, so its 42 bits take 6 bytes and the length is
        // 7. With several reports the longest one counts: Joystick16 has 9 bytes for report 1 (the
        // id and four 16-bit axes), although its button report is shorter.
        U16 usage, inputLength, buttonCaps, valueCaps, collections;
        BIT reportIds;
    };
    const Row rows[] = {
        {"Pad8", Bytes(Pad8), 5, 8, 1, 5, 1, false},
        {"Joystick16", Bytes(Joystick16), 4, 9, 1, 4, 2, true},
        {"ThreeSliders", Bytes(ThreeSliders), 4, 4, 0, 3, 1, false},
        {"UsageRanges", Bytes(UsageRanges), 5, 8, 2, 1, 1, false},
        {"AxesOnly", Bytes(AxesOnly), 4, 7, 0, 4, 1, false},
        {"Signed", Bytes(Signed), 4, 4, 0, 3, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlatHidDescription d = Parse(row.descriptor);
        ASSERT_TRUE(d.IsValid());
        PlatHidCaps caps{};
        ASSERT_EQ(d.GetCaps(caps), PlatHidStatus::Success);
        EXPECT_EQ(caps.UsagePage, 1);
        EXPECT_EQ(caps.Usage, row.usage);
        EXPECT_EQ(caps.InputReportByteLength, row.inputLength);
        EXPECT_EQ(caps.NumberInputButtonCaps, row.buttonCaps);
        EXPECT_EQ(caps.NumberInputValueCaps, row.valueCaps);
        EXPECT_EQ(caps.NumberLinkCollectionNodes, row.collections);
        // None of the fixtures declares output fields, so all three output numbers must be 0.
        EXPECT_EQ(caps.NumberOutputButtonCaps + caps.NumberOutputValueCaps + caps.OutputReportByteLength, 0);
        EXPECT_EQ(d.HasReportIds(), row.reportIds);
        EXPECT_EQ(ValueCaps(d).size(), row.valueCaps);
        EXPECT_EQ(ButtonCaps(d).size(), row.buttonCaps);
    }
}

// Checks the fields of every value capability by position. The order matters because controls that
// share a usage, such as the three sliders, can be told apart only by their place in the list.
TEST(PlatHidParser, ValueCapsInDescriptorOrder)
{
    struct Expect
    {
        // link is the index of the collection that holds the field: 0 is the top one, and 1 is the
        // joystick's pointer collection with X and Y.
        U16 page, usage, bitSize, link;
        S32 min, max;
        // hasNull marks a field that can report a value outside its logical range to say "no
        // position". The pad's hat has the range 0 to 7 and rests at 8. A field that is not
        // absolute, like the wheel of Signed, reports movement instead of a position.
        BIT absolute, hasNull;
        U08 reportId;
    };
    struct Row
    {
        const char* name;
        std::vector<U08> descriptor;
        std::vector<Expect> caps;
    };
    const Row rows[] = {
        {"Pad8", Bytes(Pad8),
         {{1, 0x30, 8, 0, 0, 255, true, false, 0},
          {1, 0x31, 8, 0, 0, 255, true, false, 0},
          {1, 0x32, 8, 0, 0, 255, true, false, 0},
          {1, 0x35, 8, 0, 0, 255, true, false, 0},
          {1, 0x39, 4, 0, 0, 7, true, true, 0}}},
        {"Joystick16", Bytes(Joystick16),
         {{1, 0x30, 16, 1, -32768, 32767, true, false, 1},
          {1, 0x31, 16, 1, -32768, 32767, true, false, 1},
          {2, 0xBB, 16, 0, 0, 65535, true, false, 1},
          {2, 0xBA, 16, 0, -32768, 32767, true, false, 1}}},
        {"ThreeSliders", Bytes(ThreeSliders),
         {{1, 0x36, 8, 0, 0, 255, true, false, 0}, {1, 0x36, 8, 0, 0, 255, true, false, 0}, {1, 0x36, 8, 0, 0, 255, true, false, 0}}},
        {"AxesOnly", Bytes(AxesOnly),
         {{1, 0x30, 10, 0, 0, 1023, true, false, 0},
          {1, 0x31, 10, 0, 0, 1023, true, false, 0},
          {2, 0xBB, 8, 0, 0, 127, true, false, 0},
          {1, 0x36, 10, 0, 0, 1023, true, false, 0}}},
        {"Signed", Bytes(Signed),
         {{1, 0x30, 8, 0, -127, 127, true, false, 0},
          {1, 0x31, 8, 0, -127, 127, true, false, 0},
          {1, 0x38, 8, 0, -127, 127, false, false, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<PlatHidCap> caps = ValueCaps(Parse(row.descriptor));
        ASSERT_EQ(caps.size(), row.caps.size());
        for (std::size_t i = 0; i < caps.size(); ++i) {
            SCOPED_TRACE(i);
            const Expect& e = row.caps[i];
            EXPECT_EQ(caps[i].UsagePage, e.page);
            EXPECT_FALSE(caps[i].IsRange);
            EXPECT_EQ(caps[i].NotRange.Usage, e.usage);
            EXPECT_EQ(caps[i].Range.UsageMin, e.usage); // shares its place
            EXPECT_EQ(caps[i].BitSize, e.bitSize);
            EXPECT_EQ(caps[i].LinkCollection, e.link);
            EXPECT_EQ(caps[i].LogicalMin, e.min);
            EXPECT_EQ(caps[i].LogicalMax, e.max);
            EXPECT_EQ(caps[i].IsAbsolute, e.absolute);
            EXPECT_EQ(caps[i].HasNull, e.hasNull);
            EXPECT_EQ(caps[i].ReportID, e.reportId);
        }
    }
    // The value range of X..Z and the button ranges.
    const PlatHidDescription ranges = Parse(Bytes(UsageRanges));
    const std::vector<PlatHidCap> values = ValueCaps(ranges);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_TRUE(values[0].IsRange);
    EXPECT_EQ(values[0].Range.UsageMin, 0x30);
    EXPECT_EQ(values[0].Range.UsageMax, 0x32);
    // One capability covers the whole range, with one field for each usage from 0x30 to 0x32,
    // hence a count of 3.
    EXPECT_EQ(values[0].ReportCount, 3);
    const std::vector<PlatHidCap> buttons = ButtonCaps(ranges);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].UsagePage, 9);
    EXPECT_EQ(buttons[0].Range.UsageMin, 1);
    EXPECT_EQ(buttons[0].Range.UsageMax, 16);
    EXPECT_EQ(buttons[1].Range.UsageMin, 17);
    EXPECT_EQ(buttons[1].Range.UsageMax, 48);
    // For an array the count is the number of slots, not of buttons: two slots, so two of the 32
    // buttons can be reported at once. Each slot holds an index from 1 to 32, and index i names
    // button 16 + i.
    EXPECT_EQ(buttons[1].ReportCount, 2);
    EXPECT_EQ(buttons[1].LogicalMin, 1);
    EXPECT_EQ(buttons[1].LogicalMax, 32);
}

TEST(PlatHidParser, FiltersOfPageCollectionAndUsage)
{
    const PlatHidDescription joystick = Parse(Bytes(Joystick16));
    EXPECT_EQ(ValueCaps(joystick, 2).size(), 2u);         // throttle, rudder
    EXPECT_EQ(ValueCaps(joystick, 0, 1).size(), 2u);      // X and Y in the pointer collection
    ASSERT_EQ(ValueCaps(joystick, 0, 0, 0x31).size(), 1u);
    EXPECT_EQ(ValueCaps(joystick, 0, 0, 0x31)[0].NotRange.Usage, 0x31);
    EXPECT_EQ(ValueCaps(joystick, 0, 0, 0x40).size(), 0u);
    EXPECT_EQ(ValueCaps(joystick, 0, 0, 0x30)[0].LinkUsage, 1); // the pointer collection
    EXPECT_EQ(ButtonCaps(joystick, 9).size(), 1u);
    EXPECT_EQ(ButtonCaps(joystick, 1).size(), 0u);
    // A usage inside a range matches the range.
    EXPECT_EQ(ValueCaps(Parse(Bytes(UsageRanges)), 1, 0, 0x31).size(), 1u);
    // Button 20 lies in 17 to 48, so the second range is returned whole and not narrowed to the
    // usage asked for.
    EXPECT_EQ(ButtonCaps(Parse(Bytes(UsageRanges)), 9, 0, 20)[0].Range.UsageMin, 17);

    U16 count = 1;
    PlatHidCap one{};
    // With too little room the call still fills what it can in descriptor order, here X, and the
    // count is what was written, not what would be needed.
    EXPECT_EQ(joystick.GetSpecificValueCaps(Input, 0, 0, 0, &one, count), PlatHidStatus::BufferTooSmall);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one.NotRange.Usage, 0x30);
    count = 4;
    // No field is on this page, so the call fails and the count drops from 4 to 0.
    EXPECT_EQ(joystick.GetSpecificValueCaps(Input, 0x80, 0, 0, &one, count), PlatHidStatus::UsageNotFound);
    EXPECT_EQ(count, 0);
}

// Reads single fields out of raw reports by page and usage. The rows cover whole bytes, 16-bit
// fields, fields that cross a byte boundary, ranges, and the ways a read can fail.
TEST(PlatHidParser, UsageValuesFromReports)
{
    struct Row
    {
        const char* name;
        std::vector<U08> descriptor;
        std::vector<U08> report;
        U16 page, usage;
        PlatHidStatus status;
        U32 value;
    };
    // Byte 0 is the report id, 0 when there are none. X, Y, Z and Rz follow in bytes 1 to 4. The
    // hat is in the low half of byte 5; its 8 is above the maximum of 7 and is still returned raw
    // with Success, so callers must test for the null state themselves.
    const std::vector<U08> pad = {0, 0x00, 0x7F, 0x80, 0xFF, 0x08, 0x05, 0x0F};
    // Report id 1, then four 16-bit fields with the low byte first: 00 80 reads as 0x8000 and 34
    // 12 as 0x1234.
    const std::vector<U08> joy1 = {1, 0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12, 0x01, 0x00};
    // X = 1023, Y = 1, pad, throttle 100, slider 512: bits 0-9, 10-19, 24-31, 32-41.
    const std::vector<U08> axes = {0, 0xFF, 0x07, 0x00, 100, 0x00, 0x02};
    // The axes report packs its fields from the lowest bit up. X takes the 8 bits of 0xFF and the
    // low two of 0x07, giving 1023; the remaining bit of 0x07 is bit 10, the lowest of Y, giving
    // 1. The slider takes 0x00 and the low two bits of 0x02, giving 2 * 256 = 512.
    const Row rows[] = {
        {"pad X", Bytes(Pad8), pad, 1, 0x30, PlatHidStatus::Success, 0x00},
        {"pad Y", Bytes(Pad8), pad, 1, 0x31, PlatHidStatus::Success, 0x7F},
        {"pad Rz", Bytes(Pad8), pad, 1, 0x35, PlatHidStatus::Success, 0xFF},
        {"pad hat null", Bytes(Pad8), pad, 1, 0x39, PlatHidStatus::Success, 8},
        {"pad no Rx", Bytes(Pad8), pad, 1, 0x33, PlatHidStatus::UsageNotFound, 0},
        {"pad short report", Bytes(Pad8), {0, 1, 2}, 1, 0x35, PlatHidStatus::InvalidReportLength, 0},
        {"joy X", Bytes(Joystick16), joy1, 1, 0x30, PlatHidStatus::Success, 0x8000},
        {"joy Y", Bytes(Joystick16), joy1, 1, 0x31, PlatHidStatus::Success, 0x7FFF},
        {"joy throttle", Bytes(Joystick16), joy1, 2, 0xBB, PlatHidStatus::Success, 0x1234},
        {"joy rudder", Bytes(Joystick16), joy1, 2, 0xBA, PlatHidStatus::Success, 1},
        {"joy throttle in report 2", Bytes(Joystick16), {2, 0}, 2, 0xBB, PlatHidStatus::IncompatibleReportId, 0},
        {"range Y", Bytes(UsageRanges), {0, 0, 0, 10, 20, 30, 0, 0}, 1, 0x31, PlatHidStatus::Success, 20},
        {"range Z", Bytes(UsageRanges), {0, 0, 0, 10, 20, 30, 0, 0}, 1, 0x32, PlatHidStatus::Success, 30},
        {"axes X", Bytes(AxesOnly), axes, 1, 0x30, PlatHidStatus::Success, 1023},
        {"axes Y", Bytes(AxesOnly), axes, 1, 0x31, PlatHidStatus::Success, 1},
        {"axes throttle", Bytes(AxesOnly), axes, 2, 0xBB, PlatHidStatus::Success, 100},
        {"axes slider", Bytes(AxesOnly), axes, 1, 0x36, PlatHidStatus::Success, 512},
        {"axes X on the button page", Bytes(AxesOnly), axes, 9, 0x30, PlatHidStatus::UsageNotFound, 0},
        {"signed X", Bytes(Signed), {0, 0x81, 0x7F, 0xFF}, 1, 0x30, PlatHidStatus::Success, 0x81},
        {"signed wheel", Bytes(Signed), {0, 0x81, 0x7F, 0xFF}, 1, 0x38, PlatHidStatus::Success, 0xFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlatHidDescription d = Parse(row.descriptor);
        // The rows that fail expect 0, so starting from 77 proves that a failed read clears the
        // value and does not leave the caller's old one.
        U32 value = 77;
        EXPECT_EQ(d.GetUsageValue(Input, row.page, 0, row.usage, value, row.report.data(), row.report.size()), row.status);
        EXPECT_EQ(value, row.value);
    }
    // Raw bits are zero-extended; signed fields read through the sign extension.
    EXPECT_EQ(PlatHidSignExtend(0x81, 8), -127);
    // The top bit of the given width is the sign. In 8 bits 0xFF is 255 - 256 = -1; in 10 bits
    // 0x3FF is 1023 - 1024 = -1, while 0x1FF has bit 9 clear and stays 511.
    EXPECT_EQ(PlatHidSignExtend(0xFF, 8), -1);
    EXPECT_EQ(PlatHidSignExtend(0x8000, 16), -32768);
    EXPECT_EQ(PlatHidSignExtend(0x3FF, 10), -1);
    EXPECT_EQ(PlatHidSignExtend(0x1FF, 10), 511);
}

// A usage does not identify one of several equal controls, so GetCapValue takes the capability
// entry itself and reads the field it stands for. Entry i belongs to report byte i + 1, which
// gives 10, 20 and 30.
TEST(PlatHidParser, SlidersSharingAUsageReadApartByCap)
{
    const PlatHidDescription d = Parse(Bytes(ThreeSliders));
    const std::vector<U08> report = {0, 10, 20, 30};
    const std::vector<PlatHidCap> caps = ValueCaps(d);
    ASSERT_EQ(caps.size(), 3u);
    for (U32 i = 0; i < 3; ++i) {
        U32 value = 0;
        EXPECT_EQ(d.GetCapValue(Input, caps[i], value, report.data(), report.size()), PlatHidStatus::Success);
        EXPECT_EQ(value, 10 * (i + 1));
    }
    U32 value = 0;   // by usage: the first
    EXPECT_EQ(d.GetUsageValue(Input, 1, 0, 0x36, value, report.data(), report.size()), PlatHidStatus::Success);
    EXPECT_EQ(value, 10u);
}

TEST(PlatHidParser, UsagesFromReports)
{
    const PlatHidDescription pad = Parse(Bytes(Pad8));
    // Buttons start at byte 6, one bit each from the lowest. 0x05 sets bits 0 and 2 for buttons 1
    // and 3; 0x08 in byte 7 is bit 8 + 3 = 11, which is button 12.
    EXPECT_EQ(Usages(pad, 9, {0, 0, 0, 0, 0, 0, 0x05, 0x08}), (std::vector<U16>{1, 3, 12}));
    // No button pressed is a success with an empty list. That differs from the failures below,
    // where the report is too short or the page has no buttons at all.
    EXPECT_EQ(Usages(pad, 9, {0, 0, 0, 0, 0, 0, 0, 0}), std::vector<U16>{});
    EXPECT_EQ(Usages(pad, 9, {0, 0, 0}, PlatHidStatus::InvalidReportLength), std::vector<U16>{});
    EXPECT_EQ(Usages(pad, 1, {0, 0, 0, 0, 0, 0, 0, 0}, PlatHidStatus::UsageNotFound), std::vector<U16>{});

    // Buttons in a report of their own: the axis report is of another id.
    const PlatHidDescription joystick = Parse(Bytes(Joystick16));
    // The report id in byte 0 picks the fields, so the button bits of report 2 begin at byte 1.
    EXPECT_EQ(Usages(joystick, 9, {2, 0x05}), (std::vector<U16>{1, 3}));
    EXPECT_EQ(Usages(joystick, 9, {1, 0, 0, 0, 0, 0, 0, 0, 0}, PlatHidStatus::IncompatibleReportId), std::vector<U16>{});

    // Bits of buttons 1..16, then an array naming buttons 17..48 by index 1..32 (0: none).
    const PlatHidDescription ranges = Parse(Bytes(UsageRanges));
    // 0x01 in byte 1 is button 1, and 0x80 in byte 2 is bit 15, button 16. Bytes 3 to 5 hold the
    // axes. The slots in bytes 6 and 7 hold 1 and 32, which map to 17 + 0 = 17 and 17 + 31 = 48.
    EXPECT_EQ(Usages(ranges, 9, {0, 0x01, 0x80, 0, 0, 0, 1, 32}), (std::vector<U16>{1, 16, 17, 48}));
    // An index above the logical maximum of 32 names no button and is skipped without an error.
    EXPECT_EQ(Usages(ranges, 9, {0, 0, 0, 0, 0, 0, 0, 33}), std::vector<U16>{});
    // Page 0 searches the buttons of every page; index 5 gives 17 + 4 = 21.
    EXPECT_EQ(Usages(ranges, 0, {0, 0, 0, 0, 0, 0, 5, 0}), std::vector<U16>{21});

    std::vector<U16> two(2);
    U32 count = 2;
    const std::vector<U08> report = {0, 0, 0, 0, 0, 0, 0x07, 0};
    // 0x07 means three pressed buttons, but there is room for two. The first two are delivered and
    // the count stays at 2, so it does not tell how many were pressed.
    EXPECT_EQ(pad.GetUsages(Input, 9, 0, two.data(), count, report.data(), report.size()), PlatHidStatus::BufferTooSmall);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(two, (std::vector<U16>{1, 2}));
}

// The parser accepts only blobs with an intact header and a descriptor it can read to the end.
// Each case starts from a good blob and spoils one thing, so a refusal can be put down to that one
// check.
TEST(PlatHidParser, RefusesWhatIsNotOurBlob)
{
    std::vector<U08> blob = PlatHidParser::MakeBlob(Pad8, sizeof Pad8);
    PlatHidCaps caps{};
    EXPECT_EQ(PlatHidParser::GetCaps(blob.data(), blob.size(), caps), PlatHidStatus::Success);
    EXPECT_EQ(caps.NumberInputValueCaps, 5);

    // Takes the bytes by value, so that ranges and temporaries can be passed directly. It is true
    // only for InvalidPreparsedData; any other error would fail the test.
    const auto refused = [](std::vector<U08> bytes) {
        PlatHidCaps c{};
        return PlatHidParser::GetCaps(bytes.data(), bytes.size(), c) == PlatHidStatus::InvalidPreparsedData;
    };
    EXPECT_TRUE(refused({}));
    EXPECT_TRUE(refused({blob.begin(), blob.begin() + 11}));          // header cut
    EXPECT_TRUE(refused({blob.begin(), blob.end() - 1}));             // descriptor cut
    std::vector<U08> bad = blob;
    bad[0] ^= 1;                                                      // magic
    EXPECT_TRUE(refused(bad));
    bad = blob;
    bad[4] = 2;                                                       // version
    EXPECT_TRUE(refused(bad));
    bad = blob;
    // The length is in bytes 8 to 11, the last of the header, which is why a blob of 11 bytes is
    // too short above.
    bad[8] = bad[9] = bad[10] = bad[11] = 0xFF;                       // length beyond the blob
    EXPECT_TRUE(refused(bad));
    // A descriptor whose last item is cut short, and an empty one.
    EXPECT_TRUE(refused(PlatHidParser::MakeBlob(Pad8, sizeof Pad8 - 2)));
    // MakeBlob does not judge the descriptor it wraps. The header matches here, so the refusal
    // comes from the descriptor itself.
    EXPECT_TRUE(refused(PlatHidParser::MakeBlob(Pad8, 0)));

    // A description built without a blob must answer with an error instead of reading anything.
    // GetUsages also resets its count from 4 to 0, so a caller that ignores the status loops over
    // nothing.
    const PlatHidDescription none;
    U32 value = 0, count = 4;
    U16 usages[4];
    const U08 report[8] = {};
    EXPECT_EQ(none.GetUsageValue(Input, 1, 0, 0x30, value, report, 8), PlatHidStatus::InvalidPreparsedData);
    EXPECT_EQ(none.GetUsages(Input, 9, 0, usages, count, report, 8), PlatHidStatus::InvalidPreparsedData);
    EXPECT_EQ(count, 0u);
}

// A descriptor comes from the device and can declare anything. The parser has fixed limits and
// shortens or skips what goes beyond them, so that the rest of the device stays usable.
TEST(PlatHidParser, ClampsWhatADescriptorDeclares)
{
    // 65535 fields of 32 bits end past the longest report: the count is cut to what fits.
    const std::vector<U08> huge = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0x75, 0x20, 0x96, 0xFF, 0xFF, 0x81, 0x02,
                                   0x09, 0x31, 0x95, 0x01, 0x81, 0x02, 0xC0};
    const PlatHidDescription d = Parse(huge);
    ASSERT_TRUE(d.IsValid());
    const std::vector<PlatHidCap> caps = ValueCaps(d);
    ASSERT_EQ(caps.size(), 1u);   // Y no longer fits
    // The first field fills the report up to the limit exactly, which leaves no bit for the Y
    // field after it.
    EXPECT_EQ(U32(caps[0].ReportCount) * caps[0].BitSize, PlatHidDescription::MaxReportBits);
    PlatHidCaps top{};
    d.GetCaps(top);
    // The limit counts data bits; the additional byte is the report id.
    EXPECT_EQ(top.InputReportByteLength, 1 + PlatHidDescription::MaxReportBits / 8);

    // Fields wider than 32 bits have no capability; those after them keep their place.
    const std::vector<U08> wide = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0x75, 0x28, 0x95, 0x01, 0x81, 0x02,
                                   0x09, 0x31, 0x75, 0x08, 0x81, 0x02, 0xC0};
    const PlatHidDescription w = Parse(wide);
    ASSERT_EQ(ValueCaps(w).size(), 1u);
    // Y is read from byte 6, behind the id byte and the five bytes of the wide field. If the
    // skipped field did not advance the bit position, Y would read 0 from byte 1.
    const std::vector<U08> report = {0, 0, 0, 0, 0, 0, 42};
    U32 value = 0;
    EXPECT_EQ(w.GetUsageValue(Input, 1, 0, 0x31, value, report.data(), report.size()), PlatHidStatus::Success);
    EXPECT_EQ(value, 42u);

    // More main items than records: the first MaxFields stay.
    std::vector<U08> many = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01};
    // Each round adds one more input item, far more than are kept. Reaching the limit is not an
    // error: the summary reports MaxFields instead of 1500.
    for (int i = 0; i < 1500; ++i)
        many.insert(many.end(), {0x09, 0x30, 0x81, 0x02});
    many.push_back(0xC0);
    PlatHidCaps manyCaps{};
    Parse(many).GetCaps(manyCaps);
    EXPECT_EQ(manyCaps.NumberInputValueCaps, PlatHidDescription::MaxFields);
    // Pops without pushes and collections never closed do no harm.
    const std::vector<U08> odd = {0xB4, 0xB4, 0xA1, 0x01, 0xA1, 0x02, 0x09, 0x30, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0, 0xC0, 0xC0};
    EXPECT_TRUE(Parse(odd).IsValid());
}
} // namespace
