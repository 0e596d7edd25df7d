#include "Platform/PlatMessageBox.h"
#include "Platform/PlatMessageBoxBackend.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "Support/TopLevelWindows.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <sys/select.h>

namespace
{
constexpr const char* Caption = "QUILM box under test";

// The top-level window whose name is the caption, or 0.
Window FindBox(Display* display) { return toplevel::FindNamed(display, Caption); }

// Waits for the next event of the connection, up to `seconds`.
BIT WaitForEvent(Display* display, int seconds)
{
    if (XPending(display))
        return true;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    timeval timeout{seconds, 0};
    return select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &timeout) > 0;
}

// What the closed hook met, on the box's thread: its calls, and whether the box still showed.
struct HookSeen
{
    int calls = 0;
    BIT onScreen = false;
    BIT boxShowed = false;
};
HookSeen Seen;
void RecordTheHook(S64, BIT onScreen)
{
    ++Seen.calls;
    Seen.onScreen = onScreen;
    if (Display* own = XOpenDisplay(nullptr)) {
        const Window box = FindBox(own);
        XWindowAttributes a{};
        Seen.boxShowed = box && XGetWindowAttributes(own, box, &a) && a.map_state == IsViewable;
        XCloseDisplay(own);
    }
}

// The box once it shows with its buttons drawn (their frames are black at the buttons' top row,
// `x` a column of the first), or 0.
Window WaitForDrawnBox(Display* display, int x(int width))
{
    const XErrorHandler previous = XSetErrorHandler(toplevel::IgnoreError);
    Window drawn = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !drawn && std::chrono::steady_clock::now() < deadline;) {
        const Window box = FindBox(display);
        XWindowAttributes a{};
        if (!box || !XGetWindowAttributes(display, box, &a) || a.map_state != IsViewable)
            continue;
        if (XImage* image = XGetImage(display, box, x(a.width), a.height - 16 - 26, 1, 1, AllPlanes, ZPixmap)) {
            if ((XGetPixel(image, 0, 0) & 0xFFFFFF) == 0)
                drawn = box;
            XDestroyImage(image);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return drawn;
}
} // namespace

// The closed hook forgets the input a box took: it runs once, while the answered box still
// shows, so nothing done after the box has gone from the screen can be taken for the box's. By a
// click on OK, on the question's Yes, and by the box's close from outside.
TEST(PlatMessageBoxX11, TheClosedHookRunsOnceWhileTheAnsweredBoxStillShows)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "display cannot be opened";
    ::unsetenv("QUILM_HEADLESS");
    PlatSetMessageBoxClosedHook(&RecordTheHook);
    const auto click = [&](Window box, int x, int y) {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(display, box, DefaultRootWindow(display), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    };
    const struct
    {
        const char* name;
        BIT question;
        int (*button)(int width); // a column of the first button
        std::function<void(Window, const XWindowAttributes&)> answer;
        S32 answered;
    } rows[] = {
        {"OK clicked", false, [](int w) { return w / 2; },
         [&](Window box, const XWindowAttributes& a) { click(box, a.width / 2, a.height - 16 - 13); }, 0},
        {"Yes clicked", true, [](int w) { return (w - 2 * 80 - 16) / 2 + 40; },
         [&](Window box, const XWindowAttributes& a) { click(box, (a.width - 2 * 80 - 16) / 2 + 40, a.height - 16 - 13); }, 1},
        {"closed from outside", false, [](int w) { return w / 2; },
         [&](Window box, const XWindowAttributes&) { toplevel::SendCloseRequest(display, box); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Seen = {};
        auto shown = std::async(std::launch::async, [&] {
            if (row.question)
                return PlatAskMessageBox("Answered in a test?", Caption);
            PlatShowMessageBox("Answered in a test.", Caption);
            return S32(0);
        });
        const Window box = WaitForDrawnBox(display, row.button);
        XWindowAttributes a{};
        if (!box || !XGetWindowAttributes(display, box, &a)) {
            ADD_FAILURE() << "the box never showed";
            break;
        }
        row.answer(box, a);
        const BIT ended = shown.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!ended)
            XDestroyWindow(display, box);
        ASSERT_TRUE(ended) << "the box was not answered";
        EXPECT_EQ(shown.get(), row.answered);
        EXPECT_EQ(Seen.calls, 1);
        EXPECT_TRUE(Seen.onScreen);
        EXPECT_TRUE(Seen.boxShowed) << "the hook ran after the box had gone";
    }
    PlatSetMessageBoxClosedHook(nullptr);
    XCloseDisplay(display);
}

TEST(PlatMessageBoxX11, OpensAndClosesWithItsWindow)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "display cannot be opened";
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    auto shown = std::async(std::launch::async, [] {
        return PlatCreateX11MessageBox()->show("A test of the box.\r\nSecond line\tafter a tab.", Caption);
    });

    Window box = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!box && std::chrono::steady_clock::now() < deadline) {
        if (WaitForEvent(display, 1)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        box = FindBox(display);
    }
    ASSERT_NE(box, 0u) << "the box never appeared";

    toplevel::SendCloseRequest(display, box);

    const BIT closed = shown.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!closed)
        XDestroyWindow(display, box); // ends the box's loop, so the test can finish
    XCloseDisplay(display);
    ASSERT_TRUE(closed) << "the box did not close with its window";
    EXPECT_TRUE(shown.get());
}

TEST(PlatMessageBoxX11, ACloseSignalEndsTheBoxAndStaysQueued)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "display cannot be opened";
    PlatWindow::InstallCloseSignals();
    auto shown = std::async(std::launch::async, [] { return PlatCreateX11MessageBox()->show("Closed by a signal.", Caption); });
    Window box = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !box && std::chrono::steady_clock::now() < deadline;)
        box = FindBox(display);
    ASSERT_NE(box, 0u) << "the box never appeared";
    EXPECT_EQ(shown.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    std::raise(SIGTERM);
    const BIT closed = shown.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!closed)
        XDestroyWindow(display, box);
    ASSERT_TRUE(closed) << "the box did not end on the close request";
    EXPECT_TRUE(shown.get());
    // The request is still there for the main loop, and a box shown now ends at once.
    EXPECT_TRUE(PlatWindow::CloseRequested());
    EXPECT_TRUE(PlatCreateX11MessageBox()->show("Already closing.", Caption));
    PlatMessage message;
    ASSERT_TRUE(PlatWindow::Peek(message));
    EXPECT_EQ(message.id, PlatMsg::Close);
    EXPECT_FALSE(PlatWindow::CloseRequested());
    // Taken by the main loop, the signal still ends the program: the shut-down's boxes go to the
    // log and answer at once, with no one left to click them; a question's answer is no.
    ::unsetenv("QUILM_HEADLESS");
    auto later = std::async(std::launch::async, [] {
        PlatShowMessageBox("Said in the log.", Caption);
        return PlatAskMessageBox("Asked in the log?", Caption);
    });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a box waits for a person";
    EXPECT_EQ(later.get(), 0);
    EXPECT_EQ(FindBox(display), 0u);
    XCloseDisplay(display);
}
