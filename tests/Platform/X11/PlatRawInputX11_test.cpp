// Keyboards and mice of the Linux raw-input source on a private X server, driven by XTest: the
// records that key presses, motion and buttons make, the focus gate, key repeats and devices
// that come and go.
#include "Platform/Linux/PlatPadsHidraw.h"
#include "Platform/PlatWindow.h"
#include "Support/FakeClock.h"
#include "Support/PrivateXServer.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace
{
using namespace PlatRawInput;
// Clock ticks in a millisecond, the unit in which the fake clock is advanced.
constexpr U64 Ms = PlatClock::Frequency / 1000;

// The fields of a keyboard record that the tests compare, taken out of its header and body by
// AsKey.
struct Key
{
    U32 device;
    U16 virtualKey, makeCode, flags;
    U32 message;
};
struct Mouse
{
    U32 device;
    U16 flags, buttonFlags;
    // Signed, so that a wheel step down reads as -120 and not as 65416.
    std::int16_t buttonData;
    S32 x, y;
};

class XInput : public ::testing::Test
{
protected:
    // One server serves all tests of the suite, so its state outlasts a test: Num Lock, the
    // layout, the pointer and the focus. A test that changes the lock or the layout has to put it
    // back.
    static void SetUpTestSuite() { server = new PrivateXServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // A skip here leaves display null, and TearDown still runs; that is why it checks the
        // pointer.
        if (!server->Running())
            GTEST_SKIP() << "no Xvfb";
        display = XOpenDisplay(server->Name().c_str());
        ASSERT_NE(display, nullptr);
        const Window root = DefaultRootWindow(display);
        // The two windows lie side by side, at columns 10 to 109 and 300 to 399, so the pointer is
        // never over both.
        window = XCreateSimpleWindow(display, root, 10, 10, 100, 100, 0, 0, 0);
        other = XCreateSimpleWindow(display, root, 300, 10, 100, 100, 0, 0, 0);
        XMapWindow(display, window);
        XMapWindow(display, other);
        XSync(display, False);
        // Only after the mapping: giving the focus to a window that is not viewable is an X error.
        Focus(window);
        PlatMessage m;
        // The message queue belongs to the process and not to the fixture, so what an earlier test
        // left would be counted as this one's.
        while (PlatWindow::Peek(m)) {
        }
        // In HID's numbering, page 1 with usage 6 is the keyboard and with usage 2 the mouse.
        const Registration classes[] = {{1, 6, RegisterNoLegacy | RegisterAppKeys}, {1, 2, 0}};
        ASSERT_TRUE(source.Register(classes, 2, window));
        // Pumps for 50 ms and drops the records, so that nothing from the set-up reaches a test's
        // counts.
        Collect(0, 50);
    }

    void TearDown() override
    {
        // The source goes first, because closing the display destroys the window it was registered
        // with.
        source.Close();
        if (display)
            XCloseDisplay(display);
    }

    void Focus(Window w)
    {
        XSetInputFocus(display, w, RevertToNone, CurrentTime);
        // Waits until the server has carried out the change, so that the next key or pump meets
        // the new focus.
        XSync(display, False);
    }

    void Press(unsigned keycode, BIT down)
    {
        XTestFakeKeyEvent(display, keycode, down, CurrentTime);
        XSync(display, False);
    }
    void Tap(unsigned keycode)
    {
        Press(keycode, true);
        Press(keycode, false);
    }
    // Makes two records for an ordinary button, one for the wheel buttons 4 and 5, and none for
    // button 6.
    void Click(unsigned button)
    {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }

    // Pumps until `count` records arrived or the time is up; the records' bytes.
    std::vector<std::vector<U08>> Collect(std::size_t count, int waitMs = 2000)
    {
        std::vector<std::vector<U08>> records;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        // Pumps at least once, even with no time to wait. The limit runs on the steady clock, so
        // it also ends while a test holds its fake clock still.
        do {
            source.Pump();
            PlatMessage m;
            // Takes input messages only. Device changes stay queued, and DevicesComeAndGo reads
            // them after its Collect.
            while (PlatWindow::PeekOnly(PlatMsg::Input, m)) {
                U32 size = 0;
                // The first call has no buffer, copies nothing and returns 0, but sets size. The
                // second fills the buffer and returns the bytes written.
                EXPECT_EQ(source.GetData(m.lParam, nullptr, size), 0u);
                std::vector<U08> bytes(size);
                EXPECT_EQ(source.GetData(m.lParam, bytes.data(), size), size);
                records.push_back(std::move(bytes));
            }
            // A count of 0 never ends the loop early, which is what proves that nothing arrives.
            // With another count the result may hold more than asked for, since the messages of a
            // pump are all taken before this check; callers therefore compare the exact size.
            if (records.size() >= count && count > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return records;
    }

    static Key AsKey(const std::vector<U08>& bytes)
    {
        KeyboardRecord r{};
        EXPECT_EQ(bytes.size(), sizeof r);
        // A failed size check does not stop the test, so the copy takes the smaller size. A short
        // record leaves the remaining fields zero.
        std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        EXPECT_EQ(r.header.type, TypeKeyboard);
        return {r.header.device, r.keyboard.virtualKey, r.keyboard.makeCode, r.keyboard.flags, r.keyboard.message};
    }
    static Mouse AsMouse(const std::vector<U08>& bytes)
    {
        MouseRecord r{};
        EXPECT_EQ(bytes.size(), sizeof r);
        std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        EXPECT_EQ(r.header.type, TypeMouse);
        return {r.header.device, r.mouse.flags, r.mouse.buttonFlags, std::int16_t(r.mouse.buttonData), r.mouse.lastX, r.mouse.lastY};
    }

    // Asks for the length first and then for the characters. The length has no terminating zero in
    // it, as the tests compare the whole string with a literal.
    std::string Name(U32 handle)
    {
        U32 size = 0;
        source.DeviceInfo(handle, InfoKind::Name, nullptr, size);
        std::string name(size, '\0');
        source.DeviceInfo(handle, InfoKind::Name, name.data(), size);
        return name;
    }

    static PrivateXServer* server;
    Display* display = nullptr;
    Window window = 0, other = 0;
    // Declared before source, which is built with its path: the folder exists first and is removed
    // last.
    TempFolder dev{"quilm-dev"};
    SystemSource source{dev.Path().string()};
};
PrivateXServer* XInput::server = nullptr;

// X key codes of a standard layout: evdev codes plus 8.
constexpr unsigned KeyA = 38, KeyShiftL = 50, KeyShiftR = 62, KeyCtrlR = 105, KeyHome = 110, KeyKp7 = 79, KeyNumLock = 77;

TEST_F(XInput, KeysBecomeKeyboardRecords)
{
    Tap(KeyA);
    Press(KeyShiftL, true);
    Tap(KeyA);
    Press(KeyShiftL, false);
    Tap(KeyShiftR);
    Tap(KeyCtrlR);
    Tap(KeyHome);
    // Five taps make two records each, and the press and release of the left Shift one each: 12.
    const std::vector<std::vector<U08>> records = Collect(12);
    ASSERT_EQ(records.size(), 12u);
    struct Expect
    {
        U16 virtualKey, makeCode, flags;
        U32 message;
    };
    // For the plain keys the make code is the X key code less 8: A is 38 - 8 = 30, or 0x1E, and
    // the left Shift 50 - 8 = 42, or 0x2A. Both Shifts share virtual key 0x10, so only the make
    // code tells them apart. The right Ctrl and Home are told from the keys that share their make
    // codes by E0.
    const Expect expected[] = {
        {'A', 0x1E, 0, KeyDownMessage},       {'A', 0x1E, KeyBreak, KeyUpMessage},
        {0x10, 0x2A, 0, KeyDownMessage},      {'A', 0x1E, 0, KeyDownMessage},
        {'A', 0x1E, KeyBreak, KeyUpMessage},  {0x10, 0x2A, KeyBreak, KeyUpMessage},
        {0x10, 0x36, 0, KeyDownMessage},      {0x10, 0x36, KeyBreak, KeyUpMessage}, // right Shift: no E0
        {0x11, 0x1D, KeyE0, KeyDownMessage},  {0x11, 0x1D, KeyE0 | KeyBreak, KeyUpMessage},
        {0x24, 0x47, KeyE0, KeyDownMessage},  {0x24, 0x47, KeyE0 | KeyBreak, KeyUpMessage},
    };
    const U32 keyboard = AsKey(records[0]).device;
    EXPECT_NE(keyboard, 0u);
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const Key k = AsKey(records[i]);
        EXPECT_EQ(k.device, keyboard);
        EXPECT_EQ(k.virtualKey, expected[i].virtualKey);
        EXPECT_EQ(k.makeCode, expected[i].makeCode);
        EXPECT_EQ(k.flags, expected[i].flags);
        EXPECT_EQ(k.message, expected[i].message);
    }
    // The keyboard is a listed device with its stable name and the X device's name as its text.
    std::vector<DeviceEntry> list;
    source.ListDevices(list);
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const DeviceEntry& e) { return e.handle == keyboard && e.type == TypeKeyboard; }));
    const std::string name = Name(keyboard);
    // The name is built from the X device's name with underscores for its spaces; DeviceText below
    // gives the same name with the spaces kept.
    EXPECT_EQ(name, "\\\\?\\HID#VID_0000&PID_0000&KBD#Virtual_core_XTEST_keyboard#{linux}");
    std::string text;
    EXPECT_TRUE(source.DeviceText(InstancePath(name), "DeviceDesc", text));
    EXPECT_EQ(text, "Virtual core XTEST keyboard");
}

TEST_F(XInput, NumericPadFollowsNumLockAndAltMakesSystemKeys)
{
    Tap(KeyKp7);            // Num Lock off under a fresh server
    Tap(KeyNumLock);
    Tap(KeyKp7);
    // Switches Num Lock off again, as the server is shared with the other tests.
    Tap(KeyNumLock);
    Press(64, true);        // left Alt
    Tap(KeyA);
    Press(64, false);
    // The four taps fill records 0 to 7. Then come Alt down at 8, A down at 9, A up at 10 and Alt
    // up at 11.
    const std::vector<std::vector<U08>> records = Collect(12);
    ASSERT_EQ(records.size(), 12u);
    // The same virtual key as the Home key's; only the missing E0 shows that it came from the
    // numeric pad.
    EXPECT_EQ(AsKey(records[0]).virtualKey, 0x24);    // Home, without E0
    EXPECT_EQ(AsKey(records[0]).flags, 0);
    EXPECT_EQ(AsKey(records[2]).virtualKey, 0x90);    // Num Lock
    EXPECT_EQ(AsKey(records[4]).virtualKey, 0x67);    // numeric pad 7
    EXPECT_EQ(AsKey(records[8]).message, SysKeyDownMessage);   // Alt
    EXPECT_EQ(AsKey(records[9]).message, SysKeyDownMessage);   // A with Alt
    // A's release is still a system key because Alt is down; Alt's own release, the last record,
    // is a plain one.
    EXPECT_EQ(AsKey(records[10]).message, SysKeyUpMessage);
    EXPECT_EQ(AsKey(records[11]).message, KeyUpMessage);       // Alt released
}

TEST_F(XInput, MotionAndButtonsBecomeMouseRecords)
{
    // Puts the pointer at a known place, so that the cursor can be checked at the end: 40 + 5 = 45
    // and 50 - 3 = 47.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 40, 50);
    XSync(display, False);
    XTestFakeRelativeMotionEvent(display, 5, -3, CurrentTime);
    XSync(display, False);
    // X counts the middle button as 2 and the right one as 3, and its 8 and 9 become buttons 4 and
    // 5 in the records. The order here is that of the expected flags below.
    for (unsigned button : {1u, 3u, 2u, 8u, 9u})
        Click(button);
    Click(4);
    Click(5);
    Click(6);   // horizontal scrolling makes nothing
    // One record for the motion, ten for the five buttons and two for the wheel steps make 13.
    const std::vector<std::vector<U08>> records = Collect(13);
    ASSERT_EQ(records.size(), 13u);
    const Mouse motion = AsMouse(records[0]);
    EXPECT_NE(motion.device, 0u);
    EXPECT_EQ(motion.flags, 0);
    EXPECT_EQ(motion.buttonFlags, 0);
    EXPECT_EQ(motion.x, 5);
    EXPECT_EQ(motion.y, -3);
    const U16 buttons[] = {MouseLeftDown, MouseLeftUp, MouseRightDown, MouseRightUp, MouseMiddleDown, MouseMiddleUp,
                           MouseButton4Down, MouseButton4Up, MouseButton5Down, MouseButton5Up};
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Record 0 is the motion, so the buttons start at 1, each with its down at an even i and
        // its up at the next.
        const Mouse m = AsMouse(records[1 + i]);
        EXPECT_EQ(m.device, motion.device);
        EXPECT_EQ(m.buttonFlags, buttons[i]);
        EXPECT_EQ(m.x, 0);
    }
    EXPECT_EQ(AsMouse(records[11]).buttonFlags, MouseWheel);
    // X tells the wheel's direction by the button, 4 or 5; the record tells it by the sign of one
    // step of 120.
    EXPECT_EQ(AsMouse(records[11]).buttonData, 120);
    EXPECT_EQ(AsMouse(records[12]).buttonFlags, MouseWheel);
    EXPECT_EQ(AsMouse(records[12]).buttonData, -120);
    // The cursor as of the pump.
    S32 x = 0, y = 0;
    source.CursorPos(x, y);
    EXPECT_EQ(x, 45);
    EXPECT_EQ(y, 47);
    EXPECT_EQ(Name(motion.device), "\\\\?\\HID#VID_0000&PID_0000&MOU#Virtual_core_XTEST_pointer#{linux}");
}

TEST_F(XInput, NothingArrivesWithoutTheFocus)
{
    Focus(other);
    Tap(KeyA);
    Click(1);
    XTestFakeRelativeMotionEvent(display, 5, 5, CurrentTime);
    XSync(display, False);
    // The count of 0 makes this wait the full 200 ms, so a late record would be caught too.
    EXPECT_TRUE(Collect(0, 200).empty());
    // With the focus back, the next key arrives alone.
    Focus(window);
    Tap(KeyHome);
    const std::vector<std::vector<U08>> records = Collect(2);
    // Exactly two, with Home first: what was typed and clicked without the focus is dropped, not
    // held back until the focus returns.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(AsKey(records[0]).virtualKey, 0x24);
    // A focus that follows the pointer counts while the pointer is over the window.
    Focus(PointerRoot);
    XWarpPointer(display, None, other, 0, 0, 0, 0, 10, 10);
    XSync(display, False);
    // Drops what the warp itself may have made, so that the check below is about the key alone.
    Collect(0, 50);
    Tap(KeyA);
    EXPECT_TRUE(Collect(0, 200).empty());
    XWarpPointer(display, None, window, 0, 0, 0, 0, 10, 10);
    XSync(display, False);
    Collect(0, 50);
    Tap(KeyA);
    EXPECT_EQ(Collect(2).size(), 2u);
}

// The focus moves, or the pointer that the focus follows crosses, between keys that one pump
// reads: each key is judged by the focus as it was at its own press.
TEST_F(XInput, EachKeyOfAPumpMeetsTheFocusOfItsOwnMoment)
{
    struct Case
    {
        const char* what;
        std::function<void()> send;
    };
    const auto warp = [&](Window w) { XWarpPointer(display, None, w, 0, 0, 0, 0, 10, 10); };
    // Unlike Tap, this does not wait for the server, and neither does focus below. No pump runs
    // between the steps, so the source finds the whole sequence at once.
    const auto tap = [&](unsigned keycode) {
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    };
    const auto focus = [&](Window w) { XSetInputFocus(display, w, RevertToNone, CurrentTime); };
    // Both rows end with the window out of focus. A source that judged all keys by the focus at
    // the time of the pump would lose Home, or let A through if the focus were back; only judging
    // each key at its own press gives Home alone.
    const Case cases[] = {
        {"the focus goes away and comes back", [&] { focus(other), tap(KeyA), focus(window), tap(KeyHome), focus(other); }},
        {"the pointer goes out and comes back",
         [&] { focus(PointerRoot), warp(other), tap(KeyA), warp(window), tap(KeyHome), warp(other); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before left the focus or the pointer elsewhere, so each starts again with both
        // on the window.
        Focus(window);
        warp(window);
        XSync(display, False);
        Collect(0, 50);
        c.send();
        XSync(display, False);
        // The warps' motion comes as mouse records: the keys alone.
        std::vector<std::vector<U08>> records = Collect(0, 200);
        std::erase_if(records, [](const std::vector<U08>& r) {
            RecordHeader header{};
            std::memcpy(&header, r.data(), std::min(r.size(), sizeof header));
            return header.type != TypeKeyboard;
        });
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(AsKey(records[0]).virtualKey, 0x24);
        EXPECT_EQ(AsKey(records[0]).message, KeyDownMessage);
        EXPECT_EQ(AsKey(records[1]).message, KeyUpMessage);
    }
    // A key held when the focus goes is let go there, before what follows; its own release,
    // without the focus, is not told.
    Focus(window);
    Collect(0, 50);
    XTestFakeKeyEvent(display, KeyA, True, CurrentTime);
    focus(other);
    XTestFakeKeyEvent(display, KeyA, False, CurrentTime);
    focus(window);
    tap(KeyHome);
    XSync(display, False);
    const std::vector<std::vector<U08>> records = Collect(0, 200);
    // A goes down, and the loss of the focus makes its release. The real release falls while the
    // other window has the focus and adds nothing, then Home goes down and up: four records.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(AsKey(records[0]).virtualKey, 'A');
    EXPECT_EQ(AsKey(records[1]).virtualKey, 'A');
    EXPECT_EQ(AsKey(records[1]).message, KeyUpMessage);
    EXPECT_EQ(AsKey(records[2]).virtualKey, 0x24);
}

// Letter keys take their virtual keys from the layout in force, which may change while the
// source runs; their make codes stay those of the physical keys. A key goes up as it went down.
TEST_F(XInput, LetterKeysFollowTheLayoutAndMakeCodesStayPhysical)
{
    // Sets the layout of the private server through the setxkbmap program and is true only when
    // that exits with 0.
    const auto layout = [&](const char* name) {
        return std::system(("setxkbmap -display " + server->Name() + " " + name).c_str()) == 0;
    };
    // Its destructor also runs when an assertion leaves the test early, so the tests that follow
    // on the shared server find the us layout again.
    struct Restore
    {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] { (void)layout("us"); }};
    constexpr unsigned KeyY = 29, KeyZ = 52, KeyQ = 24, KeySemicolon = 47, KeyM = 58;
    struct Expect
    {
        const char* layout;
        unsigned keycode;
        U16 virtualKey, makeCode;
    };
    // The key code fixes the make code in every row: 29 - 8 = 21, or 0x15, under us and de alike,
    // while the virtual key goes from Y to Z. On the French layout the key at M's place types a
    // comma, hence 0xBC. The last row shows that a change back is followed too.
    const Expect expected[] = {
        {"us", KeyY, 'Y', 0x15},        {"us", KeyZ, 'Z', 0x2C},
        {"de", KeyY, 'Z', 0x15},        {"de", KeyZ, 'Y', 0x2C},       {"de", KeyQ, 'Q', 0x10},
        {"fr", KeyQ, 'A', 0x10},        {"fr", KeySemicolon, 'M', 0x27}, {"fr", KeyM, 0xBC, 0x32},
        {"us", KeyY, 'Y', 0x15},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(std::string(e.layout) + " " + std::to_string(e.keycode));
        ASSERT_TRUE(layout(e.layout)) << "setxkbmap (x11-xkb-utils)";
        Tap(e.keycode);
        const std::vector<std::vector<U08>> records = Collect(2);
        ASSERT_EQ(records.size(), 2u);
        for (const auto& record : records) {
            EXPECT_EQ(AsKey(record).virtualKey, e.virtualKey);
            EXPECT_EQ(AsKey(record).makeCode, e.makeCode);
        }
    }
    // Under de this key would be Z. The release must still say Y, or whoever tracks held keys
    // would see Y stay down and Z go up without a press.
    Press(KeyY, true);
    ASSERT_TRUE(layout("de"));
    Press(KeyY, false);
    const std::vector<std::vector<U08>> records = Collect(2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(AsKey(records[1]).virtualKey, 'Y');
    EXPECT_EQ(AsKey(records[1]).message, KeyUpMessage);
}

TEST_F(XInput, HeldKeysRepeatAtTheServersRate)
{
    // Repeats are timed by this clock, so the test steps to the exact millisecond and need not
    // wait for it.
    FakeClock clock;
    Press(KeyA, true);
    ASSERT_EQ(Collect(1).size(), 1u);
    // This server's rate: 660 ms before the first repeat, then one every 40 ms.
    clock.Advance(659 * Ms);
    EXPECT_TRUE(Collect(0, 20).empty());
    // Reaches 660 ms after the press, and one repeat is due.
    clock.Advance(1 * Ms);
    std::vector<std::vector<U08>> repeats = Collect(0, 20);
    ASSERT_EQ(repeats.size(), 1u);
    EXPECT_EQ(AsKey(repeats[0]).virtualKey, 'A');
    EXPECT_EQ(AsKey(repeats[0]).message, KeyDownMessage);
    clock.Advance(80 * Ms);
    // The 80 ms hold two repeats, at 700 and 740 ms after the press, and a late pump delivers
    // both.
    EXPECT_EQ(Collect(0, 20).size(), 2u);
    Press(KeyA, false);
    const std::vector<std::vector<U08>> up = Collect(1);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(AsKey(up[0]).message, KeyUpMessage);
    // Had the repeat gone on, these 1000 ms would have brought 25 more records.
    clock.Advance(1000 * Ms);
    EXPECT_TRUE(Collect(0, 20).empty());
    // Losing the focus ends a repeat and lets the key go; its own release, without the focus
    // now, is not told again.
    Press(KeyA, true);
    ASSERT_EQ(Collect(1).size(), 1u);
    Focus(other);
    // Well past the 660 ms delay, so a repeat still running would show beside the release.
    clock.Advance(1000 * Ms);
    const std::vector<std::vector<U08>> gone = Collect(1, 20);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(AsKey(gone[0]).message, KeyUpMessage);
    // The release was already told when the focus went; a second one here would be a release
    // without a press.
    Press(KeyA, false);
    EXPECT_TRUE(Collect(0, 20).empty());
    Focus(window);
}

TEST_F(XInput, DevicesComeAndGo)
{
    std::vector<DeviceEntry> before;
    // The server has devices of its own from the start, so the test compares with this list and
    // not with fixed numbers.
    source.ListDevices(before);
    XIAddMasterInfo add{};
    add.type = XIAddMaster;
    add.name = const_cast<char*>("quilm");
    add.send_core = True;
    add.enable = True;
    ASSERT_EQ(XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1), Success);
    XSync(display, False);
    // The pump lets the source notice the new devices. Its messages about them stay in the queue,
    // as Collect takes input records only.
    Collect(0, 200);
    PlatMessage m;
    std::vector<U64> codes;
    while (PlatWindow::PeekOnly(PlatMsg::DeviceChange, m))
        codes.push_back(m.wParam);
    std::vector<DeviceEntry> after;
    source.ListDevices(after);
    ASSERT_EQ(after.size(), before.size() + 2);   // the new master's XTEST keyboard and pointer
    EXPECT_EQ(codes, (std::vector<U64>{DeviceArrival, DeviceArrival}));

    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllMasterDevices, &count);
    int master = 0;
    // The server names the pair after the given name with a suffix, so "quilm" becomes "quilm
    // pointer". Removing the master needs the id of that device.
    for (int i = 0; i < count; ++i)
        if (std::strcmp(info[i].name, "quilm pointer") == 0)
            master = info[i].deviceid;
    XIFreeDeviceInfo(info);
    ASSERT_NE(master, 0);
    XIRemoveMasterInfo remove{};
    remove.type = XIRemoveMaster;
    remove.deviceid = master;
    // Devices attached to the removed master are left floating, so no other master has to be named
    // to take them.
    remove.return_mode = XIFloating;
    ASSERT_EQ(XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1), Success);
    XSync(display, False);
    Collect(0, 200);
    // The loop below appends, so the two arrivals must go first.
    codes.clear();
    while (PlatWindow::PeekOnly(PlatMsg::DeviceChange, m))
        codes.push_back(m.wParam);
    source.ListDevices(after);
    // The list was passed in still holding the earlier entries, so this also shows that
    // ListDevices replaces them and does not append.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(codes, (std::vector<U64>{DeviceRemoveComplete, DeviceRemoveComplete}));
}

TEST_F(XInput, RefusedWithoutAWindowOrADisplay)
{
    // Hides the fixture's window of the same name for the rest of this test.
    SystemSource other(dev.Path().string());
    const Registration keyboard{1, 6, 0};
    // Without a window, keyboards and mice are not served, but registration holds.
    EXPECT_TRUE(other.Register(&keyboard, 1, 0));
    std::vector<DeviceEntry> list;
    other.ListDevices(list);
    EXPECT_TRUE(list.empty());
    // Kept as a copy, because the pointer from getenv need not outlive the setenv below.
    const std::string saved = std::getenv("DISPLAY");
    setenv("DISPLAY", ":999", 1);
    SystemSource third(dev.Path().string());
    // The window is a valid one here, so the refusal comes from the display that cannot be opened.
    EXPECT_FALSE(third.Register(&keyboard, 1, window));
    // Put back for the tests that follow, whose sources find their server through this variable.
    setenv("DISPLAY", saved.c_str(), 1);
}
} // namespace
