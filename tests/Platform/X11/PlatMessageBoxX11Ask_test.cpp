// The X11 question box: Yes and No, a click on Yes answers yes, closing the box answers no. A
// screenshot of the box is kept.
#include "Fwk/PngStoredWriter.h"
#include "Platform/PlatMessageBoxBackend.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "Support/TopLevelWindows.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr const char* Caption = "QUILM question under test";
// Runs during static initialisation, so Xlib's locking is set up before the test opens its
// connection here and the box opens its own on a second thread.
const Status ThreadsReady = XInitThreads();

// Polls without a pause, because the box is opened by another thread at a moment unknown here.
// After 20 seconds it gives up and returns 0, which the caller has to check.
Window WaitForBox(Display* display)
{
    Window box = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !box && std::chrono::steady_clock::now() < deadline;)
        box = toplevel::FindNamed(display, Caption);
    return box;
}

// The box's pixels once its buttons are drawn (their frames are black at the buttons' top row).
std::vector<U32> WaitForDrawing(Display* display, Window box, int& w, int& h)
{
    std::vector<U32> rgb;
    for (int tries = 0; tries < 100; ++tries) {
        // The pause comes before each grab, so a box that is never drawn costs at least 100 times
        // 50 ms, 5 seconds, before the empty result.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XWindowAttributes a{};
        XGetWindowAttributes(display, box, &a);
        w = a.width, h = a.height;
        XImage* image = XGetImage(display, box, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            continue;
        rgb.clear();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                rgb.push_back(U32(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
        // The numbers repeat the box's layout: two buttons 80 wide and 26 high, 16 apart and 16
        // above the bottom edge. For a box of 400 by 200, top is 158 and yes is (400 - 160 - 16) /
        // 2 + 40 = 152, the middle of the left button.
        const int top = h - 16 - 26, yes = (w - 2 * 80 - 16) / 2 + 40;
        if (top > 0 && rgb[std::size_t(top) * std::size_t(w) + std::size_t(yes)] == 0)
            return rgb;
    }
    return {};
}
} // namespace

TEST(PlatMessageBoxX11Ask, YesByAClickNoByClosing)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ::unsetenv("QUILM_HEADLESS");
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "display cannot be opened";

    // The question blocks until it is answered, so it needs a thread of its own while this one
    // clicks.
    auto asked = std::async(std::launch::async, [] {
        return PlatCreateX11MessageBox()->ask("The game \"Demo\" brings program code of its own:\r\n\r\n"
                                              "    Games/Demo/engine.qlo\r\n\r\nRun it?",
                                              Caption);
    });
    Window box = WaitForBox(display);
    ASSERT_NE(box, 0u) << "the box never appeared";
    int w = 0, h = 0;
    const std::vector<U32> rgb = WaitForDrawing(display, box, w, h);
    ASSERT_FALSE(rgb.empty()) << "the buttons were never drawn";
    std::vector<U32> opaque(rgb);
    // The grab cleared the top byte; without this the picture's pixels would have an alpha of
    // zero.
    for (U32& p : opaque)
        p |= 0xFF000000u;
    // Turns "box.png" into "box-question.png", so the text test's picture under the plain name is
    // not overwritten. The configured name must contain ".png", or replace throws.
    const std::string shot = std::string(QUILM_MESSAGEBOX_SCREENSHOT).replace(
        std::string(QUILM_MESSAGEBOX_SCREENSHOT).rfind(".png"), 4, "-question.png");
    const std::vector<U08> png = EncodeStoredPNG(opaque.data(), U32(w), U32(h), U32(w));
    std::filesystem::create_directories(std::filesystem::path(shot).parent_path());
    std::ofstream(shot, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::cout << "Screenshot of the question: " << shot << "\n";

    // A click on Yes, the left of the two buttons.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, box, DefaultRootWindow(display), (w - 2 * 80 - 16) / 2 + 40, h - 16 - 13, &x, &y,
                          &child);
    // XTest presses wherever the pointer is, so the motion goes first.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // The wait below makes no Xlib call that would send the buffered events.
    XFlush(display);
    const BIT answered = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A future from std::async waits for its task when destroyed, so the box must end before the
    // assertion can leave the test.
    if (!answered)
        XDestroyWindow(display, box);
    ASSERT_TRUE(answered) << "the click on Yes did not answer";
    EXPECT_EQ(asked.get(), 1);

    // Closing the box answers no.
    asked = std::async(std::launch::async, [] { return PlatCreateX11MessageBox()->ask("Run it?", Caption); });
    box = WaitForBox(display);
    ASSERT_NE(box, 0u);
    toplevel::SendCloseRequest(display, box);
    const BIT closed = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!closed)
        XDestroyWindow(display, box);
    XCloseDisplay(display);
    ASSERT_TRUE(closed);
    EXPECT_EQ(asked.get(), 0);
}
