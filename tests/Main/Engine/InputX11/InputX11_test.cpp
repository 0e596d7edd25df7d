// The input manager over the platform's own raw-input source on a private X server: XTest keys,
// clicks, motion and wheel buttons reach CInput::Update as key states and typed text, nothing
// arrives without the focus, and a source that refuses registration ends start-up with
// application error 4.
#include "Fwk/FilePaths.h"
#include "Fwk/SErrorInfo.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInput.h"
#include "Platform/PlatRawInput.h"
#include "Platform/PlatWindow.h"
#include "Support/PrivateXServer.h"
#include "Support/TempConfigHome.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
// X key codes of the server's standard layout. (Xlib's KeyCode type hides the input key codes
// here: only CInput.h is included.)
constexpr unsigned KeyA = 38, KeyShiftL = 50, KeyF = 41;

class XInputEngine : public TempConfigHomeTest
{
protected:
    static void SetUpTestSuite() { server = new PrivateXServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        TempConfigHomeTest::SetUp();
        if (!server->Running())
            GTEST_SKIP() << "no Xvfb";
        display = XOpenDisplay(server->Name().c_str());
        ASSERT_NE(display, nullptr);
        const Window root = DefaultRootWindow(display);
        window = XCreateSimpleWindow(display, root, 10, 10, 100, 100, 0, 0, 0);
        other = XCreateSimpleWindow(display, root, 300, 10, 100, 100, 0, 0, 0);
        XMapWindow(display, window);
        XMapWindow(display, other);
        Focus(window);
        Drain();
        (void)DeleteFileAt(CInput::DeviceMapFileName());
        ASSERT_EQ(CInput::Init(window), 0);
        started = true;
    }
    void TearDown() override
    {
        if (started)
            CInput::Exit();
        (void)DeleteFileAt(CInput::DeviceMapFileName());
        if (display)
            XCloseDisplay(display);
        Drain();
        TempConfigHomeTest::TearDown();
    }

    static void Drain()
    {
        PlatMessage m;
        while (PlatWindow::Peek(m)) {
        }
    }
    void Focus(Window w)
    {
        XSetInputFocus(display, w, RevertToNone, CurrentTime);
        XSync(display, False);
    }
    void Press(unsigned keycode, BIT down)
    {
        XTestFakeKeyEvent(display, keycode, down, CurrentTime);
        XSync(display, False);
    }
    void Click(unsigned button)
    {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }
    // Runs ticks until the condition holds; X delivers events on its own time.
    template <class Condition>
    static BIT TickUntil(Condition done, INT ms = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            CInput::Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    static PrivateXServer* server;
    Display* display = nullptr;
    Window window = 0, other = 0;
    BIT started = false;
};
PrivateXServer* XInputEngine::server = nullptr;
} // namespace

TEST_F(XInputEngine, KeysReachTheTicksAsStatesAndText)
{
    Press(KeyA, true);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(74, 0) == 1; }));
    EXPECT_NE(CInput::LinkedDeviceName(0, 1), "NULL"); // the first active keyboard is player 0's
    CInput::Update();
    EXPECT_EQ(CInput::KeyState(74, 0), 2);
    Press(KeyA, false);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(74, 0) == 3; }));
    EXPECT_EQ(CInput::KeyText(false, 0), "a");

    // Shift held since an earlier tick types the capital.
    Press(KeyShiftL, true);
    ASSERT_TRUE(TickUntil([] { return CInput::Key(45, 0) == 1 && CInput::Key(50, 0) == 1; }));
    Press(KeyA, true);
    Press(KeyA, false);
    Press(KeyShiftL, false);
    std::string text;
    ASSERT_TRUE(TickUntil([&] { return (text += CInput::KeyText(false, 0)) == "A"; }));
    ASSERT_TRUE(TickUntil([] { return CInput::Key(45, 0) == 0; }));
}

TEST_F(XInputEngine, ClicksMotionAndWheelButtons)
{
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 40, 50);
    XSync(display, False);
    Click(1);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(1, 0) == 1; }));
    EXPECT_EQ(CInput::Key(128, 0), 40);
    EXPECT_EQ(CInput::Key(129, 0), 50);
    S32 x = 0, y = 0;
    EXPECT_TRUE(CInput::Position(&x, &y, 0));
    EXPECT_EQ(x, 40);
    const S32 rawX = CInput::Key(130, 0), rawY = CInput::Key(131, 0);
    XTestFakeRelativeMotionEvent(display, 5, -3, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(TickUntil([&] { return CInput::Key(130, 0) != rawX; }));
    EXPECT_EQ(CInput::Key(130, 0), rawX + 5);
    EXPECT_EQ(CInput::Key(131, 0), rawY - 3);
    Click(4);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(7, 0) == 1; }));
    Click(5);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(6, 0) == 1; }));
    Click(3);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(2, 0) == 1; }));
}

// A window that takes button presses holds the pointer from the press to the release (an implicit
// grab): the release and the motion in between still arrive.
TEST_F(XInputEngine, AButtonHeldOverAWindowThatTakesPressesIsReleased)
{
    XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 40, 50);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(1, 0) == 2; }));
    XTestFakeMotionEvent(display, DefaultScreen(display), 60, 70, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(TickUntil([] { return CInput::Key(128, 0) == 60 && CInput::Key(129, 0) == 70; }));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(TickUntil([] { return CInput::KeyState(1, 0) == 3; }));
}

TEST_F(XInputEngine, NothingArrivesWithoutTheFocus)
{
    Focus(other);
    Press(KeyF, true);
    Press(KeyF, false);
    EXPECT_FALSE(TickUntil([] { return CInput::AttachedCount() > 0; }, 300));
    Focus(window);
    Press(KeyF, true);
    Press(KeyF, false);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyText(false, 0) == "f"; }));
}

TEST_F(XInputEngine, ARefusedRegistrationEndsStartUpWithError4)
{
    CInput::Exit();
    started = false;
    XCloseDisplay(display);
    display = nullptr;
    // Windowed, whatever a settings file left behind by an earlier run says.
    const std::filesystem::path settings = GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".ini";
    std::ofstream(settings) << "[Video]\nMode=0\n";
    PlatRawInput::ScriptedSource refusing;
    refusing.RefuseRegistration(true);
    PlatRawInput::SetSource(&refusing);
    ::testing::internal::CaptureStderr();
    const INT result = CMain::Init({GetModuleFilePath()});
    const std::string log = ::testing::internal::GetCapturedStderr();
    PlatRawInput::SetSource(nullptr);
    std::filesystem::remove(settings);
    if (result == CMain::OtherInstanceRunning)
        GTEST_SKIP() << "another instance of the program is running";
    EXPECT_EQ(result, INT(AppErrorInputInit));
    EXPECT_NE(log.find("Something went wrong!!"), std::string::npos) << log;
    EXPECT_NE(log.find("INIT_InputInit"), std::string::npos) << log;
    EXPECT_NE(log.find("There was a problem initializing the input routines!!"), std::string::npos);
    EXPECT_EQ(log.find("CMain::Init() SUCCESSFUL"), std::string::npos);
    EXPECT_NE(log.find("CMain::Exit() COMPLETED"), std::string::npos);
    EXPECT_FALSE(CInput::IsInitialised());
}

// What was pressed with the focus is let go when its release comes without it, and a key held when
// the focus goes is let go then; a button pressed with the focus moves the pointer keys until
// it is let go, wherever the focus went.
TEST_F(XInputEngine, ReleasesArriveWithoutTheFocus)
{
    Press(KeyA, true);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(74, 0) == 1; }));
    Focus(other);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(74, 0) == 3; })) << "the key held when the focus went";
    Press(KeyA, false);
    Focus(window);
    Press(KeyF, true);
    Press(KeyF, false);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(79, 0) == 3; }));
    EXPECT_EQ(CInput::KeyState(74, 0), 0);

    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 40, 50);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(1, 0) == 2; }));
    Focus(other);
    XTestFakeMotionEvent(display, DefaultScreen(display), 350, 60, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(TickUntil([] { return CInput::Key(128, 0) == 350 && CInput::Key(129, 0) == 60; }));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(TickUntil([] { return CInput::KeyState(1, 0) == 3; }));
    // Without a button held and without the focus, a press stays the other window's.
    Click(1);
    EXPECT_FALSE(TickUntil([] { return CInput::KeyState(1, 0) == 1; }, 300));
}

// A warp moves the pointer without a raw event (what `xdotool mousemove` does): the cursor keys
// follow it all the same.
TEST_F(XInputEngine, TheCursorFollowsAWarp)
{
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 40, 50);
    XSync(display, False);
    Click(1);
    ASSERT_TRUE(TickUntil([] { return CInput::KeyState(1, 0) == 1; }));
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 70, 80);
    XSync(display, False);
    EXPECT_TRUE(TickUntil([] { return CInput::Key(128, 0) == 70 && CInput::Key(129, 0) == 80; }));
}
