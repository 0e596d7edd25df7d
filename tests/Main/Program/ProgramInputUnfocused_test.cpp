// The real program as it meets a user without a window manager: nobody gives its window the
// focus, which follows the pointer; the pointer moves by absolute XTest motion and by warps (what
// `xdotool mousemove` does). Hover and drags follow it, an edge dragged out beyond the window
// resizes it, a key let go with the pointer outside is let go, and text typed faster than the
// program's ticks keeps its case. Every wait is for what the screen shows, with a deadline.
#include "Support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/input-event-codes.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// After the test framework: the X headers define macros it must not see.
#include "GuiShowcase.h"
#include "ProgramHarness.h"

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The main window's top-left corner on the screen (512 x 512, centred on 800 x 600).
constexpr int OX = showcase::Left, OY = showcase::Top;

// How the pointer is moved: XTest's absolute motion, or a warp, which makes no raw event.
enum class Motion
{
    XTestAbsolute,
    Warp,
};

// The screen rectangle the program's window covers: the bounding box of what is not desktop.
struct Bounds
{
    int left = -1, top = -1, right = -1, bottom = -1;
    int Width() const { return right - left; }
};

class ProgramUnfocused : public ProgramOnScreenTest
{
protected:
    void TearDown() override
    {
        if (outside)
            XDestroyWindow(display, outside);
        ProgramOnScreenTest::TearDown();
    }

    // Starts the program with the focus following the pointer, as with no window manager, and
    // waits until its window shows the pixel the test names (the first frame is drawn).
    void StartUnfocused(const std::function<bool()>& shown)
    {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        Start();
        ASSERT_TRUE(WaitForLine("CEngine::RunLoop() BEGIN")) << Log();
        ASSERT_TRUE(WaitFor(shown, "the first frame")) << Log();
    }

    void MoveOnScreen(int x, int y, Motion how = Motion::XTestAbsolute)
    {
        if (how == Motion::Warp)
            XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
        else
            XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
    }
    // Positions are the main window's.
    void Move(int x, int y, Motion how = Motion::XTestAbsolute) { MoveOnScreen(OX + x, OY + y, how); }
    void Button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XSync(display, False);
    }
    void Key(unsigned long keysym, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down, CurrentTime);
        XSync(display, False);
    }
    void Click(int x, int y, Motion how = Motion::XTestAbsolute)
    {
        Move(x, y, how);
        Button(true);
        Button(false);
    }

    // Looks at the screen until the test holds, at most 10 s, however loaded the machine is.
    bool WaitFor(const std::function<bool()>& holds, const char* what)
    {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(10ms)) {
            screen = CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh);
            if (holds())
                return true;
        }
        const Bounds b = WindowBounds();
        ADD_FAILURE() << "timed out waiting for " << what << "; the window covers " << b.left << ", " << b.top << " to "
                      << b.right << ", " << b.bottom << " (kept as unfocused-timeout.png)";
        Keep("unfocused-timeout.png");
        return false;
    }
    std::uint32_t At(int x, int y) const { return screen[std::size_t(y) * std::size_t(sw) + std::size_t(x)] & 0xFFFFFF; }
    std::uint32_t Win(int x, int y) const { return At(OX + x, OY + y); }
    // The bounding box of the pixels that are not the desktop's (the screen's corner, outside the
    // window's shape).
    Bounds WindowBounds() const
    {
        const std::uint32_t desktop = At(0, 0);
        Bounds b;
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                if (At(x, y) != desktop) {
                    if (b.left < 0 || x < b.left)
                        b.left = x;
                    if (b.top < 0)
                        b.top = y;
                    b.right = std::max(b.right, x + 1);
                    b.bottom = y + 1;
                }
        return b;
    }
    void Keep(const char* name) const
    {
        const int w = std::min(sw, 900), h = std::min(sh, 640);
        std::vector<std::uint32_t> part;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                part.push_back(At(x, y));
        showcase::SavePng(part, w, h, (fs::path(QUILM_GUI_SCREENSHOT).parent_path() / name).string());
    }

    // A window of the test over the desktop beside the program's: the pointer there is outside
    // the program's window, and the test's window learns of the pointer and the keys.
    void OpenOutside()
    {
        outside = XCreateSimpleWindow(display, DefaultRootWindow(display), 900, 700, 300, 300, 0, 0, 0x405060);
        XSelectInput(display, outside, EnterWindowMask | KeyPressMask | KeyReleaseMask);
        XMapRaised(display, outside);
        XSync(display, False);
    }
    // Waits until the test's window got an event of the type.
    bool OutsideGot(int type, const char* what)
    {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(5ms)) {
            XEvent event;
            while (XCheckWindowEvent(display, outside, EnterWindowMask | KeyPressMask | KeyReleaseMask, &event))
                if (event.type == type)
                    return true;
        }
        ADD_FAILURE() << "the test's window got no " << what;
        return false;
    }

    // Presses at (x, y) of the main window and carries the pointer in `steps` steps of (dx, dy),
    // then lets go. `moved` reads how far the window has moved or grown, in steps. The press
    // may share its tick with the steps sent before the window first answers (a drag starts
    // where the pointer is on the press's tick), so until then a step waits briefly and goes on;
    // from then on the window follows every step, give or take the one in flight. Returns the
    // steps the drag started behind the pointer.
    int DragInSteps(int x, int y, int dx, int dy, int steps, Motion how, const std::function<int()>& moved)
    {
        Move(x, y, how);
        Button(true);
        int behind = -1;
        for (int k = 1; k <= steps; ++k) {
            Move(x + dx * k, y + dy * k, how);
            if (behind < 0) {
                if (WaitBriefly([&] { return moved() > 0; }))
                    behind = k - moved();
                continue;
            }
            EXPECT_TRUE(WaitFor(
                [&] {
                    const int m = moved();
                    return m == k - behind || m == k - behind + 1;
                },
                "the window to follow the step"))
                << k;
        }
        Button(false);
        EXPECT_GE(behind, 0) << "the window never followed";
        return behind;
    }
    bool WaitBriefly(const std::function<bool()>& holds)
    {
        for (auto until = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(10ms)) {
            screen = CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh);
            if (holds())
                return true;
        }
        return false;
    }

    std::vector<std::uint32_t> screen;
    ::Window outside = 0;
};

class HoverAndDrag : public ProgramUnfocused, public ::testing::WithParamInterface<Motion>
{
};

// A click opens File (its menu's dark edge at (4, 55)); the pointer resting on Config opens
// Config instead (hover); a click on the strip closes the menus; the caption dragged 120 right
// and 60 down carries the window with it, step by step.
TEST_P(HoverAndDrag, FollowThePointerMovedAbsolutely)
{
    const Motion how = GetParam();
    StartUnfocused([&] { return Win(300, 10) != At(0, 0); });
    Click(22, 33, how);
    ASSERT_TRUE(WaitFor([&] { return Win(4, 55) == 0x151515u; }, "the File menu"));
    Move(70, 33, how);
    ASSERT_TRUE(WaitFor([&] { return Win(44, 80) == 0x151515u && Win(4, 55) != 0x151515u; }, "the Config menu on hover"));
    Keep(how == Motion::Warp ? "unfocused-hover-warp.png" : "unfocused-hover-xtest.png");
    Click(70, 33, how);
    ASSERT_TRUE(WaitFor([&] { return Win(44, 80) != 0x151515u; }, "the menus closed"));

    const Bounds before = WindowBounds();
    ASSERT_EQ(before.left, OX);
    constexpr int Steps = 6, DX = 20, DY = 10;
    const int behind = DragInSteps(300, 10, DX, DY, Steps, how, [&] {
        const Bounds b = WindowBounds();
        return b.top - before.top == DY * ((b.left - OX) / DX) ? (b.left - OX) / DX : -1;
    });
    ASSERT_TRUE(WaitFor([&] { return WindowBounds().left == OX + DX * (Steps - behind); }, "the dragged window"));
    Keep(how == Motion::Warp ? "unfocused-drag-warp.png" : "unfocused-drag-xtest.png");
    const Bounds after = WindowBounds();
    EXPECT_EQ(after.top, before.top + DY * (Steps - behind));
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_LE(behind, 2);
}

INSTANTIATE_TEST_SUITE_P(ProgramUnfocused, HoverAndDrag, ::testing::Values(Motion::XTestAbsolute, Motion::Warp),
                         [](const auto& info) { return info.param == Motion::Warp ? "Warp" : "XTestAbsolute"; });

// The right edge pressed and dragged 120 pixels out, the pointer soon over the desktop, widens
// the window; the release there ends the resize, so the next click (on File, which opens) leaves
// the size alone.
TEST_F(ProgramUnfocused, AnEdgeDraggedOutwardResizesTheWindow)
{
    StartUnfocused([&] { return Win(300, 10) != At(0, 0); });
    // A click on File, which opens, then on the strip again: the GUI answers the pointer.
    Click(22, 33);
    ASSERT_TRUE(WaitFor([&] { return Win(4, 55) == 0x151515u; }, "the File menu"));
    Click(22, 33);
    ASSERT_TRUE(WaitFor([&] { return Win(4, 55) != 0x151515u; }, "the menu closed"));
    const Bounds before = WindowBounds();
    ASSERT_EQ(before.Width(), 512);
    // Pressed on the edge and moved 2 pixels out, still on it: the drag starts inside the window
    // whether the press is read on the tick of that step or before it (then the window grows by
    // 2 at once).
    Move(508, 256);
    Button(true);
    Move(510, 256);
    (void)WaitBriefly([&] { return WindowBounds().right == before.right + 2; });
    constexpr int Steps = 6, DX = 20;
    for (int k = 1; k <= Steps; ++k) {
        Move(510 + DX * k, 256);
        ASSERT_TRUE(WaitFor(
            [&] {
                const int grown = WindowBounds().right - before.right;
                return grown >= DX * (k - 1) && grown <= DX * k + 2;
            },
            "the edge to follow the pointer"))
            << k;
    }
    Button(false);
    ASSERT_TRUE(WaitFor(
        [&] {
            const int grown = WindowBounds().right - before.right;
            return grown == DX * Steps || grown == DX * Steps + 2;
        },
        "the widened window"));
    const Bounds widened = WindowBounds();
    Keep("unfocused-resized.png");
    EXPECT_EQ(widened.left, before.left);

    Click(22, 33);
    ASSERT_TRUE(WaitFor([&] { return Win(4, 55) == 0x151515u; }, "the File menu"));
    const Bounds later = WindowBounds();
    EXPECT_EQ(later.left, widened.left);
    EXPECT_EQ(later.right, widened.right);
}

// A window of edit boxes: one to type into, one to move the keyboard's box to (so the first
// shows no caret), and two showing what the first must show.
const char* const EditMarkup = "<qtml>\n<lang=English>\n</lang>\n<theme=Carbon>\n"
                               "<font=N12 lucid=7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX default/>\n"
                               "<color=back bg=0xFF203040 fg=0xFF203040/>\n"
                               "<color=field bg=0xFF102030 fg=0xFFF0C000/>\n"
                               "</theme>\n<win=$main dw=512 dh=512>\n"
                               "<rectfill l=0 r=0 t=0 b=0 color=back/>\n"
                               "<edit=sink x=40 y=20 w=300 h=14 font=N12 color=field text=\"\"/>\n"
                               "<edit=typed x=40 y=60 w=300 h=14 font=N12 color=field text=\"\"/>\n"
                               "<edit=fast x=40 y=100 w=300 h=14 font=N12 color=field text=\"Ab1!\"/>\n"
                               "<edit=after x=40 y=140 w=300 h=14 font=N12 color=field text=\"Ab\"/>\n"
                               "<edit=crossed x=40 y=180 w=300 h=14 font=N12 color=field text=\"b\"/>\n"
                               "<edit=layout x=40 y=220 w=300 h=14 font=N12 color=field text=\"zyZ\"/>\n"
                               "</win>\n</qtml>\n";
constexpr std::uint32_t Field = 0x102030, Back = 0x203040;
constexpr int BoxX = 40, BoxW = 300, BoxH = 14, SinkY = 20, TypedY = 60, FastY = 100, AfterY = 140, CrossedY = 180,
              LayoutY = 220;

class TypedText : public ProgramUnfocused
{
protected:
    void SetUp() override
    {
        ProgramUnfocused::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fs::create_directories(folder / "RavenGUI");
        std::ofstream(folder / "RavenGUI/rgui2.qtml") << EditMarkup;
        StartUnfocused([&] { return Inked(FastY) > 0; });
    }
    // Pixels of a box's row that are neither its field nor the window's back: the text and caret.
    int Inked(int y) const
    {
        int n = 0;
        for (int row = y; row < y + BoxH; ++row)
            for (int x = BoxX - 4; x < BoxX + BoxW; ++x)
                n += Win(x, row) != Field && Win(x, row) != Back;
        return n;
    }
    // The text a box's row shows: its glyphs' pixels (blends of the yellow ink, never the caret's
    // or a frame's grey) from the first of them on, colours and all.
    static bool Glyph(std::uint32_t p) { return (p >> 16 & 0xFF) > (p & 0xFF) + 40 && (p >> 8 & 0xFF) > (p & 0xFF); }
    std::vector<std::uint32_t> Text(int y) const
    {
        int first = -1;
        for (int x = BoxX - 4; x < BoxX + BoxW && first < 0; ++x)
            for (int row = y; row < y + BoxH && first < 0; ++row)
                if (Glyph(Win(x, row)))
                    first = x;
        std::vector<std::uint32_t> ink;
        for (int x = std::max(first, 0); first >= 0 && x < BoxX + BoxW; ++x)
            for (int row = y; row < y + BoxH; ++row)
                if (Glyph(Win(x, row)))
                    ink.insert(ink.end(), {std::uint32_t(x - first), std::uint32_t(row - y), Win(x, row)});
        return ink;
    }
    // Whether the typed box shows the text of the box at `y`.
    bool TypedShows(int y) const { return Text(TypedY) == Text(y); }
    // Whether the typed box's caret stands at the end of the text of the box at `y`, or beyond:
    // all of that text has been typed.
    bool TypedReached(int y) const
    {
        const auto grey = [](std::uint32_t p) {
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            return p != Field && p != Back && std::abs(r - g) < 24 && std::abs(g - b) < 24;
        };
        int end = -1;
        for (int x = BoxX; x < BoxX + BoxW; ++x)
            for (int row = y; row < y + BoxH; ++row)
                if (Glyph(Win(x, row)))
                    end = x;
        // The caret: the first column grey nearly all the way down (the box's last row is grey
        // throughout, and glyphs have grey edges).
        for (int x = BoxX; x < BoxX + BoxW; ++x) {
            int n = 0;
            for (int row = TypedY; row < TypedY + BoxH - 1; ++row)
                n += grey(Win(x, row));
            if (n >= BoxH - 4)
                return x + 2 >= end;
        }
        return false;
    }
    // A click into the typed box gives it the caret.
    void FocusTyped()
    {
        Click(BoxX + 150, TypedY + 7);
        ASSERT_TRUE(WaitFor([&] { return Inked(TypedY) > 0 && Inked(SinkY) == 0; }, "the caret in the typed box"));
        caretInk = Inked(TypedY);
    }
    // The keyboard moves to the sink, so the typed box shows its text alone.
    void Unfocus()
    {
        Click(BoxX + 150, SinkY + 7);
    }
    int caretInk = 0;
};

// "Ab1!" typed by XTest with no pause at all, so that Shift and the keys it changes reach the
// program within a tick, arrives as "Ab1!".
TEST_F(TypedText, TextTypedFasterThanTheTicksKeepsItsCase)
{
    FocusTyped();
    Key(XK_Shift_L, true), Key(XK_a, true), Key(XK_a, false), Key(XK_Shift_L, false);
    Key(XK_b, true), Key(XK_b, false), Key(XK_1, true), Key(XK_1, false);
    Key(XK_Shift_L, true), Key(XK_1, true), Key(XK_1, false), Key(XK_Shift_L, false);
    // All of it before the click away: a key read in the click's tick types into the other box.
    ASSERT_TRUE(WaitFor([&] { return TypedReached(FastY); }, "the typed text"));
    Unfocus();
    EXPECT_TRUE(WaitFor([&] { return TypedShows(FastY); }, "\"Ab1!\" in the typed box"));
    Keep("unfocused-typed-fast.png");
}

// Shift pressed in the window types "A"; the pointer goes out over the desktop (a window of the
// test there sees it come) and Shift is let go there; back in the window, "b" types a small b:
// Shift is not held afterwards.
TEST_F(TypedText, AKeyLetGoWithThePointerOutsideIsNotHeldAfterwards)
{
    OpenOutside();
    FocusTyped();
    Key(XK_Shift_L, true), Key(XK_a, true), Key(XK_a, false);
    ASSERT_TRUE(WaitFor([&] { return Inked(TypedY) > caretInk + 5; }, "the \"A\""));
    MoveOnScreen(1000, 800);
    ASSERT_TRUE(OutsideGot(EnterNotify, "pointer"));
    Key(XK_Shift_L, false);
    ASSERT_TRUE(OutsideGot(KeyRelease, "release of Shift"));
    const int inked = Inked(TypedY);
    Move(BoxX + 200, TypedY + 7);
    Key(XK_b, true), Key(XK_b, false);
    ASSERT_TRUE(WaitFor([&] { return Inked(TypedY) != inked; }, "the \"b\""));
    Unfocus();
    EXPECT_TRUE(WaitFor([&] { return TypedShows(AfterY); }, "\"Ab\" in the typed box"));
    Keep("unfocused-key-let-go-outside.png");
}
// In one batch, read by the program in one pump: the pointer goes out over the test's window, "x"
// is typed there, the pointer comes back, "b" is typed, and the pointer goes out again. Each key
// goes where the pointer was when it was pressed: the typed box shows "b".
TEST_F(TypedText, KeysTypedBetweenCrossingsOfOnePumpGoWhereThePointerWas)
{
    OpenOutside();
    FocusTyped();
    const int screen = DefaultScreen(display);
    const auto key = [&](unsigned long keysym) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    };
    XTestFakeMotionEvent(display, screen, 1000, 800, CurrentTime);
    key(XK_x);
    XTestFakeMotionEvent(display, screen, OX + BoxX + 200, OY + TypedY + 7, CurrentTime);
    key(XK_b);
    XTestFakeMotionEvent(display, screen, 1000, 800, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(OutsideGot(KeyRelease, "\"x\""));
    ASSERT_TRUE(WaitFor([&] { return Inked(TypedY) > caretInk; }, "the \"b\""));
    Unfocus();
    EXPECT_TRUE(WaitFor([&] { return TypedShows(CrossedY); }, "\"b\" in the typed box"));
    Keep("unfocused-keys-between-crossings.png");
}
// The keyboard's layout set to German while the program runs: the keys that type "z", "y" and,
// with Shift, "Z" there (the US keyboard's Y and Z keys) type "zyZ".
TEST_F(TypedText, LetterKeysFollowTheLayoutInForce)
{
    struct Layout
    {
        ~Layout() { (void)std::system("setxkbmap us"); }
    } restored;
    FocusTyped();
    ASSERT_EQ(std::system("setxkbmap de"), 0) << "setxkbmap (x11-xkb-utils) could not set the layout";
    // The key codes as the new layout has them, on a connection that never read the old one.
    Display* fresh = XOpenDisplay(nullptr);
    ASSERT_NE(fresh, nullptr);
    const KeyCode z = XKeysymToKeycode(fresh, XK_z), y = XKeysymToKeycode(fresh, XK_y);
    XCloseDisplay(fresh);
    ASSERT_EQ(z, KEY_Y + 8) << "the German layout puts z on the US keyboard's Y key";
    const auto tap = [&](KeyCode code) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    };
    tap(z), tap(y);
    Key(XK_Shift_L, true), tap(z), Key(XK_Shift_L, false);
    ASSERT_TRUE(WaitFor([&] { return TypedReached(LayoutY); }, "three letters typed on the German layout"));
    Unfocus();
    EXPECT_TRUE(WaitFor([&] { return TypedShows(LayoutY); }, "\"zyZ\" in the typed box"));
    Keep("unfocused-german-layout.png");
}
} // namespace
