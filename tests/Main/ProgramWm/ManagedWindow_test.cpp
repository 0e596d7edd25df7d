// The program under a window manager (openbox) on an X server of the suite's own: it shows only
// its own windows. Its X window is framed without decorations at the screen's origin, no window
// of the manager is drawn over it, its shape follows the GUI's windows, and the main window's
// own caption drags it, its minimise button iconifies the X window through the manager and a
// task bar's activation brings it back. Every wait is for a state the server or the program
// reports, with a deadline.
#include "Support/PrivateXServer.h"
#include "Support/ScreenCapture.h"
#include "Support/ScreenshotPng.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// After the test framework: the X headers define macros it must not see.
#include "Main/Program/ProgramHarness.h"
#include "Support/Openbox.h"

extern char** environ;

namespace
{
using namespace std::chrono_literals;
using namespace programtest;

// The main window: 512 x 512, centred on the 800 x 600 screen assumed at start-up.
constexpr int OX = (800 - 512) / 2, OY = (600 - 512) / 2, MainW = 512;

// Waits until the condition holds; whether it did within the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms))
        if (condition())
            return true;
    return condition();
}

// The suite's X server with openbox managing it; DISPLAY names the server.
class ManagedServer final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        server_ = std::make_unique<PrivateXServer>("1280x1024x24");
        if (!server_->Running())
            return;
        manager = openbox::Spawn();
    }
    void TearDown() override
    {
        openbox::Stop(manager);
        server_.reset();
    }
    static inline pid_t manager = -1;

private:
    std::unique_ptr<PrivateXServer> server_;
};
[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new ManagedServer);

class ManagedWindow : public ProgramOnScreenTest
{
protected:
    void SetUp() override
    {
        ProgramOnScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(ManagedServer::manager, 0) << "openbox did not start";
        XSetErrorHandler(toplevel::IgnoreError);
        const std::string failed = openbox::Ready(display);
        ASSERT_TRUE(failed.empty()) << failed;
    }

    // The program's window wherever the manager put it (a frame's child), or 0.
    Window ClientWindow() const
    {
        return openbox::FindBelowRoot(display, [&](Window window) {
            const WindowProperty owner = ReadWindowProperty(window, "_NET_WM_PID");
            XWindowAttributes a;
            return !owner.values.empty() && owner.values[0] == static_cast<unsigned long>(pid) &&
                   XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
        });
    }
    // The top-level window (the manager's frame) that holds the window.
    Window FrameOf(Window window) const
    {
        const Window root = DefaultRootWindow(display);
        for (;;) {
            const Window parent = openbox::Parent(display, window);
            if (!parent)
                return 0;
            if (parent == root)
                return window;
            window = parent;
        }
    }
    struct Box
    {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Box ScreenBox(Window window) const
    {
        XWindowAttributes a{};
        Window child = 0;
        Box b;
        if (XGetWindowAttributes(display, window, &a))
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &b.x, &b.y, &child);
        b.w = a.width, b.h = a.height;
        return b;
    }
    // The ICCCM state the manager keeps on the window: NormalState, IconicState, or -1.
    long WmState(Window window) const
    {
        const WindowProperty state = ReadWindowProperty(window, "WM_STATE");
        return state.values.empty() ? -1 : long(state.values[0]);
    }

    void MoveOnScreen(int x, int y)
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
        NewFrames();
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XSync(display, False);
        NewFrames();
    }
    // The program samples the pointer once a tick: after each event, waits until the screen has
    // changed twice (the timing strip's counter changes every frame), at most 3 s.
    void NewFrames() const
    {
        std::vector<std::uint32_t> last = Shown();
        int seen = 0;
        for (auto until = std::chrono::steady_clock::now() + 3s; seen < 2 && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(5ms)) {
            std::vector<std::uint32_t> now = Shown();
            if (now != last) {
                ++seen;
                last = std::move(now);
            }
        }
    }
    // A patch of the screen: the caption's title at the main window's place.
    std::vector<std::uint32_t> Patch(int x, int y) const
    {
        return CaptureWindow(DefaultRootWindow(display), x, y, 160, 16);
    }
    void Keep(const char* name) const
    {
        const std::filesystem::path path = std::filesystem::path(QUILM_WM_SCREENSHOTS) / name;
        SaveScreenshotPng(Shown(), sw, sh, path.c_str(), name);
    }
};

TEST_F(ManagedWindow, ShowsOnlyItsOwnWindowsAndItsCaptionDragsMinimisesAndRestores)
{
    // Named with its screen: a program left running by another suite for an earlier server of
    // the same number holds the single-instance name of ":N", not of ":N.0".
    const std::string screen = std::string(DisplayString(display)) + ".0";
    Start(screen.c_str());
    ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
    Window client = 0;
    ASSERT_TRUE(WaitUntil([&] { return (client = ClientWindow()) != 0; })) << "no window of the program";
    XSetInputFocus(display, client, RevertToPointerRoot, CurrentTime);
    XSync(display, False);

    // Undecorated: the manager's frame is the window's own size, both at the screen's origin.
    const Window frame = FrameOf(client);
    ASSERT_NE(frame, 0ul);
    EXPECT_TRUE(WaitUntil([&] {
        const Box f = ScreenBox(frame), c = ScreenBox(client);
        return f.x == 0 && f.y == 0 && c.x == 0 && c.y == 0 && f.w == c.w && f.h == c.h;
    })) << "the frame has decorations or the window is not at the origin";
    const WindowProperty hints = ReadWindowProperty(client, "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.values.size(), 3u);
    EXPECT_EQ(hints.values[0] & 2, 2ul);
    EXPECT_EQ(hints.values[2], 0ul);

    // Nothing of the manager drawn over the window: no mapped top-level above the frame crosses
    // the main window, and the screen there shows what the program's own window holds.
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count));
        bool above = false;
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == frame) {
                above = true;
                continue;
            }
            XWindowAttributes a;
            if (!above || !XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
                continue;
            const bool crosses = a.x < OX + MainW && a.x + a.width > OX && a.y < OY + MainW && a.y + a.height > OY;
            EXPECT_FALSE(crosses) << std::hex << children[i] << " over the program at " << std::dec << a.x << ", "
                                  << a.y << " " << a.width << " x " << a.height;
        }
        if (children)
            XFree(children);
    }
    // The first frame draws the caption's light title at the main window's place.
    const auto lit = [](const std::vector<std::uint32_t>& patch) {
        return std::any_of(patch.begin(), patch.end(), [](std::uint32_t p) {
            return (p >> 16 & 0xFF) > 0xC8 && (p >> 8 & 0xFF) > 0xC8 && (p & 0xFF) > 0xC8;
        });
    };
    ASSERT_TRUE(WaitUntil([&] { return lit(Patch(OX + 24, OY + 4)); })) << "no caption title at the main window's place";
    const std::vector<std::uint32_t> title = Patch(OX + 24, OY + 4);
    EXPECT_TRUE(WaitUntil([&] { return CaptureWindow(client, OX + 24, OY + 4, 160, 16) == Patch(OX + 24, OY + 4); }))
        << "the screen shows something else than the program's window";
    // The window's shape is the GUI's: the desktop shows beside the main window.
    {
        int rects = 0, ordering = 0;
        XRectangle* shape = XShapeGetRectangles(display, client, ShapeBounding, &rects, &ordering);
        int covered = 0;
        for (int i = 0; i < rects; ++i)
            covered += shape[i].width * shape[i].height;
        if (shape)
            XFree(shape);
        EXPECT_GT(rects, 0);
        EXPECT_LT(covered, sw * sh / 2);
    }
    Keep("managed-window.png");

    // The caption drags the main window by (100, 60): its title shows there.
    MoveOnScreen(OX + 300, OY + 12);
    Button(true);
    for (int step = 1; step <= 5; ++step)
        MoveOnScreen(OX + 300 + 20 * step, OY + 12 + 12 * step);
    Button(false);
    EXPECT_TRUE(WaitUntil([&] { return Patch(OX + 124, OY + 64) == title; })) << "the caption did not drag" << Log();
    Keep("managed-window-dragged.png");

    // Its minimise button iconifies the X window through the manager.
    const int bx = OX + 100 + MainW - 44 - 10, by = OY + 60 + 12;
    MoveOnScreen(bx, by);
    Button(true);
    Button(false);
    EXPECT_TRUE(WaitUntil([&] { return WmState(client) == IconicState; })) << "not iconified" << Log();
    XWindowAttributes a;
    EXPECT_TRUE(WaitUntil([&] { return XGetWindowAttributes(display, client, &a) && a.map_state != IsViewable; }));

    // A task bar's activation request brings it back, drawn where it was.
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = client;
    activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2; // from a pager or task bar
    activate.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &activate);
    XSync(display, False);
    EXPECT_TRUE(WaitUntil([&] { return WmState(client) == NormalState; })) << "not restored";
    EXPECT_TRUE(WaitUntil([&] { return Patch(OX + 124, OY + 64) == title; })) << "not drawn again" << Log();
    EXPECT_TRUE(WaitUntil([&] {
        const Box f = ScreenBox(FrameOf(client)), c = ScreenBox(client);
        return f.x == 0 && f.y == 0 && c.x == 0 && c.y == 0;
    })) << "restored elsewhere";
    Keep("managed-window-restored.png");

    kill(pid, SIGTERM);
    const int status = Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Log();
}
} // namespace
