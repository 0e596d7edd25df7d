// What every raw-input source shares: the keyboard table, device names, the two-step reads of
// records and device information, the messages that announce them, and the device texts served
// through the registry.
#include "Fwk/Registry.h"
#include "Platform/PlatRawInputBackend.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace
{
using namespace PlatRawInput;

// Peek removes what it returns, so this empties the message queue. The queue outlives a single
// test, and messages left by an earlier one would upset the checks of order.
void DrainMessages()
{
    PlatMessage m;
    while (PlatWindow::Peek(m)) {
    }
}

// Maps kernel key codes to the virtual key, the make code and the prefix flags of a raw keyboard
// record.
TEST(PlatRawInput, EvdevKeysGiveVirtualKeyMakeCodeAndPrefix)
{
    struct Row
    {
        const char* name;
        U32 code;
        // Num Lock changes the virtual key of the number pad keys but not their make code: code 71
        // is 0x67 with it on and 0x24 with it off, both with make code 0x47.
        BIT numLock;
        U08 virtualKey, makeCode;
        // The prefix tells apart keys that share a make code, such as the two Ctrl keys or the two
        // Enter keys. The Shift keys need none because their make codes differ.
        U16 flags;
    };
    const Row rows[] = {
        {"A", 30, true, 'A', 0x1E, 0},
        {"0", 11, true, '0', 0x0B, 0},
        {"left Ctrl", 29, true, 0x11, 0x1D, 0},
        {"right Ctrl", 97, true, 0x11, 0x1D, KeyE0},
        {"left Shift", 42, true, 0x10, 0x2A, 0},
        {"right Shift: no prefix", 54, true, 0x10, 0x36, 0},
        {"right Alt", 100, true, 0x12, 0x38, KeyE0},
        {"Home", 102, true, 0x24, 0x47, KeyE0},
        {"pad 7, Num Lock on", 71, true, 0x67, 0x47, 0},
        {"pad 7, Num Lock off", 71, false, 0x24, 0x47, 0},
        {"pad 5, Num Lock off", 76, false, 0x0C, 0x4C, 0},
        {"pad Delete, Num Lock off", 83, false, 0x2E, 0x53, 0},
        {"pad Enter", 96, true, 0x0D, 0x1C, KeyE0},
        {"main Enter", 28, true, 0x0D, 0x1C, 0},
        {"pad divide", 98, true, 0x6F, 0x35, KeyE0},
        {"slash", 53, true, 0xBF, 0x35, 0},
        {"Print Screen", 99, true, 0x2C, 0x37, KeyE0},
        {"Pause", 119, true, 0x13, 0x1D, KeyE1},
        {"F11", 87, true, 0x7A, 0x57, 0},
        {"F24", 194, true, 0x87, 0x76, 0},
        {"left Windows", 125, true, 0x5B, 0x5B, KeyE0},
        {"grave", 41, true, 0xC0, 0x29, 0},
        {"Insert keeps its prefix", 110, false, 0x2D, 0x52, KeyE0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeyInfo key{};
        ASSERT_TRUE(EvdevKey(row.code, row.numLock, key));
        EXPECT_EQ(key.virtualKey, row.virtualKey);
        EXPECT_EQ(key.makeCode, row.makeCode);
        EXPECT_EQ(key.flags, row.flags);
    }
    KeyInfo key{};
    // Codes without a table entry, among them gaps and codes past its end, return false.
    for (U32 code : {0u, 84u, 113u, 195u, 1000u})
        EXPECT_FALSE(EvdevKey(code, true, key)) << code;
}

TEST(PlatRawInput, SyntheticNamesGiveInstancePaths)
{
    // '#' separates the parts of the name, so '#', backslash, slash and space inside the given
    // text become '_'; otherwise the name could not be split again. A mouse or keyboard gets an
    // additional &MOU or &KBD.
    const std::string name = SyntheticName(TypeHid, 0x46D, 0xC216, "usb-0000:00:14.0-2/input0");
    EXPECT_EQ(name, "\\\\?\\HID#VID_046D&PID_C216#usb-0000:00:14.0-2_input0#{linux}");
    // Drops the four characters of the prefix and everything from the last '#' on, then turns the
    // remaining '#' into backslashes.
    EXPECT_EQ(InstancePath(name), "HID\\VID_046D&PID_C216\\usb-0000:00:14.0-2_input0");
    EXPECT_EQ(SyntheticName(TypeKeyboard, 0, 0, "Virtual core XTEST keyboard"),
              "\\\\?\\HID#VID_0000&PID_0000&KBD#Virtual_core_XTEST_keyboard#{linux}");
    // The ids are printed with four hex digits, so 0x12345 keeps its low 16 bits, 2345.
    EXPECT_EQ(SyntheticName(TypeMouse, 0x12345, 1, "a#b\\c"), "\\\\?\\HID#VID_2345&PID_0001&MOU#a_b_c#{linux}");
    EXPECT_EQ(InstancePath("abc"), "");
    EXPECT_EQ(InstancePath("\\\\?\\X"), "X");   // no '#': whole
    EXPECT_EQ(InstancePath("ab#c"), "");        // shorter than the prefix once cut
}

TEST(PlatRawInput, RecordsAreReadInTwoStepsAndAnnounced)
{
    DrainMessages();
    ScriptedSource source;
    const U32 keyboard = source.AddDevice({0, TypeKeyboard, "kbd", {}, "Keyboard", "Maker"});
    // The true asks for an arrival message. The keyboard was added without it, so exactly one
    // DeviceChange is expected below.
    const U32 mouse = source.AddDevice({0, TypeMouse, "mouse", {}, "", ""}, true);
    EXPECT_NE(keyboard, 0u);
    EXPECT_GT(mouse, keyboard);
    PlatWindow::Post(PlatMsg::SetFocus);
    const S64 first = source.PushKey(keyboard, 'A', 0x1E, false, true);
    const S64 second = source.PushMouse(mouse, MouseWheel, -WheelNotch, 3, -4);
    const U08 report[3] = {0, 7, 9};
    const S64 third = source.PushRecord(MakeHidRecord(0x1234, report, 3));

    // The input messages, in order, leaving the others where they were.
    PlatMessage m;
    // PeekOnly takes the first message of the given kind, even though DeviceChange and SetFocus
    // were posted earlier. lParam carries the id of the record to read.
    ASSERT_TRUE(PlatWindow::PeekOnly(PlatMsg::Input, m));
    EXPECT_EQ(m.lParam, first);
    ASSERT_TRUE(PlatWindow::PeekOnly(PlatMsg::Input, m));
    EXPECT_EQ(m.lParam, second);
    ASSERT_TRUE(PlatWindow::PeekOnly(PlatMsg::Input, m));
    EXPECT_EQ(m.lParam, third);
    EXPECT_FALSE(PlatWindow::PeekOnly(PlatMsg::Input, m));
    ASSERT_TRUE(PlatWindow::Peek(m));
    EXPECT_EQ(m.id, PlatMsg::DeviceChange);
    EXPECT_EQ(m.wParam, DeviceArrival);
    ASSERT_TRUE(PlatWindow::Peek(m));
    EXPECT_EQ(m.id, PlatMsg::SetFocus);

    // First step: a null buffer returns 0 and stores the size needed. This does not use up the
    // record, which can still be read afterwards.
    U32 size = 0;
    EXPECT_EQ(source.GetData(second, nullptr, size), 0u);
    EXPECT_EQ(size, sizeof(MouseRecord));
    MouseRecord mouseRecord{};
    U32 small = size - 1;
    // A buffer one byte too small fails and keeps the record, as the full read on the next line
    // shows.
    EXPECT_EQ(source.GetData(second, &mouseRecord, small), Failed);
    EXPECT_EQ(source.GetData(second, &mouseRecord, size), sizeof(MouseRecord));
    EXPECT_EQ(mouseRecord.header.type, TypeMouse);
    EXPECT_EQ(mouseRecord.header.size, sizeof(MouseRecord));
    EXPECT_EQ(mouseRecord.header.device, mouse);
    EXPECT_EQ(mouseRecord.mouse.buttonFlags, MouseWheel);
    // buttonData has no sign of its own; read as 16 signed bits it gives the wheel's -120.
    EXPECT_EQ(std::int16_t(mouseRecord.mouse.buttonData), -120);
    EXPECT_EQ(mouseRecord.mouse.lastX, 3);
    EXPECT_EQ(mouseRecord.mouse.lastY, -4);
    // Reading a record drops the older ones; the newer stays.
    EXPECT_EQ(source.GetData(first, nullptr, size), Failed);
    // Three records were pushed. Reading the second removed it and the first, so the third is
    // left.
    EXPECT_EQ(source.Waiting(), 1u);
    std::vector<U08> hid(64);
    size = U32(hid.size());
    // The result counts the header in front of the report as well as its 3 bytes, and may be less
    // than the buffer's 64.
    EXPECT_EQ(source.GetData(third, hid.data(), size), HidDataOffset + 3);
    HidRecordHeader header{};
    std::memcpy(&header, hid.data(), sizeof header);
    EXPECT_EQ(header.header.type, TypeHid);
    EXPECT_EQ(header.hid.sizeHid, 3u);
    EXPECT_EQ(header.hid.count, 1u);
    EXPECT_EQ(hid[HidDataOffset + 1], 7);

    // Keyboard record bytes at their offsets.
    const std::vector<U08> key = MakeKeyRecord(5, 0x11, 0x1D, true, false);
    // Readers may pick fields by byte offset, so the total size and the positions of flags and
    // virtual key are fixed.
    ASSERT_EQ(key.size(), 32u);
    KeyboardRecord k{};
    std::memcpy(&k, key.data(), sizeof k);
    EXPECT_EQ(k.header.type, TypeKeyboard);
    EXPECT_EQ(k.keyboard.virtualKey, 0x11);
    EXPECT_EQ(k.keyboard.flags, KeyE0 | KeyBreak);
    EXPECT_EQ(k.keyboard.message, KeyUpMessage);
    EXPECT_EQ(key[22], 0x11);   // virtual key at byte 22
    EXPECT_EQ(key[18] & 2, 2);  // E0 at bit 1 of byte 18
}

// Random pushes and reads (size queries and reads of the oldest, of a later, a dropped, an unknown
// record, into buffers of every size) give what a plain list of the waiting records gives.
TEST(PlatRawInput, RecordReadsMatchAListOfTheWaitingRecords)
{
    // The fixed seed makes a failure repeatable; the round number in the messages shows where it
    // happened.
    std::mt19937 random(5);
    RecordQueue queue;
    std::deque<std::pair<S64, std::vector<U08>>> model;
    for (U32 round = 0; round < 4000; ++round) {
        if (random() % 3 != 0) {
            std::vector<U08> bytes(random() % 70);
            for (U08& b : bytes)
                b = U08(random());
            model.emplace_back(queue.Push(bytes), bytes);
            continue;
        }
        // Picks from two below the oldest id to one above it, which hits dropped ids, the oldest
        // record and its successor. The other branch picks a waiting record, often one further
        // back.
        const S64 low = model.empty() ? 0 : model.front().first - 2;
        const S64 pick = random() % 2 || model.empty() ? low + S64(random() % 4)
                                                       : model[random() % model.size()].first;
        const auto found = std::find_if(model.begin(), model.end(), [&](const auto& m) { return m.first == pick; });
        const BIT read = random() % 2 != 0;
        // Buffers hold 1 to 80 bytes and records 0 to 69, so both too small and sufficient ones
        // occur.
        std::vector<U08> buffer(1 + random() % 80, 0xEE);
        U32 size = U32(buffer.size());
        const U32 result = queue.GetData(pick, read ? buffer.data() : nullptr, size);
        if (found == model.end()) {
            ASSERT_EQ(result, Failed) << "round " << round;
            continue;
        }
        const std::vector<U08>& bytes = found->second;
        if (!read) {
            ASSERT_EQ(result, 0u);
            ASSERT_EQ(size, bytes.size());
        } else if (buffer.size() < bytes.size()) {
            ASSERT_EQ(result, Failed);
        } else {
            ASSERT_EQ(result, bytes.size());
            ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin())) << "round " << round;
            // A successful read drops the record and all older ones, so the list is erased up to
            // and including it. Size queries and short buffers leave it alone.
            model.erase(model.begin(), found + 1);
        }
        ASSERT_EQ(queue.Size(), model.size());
    }
    DrainMessages();
}

TEST(PlatRawInput, DeviceInfoAndListing)
{
    ScriptedSource source;
    const U32 pad = source.AddDevice({0, TypeHid, "\\\\?\\HID#VID_0001&PID_0002#p#{linux}", {1, 2, 3}, "", ""});
    const U32 kbd = source.AddDevice({0, TypeKeyboard, "k", {}, "", ""});
    std::vector<DeviceEntry> list;
    source.ListDevices(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].handle, pad);
    EXPECT_EQ(list[0].type, TypeHid);
    EXPECT_EQ(list[1].handle, kbd);

    U32 size = 0;
    EXPECT_EQ(source.DeviceInfo(pad, InfoKind::Name, nullptr, size), 0u);
    // The length is that of the text alone, 35 characters, with no terminating zero counted.
    EXPECT_EQ(size, 35u);
    std::string name(size, '\0');
    EXPECT_EQ(source.DeviceInfo(pad, InfoKind::Name, name.data(), size), 35u);
    EXPECT_EQ(name, "\\\\?\\HID#VID_0001&PID_0002#p#{linux}");
    U08 blob[3];
    size = 3;
    EXPECT_EQ(source.DeviceInfo(pad, InfoKind::PreparsedData, blob, size), 3u);
    EXPECT_EQ(blob[2], 3);
    // A known device without preparsed data gives size 0 and no error, whereas an unknown handle
    // fails.
    EXPECT_EQ(source.DeviceInfo(kbd, InfoKind::PreparsedData, nullptr, size), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(source.DeviceInfo(0xDEAD, InfoKind::Name, nullptr, size), Failed);

    // Handles are never used twice, even after removal and in another source.
    source.RemoveDevice(pad);
    const U32 again = source.AddDevice({0, TypeHid, "\\\\?\\HID#VID_0001&PID_0002#p#{linux}", {}, "", ""});
    EXPECT_GT(again, kbd);
    ScriptedSource other;
    // The new handle is larger than those of the first source, so the sources must draw from one
    // common sequence. A stale handle therefore cannot match a later device.
    EXPECT_GT(other.AddDevice({}), again);
    source.ListDevices(list);
    // Listing replaces the contents of the vector: the keyboard and the device added again make 2,
    // where appending would give 4.
    EXPECT_EQ(list.size(), 2u);

    source.RefuseRegistration(true);
    const Registration keyboard{1, 6, RegisterNoLegacy | RegisterAppKeys};
    EXPECT_FALSE(source.Register(&keyboard, 1, 1));
    EXPECT_FALSE(source.RegisterNotification(1));
    source.RefuseRegistration(false);
    EXPECT_TRUE(source.Register(&keyboard, 1, 1));
    EXPECT_TRUE(source.IsRegistered());
}

TEST(PlatRawInput, DeviceTextsThroughTheRegistry)
{
    ScriptedSource source;
    // The registry finds device texts through the source set here, by the instance path below the
    // Enum key. Unknown value names and unknown devices fall back to the caller's default.
    SetSource(&source);
    source.AddDevice({0, TypeHid, "\\\\?\\HID#VID_046D&PID_C216#usb-1_input0#{linux}", {}, "Dual Action", "Logitech"});
    const std::string key = "System\\CurrentControlSet\\Enum\\HID\\VID_046D&PID_C216\\usb-1_input0";
    EXPECT_EQ(RegistryGetString(RegistryLocalMachine, key, "DeviceDesc", "none"), "Dual Action");
    EXPECT_EQ(RegistryGetString(RegistryLocalMachine, key, "mfg", "none"), "Logitech");
    EXPECT_EQ(RegistryGetString(RegistryLocalMachine, key, "Driver", "none"), "none");
    EXPECT_EQ(RegistryGetString(RegistryLocalMachine, key + "x", "DeviceDesc", "none"), "none");
    // Keys match without regard to case, as every registry key does.
    EXPECT_EQ(RegistryGetString(RegistryLocalMachine, "SYSTEM\\CURRENTCONTROLSET\\ENUM\\HID\\VID_046D&PID_C216\\USB-1_INPUT0",
                                "DeviceDesc", "none"),
              "Dual Action");
    // The source is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    SetSource(nullptr);
}
} // namespace
