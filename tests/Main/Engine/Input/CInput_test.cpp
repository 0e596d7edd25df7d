#include "ManagerFixture.h"

#include "Support/HidDescriptors.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace InputTest;

namespace
{
const std::string KeyboardName = "\\\\?\\HID#VID_0001&PID_0001#3&1&0000#{linux}";
const std::string MouseName = "\\\\?\\HID#VID_0002&PID_0002#3&2&0000#{linux}";
const std::string PadName = "\\\\?\\HID#VID_0003&PID_0003#3&3&0000#{linux}";

class Input : public Manager
{
protected:
    U32 AddKeyboard(const std::string& name = KeyboardName) { return AddDevice(1, name); }
    U32 AddMouse(const std::string& name = MouseName) { return AddDevice(0, name); }
};
} // namespace

TEST_F(Input, KeyboardRecordsBecomeKeyCodes)
{
    const U32 kb = AddKeyboard();
    struct Row
    {
        const char* what;
        U16 vk;
        BIT e0;
        std::vector<U32> down; // codes whose raw value the press sets
    };
    const Row rows[] = {
        {"right Ctrl", 0x11, true, {46, 53}},
        {"left Ctrl", 0x11, false, {46, 52}},
        {"right Shift sends no E0", 0x10, false, {45, 50}},
        {"right Alt", 0x12, true, {47, 55}},
        {"Home of the navigation block", 0x24, true, {60}},
        {"numeric-pad 7 with Num Lock off", 0x24, false, {119}},
        {"numeric-pad 7 with Num Lock on", 0x67, false, {119}},
        {"Enter", 0x0D, false, {8}},
        {"numeric-pad Enter", 0x0D, true, {127}},
        {"numeric-pad divide", 0xBF, true, {125}},
        {"slash", 0xBF, false, {106}},
        {"Insert from the numeric pad", 0x2D, false, {112}},
        {"Caps Lock", 0x14, false, {43}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Key(kb, r.vk, true, r.e0);
        CInput::Update();
        for (U32 code = 8; code < 128; ++code) {
            const BIT expected = std::find(r.down.begin(), r.down.end(), code) != r.down.end();
            EXPECT_EQ(Raw(kb, code), expected ? 1 : 0) << code;
        }
        Key(kb, r.vk, false, r.e0);
        CInput::Update();
    }
}

TEST_F(Input, RecordsWithoutAKeyOrWithAnOverrunAreIgnored)
{
    const U32 kb = AddKeyboard();
    Key(kb, 'Q', true);
    CInput::Update();
    const U32 before = DeviceOf(kb).LastKey();
    Push(KeyRecord(kb, 0x07, true));                       // no key for it
    Push(KeyRecord(kb, 'W', true, false, 0xFF));           // overrun
    Push(KeyRecord(kb, 0xFF, true));
    CInput::Update();
    EXPECT_EQ(Raw(kb, 96), 0);
    EXPECT_EQ(DeviceOf(kb).LastKey(), before);
    // Alt-held presses arrive as system key messages and still press.
    Push(KeyRecord(kb, 'W', true, false, 0x11, WmSysKeyDown));
    CInput::Update();
    EXPECT_EQ(Player(0).KeyState(96), CKeyState::Pressed);
}

// A typed character takes the modifiers held at its own press, in the order the records came,
// however many of them one tick brings (fast typing, pasted keys, input tools); the key states
// keep their per-tick latch.
TEST_F(Input, TypedTextTakesTheModifiersOfItsOwnPress)
{
    const U32 kb = AddKeyboard();
    // One record: a virtual key pressed (+) or released (-), with the E0 flag and make code;
    // "|" ends a tick.
    struct Step
    {
        char what; // '+', '-' or '|'
        U16 vk = 0;
        BIT e0 = false;
        U16 make = 0x1E;
    };
    const auto press = [](U16 vk, BIT e0 = false, U16 make = 0x1E) { return Step{'+', vk, e0, make}; };
    const auto release = [](U16 vk, BIT e0 = false, U16 make = 0x1E) { return Step{'-', vk, e0, make}; };
    const auto tap = [](U16 vk) { return std::vector<Step>{{'+', vk}, {'-', vk}}; };
    const Step tick{'|'};
    constexpr U16 Shift = 0x10, Ctrl = 0x11, Alt = 0x12, LeftShiftMake = 0x2A, RightShiftMake = 0x36;
    struct Row
    {
        const char* what;
        std::vector<std::vector<Step>> steps;
        const char* text;
        const char* lines;
    };
    const Row rows[] = {
        {"plain", {tap('A')}, "a", "a"},
        {"Shift held since an earlier tick", {{press(Shift), tick}, tap('A'), {release(Shift)}}, "A", "A"},
        {"Shift pressed in the tick of the letter", {{press(Shift)}, tap('A'), {release(Shift)}}, "A", "A"},
        {"Shift released in the tick of the letter, before it", {{press(Shift), tick, release(Shift)}, tap('A')}, "a", "a"},
        {"Shift released in the tick of the letter, after it", {{press(Shift), tick}, tap('A'), {release(Shift)}}, "A", "A"},
        {"one of two Shift keys released",
         {{press(Shift, false, LeftShiftMake), press(Shift, false, RightShiftMake), release(Shift, false, RightShiftMake)},
          tap('A'),
          {release(Shift, false, LeftShiftMake)}},
         "A",
         "A"},
        {"\"Ab1!\" typed within one tick",
         {{press(Shift)}, tap('A'), {release(Shift)}, tap('B'), tap('1'), {press(Shift)}, tap('1'), {release(Shift)}},
         "Ab1!",
         "Ab1!"},
        {"Ctrl held", {{press(Ctrl), tick}, tap('A'), {release(Ctrl)}}, "", ""},
        {"Ctrl pressed in the tick of the letter", {{press(Ctrl)}, tap('A'), {release(Ctrl)}}, "", ""},
        {"Alt held", {{press(Alt), tick}, tap('A'), {release(Alt)}}, "", ""},
        // AltGr is the right Alt key: it types nothing, as Alt does.
        {"AltGr", {{press(Alt, true)}, tap('Q'), {release(Alt, true)}}, "", ""},
        // The character table knows no dead keys: the apostrophe types itself at once and the
        // letter after it its own character.
        {"the apostrophe, dead on some layouts", {tap(0xDE), tap('E')}, "'e", "'e"},
        {"shifted digit", {{press(Shift), tick}, tap('1'), {release(Shift)}}, "!", "!"},
        {"Caps Lock changes nothing", {{press(0x14), tick}, tap('A'), {release(0x14)}}, "a", "a"},
        {"numeric-pad Enter", {{press(0x0D, true), release(0x0D, true)}}, "", "\r\n"},
        {"Enter types nothing", {tap(0x0D)}, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const std::vector<Step>& group : r.steps)
            for (const Step& step : group) {
                if (step.what == '|')
                    CInput::Update();
                else
                    Push(KeyRecord(kb, step.vk, step.what == '+', step.e0, step.make));
            }
        CInput::Update();
        CInput::Update();
        EXPECT_EQ(CInput::KeyText(true, 0), r.lines);
        EXPECT_EQ(CInput::KeyText(false, 0), r.text);
    }

    // The key states games read keep their latch: a Shift pressed and released within one tick
    // reads as pressed on that tick and released on the next, whatever the text took from it.
    Key(kb, Shift, true);
    Tap(kb, 'A');
    Key(kb, Shift, false);
    CInput::Update();
    EXPECT_EQ(CInput::KeyState(45, 0), CKeyState::Pressed);
    EXPECT_EQ(CInput::KeyText(false, 0), "A");
    CInput::Update();
    EXPECT_EQ(CInput::KeyState(45, 0), CKeyState::Released);
}

TEST_F(Input, WheelNotchesAndMotion)
{
    const U32 mouse = AddMouse();
    source.SetCursor(640, 480);
    // Two notches backward with nothing between them are one press.
    Push(MouseRecord(mouse, 0x400, 0, 0, -120));
    Push(MouseRecord(mouse, 0x400, 0, 0, -120));
    std::vector<S32> states;
    for (INT i = 0; i < 4; ++i) {
        CInput::Update();
        states.push_back(Player(0).KeyState(6));
    }
    EXPECT_EQ(states, (std::vector<S32>{1, 3, 0, 0}));
    // Separated by a motion record, they are two, the second two ticks after the first.
    Push(MouseRecord(mouse, 0x400, 0, 0, -120));
    Push(MouseRecord(mouse, 0, 3, 4));
    Push(MouseRecord(mouse, 0x400, 0, 0, -120));
    states.clear();
    for (INT i = 0; i < 5; ++i) {
        CInput::Update();
        states.push_back(Player(0).KeyState(6));
    }
    EXPECT_EQ(states, (std::vector<S32>{1, 3, 1, 3, 0}));
    EXPECT_EQ(Player(0).Key(130), 3);
    EXPECT_EQ(Player(0).Key(131), 4);
    EXPECT_EQ(Player(0).Key(128), 640);
    EXPECT_EQ(Player(0).Key(129), 480);
    Push(MouseRecord(mouse, 0x400, 0, 0, 120));
    Push(MouseRecord(mouse, 0, 100, 200, 0, true));
    CInput::Update();
    EXPECT_EQ(Player(0).KeyState(7), CKeyState::Pressed);
    EXPECT_EQ(Player(0).Key(130), 100);
    EXPECT_EQ(Player(0).Key(131), 200);
}

TEST_F(Input, TheFirstActiveMouseAndKeyboardLinkToPlayerZero)
{
    const U32 mouse = AddMouse();
    const U32 kb = AddKeyboard();
    const U32 kb2 = AddKeyboard("\\\\?\\HID#VID_0009&PID_0009#3&9&0000#{linux}");
    // Motion alone is no activity; neither is a release.
    Push(MouseRecord(mouse, 0, 5, 5));
    Key(kb, 'A', false);
    CInput::Update();
    EXPECT_EQ(CInput::AttachedCount(), 2u);
    EXPECT_EQ(Player(0).LinkedDevice(SlotMouse), nullptr);
    EXPECT_EQ(Player(0).LinkedDevice(SlotKeyboard), nullptr);
    Push(MouseRecord(mouse, 0x1));
    CInput::Update();
    EXPECT_EQ(Player(0).LinkedDevice(SlotMouse), &DeviceOf(mouse));
    EXPECT_TRUE(CInput::IsAutoLinking());
    Key(kb, 'A', true);
    CInput::Update();
    EXPECT_EQ(Player(0).LinkedDevice(SlotKeyboard), &DeviceOf(kb));
    EXPECT_FALSE(CInput::IsAutoLinking());
    CInput::UnlinkDevice(0, SlotKeyboard);
    Key(kb2, 'B', true);
    CInput::Update();
    EXPECT_EQ(Player(0).LinkedDevice(SlotKeyboard), nullptr); // linking has stopped
}

TEST_F(Input, CaptureLinksTheNextActiveDeviceOfTheWantedType)
{
    const U32 pad = AddPad(HidDescriptors::Pad8, PadName);
    const std::vector<U08> idle = {0, 128, 128, 128, 128, 8, 0, 0}, pressed = {0, 128, 128, 128, 128, 8, 1, 0};
    Push(HidRecord(pad, idle));
    CInput::Update();
    // Keyboards only: the pad's press links nothing.
    CInput::SetCaptureTarget(3, 1);
    Push(HidRecord(pad, pressed));
    CInput::Update();
    EXPECT_FALSE(CInput::IsCaptureIdle());
    EXPECT_EQ(Player(3).LinkedDevice(SlotPad), nullptr);
    CInput::SetCaptureTarget(3, 2);
    Push(HidRecord(pad, idle));
    CInput::Update();
    EXPECT_TRUE(CInput::IsCaptureIdle());
    EXPECT_EQ(Player(3).LinkedDevice(SlotPad), &DeviceOf(pad));
    EXPECT_EQ(Player(0).LinkedDevice(SlotPad), nullptr); // pads never link automatically
    CInput::ClearCaptureTarget();
    EXPECT_FALSE(CInput::IsCaptureIdle());

    // Player 0 is never captured.
    CInput::SetCaptureTarget(0, 3);
    Push(HidRecord(pad, pressed));
    CInput::Update();
    EXPECT_FALSE(CInput::IsCaptureIdle());
    EXPECT_EQ(Player(0).LinkedDevice(SlotPad), nullptr);
}

TEST_F(Input, ADevicePluggedInAgainIsFoundByNameAndKeepsItsLinks)
{
    const U32 first = AddKeyboard();
    Key(first, 'A', true);
    CInput::Update();
    CInputDevice* device = &DeviceOf(first);
    ASSERT_EQ(Player(0).LinkedDevice(SlotKeyboard), device);
    source.RemoveDevice(first);
    CInput::OnDeviceChange(PlatRawInput::DeviceRemoveComplete);
    EXPECT_FALSE(device->IsAttached());
    EXPECT_TRUE(device->WasAttached());

    const U32 second = AddKeyboard();
    ASSERT_NE(second, first);
    SetInputLog(true);
    ::testing::internal::CaptureStderr();
    Key(second, 'B', true);
    CInput::Update();
    const std::string log = ::testing::internal::GetCapturedStderr();
    SetInputLog(false);
    EXPECT_EQ(log, "  MIRROR DEVICE $" + IntToHexText(second, 8) + " FROM $" + IntToHexText(first, 8) + "\n");
    EXPECT_EQ(CInput::AttachedCount(), 1u);
    EXPECT_EQ(CInput::FindDevice_(second), device);
    EXPECT_EQ(CInput::FindDevice_(first), nullptr);
    EXPECT_TRUE(device->IsAttached());
    EXPECT_EQ(Player(0).LinkedDevice(SlotKeyboard), device);
    EXPECT_EQ(Player(0).KeyState(75), CKeyState::Pressed);
}

TEST_F(Input, DeviceChangesRefreshTheAttachedFlags)
{
    const U32 kb = AddKeyboard(), mouse = AddMouse();
    Key(kb, 'A', true);
    Push(MouseRecord(mouse, 1));
    CInput::Update();
    source.RemoveDevice(mouse);
    CInput::OnDeviceChange(0x0007); // not a device event
    EXPECT_TRUE(DeviceOf(mouse).IsAttached());
    for (U64 code : {0x8000u, 0x8001u, 0x8003u, 0x8004u, 0x0018u}) {
        CInput::OnDeviceChange(code);
        EXPECT_TRUE(DeviceOf(kb).IsAttached()) << code;
        EXPECT_FALSE(DeviceOf(mouse).IsAttached()) << code;
    }
    EXPECT_EQ(CInput::AttachedCount(), 2u); // a device that is gone keeps its place and links
    EXPECT_EQ(Player(0).LinkedDevice(SlotMouse), &DeviceOf(mouse));
}

TEST_F(Input, UnreadableRecordsAreDropped)
{
    const U32 kb = AddKeyboard();
    Push(KeyRecord(0, 'A', true)); // input made without a device
    std::vector<U08> big = KeyRecord(kb, 'A', true);
    big.resize(CInput::RawBufferSize + 1);
    Push(big);
    CInput::Update();
    EXPECT_EQ(CInput::AttachedCount(), 0u);
    (void)CInput::OnRawInput(0, 12345); // a record the source never had
    EXPECT_EQ(CInput::AttachedCount(), 0u);
    // A record shorter than its body changes nothing either.
    std::vector<U08> cut = KeyRecord(kb, 'A', true);
    cut.resize(20);
    Push(cut);
    CInput::Update();
    EXPECT_EQ(Raw(kb, 74), 0);
}

TEST_F(Input, APressIsSeenOnTheTickThatPumpsIt)
{
    const U32 kb = AddKeyboard();
    Key(kb, 'A', true);
    EXPECT_EQ(source.Waiting(), 1u);
    CInput::Update();
    EXPECT_EQ(source.Waiting(), 0u);
    EXPECT_EQ(CInput::KeyState(74, 0), CKeyState::Pressed);
    // Disabled input hides the edges without holding them back.
    Key(kb, 'A', false);
    CInput::SetEnabled(false);
    CInput::Update();
    EXPECT_EQ(CInput::KeyState(74, 0), 0);
    CInput::Update();
    CInput::SetEnabled(true);
    EXPECT_EQ(CInput::KeyState(74, 0), CKeyState::Idle);
}

// What came in while a modal box was open (its OK clicked, a key held into it released and pressed
// again there) is the box's: it is read and dropped, no click waits, and every key reads up; what
// comes after is read again.
TEST_F(Input, WhatCameInWhileABoxWasOpenIsTheBoxs)
{
    const U32 mouse = AddMouse(), kb = AddKeyboard();
    source.SetCursor(110, 20);
    Key(kb, 0x0D, true);
    CInput::Update();
    ASSERT_EQ(Raw(kb, 8), 1);

    Push(MouseRecord(mouse, 0x1));
    Push(MouseRecord(mouse, 0x2));
    Key(kb, 0x0D, false);
    Key(kb, 0x0D, true);
    CInput::ForgetInputOfABox();
    EXPECT_EQ(source.Waiting(), 0u);
    EXPECT_FALSE(CInput::LeftClickWaitingIn(100, 10, 120, 30));
    for (int tick = 0; tick < 3; ++tick) {
        CInput::Update();
        EXPECT_EQ(Player(0).KeyState(1), 0) << tick;
        EXPECT_EQ(Raw(kb, 8), 0) << tick;
    }

    Push(MouseRecord(mouse, 0x1));
    CInput::Update();
    EXPECT_EQ(Player(0).KeyState(1), CKeyState::Pressed);
}


// A click on a box not taken yet, as the GUI will judge it once it reads the input: a release
// there after a press there, the press waiting or held since it was read. A press alone, held or
// dragged off, is none. Looking reads nothing.
TEST_F(Input, AClickInABoxIsSeenWithoutReadingItAndAPressAloneIsNone)
{
    const U32 mouse = AddMouse();
    const auto clicked = [] { return CInput::LeftClickWaitingIn(100, 10, 120, 30); };
    const auto at = [&](S32 x, S32 y) { source.SetCursor(x, y); };
    at(110, 20);
    EXPECT_FALSE(clicked());
    Push(MouseRecord(mouse, 0x1));
    EXPECT_FALSE(clicked());
    Push(MouseRecord(mouse, 0x2));
    EXPECT_TRUE(clicked());
    EXPECT_EQ(source.Waiting(), 2u);
    // Read in one tick, the press latches first and the release in the next tick.
    CInput::Update();
    EXPECT_EQ(source.Waiting(), 0u);
    EXPECT_EQ(Player(0).KeyState(1), CKeyState::Pressed);
    EXPECT_TRUE(clicked());
    CInput::Update();
    EXPECT_FALSE(clicked());

    // Held on the box once read, wherever the cursor goes; the release there completes it, also
    // after a way off the box and back.
    Push(MouseRecord(mouse, 0x1));
    CInput::Update();
    EXPECT_FALSE(clicked());
    at(300, 300);
    EXPECT_FALSE(clicked());
    at(119, 29);
    Push(MouseRecord(mouse, 0x2));
    EXPECT_TRUE(clicked());
    CInput::Update();
    EXPECT_FALSE(clicked());

    // Dragged off and released there, held or waiting, the press makes no click.
    Push(MouseRecord(mouse, 0x1));
    CInput::Update();
    at(300, 300);
    Push(MouseRecord(mouse, 0x2));
    EXPECT_FALSE(clicked());
    CInput::Update();
    EXPECT_FALSE(clicked());
    CInput::Update();
    at(110, 20);
    Push(MouseRecord(mouse, 0x1));
    at(300, 300);
    EXPECT_FALSE(clicked());
    Push(MouseRecord(mouse, 0x2));
    EXPECT_FALSE(clicked());
    CInput::Update();
    CInput::Update();

    // A press beside the box makes no click there, wherever the release comes; nor does the
    // right button, nor a press left beside the box before its release.
    at(120, 20);
    Push(MouseRecord(mouse, 0x1));
    EXPECT_FALSE(clicked());
    CInput::Update();
    at(110, 20);
    Push(MouseRecord(mouse, 0x2));
    EXPECT_FALSE(clicked());
    Push(MouseRecord(mouse, 0x4));
    Push(MouseRecord(mouse, 0x8));
    EXPECT_FALSE(clicked());
    CInput::Update();
    Push(MouseRecord(mouse, 0x1));
    Push(MouseRecord(mouse, 0x2));
    at(99, 20);
    EXPECT_FALSE(clicked());
    CInput::Update();
    EXPECT_EQ(source.Waiting(), 0u);
}

TEST_F(Input, SystemCombinationsFireOnceEach)
{
    const U32 kb = AddKeyboard();
    // Ctrl+Alt+Delete, held.
    Key(kb, 0x11, true);
    Key(kb, 0x12, true);
    Key(kb, 0x2E, true, true);
    CInput::Update();
    EXPECT_TRUE(CInput::TakeSystemCombo());
    EXPECT_FALSE(CInput::TakeSystemCombo());
    // Only a new key-down of all three fires it again.
    Key(kb, 0x2E, false, true);
    Key(kb, 0x2E, true, true);
    CInput::Update();
    EXPECT_FALSE(CInput::TakeSystemCombo());
    for (U16 vk : {U16(0x11), U16(0x12)})
        Key(kb, vk, true);
    CInput::Update();
    EXPECT_TRUE(CInput::TakeSystemCombo());
    // Windows+L with the right Windows key.
    Key(kb, 0x5C, true);
    Key(kb, 'L', true);
    CInput::Update();
    EXPECT_TRUE(CInput::TakeSystemCombo());
    EXPECT_FALSE(CInput::TakeSystemCombo());
}

// Alt+F4 that reaches the program is the window's close command, once per press of F4.
TEST_F(Input, AltF4PostsTheWindowsCloseCommandOncePerPress)
{
    PlatMessage message;
    while (PlatWindow::PeekOnly(PlatMsg::SysCommand, message)) {
    }
    const U32 kb = AddKeyboard();
    Key(kb, 0x73, true); // F4 alone
    Key(kb, 0x73, false);
    CInput::Update();
    EXPECT_FALSE(PlatWindow::PeekOnly(PlatMsg::SysCommand, message));
    Key(kb, 0x12, true);
    Key(kb, 0x73, true);
    Key(kb, 0x73, true); // the key's repeat
    CInput::Update();
    ASSERT_TRUE(PlatWindow::PeekOnly(PlatMsg::SysCommand, message));
    EXPECT_EQ(message.wParam, U64(PlatSysCommand::Close));
    EXPECT_FALSE(PlatWindow::PeekOnly(PlatMsg::SysCommand, message));
    Key(kb, 0x73, false);
    Key(kb, 0x73, true);
    CInput::Update();
    EXPECT_TRUE(PlatWindow::PeekOnly(PlatMsg::SysCommand, message));
    Key(kb, 0x73, false);
    Key(kb, 0x12, false);
    CInput::Update();
}

// Alt+F4 and the exit key not read yet are seen as a close exactly when reading them closes:
// Alt+F4 makes the window's close command, the exit key goes down as the GUI takes it. Looking
// reads nothing.
TEST_F(Input, ACloseByKeysIsSeenWithoutReadingItAsReadingItWouldClose)
{
    constexpr U16 Alt = 0x12, Ctrl = 0x11, F4 = 0x73, Esc = 0x1B;
    constexpr U32 EscCode = 14;
    struct Row
    {
        const char* what;
        U32 modifiers;                 // of the exit key, Escape; NoKey: none assigned
        std::vector<std::pair<U16, BIT>> read, waiting;
        BIT closes;
        BIT otherKeyboard = false;     // the waiting keys come from a keyboard player 0 does not own
        BIT held = false;              // the system keys are held
    };
    const Row rows[] = {
        {"F4 alone", 0, {}, {{F4, true}}, false},
        {"F4 with Alt read", 0, {{Alt, true}}, {{F4, true}}, true},
        {"Alt and F4 waiting", 0, {}, {{Alt, true}, {F4, true}}, true},
        {"F4 before Alt", 0, {}, {{F4, true}, {Alt, true}}, false},
        {"Alt released before F4", 0, {{Alt, true}}, {{Alt, false}, {F4, true}}, false},
        {"a repeat of a read Alt+F4", 0, {{Alt, true}, {F4, true}}, {{F4, true}}, false},
        {"Alt+F4 on another keyboard", 0, {}, {{Alt, true}, {F4, true}}, true, true},
        {"the exit key", 0, {}, {{Esc, true}, {Esc, false}}, true},
        {"the exit key with Alt held too", 0, {{Alt, true}}, {{Esc, true}}, true},
        {"a repeat of a read exit key", 0, {{Esc, true}}, {{Esc, true}}, false},
        {"the exit key again soon: a double press", 0, {{Esc, true}, {Esc, false}}, {{Esc, true}}, false},
        {"the exit key on another keyboard", 0, {}, {{Esc, true}}, false, true},
        {"no exit key assigned", NoKey, {}, {{Esc, true}}, false},
        {"the exit key while system keys are held", 0, {}, {{Esc, true}}, false, false, true},
        {"the exit key without its Ctrl", 2, {}, {{Esc, true}}, false},
        {"the exit key with Ctrl read", 2, {{Ctrl, true}}, {{Esc, true}}, true},
        {"the exit key with Ctrl waiting", 2, {}, {{Ctrl, true}, {Esc, true}}, true},
        {"the exit key, then its Ctrl, in one tick", 2, {}, {{Esc, true}, {Ctrl, true}}, true},
        {"the exit key after its Ctrl's release", 2, {{Ctrl, true}}, {{Ctrl, false}, {Esc, true}}, false},
        {"a release only", 0, {{Esc, true}}, {{Esc, false}}, false},
    };
    const U32 kb = AddKeyboard();
    const U32 other = AddKeyboard("\\\\?\\HID#VID_0004&PID_0004#3&4&0000#{linux}");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CInput::Exit();
        PlatMessage m;
        while (PlatWindow::Peek(m)) {
        }
        (void)DeleteFileAt(CInput::DeviceMapFileName());
        ASSERT_EQ(CInput::Init(1), 0);
        if (r.modifiers != NoKey)
            CInput::SetSysKey(0, EscCode, r.modifiers);
        CInput::HoldSysKeys(r.held);
        // Player 0 takes the first keyboard; the Shift tap links it and presses nothing else.
        Tap(kb, 0x10);
        CInput::Update();
        for (auto [vk, down] : r.read)
            Key(kb, vk, down);
        CInput::Update();
        while (PlatWindow::Peek(m)) {
        }
        for (auto [vk, down] : r.waiting)
            Key(r.otherKeyboard ? other : kb, vk, down);
        const std::size_t waiting = source.Waiting();
        EXPECT_EQ(CInput::CloseKeyWaiting(0), r.closes);
        EXPECT_EQ(source.Waiting(), waiting);
        CInput::Update();
        const BIT exitKeyDown = CInput::KeyStateEx(EscCode, 0) == CKeyState::Pressed &&
                                CInput::SysKeyState(0) == CKeyState::Pressed;
        EXPECT_EQ(exitKeyDown || PlatWindow::PeekOnly(PlatMsg::SysCommand, m), r.closes);
        EXPECT_FALSE(CInput::CloseKeyWaiting(0));
        CInput::HoldSysKeys(false);
    }
}

TEST_F(Input, FirstPlayerKeyAndDefaultSystemKeys)
{
    const U32 kb = AddKeyboard();
    Key(kb, 0x12, true);
    CInput::Update();
    CInput::FirstPlayerKey(47, 2);
    CInput::FirstPlayerKey(19, 2);
    EXPECT_EQ(CInput::KeyState(47, 0), CKeyState::Held);
    EXPECT_EQ(CInput::KeyState(19, 0), CKeyState::Held);
    EXPECT_EQ(CInput::KeyTime(19, 0), CKeyState::NeverPressed);
    EXPECT_EQ(CInput::FirstPlayerKey(200, 2), 0); // no code there
    EXPECT_EQ(CInput::FirstPlayerKey(1, 2), 0);   // no mouse linked
    EXPECT_EQ(CInput::KeyState(1, 0), 0);

    CInput::SetSysKey(0, 14, 7);
    CInput::DefaultSysKeys();
    const U32 codes[8] = {255, 26, 255, 255, 56, 56, 255, 255};
    for (U32 n = 0; n < 8; ++n)
        EXPECT_EQ(CInput::SysKeyCode(n), codes[n]) << n;
    EXPECT_EQ(CInput::SysKeyModifiers(), U64(4) << 12);
}

TEST_F(Input, NothingIsParsedAfterExit)
{
    const U32 kb = AddKeyboard();
    CInput::Exit();
    Key(kb, 'A', true);
    CInput::PumpRawInput_();
    CInput::OnDeviceChange(PlatRawInput::DeviceArrival);
    EXPECT_EQ(CInput::AttachedCount(), 0u);
    EXPECT_EQ(CInput::Player(0), nullptr);
    EXPECT_EQ(CInput::KeyText(false, 0), "");
    EXPECT_EQ(CInput::Key(74, 0), 0);
    ASSERT_EQ(CInput::Init(1), 0);
}

TEST_F(Input, RefusedRegistrationFailsStartUp)
{
    CInput::Exit();
    source.RefuseRegistration(true);
    EXPECT_EQ(CInput::Init(1), 1);
    EXPECT_FALSE(CInput::IsInitialised());
    EXPECT_EQ(CInput::Player(0), nullptr);
    source.RefuseRegistration(false);
    ASSERT_EQ(CInput::Init(1), 0);
    EXPECT_TRUE(source.IsRegistered());
}

TEST_F(Input, TheAttachedListStaysSortedForBisection)
{
    std::mt19937 random(7);
    std::vector<U32> handles;
    for (INT i = 0; i < 40; ++i) {
        // Handles from the source's counter, made to spread over all eight digits.
        PlatRawInput::ScriptedSource::Device d;
        d.type = 1;
        d.name = "kbd" + std::to_string(i);
        handles.push_back(source.AddDevice(d));
    }
    std::shuffle(handles.begin(), handles.end(), random);
    for (U32 h : handles)
        Key(h, 'A', false);
    CInput::Update();
    ASSERT_EQ(CInput::AttachedCount(), 40u);
    for (U32 i = 1; i < 40; ++i)
        EXPECT_LT(CInput::AttachedDevice(i - 1)->Id(), CInput::AttachedDevice(i)->Id());
    for (U32 h : handles)
        EXPECT_EQ(CInput::FindDevice_(h)->Handle(), h);
    EXPECT_EQ(CInput::FindDevice_(0xFFFFFFFF), nullptr);
    const S32 index = CInput::FindDeviceIndex_(1, "kbd7");
    ASSERT_GE(index, 0);
    EXPECT_EQ(CInput::AttachedDevice(U32(index))->Name(), "kbd7");
    EXPECT_EQ(CInput::FindDeviceIndex_(0, "kbd7"), -1);
    EXPECT_EQ(CInput::DeviceName_(handles[0]), CInput::FindDevice_(handles[0])->Name());
    EXPECT_EQ(CInput::DeviceName_(1), "");
}

TEST(RawRecords, ThePlatformsRecordsHaveTheDocumentedLayout)
{
    EXPECT_EQ(PlatRawInput::MakeKeyRecord(5, 'A', 0x1E, true, true), KeyRecord(5, 'A', true, true, 0x1E));
    EXPECT_EQ(PlatRawInput::MakeKeyRecord(5, 0x10, 0x36, false, false), KeyRecord(5, 0x10, false, false, 0x36));
    EXPECT_EQ(PlatRawInput::MakeMouseRecord(6, 0x405, -120, -3, 7, true), MouseRecord(6, 0x405, -3, 7, -120, true));
    const std::vector<U08> report = {1, 2, 3};
    EXPECT_EQ(PlatRawInput::MakeHidRecord(7, report.data(), 3), HidRecord(7, report));
}
