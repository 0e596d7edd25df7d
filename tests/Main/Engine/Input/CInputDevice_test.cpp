/*
 * Feeds hand-built raw input records to a CInputDevice and checks the key states, texts, activity
 * results and saved bytes that come out. A pad's descriptor is registered with the fixture first,
 * because the device reads its capabilities through the handle it is built with. ParseInput
 * changes the raw values, and Update latches them into the states that the checks read. Byte 0 of
 * a pad report is its id, or 0 where the descriptor numbers no reports.
 */
#include "Main/Engine/Input/CInputDevice.h"

#include "Fwk/CFileIO.h"
#include "InputFixture.h"
#include "Support/HidDescriptors.h"

#include <gtest/gtest.h>

#include <memory>

using namespace InputTest;

namespace
{
// An 8-bit throttle 0..255. Report: 0, throttle.
constexpr U08 Throttle8[] = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x05, 0x02, 0x09, 0xBB, 0x15, 0x00,
                             0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};
// X and a slider whose logical range is the single value 5. Report: 0, X, slider.
constexpr U08 EmptyRange[] = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x36, 0x15,
                              0x05, 0x25, 0x05, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0};
// A four-position hat 0..3 with a null state. Report: 0, hat.
constexpr U08 Hat4[] = {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x09, 0x39, 0x15, 0x00, 0x25,
                        0x03, 0x75, 0x08, 0x95, 0x01, 0x81, 0x42, 0xC0};

class Device : public ScriptedInput
{
protected:
    template <std::size_t N>
    std::unique_ptr<CInputDevice> Pad(const U08 (&descriptor)[N])
    {
        const U32 handle = AddPad(descriptor);
        return std::make_unique<CInputDevice>(handle, handle, 2, "\\\\?\\HID#VID_1234&PID_0001#7&1&0000#{linux}");
    }
    // Applies one report and latches; the activity.
    static BIT Report(CInputDevice& d, const std::vector<U08>& report)
    {
        const std::vector<U08> record = HidRecord(d.Handle(), report);
        // The result is taken before the latch: it tells whether the report counted as activity,
        // while the new values show in KeyState after Update.
        const BIT activity = d.ParseInput(record.data(), U32(record.size()));
        d.Update();
        return activity;
    }
    static S32 State(const CInputDevice& d, U32 code) { return d.KeyState(code).State(); }
};
} // namespace

TEST_F(Device, DetectionReadsCutAsciiTextsAndLogsTheDevice)
{
    const std::string name = "\\\\?\\HID#VID_046D&PID_C52B#7&2a&0&0000#{linux}";
    // The description is 88 characters over the limit of 512. Both accented letters take two UTF-8
    // bytes, and since non-ASCII bytes are dropped, "Caf Corp" remains.
    const U32 handle = AddDevice(1, name, {}, std::string(600, 'd'), "Caf\xC3\xA9 Corp\xC3\xA9");
    SetInputLog(true);
    ::testing::internal::CaptureStderr();
    CInputDevice d(handle, 0x0000ABCD, 1, name);
    // Mirror replaces both handle and id but logs the id held until then, so the second line still
    // says FROM $0000ABCD.
    d.Mirror(0x10009, 0x10009);
    const std::string log = ::testing::internal::GetCapturedStderr();
    SetInputLog(false);
    EXPECT_EQ(d.Description(), std::string(512, 'd'));
    EXPECT_EQ(d.Manufacturer(), "Caf Corp");
    EXPECT_EQ(d.Name(), name);
    EXPECT_EQ(log, "DETECTED DEVICE $0000ABCD [ Caf Corp | " + std::string(512, 'd') + " ]\n"
                   "  MIRROR DEVICE $00010009 FROM $0000ABCD\n");
    EXPECT_EQ(d.Handle(), 0x10009u);
    EXPECT_EQ(d.Id(), 0x10009u);

    // A name too short to hold the interface prefix is asked nothing.
    AddDevice(1, "\\\\?", {}, "never", "never");
    CInputDevice shortName(5, 5, 1, "\\\\?");
    EXPECT_EQ(shortName.Description(), "");
}

TEST_F(Device, KeyStatesHaveTheirKindsAndTheLatchReleasesTheWheel)
{
    CInputDevice d(1, 1, 0, "mouse");
    EXPECT_EQ(d.KeyState(128).Kind(), KeyKind::Position);
    EXPECT_EQ(d.KeyState(137).Kind(), KeyKind::Signed);
    EXPECT_EQ(d.KeyState(143).Kind(), KeyKind::Unsigned);
    EXPECT_EQ(d.KeyState(191).Code(), 191u);

    // One wheel notch backward: 0x400 is the raw input flag for a wheel turn and -120 is one step.
    // No release record follows a notch, so the next latch has to end the press itself.
    const std::vector<U08> notch = MouseRecord(1, 0x400, 0, 0, -120);
    EXPECT_TRUE(d.ParseInput(notch.data(), U32(notch.size())));
    d.Update();
    EXPECT_EQ(State(d, 6), CKeyState::Pressed);
    d.Update();
    EXPECT_EQ(State(d, 6), CKeyState::Released);

    // Two keys pressed in one tick: the latch runs downward, so the lower code is the last key.
    (void)d.KeyState(100).Set(1);
    (void)d.KeyState(9).Set(1);
    d.Update();
    EXPECT_EQ(d.LastKey(), 9u);
}

TEST_F(Device, TypedTextIsTakenBufferByBuffer)
{
    CInputDevice d(1, 1, 1, "keyboard");
    for (U16 vk : {U16('A'), U16('B')}) {
        const std::vector<U08> r = KeyRecord(1, vk, true);
        (void)d.ParseInput(r.data(), U32(r.size()));
    }
    const std::vector<U08> enter = KeyRecord(1, 0x0D, true, true);
    (void)d.ParseInput(enter.data(), U32(enter.size()));
    // The two buffers fill side by side, and Enter adds its line break to the one taken with true.
    // Taking one empties it and leaves the other as it was.
    EXPECT_EQ(d.TakeText(true), "ab\r\n");
    EXPECT_EQ(d.TakeText(false), "ab");
    EXPECT_EQ(d.TakeText(true), "");
    EXPECT_EQ(d.TakeText(false), "");
}

TEST_F(Device, EightBitAxisAndThrottleScale)
{
    auto pad = Pad(HidDescriptors::Pad8);
    EXPECT_EQ(pad->ButtonCapCount(), 1u);
    EXPECT_EQ(pad->ValueCapCount(), 5u);
    struct Row
    {
        U08 raw;
        S32 scaled;
        S32 low, high;
    };
    // The axis scales as raw * 257 - 32768: 63 gives 16191 - 32768 = -16577, and 192 gives 49344 -
    // 32768 = 16576. The pairs 63/64 and 191/192 lie on either side of the points where the
    // direction keys 144 and 145 switch. Raw 128 reads 128, not 0.
    const Row rows[] = {{0, -32768, 1, 0},   {63, -16577, 1, 0}, {64, -16320, 0, 0}, {127, -129, 0, 0},
                        {128, 128, 0, 0},    {191, 16319, 0, 0}, {192, 16576, 0, 1}, {255, 32767, 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.raw));
        (void)Report(*pad, {0, r.raw, 128, 128, 128, 8, 0, 0});
        EXPECT_EQ(State(*pad, 132), r.scaled);
        EXPECT_EQ(pad->KeyState(144).IsDown(), r.low);
        EXPECT_EQ(pad->KeyState(145).IsDown(), r.high);
    }

    auto throttle = Pad(Throttle8);
    for (auto [raw, scaled] : {std::pair<U08, S32>{0, 0}, {128, 32896}, {255, 65535}}) {
        (void)Report(*throttle, {0, raw});
        EXPECT_EQ(State(*throttle, 143), scaled) << int(raw);
    }

    // An empty logical range gives the bottom of the scale, signed and unsigned.
    auto flat = Pad(EmptyRange);
    (void)Report(*flat, {0, 5, 5});
    EXPECT_EQ(State(*flat, 132), -32768);
    EXPECT_EQ(State(*flat, 138), 0);
}

// Absolute fields take the latest report, relative ones add up. The wheel gets 5 twice, and 10
// lies 137 steps above -127, so the result is 137 / 254 * 65535, cut to 35347.
TEST_F(Device, SignedFieldsAreSignExtendedAndRelativeOnesAccumulate)
{
    auto pad = Pad(HidDescriptors::Signed);
    // X -127, Y 0 (centred), wheel +5 relative.
    (void)Report(*pad, {0, 0x81, 0x00, 5});
    EXPECT_EQ(State(*pad, 132), -32768);
    EXPECT_EQ(pad->KeyState(144).IsDown(), 1);
    EXPECT_EQ(State(*pad, 133), 0);
    (void)Report(*pad, {0, 0x7F, 0x00, 5});
    EXPECT_EQ(State(*pad, 132), 32767);
    // The wheel's accumulator holds 10, scaled over -127..127.
    EXPECT_EQ(State(*pad, 140), S32(F64(10 + 127) / 254.0 * 65535.0));
}

TEST_F(Device, HatsAndButtons)
{
    auto pad = Pad(HidDescriptors::Pad8);
    struct Row
    {
        U08 hat;
        S32 up, right, down, left;
    };
    // Positions run clockwise from up in steps of 45 degrees, so an odd value presses two
    // neighbouring keys, such as 3 for right and down. The value 8 is the hat at rest.
    const Row eight[] = {{0, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {3, 0, 1, 1, 0}, {5, 0, 0, 1, 1}, {7, 1, 0, 0, 1}, {8, 0, 0, 0, 0}};
    for (const Row& r : eight) {
        SCOPED_TRACE(int(r.hat));
        (void)Report(*pad, {0, 128, 128, 128, 128, r.hat, 0, 0});
        EXPECT_EQ(pad->KeyState(158).IsDown(), r.up);
        EXPECT_EQ(pad->KeyState(157).IsDown(), r.right);
        EXPECT_EQ(pad->KeyState(159).IsDown(), r.down);
        EXPECT_EQ(pad->KeyState(156).IsDown(), r.left);
    }

    // Four positions make the step 90 degrees: raw 1 is right alone here, but up and right on the
    // eight-way hat above.
    auto four = Pad(Hat4);
    EXPECT_TRUE(Report(*four, {0, 1}));
    EXPECT_EQ(four->KeyState(157).IsDown(), 1);
    EXPECT_EQ(four->KeyState(158).IsDown() + four->KeyState(159).IsDown() + four->KeyState(156).IsDown(), 0);

    // Buttons 1 and 3 of a range starting at usage 1 are "Button 0" and "Button 2".
    EXPECT_TRUE(Report(*pad, {0, 128, 128, 128, 128, 8, 0x05, 0x00}));
    for (U32 code = 160; code < 192; ++code)
        EXPECT_EQ(pad->KeyState(code).IsDown(), code == 160 || code == 162 ? 1 : 0) << code;
    EXPECT_FALSE(Report(*pad, {0, 128, 128, 128, 128, 8, 0x05, 0x00})); // nothing changed
    // 0x08 in the second button byte is bit 11 of the field, so the key is 160 + 11 = 171. The
    // report carries the whole button set, so key 160, absent from it, is released.
    EXPECT_TRUE(Report(*pad, {0, 128, 128, 128, 128, 8, 0x00, 0x08}));  // button 12 alone
    EXPECT_EQ(pad->KeyState(160).IsDown(), 0);
    EXPECT_EQ(pad->KeyState(171).IsDown(), 1);
}

TEST_F(Device, ReportsOfSeparateIdsEachDriveTheirOwnKeys)
{
    auto stick = Pad(HidDescriptors::Joystick16);
    // Report 1: X -32768, Y 32767, throttle 65535, rudder 0.
    EXPECT_TRUE(Report(*stick, {1, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(State(*stick, 132), -32768);
    EXPECT_EQ(State(*stick, 133), 32767);
    EXPECT_EQ(State(*stick, 143), 65535);
    EXPECT_EQ(State(*stick, 142), 0);
    // Report 2 holds the buttons and leaves the axes alone; report 1 leaves the buttons.
    EXPECT_TRUE(Report(*stick, {2, 0x05}));
    EXPECT_EQ(stick->KeyState(160).IsDown(), 1);
    EXPECT_EQ(stick->KeyState(162).IsDown(), 1);
    EXPECT_EQ(State(*stick, 132), -32768);
    (void)Report(*stick, {1, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x00});
    // Report 1 has no button fields, so its arrival must not be read as the buttons being up.
    EXPECT_EQ(stick->KeyState(160).IsDown(), 1);
}

TEST_F(Device, SlidersRangesAndPadsWithoutButtons)
{
    auto sliders = Pad(HidDescriptors::ThreeSliders);
    // Moving sliders is no activity: the report is read, as the values below show, yet the result
    // is false.
    EXPECT_FALSE(Report(*sliders, {0, 0, 255, 128}));
    EXPECT_EQ(State(*sliders, 138), 0);
    EXPECT_EQ(State(*sliders, 141), 65535);

    // A value range drives every usage in it; array slots name buttons 17.. as keys 176..
    auto ranges = Pad(HidDescriptors::UsageRanges);
    (void)Report(*ranges, {0, 0x01, 0x00, 0, 128, 255, 2, 0});
    EXPECT_EQ(State(*ranges, 132), -32768);
    EXPECT_EQ(State(*ranges, 133), 128);
    EXPECT_EQ(State(*ranges, 134), 32767);
    // The first two bytes after the id are a bit field, so 0x01 is button 1, key 160. An array
    // slot holds a number instead: 2 picks the second usage from 17 on, and 160 + 18 - 1 = 177.
    EXPECT_EQ(ranges->KeyState(160).IsDown(), 1);
    EXPECT_EQ(ranges->KeyState(177).IsDown(), 1); // usage 18 is button 17 from usage 1

    // No button capabilities: the values are read all the same.
    auto axes = Pad(HidDescriptors::AxesOnly);
    EXPECT_EQ(axes->ButtonCapCount(), 0u);
    // X = 1023, Y = 0, padding, throttle 127, slider 512: bits packed from the first byte.
    const U64 bits = 1023ull | (0ull << 10) | (127ull << 24) | (512ull << 32);
    std::vector<U08> report{0};
    // Six bytes, lowest first: FF 03 00 7F 00 02. X takes bits 0 to 9, Y 10 to 19, then come four
    // bits of padding, the throttle from bit 24 and the slider from bit 32.
    for (U32 i = 0; i < 6; ++i)
        report.push_back(U08(bits >> (8 * i)));
    (void)Report(*axes, report);
    EXPECT_EQ(State(*axes, 132), 32767);
    EXPECT_EQ(State(*axes, 133), -32768);
    EXPECT_EQ(State(*axes, 143), 65535);
}

TEST_F(Device, BadReportsAndBadDescriptionsChangeNothing)
{
    auto pad = Pad(HidDescriptors::Pad8);
    // A report shorter than its fields, and a record claiming more report than it holds.
    EXPECT_FALSE(Report(*pad, {0, 255}));
    std::vector<U08> record = HidRecord(pad->Handle(), {0, 255, 0, 0, 0, 8, 1, 0});
    // Byte 16 belongs to the size the record states for its report: 8 bytes are present, 200 are
    // claimed. The length of 10 passed further down ends before that field.
    record[16] = 200;
    EXPECT_FALSE(pad->ParseInput(record.data(), U32(record.size())));
    EXPECT_FALSE(pad->ParseInput(record.data(), 10));
    pad->Update();
    EXPECT_EQ(pad->KeyState(160).IsDown(), 0);

    // A blob that is not ours makes a device without capabilities.
    const U32 handle = AddDevice(2, "\\\\?\\HID#junk#1#{x}", std::vector<U08>(40, 0xAB));
    CInputDevice junk(handle, handle, 2, "\\\\?\\HID#junk#1#{x}");
    EXPECT_EQ(junk.ButtonCapCount() + junk.ValueCapCount(), 0u);
    EXPECT_FALSE(Report(junk, {0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(junk.KeyState(160).IsDown(), 0);
}

TEST_F(Device, SaveToWritesTheDeviceMapRecord)
{
    CInputDevice keyboard(7, 7, 1, "kbd");
    keyboard.SetMapIndex(S32(0xFFFFFFFE));
    CFileIO file;
    keyboard.SaveTo(file);
    // The index is written highest byte first, then the kind, the name with its ending zero, and
    // two empty texts of one zero each. A keyboard's record ends there, while a pad's goes on with
    // blob length, blob and capabilities.
    const std::vector<U08> expected = {0xFF, 0xFF, 0xFF, 0xFE, 1, 'k', 'b', 'd', 0, 0, 0};
    EXPECT_EQ(file.GetBuffer(), expected);

    auto pad = Pad(HidDescriptors::Pad8);
    CFileIO hid;
    pad->SaveTo(hid);
    const std::vector<U08> blob = PlatHidParser::MakeBlob(HidDescriptors::Pad8, sizeof HidDescriptors::Pad8);
    const std::string name = pad->Name();
    const size_t at = 4 + 1 + name.size() + 1 + 1 + 1;
    ASSERT_EQ(hid.Size(), at + 4 + blob.size() + 64);
    const std::vector<U08>& bytes = hid.GetBuffer();
    EXPECT_EQ((U32(bytes[at]) << 24) | (U32(bytes[at + 1]) << 16) | (U32(bytes[at + 2]) << 8) | bytes[at + 3],
              U32(blob.size()));
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), bytes.begin() + S64(at + 4)));
    PlatHidCaps caps{};
    // The capabilities are stored as the struct lies in memory, unlike the blob length, which has
    // its highest byte first. Copying avoids reading the struct at an offset that may be
    // unaligned.
    std::memcpy(&caps, bytes.data() + at + 4 + blob.size(), 64);
    EXPECT_EQ(caps.NumberInputButtonCaps, 1);
    EXPECT_EQ(caps.NumberInputValueCaps, 5);
}
