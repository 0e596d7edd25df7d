#include "Platform/PlatMessageBox.h"
#include "Platform/PlatMessageBoxBackend.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Support/TopLevelWindows.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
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
} // namespace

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
