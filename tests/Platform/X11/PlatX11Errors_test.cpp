// Protocol errors on the program's own connections on a real X server; skipped without one.
#include <gtest/gtest.h>

// After the test framework: Xlib defines names such as None as macros.
#include "Platform/X11/PlatX11Errors.h"

#include <cstdlib>

namespace
{
int PassedOn = 0;
int CountError(Display*, XErrorEvent*)
{
    ++PassedOn;
    return 0;
}

// A request about a window that does not exist, answered with BadWindow.
void LowerMissingWindow(Display* display)
{
    XLowerWindow(display, Window(0x1FFFFFFF));
    XSync(display, False);
}
} // namespace

// An error on an ignored connection reaches no handler; another connection's still reaches the
// handler that was there before, and so does the first one's once it is no longer ignored.
TEST(X11Errors, OnlyTheProgramsOwnConnectionsAreQuiet)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        GTEST_SKIP() << "no DISPLAY";
    Display* ours = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(ours && other);
    const XErrorHandler before = XSetErrorHandler(CountError);

    PlatX11IgnoreErrorsOn(ours);
    LowerMissingWindow(ours);
    EXPECT_EQ(PassedOn, 0);
    LowerMissingWindow(other);
    EXPECT_EQ(PassedOn, 1);

    PlatX11StopIgnoringErrorsOn(ours);
    LowerMissingWindow(ours);
    EXPECT_EQ(PassedOn, 2);

    XCloseDisplay(other);
    XCloseDisplay(ours);
    XSetErrorHandler(before);
}
