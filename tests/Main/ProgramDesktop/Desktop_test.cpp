// The real program as a person runs it: no QUILM_HEADLESS, so its desktop and message boxes are
// the X11 ones, on an X server of the suite's own, with no window manager and under openbox.
// Every way a person asks to close (close box, File → Exit, the manager's close, Alt+F4, the Exit
// key) ends it in order; during a game the close box brings the list back; the clipboard is
// shared with xclip; the question about a game's own code and a start-up error box are answered
// by clicks, and a SIGTERM ends the program while a box is open; a read-only program folder run
// as another user ends on a signal with no box, and on the close box once the box that says its
// device map could not be written is answered. Every
// wait is for a state the program or the server reports, with a deadline.
#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/LevelBuilder.h"
#include "Fwk/CErrorLog.h"
#include "Fwk/Log.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Program/ScriptGame.h"
#include "Platform/PlatRawInput.h"
#include "Support/PrivateXServer.h"
#include "Support/ScreenCapture.h"
#include "Support/ScreenshotPng.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// After the test framework: the X headers define macros it must not see.
#include "Main/Program/ProgramHarness.h"
#include "Support/Openbox.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The GUI's main window on the 1280 x 1024 screen: 512 x 512, centred on the 800 x 600 screen
// assumed at start-up. Its caption's close box, its File menu and that menu's Exit entry.
constexpr int OX = (800 - 512) / 2, OY = (600 - 512) / 2;
constexpr int CloseX = OX + 496, CloseY = OY + 12;
constexpr int FileX = OX + 20, FileY = OY + 36, ExitX = OX + 40, ExitY = OY + 58;
// Config → Video, its dialog (400 x 250 centred on the screen, its content 392 x 222 inside the
// frame and caption) with the number box of its CPU saving threshold and its Cancel button.
constexpr int ConfigX = OX + 66, VideoY = OY + 98;
constexpr int VideoLeft = (1280 - 400) / 2 + 4, VideoTop = (1024 - 250) / 2 + 24;
constexpr int NumberX = VideoLeft + 192 + 150, NumberY = VideoTop + 84 + 10;
constexpr int CancelX = VideoLeft + 392 - 96 - 40, CancelY = VideoTop + 222 - 8 - 10;
// The sky of the demo game's icon; the list's image box may blend it one step darker.
constexpr std::uint32_t DemoIcon = 0x60A0E8;
// The user a read-only program folder is run as.
constexpr const char* Nobody = "65534";

bool Waited(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    return openbox::Waited(condition, limit);
}

class DesktopServer final : public ::testing::Environment
{
public:
    void SetUp() override { server_ = std::make_unique<PrivateXServer>("1280x1024x24"); }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<PrivateXServer> server_;
};
[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new DesktopServer);

enum class Manager
{
    Bare,
    Openbox
};

class Desktop : public ProgramOnScreenTest, public ::testing::WithParamInterface<Manager>
{
protected:
    void SetUp() override
    {
        ProgramOnScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        XSetErrorHandler(toplevel::IgnoreError);
        const std::string tool = std::string(QUILM_DEMOGAME_PATH) + " " + folder.string() + " > /dev/null";
        ASSERT_EQ(std::system(tool.c_str()), 0);
        if (GetParam() == Manager::Openbox)
            StartOpenbox();
    }
    void TearDown() override
    {
        if (manager > 0) {
            openbox::Stop(manager);
            // What the manager published stays on the root: the next test without one must not
            // find its stale active window.
            if (display) {
                const Window root = DefaultRootWindow(display);
                for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"})
                    XDeleteProperty(display, root, XInternAtom(display, name, False));
                XSync(display, False);
            }
        }
        ProgramOnScreenTest::TearDown();
    }

    void StartOpenbox()
    {
        manager = openbox::Spawn();
        ASSERT_GT(manager, 0) << "openbox is missing";
        const std::string failed = openbox::Ready(display);
        ASSERT_TRUE(failed.empty()) << failed;
    }

    // A viewable window (a frame's child under a manager) the test accepts, or 0.
    template <class Accept>
    Window Viewable(Accept accept) const
    {
        return openbox::FindBelowRoot(display, [&](Window window) {
            XWindowAttributes a;
            return accept(window) && XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
        });
    }
    std::string NameOf(Window window) const
    {
        char* text = nullptr;
        std::string name;
        if (XFetchName(display, window, &text) && text)
            name = text;
        if (text)
            XFree(text);
        return name;
    }
    // The program's main window.
    Window ProgramWindow() const
    {
        return Viewable([&](Window window) {
            const WindowProperty owner = ReadWindowProperty(window, "_NET_WM_PID");
            return !owner.values.empty() && owner.values[0] == static_cast<unsigned long>(pid);
        });
    }
    // A window with that name.
    Window Named(const char* name) const
    {
        return Viewable([&](Window window) { return NameOf(window) == name; });
    }

    // The list's image box may blend an icon's colour one step darker.
    static bool ShowsIcon(std::uint32_t pixel, std::uint32_t icon = DemoIcon)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            const int want = int(icon >> shift & 0xFF), got = int(pixel >> shift & 0xFF);
            if (got > want || got < want - 1)
                return false;
        }
        return true;
    }
    // Waits until the games list shows the game's row (or no longer does); its icon's place.
    std::pair<int, int> WaitForList(bool shown = true, std::chrono::milliseconds limit = 20s,
                                    std::uint32_t icon = DemoIcon) const
    {
        std::pair<int, int> at{-1, -1};
        Waited(
            [&] {
                at = FindPixelRun(Shown(), sw, [icon](std::uint32_t p) { return ShowsIcon(p, icon); });
                return (at.first >= 0) == shown;
            },
            limit);
        return at;
    }
    // A double-click on the row of the icon, its events two frames apart; again while the game
    // has not started (a loaded program may read the two clicks too far apart). Whether it did.
    bool DoubleClickUntil(std::pair<int, int> icon, const std::function<bool()>& started,
                          std::chrono::milliseconds attemptLimit = 3s) const
    {
        Move(icon.first + 32, icon.second + 32);
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (const bool down : {true, false, true, false}) {
                XTestFakeButtonEvent(display, 1, down, CurrentTime);
                XSync(display, False);
                Drawn();
            }
            if (Waited(started, attemptLimit))
                return true;
        }
        return false;
    }
    bool StartGameAt(std::pair<int, int> icon, std::uint32_t colour = DemoIcon) const
    {
        return DoubleClickUntil(icon, [&] { return WaitForList(false, 0ms, colour).first < 0; });
    }

    // Starts the program as a person does and waits for the games list, its window focused.
    void Launch(const std::string& user = {}, const fs::path& errors = {})
    {
        StartAsAPerson(user, errors);
        AwaitTheList();
    }
    // Waits for the started program's window and games list (a row with the icon), and focuses
    // the window; the icon's place in at, when given.
    void AwaitTheList(std::uint32_t icon = DemoIcon, std::pair<int, int>* at = nullptr)
    {
        Window window = 0;
        ASSERT_TRUE(Waited([&] { return (window = ProgramWindow()) != 0; })) << "no program window\n" << Log();
        const std::pair<int, int> place = WaitForList(true, 20s, icon);
        ASSERT_GE(place.first, 0) << "the games list never showed\n" << Log();
        if (at)
            *at = place;
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }

    // After each event, two frames drawn: it has reached a logic tick of its own.
    void Drawn() const { (void)NewFrames(display, 0, 0, sw, sh); }
    void Move(int x, int y) const
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
        Drawn();
    }
    void Click(int x, int y) const
    {
        Move(x, y);
        for (const bool down : {true, false}) {
            XTestFakeButtonEvent(display, 1, down, CurrentTime);
            XSync(display, False);
            Drawn();
        }
    }
    // A click that should end the program: no frames are waited for after its release, from
    // which the end is timed.
    void ClickToClose(int x, int y) const
    {
        Move(x, y);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        Drawn();
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    void Key(KeySym key, bool down) const
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down, CurrentTime);
        XSync(display, False);
    }

    // Alt+F4, each press drawn in a frame; the releases are not waited for (they may end the
    // program).
    void AltF4() const
    {
        Key(XK_Alt_L, true);
        Drawn();
        Key(XK_F4, true);
        Drawn();
        Key(XK_F4, false);
        Key(XK_Alt_L, false);
    }

    // F12 made the Exit key in the program folder's device map, as Config → Input keeps it.
    void MakeF12TheExitKey()
    {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        PlatRawInput::ScriptedSource source;
        PlatRawInput::SetSource(&source);
        ASSERT_EQ(CInput::Init(1), 0);
        CInput::SetSysKey(0, 27, 0); // F12
        CInput::SaveDeviceMap((folder / "QUILM.xdq").string());
        CInput::Exit();
        fs::remove(CInput::DeviceMapFileName());
        PlatRawInput::SetSource(nullptr);
        unsetenv("XDG_CONFIG_HOME");
    }

    // The program's exit status once it has ended within the limit; nothing when it still runs.
    std::optional<int> EndedWithin(std::chrono::milliseconds limit)
    {
        int status = 0;
        const bool ended = Waited([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended)
            return std::nullopt;
        pid = -1;
        return status;
    }
    // Ended in order within the limit: status 0, "EXIT SUCCESSFUL" the log's last line.
    void ExpectAnOrderlyEndWithin(std::chrono::milliseconds limit, const std::string& log = {})
    {
        const std::optional<int> status = EndedWithin(limit);
        ASSERT_TRUE(status) << "still running after " << limit.count() << " ms\n" << (log.empty() ? Log() : log);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        const std::string text = log.empty() ? Log() : ReadText(log);
        EXPECT_TRUE(text.ends_with("\nEXIT SUCCESSFUL\n")) << text.substr(text.size() > 600 ? text.size() - 600 : 0);
    }

    // A part of the screen as shown now.
    std::vector<std::uint32_t> Capture(int x, int y, int w, int h) const
    {
        return CaptureWindow(DefaultRootWindow(display), x, y, w, h);
    }
    // Waits until the part of the screen differs from `from` (or, with `differs` false, shows it
    // again) and has come to rest.
    bool Becomes(int x, int y, int w, int h, const std::vector<std::uint32_t>& from, bool differs = true) const
    {
        return Waited([&] { return (Capture(x, y, w, h) != from) == differs; }) &&
               Settled(display, 0, 0, sw, sh, x, y, w, h, 4);
    }
    // The clipboard's text as another program (xclip) reads it.
    static std::string Clipboard()
    {
        FILE* pipe = popen("xclip -selection clipboard -o 2>/dev/null", "r");
        std::string text;
        if (!pipe)
            return text;
        char buffer[64];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, got);
        pclose(pipe);
        return text;
    }
    // Ctrl and the key, each event a tick of its own.
    void Chord(KeySym key) const
    {
        Key(XK_Control_L, true);
        Drawn();
        Key(key, true);
        Drawn();
        Key(key, false);
        Key(XK_Control_L, false);
        Drawn();
    }

    void Keep(const char* name) const
    {
        const std::string suffix = GetParam() == Manager::Openbox ? "-openbox.png" : ".png";
        const std::string path = (fs::path(QUILM_DESKTOP_SCREENSHOTS) / (std::string("desktop-") + name + suffix)).string();
        SaveScreenshotPng(Shown(), sw, sh, path.c_str(), name);
    }

    pid_t manager = -1;
};

std::string ManagerName(const ::testing::TestParamInfo<Manager>& info)
{
    return info.param == Manager::Openbox ? "UnderOpenbox" : "WithoutAWindowManager";
}

TEST_P(Desktop, TheCloseBoxAtTheGamesListEndsTheProgram)
{
    Launch();
    Keep("games-list");
    ClickToClose(CloseX, CloseY);
    ExpectAnOrderlyEndWithin(3s);
}

TEST_P(Desktop, FileExitEndsTheProgram)
{
    Launch();
    Click(FileX, FileY);
    Keep("file-menu");
    ClickToClose(ExitX, ExitY);
    ExpectAnOrderlyEndWithin(3s);
}

// wmctrl under a manager; without one, the ICCCM message a manager sends.
TEST_P(Desktop, TheWindowManagersCloseEndsTheProgram)
{
    Launch();
    if (GetParam() == Manager::Openbox) {
        ASSERT_EQ(std::system("wmctrl -c 'QUILM Game Engine'"), 0);
    } else {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = ProgramWindow();
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
        XSync(display, False);
    }
    ExpectAnOrderlyEndWithin(3s);
}

// Openbox takes Alt+F4 and closes the window; without a manager the program hears the keys.
TEST_P(Desktop, AltF4EndsTheProgram)
{
    Launch();
    Move(OX + 256, OY + 300);
    AltF4();
    ExpectAnOrderlyEndWithin(3s);
}

// F12, the Exit key, ends the program.
TEST_P(Desktop, TheExitKeyEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(MakeF12TheExitKey());
    Launch();
    Move(OX + 256, OY + 300);
    Key(XK_F12, true);
    Drawn();
    Key(XK_F12, false);
    ExpectAnOrderlyEndWithin(3s);
}

// What another program (xclip) put on the clipboard is pasted into a number box of Config →
// Video, and the box's text copied is what that program reads back.
TEST_P(Desktop, CopyAndPasteWithAnotherProgram)
{
    if (std::system("command -v xclip > /dev/null") != 0)
        GTEST_SKIP() << "xclip is missing";
    Launch();
    // xclip serves the selection from the background until another program takes it.
    ASSERT_EQ(std::system("printf 4321 | xclip -selection clipboard -i > /dev/null 2>&1"), 0);
    ASSERT_TRUE(Waited([&] { return Clipboard() == "4321"; })) << "xclip holds no selection";
    const Atom selection = XInternAtom(display, "CLIPBOARD", False);
    const Window xclip = XGetSelectionOwner(display, selection);
    Click(ConfigX, FileY);
    Click(ConfigX, VideoY);
    Click(NumberX, NumberY);
    Chord(XK_a);
    Chord(XK_v);
    Keep("pasted");
    Chord(XK_a);
    Chord(XK_c);
    // The program owns the selection now, and serves its text to xclip.
    EXPECT_TRUE(Waited([&] { return XGetSelectionOwner(display, selection) != xclip; })) << "nothing was copied";
    EXPECT_EQ(Clipboard(), "4321");
    Click(CancelX, CancelY);
    ClickToClose(CloseX, CloseY);
    ExpectAnOrderlyEndWithin(3s);
}

// With the keyboard nowhere, "7" typed, then the press into the number box of Config → Video,
// then "3", all read in one pump: the box takes the "3", and not the "7" typed before the click.
TEST_P(Desktop, AnEditBoxTakesWhatIsTypedAfterTheClickThatGaveItTheKeyboard)
{
    if (std::system("command -v xclip > /dev/null") != 0)
        GTEST_SKIP() << "xclip is missing";
    Launch();
    Click(ConfigX, FileY);
    Click(ConfigX, VideoY);
    const auto type = [&](KeySym key) {
        Key(key, true);
        Key(key, false);
    };
    // The release a tick later: a press and its release read in one tick make no click.
    type(XK_7);
    XTestFakeMotionEvent(display, DefaultScreen(display), NumberX, NumberY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    type(XK_3);
    XSync(display, False);
    Drawn();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    Drawn();
    Keep("typed-around-the-click");
    Chord(XK_a);
    Chord(XK_c);
    std::string text;
    Waited([&] { return (text = Clipboard()).find('3') != std::string::npos; }, 5s);
    EXPECT_NE(text.find('3'), std::string::npos) << "the box holds \"" << text << "\"";
    EXPECT_EQ(text.find('7'), std::string::npos) << "the box holds \"" << text << "\"";
    Click(CancelX, CancelY);
    ClickToClose(CloseX, CloseY);
    ExpectAnOrderlyEndWithin(3s);
}

TEST_P(Desktop, DuringAGameTheCloseBoxBringsTheListBackAndASecondClickEnds)
{
    Launch();
    const std::pair<int, int> icon = WaitForList();
    ASSERT_GE(icon.first, 0);
    ASSERT_TRUE(StartGameAt(icon)) << Log();
    Keep("game");
    Click(CloseX, CloseY);
    ASSERT_GE(WaitForList().first, 0) << "the list did not come back\n" << Log();
    EXPECT_TRUE(EndedWithin(0ms) == std::nullopt) << "the close box during the game ended the program";
    ClickToClose(CloseX, CloseY);
    ExpectAnOrderlyEndWithin(3s);
}

// Games whose scripts hold each tick as long as the guard lets them (a loop without end, loops of
// steps that each take long): a click on the main window's close box brings the games list back
// within a second of the press, and a second click ends the program; as a person runs it and with
// the stand-in desktop alike.
class DemandingDesktop : public Desktop
{
protected:
    static constexpr std::uint32_t AskIcon = 0xC03070;

    void CloseEachLoop(bool headless)
    {
        for (const DemandingGame& row : LoopsWithoutEnd()) {
            SCOPED_TRACE(row.name);
            fs::remove(folder / "QUILM.log");
            WriteScriptGame(folder, row.source, AskIcon, row.objects, 0, true);
            if (headless)
                Start();
            else
                StartAsAPerson();
            std::pair<int, int> icon{-1, -1};
            ASSERT_NO_FATAL_FAILURE(AwaitTheList(AskIcon, &icon));
            if (!StartGameAt(icon, AskIcon))
                Keep("demanding-not-started");
            ASSERT_TRUE(WaitForList(false, 0ms, AskIcon).first < 0) << "the game did not start\n" << Log();
            ASSERT_FALSE(WaitForAnyLine(row.lines).empty()) << Log();
            Move(CloseX, CloseY);
            const auto pressed = std::chrono::steady_clock::now();
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XSync(display, False);
            Drawn();
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XSync(display, False);
            ASSERT_GE(WaitForList(true, 20s, AskIcon).first, 0) << "the list did not come back\n" << Log();
            const std::chrono::duration<double> back = std::chrono::steady_clock::now() - pressed;
            RecordProperty(std::string(headless ? "headless, " : "as a person, ") + row.name, std::to_string(back.count()));
            EXPECT_LT(back, 1s) << "the list came back " << back.count() << " s after the press";
            EXPECT_TRUE(EndedWithin(0ms) == std::nullopt) << "the close box during the game ended the program";
            ClickToClose(CloseX, CloseY);
            ExpectAnOrderlyEndWithin(3s);
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_P(DemandingDesktop, TheCloseBoxStopsALoopWithinASecondAsAPersonRunsIt) { CloseEachLoop(false); }
TEST_P(DemandingDesktop, TheCloseBoxStopsALoopWithinASecondWithTheStandInDesktop) { CloseEachLoop(true); }

// A game whose start script saves a settings file again and again for seconds, with the picture
// kept moving: a press on the close box dragged off before its release is no click, so the
// script runs to its end and the game goes on; a click there ends the script and brings the list
// back within a second of the press. As a person runs it and with the stand-in desktop alike.
class LongStartDesktop : public DemandingDesktop
{
protected:
    static constexpr int Rounds = 10000;

    bool Marked(const char* name) const { return fs::exists(folder / "Saves" / name); }
    // Starts the game from its row, once, and waits until its start script has begun.
    void StartTheLongStart(bool headless)
    {
        fs::remove_all(folder / "Saves");
        fs::remove(folder / "QUILM.log");
        WriteScriptGame(folder, "(program_constant_value 0)", AskIcon, 1, 0, true, LongStartScript(Rounds));
        if (headless)
            Start();
        else
            StartAsAPerson();
        std::pair<int, int> icon{-1, -1};
        ASSERT_NO_FATAL_FAILURE(AwaitTheList(AskIcon, &icon));
        Move(icon.first + 32, icon.second + 32);
        for (const bool down : {true, false, true, false}) {
            XTestFakeButtonEvent(display, 1, down, CurrentTime);
            XSync(display, False);
            Drawn();
        }
        ASSERT_TRUE(Waited([&] { return Marked("begun.cfg"); })) << "the start script never began\n" << Log();
    }

    void PressDraggedOff(bool headless)
    {
        StartTheLongStart(headless);
        if (HasFatalFailure())
            return;
        Move(CloseX, CloseY);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        Drawn();
        Move(CloseX - 200, CloseY + 200);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        Drawn();
        EXPECT_FALSE(Marked("done.cfg")) << "the start script ended before the press: make it longer";
        ASSERT_TRUE(Waited([&] { return Marked("done.cfg"); }, 120s)) << "the start script lost its end\n" << Log();
        EXPECT_TRUE(EndedWithin(0ms) == std::nullopt) << "the press ended the program";
        EXPECT_TRUE(WaitForList(false, 5s, AskIcon).first < 0) << "the game did not go on\n" << Log();
        Keep(headless ? "long-start-pressed-headless" : "long-start-pressed");
        Click(CloseX, CloseY);
        ASSERT_GE(WaitForList(true, 20s, AskIcon).first, 0) << "the list did not come back\n" << Log();
        ClickToClose(CloseX, CloseY);
        ExpectAnOrderlyEndWithin(3s);
    }

    void ClickEndsIt(bool headless)
    {
        StartTheLongStart(headless);
        if (HasFatalFailure())
            return;
        Drawn();
        Keep(headless ? "long-start-running-headless" : "long-start-running");
        Move(CloseX, CloseY);
        const auto pressed = std::chrono::steady_clock::now();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        Drawn();
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        ASSERT_GE(WaitForList(true, 20s, AskIcon).first, 0) << "the list did not come back\n" << Log();
        const std::chrono::duration<double> back = std::chrono::steady_clock::now() - pressed;
        RecordProperty(headless ? "headless" : "as a person", std::to_string(back.count()));
        EXPECT_LT(back, 1s) << "the list came back " << back.count() << " s after the press";
        EXPECT_FALSE(Marked("done.cfg")) << "the start script ran to its end: make it longer";
        EXPECT_TRUE(EndedWithin(0ms) == std::nullopt) << "the close box during the start ended the program";
        ClickToClose(CloseX, CloseY);
        ExpectAnOrderlyEndWithin(3s);
    }

    // Alt+F4, which no window manager takes, and the Exit key ask to quit as the close box does:
    // the start script ends at once and the game stops, so a second Alt+F4 ends the program, all
    // within a second of the first press and with the script's end never written. Were the keys
    // left waiting for the script's end, both requests would be read in one tick and stop the
    // game only.
    void KeysEndIt(bool headless)
    {
        struct Row
        {
            const char* name;
            std::vector<KeySym> keys; // pressed in order, released in reverse
        };
        const Row rows[] = {{"Alt+F4", {XK_Alt_L, XK_F4}}, {"the Exit key", {XK_F12}}};
        const auto press = [&](const std::vector<KeySym>& keys) {
            for (const KeySym key : keys)
                Key(key, true);
            for (auto key = keys.rbegin(); key != keys.rend(); ++key)
                Key(*key, false);
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            MakeF12TheExitKey();
            StartTheLongStart(headless);
            if (HasFatalFailure())
                return;
            Move(OX + 256, OY + 300);
            const auto pressed = std::chrono::steady_clock::now();
            press(row.keys);
            Drawn();
            press({XK_Alt_L, XK_F4});
            ExpectAnOrderlyEndWithin(3s);
            const std::chrono::duration<double> ended = std::chrono::steady_clock::now() - pressed;
            RecordProperty(std::string(headless ? "headless, " : "as a person, ") + row.name, std::to_string(ended.count()));
            EXPECT_LT(ended, 1s) << "the program ended " << ended.count() << " s after the first press";
            EXPECT_FALSE(Marked("done.cfg")) << "the start script ran to its end";
            if (HasFatalFailure())
                return;
        }
    }
};

TEST_P(LongStartDesktop, AltF4AndTheExitKeyEndTheStartScriptWithinASecond) { KeysEndIt(false); }
TEST_P(LongStartDesktop, AltF4AndTheExitKeyEndTheStartWithTheStandInDesktop) { KeysEndIt(true); }
TEST_P(LongStartDesktop, APressOnTheCloseBoxDraggedOffLeavesTheStartScriptItsEnd) { PressDraggedOff(false); }
TEST_P(LongStartDesktop, APressDraggedOffLeavesTheStartItsEndWithTheStandInDesktop) { PressDraggedOff(true); }
TEST_P(LongStartDesktop, AClickOnTheCloseBoxEndsTheStartScriptWithinASecond) { ClickEndsIt(false); }
TEST_P(LongStartDesktop, AClickEndsTheStartScriptWithinASecondWithTheStandInDesktop) { ClickEndsIt(true); }

// Games that fail with a different text at each call (a counted music handle): one at every tick,
// and one as fast as its script runs. A few error boxes come, each answered, the last saying that
// the rest are not shown; then the game runs on without boxes while its errors go to the log, the
// close box brings the list back within a second of the last OK, and after a second run a SIGTERM
// ends the program within a second. The log stays within its limit and ends with the shut-down's
// lines. As a person runs it (boxes on the screen, answered by clicks) and with the stand-in
// desktop (boxes in the log, answered at once).
class FloodDesktop : public Desktop
{
protected:
    static constexpr std::uint32_t AskIcon = 0x30A0C0;
    static constexpr const char* BoxCaption = "QUILM Engine Error!!";
    static constexpr std::size_t MostBoxes = CErrorLog::HurriedBoxes + 2;

    // Frames the program drew (the whole screen changed), or a box that came first.
    Window BoxOrFrames(int frames) const
    {
        std::vector<std::uint32_t> last = Shown();
        Window box = 0;
        int seen = 0;
        EXPECT_TRUE(Waited([&] {
            if ((box = Named(BoxCaption)) != 0)
                return true;
            std::vector<std::uint32_t> now = Shown();
            if (now != last)
                ++seen, last = std::move(now);
            return seen >= frames;
        })) << "neither a box nor " << frames << " frames in 20 s";
        return box;
    }
    // Clicks the box's OK once it is drawn; the moment of the click. The next box may come at once
    // in a window of the same id: the box is answered once its window has gone or shows another
    // error, above the buttons (a pressed OK changes only itself, and the box answered stays on the
    // screen while the program forgets what it took).
    std::chrono::steady_clock::time_point Answer(Window box, const char* keep)
    {
        constexpr int Buttons = 16 + 26;
        XWindowAttributes a{};
        std::vector<std::uint32_t> face;
        EXPECT_TRUE(Waited([&] {
            if (!XGetWindowAttributes(display, box, &a))
                return false;
            face = CaptureWindow(box, 0, 0, a.width, a.height);
            return !face.empty() && std::any_of(face.begin(), face.end(), [&](std::uint32_t p) { return p != face[0]; });
        })) << "the box was never drawn";
        if (keep)
            Keep(keep);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, box, DefaultRootWindow(display), a.width / 2, a.height - 16 - 13, &x, &y, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        const auto clicked = std::chrono::steady_clock::now();
        const std::vector<std::uint32_t> words(face.begin(), face.begin() + std::ptrdiff_t(a.width) * (a.height - Buttons));
        EXPECT_TRUE(Waited([&] {
            XWindowAttributes now{};
            return !XGetWindowAttributes(display, box, &now) || now.map_state != IsViewable || now.width != a.width ||
                   now.height != a.height || CaptureWindow(box, 0, 0, a.width, a.height - Buttons) != words;
        })) << "the click did not answer the box";
        return clicked;
    }
    // The games list back after a stop, and when it came. The screen under the last box shows
    // the list until the game's next frame, which a game whose ticks each take its scripts' time
    // guard draws up to a second later: with `steady`, the list must show at every look for
    // longer than such a tick, and it came at the first look of that run.
    std::pair<int, int> ListBackForGood(bool steady, std::chrono::steady_clock::time_point& came) const
    {
        const auto listed = [&] { return FindPixelRun(Shown(), sw, [](std::uint32_t p) { return ShowsIcon(p, AskIcon); }); };
        std::pair<int, int> at{-1, -1};
        for (const auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            if ((at = WaitForList(true, 20s, AskIcon)).first < 0)
                return at;
            came = std::chrono::steady_clock::now();
            bool held = true;
            while (steady && held && std::chrono::steady_clock::now() - came < 2500ms)
                held = listed().first >= 0;
            if (held)
                return at;
        }
        return {-1, -1};
    }
    static std::size_t Boxes(const std::string& log)
    {
        std::size_t boxes = 0;
        for (std::size_t at = log.find(std::string("Message box: ") + BoxCaption); at != std::string::npos;
             at = log.find(std::string("Message box: ") + BoxCaption, at + 1))
            ++boxes;
        return boxes;
    }
    // A double-click on the game's row: the game shows, or its first box.
    void StartFlood(std::pair<int, int> icon) const
    {
        // A box may take long to come up on a loaded machine: a second double-click must not
        // land in it.
        EXPECT_TRUE(DoubleClickUntil(
            icon, [&] { return Named(BoxCaption) != 0 || WaitForList(false, 0ms, AskIcon).first < 0; }, 10s))
            << "the game did not start\n" << Log();
    }
    // The boxes of one run, answered, up to the one that ends them (on the stand-in desktop, the
    // `run`-th such box, seen in the log); the moment of its answer.
    std::chrono::steady_clock::time_point AnswerTheBoxes(bool headless, std::size_t run, const char* keep)
    {
        if (headless) {
            EXPECT_TRUE(Waited([&] {
                const std::string log = Log();
                std::size_t ends = 0;
                for (std::size_t at = log.find(CErrorLog::BoxesEndLogged); at != std::string::npos;
                     at = log.find(CErrorLog::BoxesEndLogged, at + 1))
                    ++ends;
                return ends >= run;
            })) << "the boxes did not end\n" << Log();
            return std::chrono::steady_clock::now();
        }
        auto answered = std::chrono::steady_clock::now();
        std::size_t boxes = 0;
        for (Window box; boxes < MostBoxes && (box = BoxOrFrames(60)) != 0; ++boxes)
            answered = Answer(box, boxes + 1 == MostBoxes ? keep : nullptr);
        EXPECT_EQ(boxes, MostBoxes) << "a run of errors showed fewer boxes than the few it may\n" << Log();
        return answered;
    }

    void Flood(bool headless)
    {
        const std::string count = "(program_set_variable_int 1 (program_add (program_get_variable_int 1) 1)) "
                                  "(audio_music_play (program_get_variable_int 1) 0)";
        // A frame of the second game takes a tick of its scripts' time guard: it is watched
        // for fewer frames.
        const struct
        {
            const char* name;
            std::string source;
            int frames;
        } rows[] = {
            {"one error a tick", "(program_repeat 0 (program_sequential " + count + " (program_wait 1)))", 60},
            {"errors as fast as the script runs", "(program_while 1 (program_sequential " + count + "))", 4},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            fs::remove(folder / "QUILM.log");
            std::ofstream(folder / "QUILM.ini") << "[Log]\nQuilmErrors=1\n";
            MakeF12TheExitKey();
            WriteScriptGame(folder, row.source, AskIcon, 1, 0, true);
            if (headless)
                Start();
            else
                StartAsAPerson();
            std::pair<int, int> icon{-1, -1};
            ASSERT_NO_FATAL_FAILURE(AwaitTheList(AskIcon, &icon));
            const std::string keep = std::string("flood-") + (headless ? "headless-" : "") + (row.frames < 60 ? "loop" : "tick");

            // Each way a person stops a game, right after the last answer, brings the list back
            // within a second of it; each run shows its errors afresh. A game that holds each
            // tick for its scripts' time guard takes a tick to see each event: its close box is
            // timed from the press. The clicks that answered the boxes are the boxes' own: none
            // of them reaches the game or the GUI afterwards, so the close box stops the game
            // alone and the program goes on.
            struct Way
            {
                const char* name;
                std::function<void()> act;
            };
            auto pressed = std::chrono::steady_clock::now();
            const auto press = [&](int x, int y) {
                XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
                XSync(display, False);
                Drawn();
                pressed = std::chrono::steady_clock::now();
                XTestFakeButtonEvent(display, 1, True, CurrentTime);
                XSync(display, False);
                Drawn();
                XTestFakeButtonEvent(display, 1, False, CurrentTime);
                XSync(display, False);
            };
            const auto chord = [&](std::vector<KeySym> keys) {
                for (KeySym key : keys) {
                    Key(key, true);
                    Drawn();
                }
                for (auto key = keys.rbegin(); key != keys.rend(); ++key)
                    Key(*key, false);
            };
            std::vector<Way> ways;
            ways.push_back({"the close box", [&] {
                                    // From the box to the close box as a person's pointer goes, over a few ticks.
                                    for (int step = 0; step < 3; ++step)
                                        Move(CloseX - 120 + 40 * step, CloseY + 160 - 53 * step);
                                    press(CloseX, CloseY);
                                }});
            if (row.frames == 60) {
                ways.push_back({"File, Exit", [&] {
                                    press(FileX, FileY);
                                    press(ExitX, ExitY);
                                }});
                ways.push_back({"Alt+F4", [&] { chord({XK_Alt_L, XK_F4}); }});
                ways.push_back({"the Exit key", [&] { chord({XK_F12}); }});
            }
            std::size_t run = 0;
            for (const Way& way : ways) {
                SCOPED_TRACE(way.name);
                StartFlood(icon);
                const auto answered = AnswerTheBoxes(headless, ++run, nullptr);
                way.act();
                auto listed = std::chrono::steady_clock::now();
                ASSERT_GE((icon = ListBackForGood(row.frames < 60, listed)).first, 0) << "the list did not come back\n" << Log();
                const std::chrono::duration<double> back = listed - (row.frames == 60 ? answered : pressed);
                RecordProperty(std::string(headless ? "headless, " : "as a person, ") + row.name + ", " + way.name,
                               std::to_string(std::chrono::duration<double>(listed - answered).count()));
                EXPECT_LT(back, 1s) << "the list came back " << back.count() << " s after the "
                                    << (row.frames == 60 ? "last answer" : "press");
                EXPECT_TRUE(EndedWithin(0ms) == std::nullopt) << "stopping the game ended the program";
            }

            // The last run: no box after the one that ended them while it draws; a SIGTERM ends the
            // program within a second.
            StartFlood(icon);
            if (!headless)
                (void)AnswerTheBoxes(headless, run + 1, keep.c_str());
            EXPECT_EQ(BoxOrFrames(row.frames), 0ul) << "a box came after the one that ended them";
            const std::chrono::duration<double> acted = SignalAndTimeTheLoopEnd(SIGTERM);
            EXPECT_LT(acted, 1s) << acted.count() << " s";
            ExpectAnOrderlyEndWithin(3s);
            const std::string log = Log();
            RecordProperty(std::string(headless ? "headless, " : "as a person, ") + row.name + ", SIGTERM",
                           std::to_string(acted.count()));
            RecordProperty(std::string(headless ? "headless, " : "as a person, ") + row.name + ", log bytes",
                           std::to_string(log.size()));
            // Headless boxes are lines of the log: past its limit they are left out.
            const bool capped = log.find("The log has reached its size limit") != std::string::npos;
            if (headless && !capped) {
                EXPECT_EQ(Boxes(log), (run + 1) * MostBoxes);
            } else if (headless) {
                EXPECT_LE(Boxes(log), (run + 1) * MostBoxes);
            }
            EXPECT_LE(log.size(), LogSizeLimit);
            EXPECT_TRUE(log.ends_with("CMain::Exit() COMPLETED\nEXITING\nEXIT SUCCESSFUL\n"))
                << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));
            EXPECT_NE(log.find("SIGTERM: the program ends in order.\n"), std::string::npos);
            if (!capped) {
                EXPECT_NE(log.find("Errors of this run not shown, as they came faster than they could be answered: "),
                          std::string::npos);
            }
            if (HasFatalFailure())
                return;
        }
    }
};

// An error box that a person reads for longer than the scripts' time guard, in the middle of an
// object's pass that steps on before and after it: the reading is no stepping, so the tick's
// scripts are not cut for it, and the game runs on once the box is answered.
TEST_P(FloodDesktop, AnErrorBoxReadForLongIsNoTimeOfTheScripts)
{
    std::ofstream(folder / "QUILM.ini") << "[Log]\nQuilmErrors=1\n";
    const std::string steps = "(program_repeat 3000 (program_constant_value 0))";
    WriteScriptGame(folder, "(program_sequential " + steps + " (audio_music_play 1 0) " + steps +
                                " (program_repeat 0 (program_wait 1)))",
                    AskIcon, 1, 0, true);
    StartAsAPerson();
    std::pair<int, int> icon{-1, -1};
    ASSERT_NO_FATAL_FAILURE(AwaitTheList(AskIcon, &icon));
    StartFlood(icon);
    const Window box = BoxOrFrames(60);
    ASSERT_NE(box, 0ul) << "no error box\n" << Log();
    std::this_thread::sleep_for(1500ms);
    (void)Answer(box, nullptr);
    EXPECT_EQ(BoxOrFrames(30), 0ul) << "a second box came";
    EXPECT_EQ(Log().find(programtest::OutOfTime), std::string::npos) << Log();
    const std::chrono::duration<double> acted = SignalAndTimeTheLoopEnd(SIGTERM);
    EXPECT_LT(acted, 1s) << acted.count() << " s";
    ExpectAnOrderlyEndWithin(3s);
}

TEST_P(FloodDesktop, DistinctErrorsEndTheirBoxesAsAPersonRunsIt) { Flood(false); }
TEST_P(FloodDesktop, DistinctErrorsEndTheirBoxesWithTheStandInDesktop) { Flood(true); }

// A program folder of root's that the program's user cannot write: it starts and shows its list.
// A SIGTERM ends it in order within 2 s with no box on the screen, its log (the standard error
// stream, as the log file cannot be made) naming the device map it could not write once, as a box
// not shown. The close box, an end a person asked for, shows the "Input Configuration Error" box,
// and its OK clicked lets the end go on.
class ReadOnlyDesktop : public Desktop
{
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can run the program as another user";
        errors = fs::temp_directory_path() / ("quilm-readonly-" + std::to_string(getpid()) + ".log");
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0555) : fs::perms(0444));
        fs::permissions(folder / "QUILM", fs::perms(0555));
        fs::permissions(folder, fs::perms(0555));
    }
    void TearDown() override
    {
        if (!folder.empty())
            fs::permissions(folder, fs::perms::owner_all);
        Desktop::TearDown();
        fs::remove(errors);
    }
    // The log's words about the box: what it said, once, after `how`.
    void ExpectTheEnd(const std::string& how)
    {
        const std::string log = ReadText(errors);
        EXPECT_FALSE(fs::exists(folder / "QUILM.log"));
        const std::string said = how + BoxCaption + "\nCould not create \"QUILM.xdq\".";
        const std::size_t first = log.find(said);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find("Could not create \"QUILM.xdq\".", first + said.size()), std::string::npos)
            << "said more than once\n" << log;
        EXPECT_EQ(Named(BoxCaption), 0ul) << "a box is left on the screen";
    }
    static constexpr const char* BoxCaption = "Input Configuration Error";
    fs::path errors;
};

TEST_P(ReadOnlyDesktop, ASigtermEndsItInOrderWithNoBox)
{
    Launch(Nobody, errors);
    Keep("read-only");
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    ExpectAnOrderlyEndWithin(2s, errors.string());
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
    const std::string log = ReadText(errors);
    EXPECT_NE(log.find("SIGTERM: the program ends in order."), std::string::npos) << log;
    ExpectTheEnd("Message box not shown (the program is ending): ");
}

TEST_P(ReadOnlyDesktop, TheCloseBoxShowsTheBoxAndItsOkEndsIt)
{
    Launch(Nobody, errors);
    ClickToClose(CloseX, CloseY);
    Window box = 0;
    ASSERT_TRUE(Waited([&] { return (box = Named(BoxCaption)) != 0; })) << "no box\n" << ReadText(errors);
    XWindowAttributes a{};
    ASSERT_TRUE(Waited([&] {
        if (!XGetWindowAttributes(display, box, &a) || a.map_state != IsViewable)
            return false;
        const std::vector<std::uint32_t> face = CaptureWindow(box, 0, 0, a.width, a.height);
        return !face.empty() && std::any_of(face.begin(), face.end(), [&](std::uint32_t p) { return p != face[0]; });
    })) << "the box was never drawn";
    Keep("read-only-box");
    EXPECT_TRUE(EndedWithin(0ms) == std::nullopt) << "the program ended with its box open";
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, box, DefaultRootWindow(display), a.width / 2, a.height - 16 - 13, &x, &y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    ExpectAnOrderlyEndWithin(3s, errors.string());
    ExpectTheEnd("Message box shown: ");
}

// A game file the program's user cannot read: the start-up scan shows the engine's error box on
// the screen, which holds the start-up until answered. Run as another user (root reads any file),
// who owns the program folder.
class ErrorBoxDesktop : public Desktop
{
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can run the program as another user";
        std::ofstream(folder / "locked.qgs") << "QUILM";
        fs::permissions(folder / "locked.qgs", fs::perms::none);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        StartAsAPerson(Nobody);
        ASSERT_TRUE(Waited([&] { return (box = Named(BoxCaption)) != 0; })) << "no error box\n" << Log();
        XWindowAttributes a{};
        ASSERT_TRUE(Waited([&] { return XGetWindowAttributes(display, box, &a) && a.map_state == IsViewable; }));
        // Drawn once its face differs from a blank window.
        ASSERT_TRUE(Waited([&] {
            const std::vector<std::uint32_t> face = CaptureWindow(box, 0, 0, a.width, a.height);
            return !face.empty() && std::any_of(face.begin(), face.end(), [&](std::uint32_t p) { return p != face[0]; });
        })) << "the box was never drawn";
        width = a.width, height = a.height;
    }
    static constexpr const char* BoxCaption = "QUILM Engine Error!!";
    Window box = 0;
    int width = 0, height = 0;
};

// Its one button, OK, clicked: the start-up goes on to the games list, and the close box ends it.
TEST_P(ErrorBoxDesktop, TheStartUpErrorBoxClickedLetsTheStartGoOn)
{
    Keep("error-box");
    EXPECT_EQ(Log().find("CEngine::RunLoop() BEGIN"), std::string::npos) << "the box did not hold the start-up";
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, box, DefaultRootWindow(display), width / 2, height - 16 - 13, &x, &y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(Waited([&] { return Named(BoxCaption) == 0; })) << "the click did not answer the box";
    ASSERT_GE(WaitForList().first, 0) << Log();
    ClickToClose(CloseX, CloseY);
    ExpectAnOrderlyEndWithin(3s);
}

TEST_P(ErrorBoxDesktop, ASigtermWhileTheBoxIsOpenEndsInOrder)
{
    kill(pid, SIGTERM);
    ExpectAnOrderlyEndWithin(2s);
    EXPECT_EQ(Named(BoxCaption), 0ul) << "the box is left on the screen";
    const std::string log = Log();
    EXPECT_NE(log.find("SIGTERM: the program ends in order."), std::string::npos) << log;
}

// A game whose level's object names an object engine of the game's own (a qlo file): starting it
// asks on the desktop whether to run that code; a click on Yes or No answers, and the answer is
// kept in the settings for the game.
class ConsentDesktop : public Desktop
{
protected:
    static constexpr std::uint32_t CoderIcon = 0xE01070;

    void WriteGame()
    {
        namespace lb = levelbuilder;
        const auto write = [&](const char* name, const SContainerSpec& spec) { WriteGameFile(folder, name, spec); };
        lb::Game game;
        game.hasIcon = true, game.iconColour = 0xFF000000 | CoderIcon, game.name = "Coder";
        game.startLevel = fixtures::Lucid(72);
        lb::Background sky;
        sky.image = fixtures::Lucid(73);
        lb::Object object;
        object.engines[0] = fixtures::Lucid(74);
        object.sprite = fixtures::Lucid(75);
        write("figure.qpx", lb::SpriteSpec(4, object.sprite, 1, 8, 8, 0xFF20C040));
        write("coder.qgs", lb::GameSpec(fixtures::Lucid(70), game));
        write("sky.qbg", lb::SpriteSpec(13, sky.image, 1, 32, 32, 0xFF2040C0));
        // Not a library this program can load: asked about all the same, refused by the loader.
        write("engine.qlo", fixtures::Spec(9, object.engines[0], {fixtures::Chunk(1, fixtures::Blob({'c', 'o', 'd', 'e'}))}));
        write("level.qlv", lb::LevelSpec(3, game.startLevel,
                                         {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload({}))},
                                         {{lb::Chunk(10, lb::BackgroundPayload(sky))},
                                          {lb::Chunk(8, lb::ObjectPayload(object))}}));
    }
    bool IsCoderIcon(std::uint32_t pixel) const { return ShowsIcon(pixel, CoderIcon); }
    // The question: a window of the program's title that is not its main window.
    Window Question() const
    {
        const Window main = ProgramWindow();
        return Viewable([&](Window window) {
            XWindowAttributes a;
            return window != main && NameOf(window) == "QUILM Game Engine" && XGetWindowAttributes(display, window, &a) &&
                   a.width < 900;
        });
    }
    // Starts the game and clicks the question's button (0 Yes, 1 No); the answer kept.
    void Answer(int button, const char* kept)
    {
        WriteGame();
        Launch();
        std::pair<int, int> icon{-1, -1};
        ASSERT_TRUE(Waited([&] {
            icon = FindPixelRun(Shown(), sw, [this](std::uint32_t p) { return IsCoderIcon(p); });
            return icon.first >= 0;
        })) << Log();
        Move(icon.first + 32, icon.second + 32);
        Window box = 0;
        for (int attempt = 0; attempt < 3 && !box; ++attempt) {
            for (const bool down : {true, false, true, false}) {
                XTestFakeButtonEvent(display, 1, down, CurrentTime);
                XSync(display, False);
                Drawn();
            }
            Waited([&] { return (box = Question()) != 0; }, 5s);
        }
        ASSERT_NE(box, 0ul) << "no question\n" << Log();
        XWindowAttributes a{};
        ASSERT_TRUE(Waited([&] {
            if (!XGetWindowAttributes(display, box, &a))
                return false;
            const std::vector<std::uint32_t> face = CaptureWindow(box, 0, 0, a.width, a.height);
            return !face.empty() && std::any_of(face.begin(), face.end(), [&](std::uint32_t p) { return p != face[0]; });
        })) << "the question was never drawn";
        Keep(button == 0 ? "consent-question" : "consent-question-no");
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, box, DefaultRootWindow(display), (a.width - 2 * 80 - 16) / 2 + 40 + button * 96,
                              a.height - 16 - 13, &x, &y, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(Waited([&] { return Question() == 0; })) << "the click did not answer";
        // The answer is kept when the program ends.
        kill(pid, SIGTERM);
        ExpectAnOrderlyEndWithin(2s);
        EXPECT_TRUE(std::regex_search(Settings(), std::regex(std::string("\\[GameCode\\]\r?\n[^\\s=]+ *= *") + kept)))
            << Settings();
    }
};

TEST_P(ConsentDesktop, YesClickedRunsTheGamesCodeAndIsKept) { Answer(0, "1"); }

TEST_P(ConsentDesktop, NoClickedRefusesTheGamesCodeAndIsKept)
{
    Answer(1, "0");
    EXPECT_NE(Log().find("which the user did not allow to run"), std::string::npos) << Log();
}

// Full screen (F11, or [Video] Mode = 1 at start) as a person meets it: the graphics library's
// window over the whole screen, which no manager handles, and in it the GUI's main window as
// large as the screen. Keys, clicks and the ways of closing reach the program there as in the
// window; F11 goes back to the window; what was left in force is the next start's mode.
class FullScreenDesktop : public Desktop
{
protected:
    // The main window's caption close box, File menu and Exit entry while it fills the screen.
    int FullCloseX() const { return sw - 16; }
    static constexpr int FullCloseY = 12, FullFileX = 20, FullFileY = 36, FullExitX = 40, FullExitY = 58;

    // The library's full-screen window is shown: managed by no one, as large as the screen.
    bool FullScreenShown() const
    {
        return Viewable([&](Window window) {
                   XWindowAttributes a;
                   return XGetWindowAttributes(display, window, &a) && a.override_redirect && a.width == sw &&
                          a.height == sh;
               }) != 0;
    }
    void Press(KeySym key) const
    {
        Key(key, true);
        Drawn();
        Key(key, false);
        Drawn();
    }
    // F11, then the wait for the mode it leads to and for its first frames. A press within 30
    // ticks of the last one is a double press, which switches nothing: 31 frames drawn first
    // (each of at least one tick).
    void F11(bool fullScreen, const char* keep, std::uint32_t icon = DemoIcon)
    {
        (void)NewFrames(display, 0, 0, sw, sh, 31, 10);
        Press(XK_F11);
        ASSERT_TRUE(Waited([&] { return FullScreenShown() == fullScreen && (fullScreen || ProgramWindow() != 0); }))
            << (fullScreen ? "F11 gave no full screen\n" : "F11 did not bring the window back\n") << Log();
        ASSERT_GE(WaitForList(true, 20s, icon).first, 0) << "the games list is not shown\n" << Log();
        Keep(keep);
    }
    // Starts the program as a person does, [Video] Mode = 1 in its settings, and waits for the
    // games list in full screen.
    void LaunchFullScreen()
    {
        StartAsAPerson();
        ASSERT_TRUE(Waited([&] { return FullScreenShown(); })) << "the start gave no full screen\n" << Log();
        ASSERT_GE(WaitForList().first, 0) << "the games list never showed\n" << Log();
    }
    void ExpectModeKept(int mode) const
    {
        EXPECT_TRUE(std::regex_search(Settings(), std::regex("\\[Video\\][^\\[]*\nMode *= *" + std::to_string(mode) + "\r?\n")))
            << Settings();
    }
};

// F11 in, out and in again; File → Exit clicked in full screen ends the program, which keeps
// Mode = 1; the next start comes up full screen and answers F11, and its close box ends it.
TEST_P(FullScreenDesktop, F11InAndOutAndTheNextStart)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(F11(true, "full-screen"));
    ASSERT_NO_FATAL_FAILURE(F11(false, "full-screen-left"));
    ASSERT_NO_FATAL_FAILURE(F11(true, "full-screen-again"));
    Click(FullFileX, FullFileY);
    Keep("full-screen-file-menu");
    ClickToClose(FullExitX, FullExitY);
    ASSERT_NO_FATAL_FAILURE(ExpectAnOrderlyEndWithin(3s));
    ExpectModeKept(1);

    fs::remove(folder / "QUILM.log");
    ASSERT_NO_FATAL_FAILURE(LaunchFullScreen());
    Keep("full-screen-next-start");
    ASSERT_NO_FATAL_FAILURE(F11(false, "full-screen-next-start-left"));
    ClickToClose(FullCloseX(), FullCloseY);
    ExpectAnOrderlyEndWithin(3s);
    ExpectModeKept(0);
}

// Alt+F4 in full screen ends the program: the full-screen window holds the keyboard, so no
// manager takes the keys. In the next start, in full screen, the close box stops a game and a
// second click ends the program.
TEST_P(FullScreenDesktop, AltF4AndTheCloseBoxInFullScreen)
{
    Launch();
    ASSERT_NO_FATAL_FAILURE(F11(true, "full-screen"));
    Move(sw / 2, sh / 2);
    AltF4();
    ASSERT_NO_FATAL_FAILURE(ExpectAnOrderlyEndWithin(3s));

    ASSERT_NO_FATAL_FAILURE(LaunchFullScreen());
    const std::pair<int, int> icon = WaitForList();
    ASSERT_TRUE(StartGameAt(icon)) << Log();
    Keep("full-screen-game");
    Click(FullCloseX(), FullCloseY);
    ASSERT_GE(WaitForList().first, 0) << "the list did not come back\n" << Log();
    EXPECT_TRUE(FullScreenShown());
    ClickToClose(FullCloseX(), FullCloseY);
    ExpectAnOrderlyEndWithin(3s);
}

// A game that leaves full screen when its script reads the Right key held: started in full
// screen, it hears the key there.
TEST_P(FullScreenDesktop, KeysReachTheGameInFullScreen)
{
    constexpr std::uint32_t Listener = 0x40A0E0;
    fs::remove_all(folder / "Games");
    WriteScriptGame(folder,
                    "(program_repeat 0 (program_sequential (program_if (input_key 10 0) (video_set_mode 0))"
                    " (program_wait 1)))",
                    Listener, 1, 0, true);
    StartAsAPerson();
    ASSERT_NO_FATAL_FAILURE(AwaitTheList(Listener));
    ASSERT_NO_FATAL_FAILURE(F11(true, "full-screen-listener", Listener));
    const std::pair<int, int> icon = WaitForList(true, 20s, Listener);
    ASSERT_TRUE(StartGameAt(icon, Listener)) << Log();
    ASSERT_TRUE(FullScreenShown());
    Key(XK_Right, true);
    const bool heard = Waited([&] { return !FullScreenShown() && ProgramWindow() != 0; });
    Key(XK_Right, false);
    Keep("full-screen-key-heard");
    ASSERT_TRUE(heard) << "the game did not hear the key in full screen\n" << Log();
    Click(FullCloseX(), FullCloseY);
    ASSERT_GE(WaitForList(true, 20s, Listener).first, 0) << Log();
    ClickToClose(FullCloseX(), FullCloseY);
    ExpectAnOrderlyEndWithin(3s);
}

// Mode = 1 while another program holds the keyboard (as a screen lock or another program's open
// menu does): full screen cannot be had, and the program starts in its window, says so in its
// log, answers, and keeps Mode = 0.
TEST_P(FullScreenDesktop, FullScreenThatCannotBeHadGivesTheWindow)
{
    std::ofstream(folder / "QUILM.ini") << "[Video]\nMode = 1\n";
    ASSERT_EQ(XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(display, False);
    StartAsAPerson();
    const bool said = WaitForLine("CVideo::SetScreenMode(): full screen (1280x1024) cannot be had; the program goes "
                                  "on in its window.");
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(said) << Log();
    ASSERT_NO_FATAL_FAILURE(AwaitTheList());
    EXPECT_FALSE(FullScreenShown());
    Keep("full-screen-refused");
    ClickToClose(CloseX, CloseY);
    ExpectAnOrderlyEndWithin(3s);
    ExpectModeKept(0);
}

// A game that sets full screen and back as often as its script can: the frame counter never
// stands still for 2 s, and the Exit key, the close box and Alt+F4 each stop it within a second:
// the games list comes back, or, where a manager takes Alt+F4, the program ends in order.
TEST_P(FullScreenDesktop, AGameTogglingTheModeCanBeStopped)
{
    constexpr std::uint32_t Toggler = 0xC08030;
    ASSERT_NO_FATAL_FAILURE(MakeF12TheExitKey());
    fs::remove_all(folder / "Games");
    WriteScriptGame(folder, "(program_repeat 0 (program_sequential (video_set_mode 1) (video_set_mode 0)))", Toggler, 1,
                    0, true);
    // Each way of stopping presses last what stops the game, from which the stop is timed; a key
    // is let go after two frames, or once the program has ended.
    std::chrono::steady_clock::time_point pressed;
    int status = 0;
    bool ended = false;
    const auto drawnOrEnded = [&] {
        std::vector<std::uint32_t> last = Shown();
        int seen = 0;
        for (const auto until = std::chrono::steady_clock::now() + 3s;
             seen < 2 && !ended && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms)) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (std::vector<std::uint32_t> next = Shown(); next != last)
                ++seen, last = std::move(next);
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"the Exit key",
         [&] {
             pressed = std::chrono::steady_clock::now();
             Key(XK_F12, true);
             drawnOrEnded();
             Key(XK_F12, false);
         }},
        {"the close box",
         [&] {
             Move(FullCloseX(), FullCloseY);
             XTestFakeButtonEvent(display, 1, True, CurrentTime);
             XSync(display, False);
             Drawn();
             pressed = std::chrono::steady_clock::now();
             XTestFakeButtonEvent(display, 1, False, CurrentTime);
             XSync(display, False);
         }},
        // A manager that frames the window takes the keys and closes the window: that ends the
        // program.
        {"Alt+F4",
         [&] {
             Key(XK_Alt_L, true);
             Drawn();
             pressed = std::chrono::steady_clock::now();
             Key(XK_F4, true);
             drawnOrEnded();
             Key(XK_F4, false);
             Key(XK_Alt_L, false);
         }},
    };
    StartAsAPerson();
    ASSERT_NO_FATAL_FAILURE(AwaitTheList(Toggler));
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        const std::pair<int, int> icon = WaitForList(true, 20s, Toggler);
        ASSERT_TRUE(StartGameAt(icon, Toggler)) << Log();
        // The longest time the screen stood still over 4 s of the game.
        std::vector<std::uint32_t> shown = Shown();
        auto changed = std::chrono::steady_clock::now();
        std::chrono::duration<double> stillest{0};
        for (const auto until = changed + 4s; std::chrono::steady_clock::now() < until;) {
            std::vector<std::uint32_t> next = Shown();
            const auto now = std::chrono::steady_clock::now();
            if (next != shown)
                shown = std::move(next), changed = now;
            stillest = std::max(stillest, std::chrono::duration<double>(now - changed));
        }
        RecordProperty(std::string("longest still before ") + name, std::to_string(stillest.count()));
        EXPECT_LT(stillest, 2s) << "the screen stood still for " << stillest.count() << " s";
        Keep("toggling-game");
        stop();
        ASSERT_TRUE(Waited([&] {
            ended = ended || waitpid(pid, &status, WNOHANG) == pid;
            return ended || WaitForList(true, 0ms, Toggler).first >= 0;
        })) << "the game did not stop\n" << Log();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - pressed;
        RecordProperty(std::string("stopped by ") + name, std::to_string(took.count()));
        EXPECT_LT(took, 1s) << name << " stopped the game after " << took.count() << " s";
        if (ended) {
            pid = -1;
            EXPECT_TRUE(std::string(name) == "Alt+F4" && GetParam() == Manager::Openbox) << name << " ended the program";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(Log().ends_with("\nEXIT SUCCESSFUL\n")) << Log();
            return;
        }
    }
    ClickToClose(FullCloseX(), FullCloseY);
    ExpectAnOrderlyEndWithin(3s);
}

// The debugger beside the running demo game, as a person works it: "Run Game w/Debugger" from the
// Test menu opens it. A click on a closed menu strip's entry opens its menu, and the pointer moved
// along the open strip carries the open menu with it; Run → Toggle Frame-by-Frame shows the tool
// button pressed, and so does the debugger of the next run while the mode stays on; Watch → Save
// Watches... and Load Watches... open their dialogs, Clear Watches empties the list. The save
// dialog's "View..." and "Sort by..." drop-downs change the view and the order of the files and
// stay open.
class DebuggerDesktop : public Desktop
{
protected:
    // Test → Run Game w/Debugger in the main window.
    static constexpr int TestX = OX + 115, TestY = OY + 33, WithDebuggerX = OX + 176, WithDebuggerY = OY + 75;
    // The debugger, 471 x 663 centred on the screen: the entries of its menu strip, the column of
    // Run's and of Watch's menu entries and their rows, the frame-by-frame tool button's face and
    // the Stop tool button.
    static constexpr int DX = (1280 - 471) / 2, DY = (1024 - 663) / 2, StripY = DY + 33;
    static constexpr int DebugFileX = DX + 23, RunX = DX + 63, WatchX = DX + 151;
    static constexpr int RunItemX = DX + 96, WatchItemX = DX + 186, ItemY = DY + 55, ItemH = 20;
    static constexpr int FrameFaceX = DX + 100, FrameFaceY = DY + 47, StopX = DX + 71, StopY = DY + 55;
    // Where the menus open, below the strip.
    static constexpr int MenusX = DX + 4, MenusY = DY + 46, MenusW = 300, MenusH = 110;
    // The "Add" button, and the middle of the watch list's first row, which lies under Watch's
    // menu and is drawn anew when the menu closes.
    static constexpr int AddX = DX + 52, AddY = DY + 641;
    static constexpr int WatchesX = DX + 150, WatchesY = DY + 78, WatchesW = 120, WatchesH = 12;
    // The save dialog, 660 x 470 centred: the arrows of its two drop-downs, the column and rows of
    // their lists, a strip of each open list above the file list, the file list and Cancel.
    static constexpr int SX = (1280 - 660) / 2, SY = (1024 - 470) / 2;
    static constexpr int ViewArrowX = SX + 640, SortArrowX = SX + 535, ArrowY = SY + 47;
    static constexpr int ViewRowX = SX + 540, SortRowX = SX + 370, FirstRowY = SY + 65, RowH = 16;
    static constexpr int ViewStripX = SX + 520, ViewStripW = 128, SortStripX = SX + 352, SortStripW = 190;
    static constexpr int ListStripY = SY + 58, ListStripH = 6;
    // The file list's part above the main window's timing strip, which is drawn over every window.
    static constexpr int FilesX = SX + 220, FilesY = SY + 90, FilesW = 400, FilesH = 160;
    static constexpr int SaveCancelX = SX + 608, SaveCancelY = SY + 426;

    std::vector<std::uint32_t> Face() const { return Capture(FrameFaceX, FrameFaceY, 24, 16); }
    std::vector<std::uint32_t> Menus() const { return Capture(MenusX, MenusY, MenusW, MenusH); }
    std::vector<std::uint32_t> Watches() const { return Capture(WatchesX, WatchesY, WatchesW, WatchesH); }
    // The debugger's inside below the main window's timing strip, where nothing else is drawn.
    std::vector<std::uint32_t> Inside() const { return Capture(DX + 100, DY + 400, 200, 100); }

    // The demo started from the list, then again through Test → Run Game w/Debugger.
    void OpenDebugger(bool startTheGame = true)
    {
        if (startTheGame) {
            const std::pair<int, int> icon = WaitForList();
            ASSERT_GE(icon.first, 0);
            ASSERT_TRUE(StartGameAt(icon)) << Log();
        }
        const std::vector<std::uint32_t> before = Inside();
        Click(TestX, TestY);
        Click(WithDebuggerX, WithDebuggerY);
        ASSERT_TRUE(Becomes(DX + 100, DY + 400, 200, 100, before)) << "no debugger\n" << Log();
        ASSERT_TRUE(Settled(display, 0, 0, sw, sh, MenusX, MenusY, MenusW, MenusH));
    }
};

TEST_P(DebuggerDesktop, RunAndWatchMenusOpenAndTheFrameByFrameModeShows)
{
    Launch();
    OpenDebugger();
    const std::vector<std::uint32_t> closed = Menus(), faceOff = Face();
    // A click on Run opens its menu; the pointer moved along the open strip to Watch opens
    // Watch's menu in its place; Save Watches... opens the save dialog.
    Click(RunX, StripY);
    ASSERT_TRUE(Becomes(MenusX, MenusY, MenusW, MenusH, closed)) << "Run's menu did not open";
    const std::vector<std::uint32_t> run = Menus();
    Keep("debugger-run-menu");
    Move(WatchX, StripY);
    ASSERT_TRUE(Waited([&] { return Menus() != closed && Menus() != run; })) << "Watch's menu did not follow the pointer";
    ASSERT_TRUE(Settled(display, 0, 0, sw, sh, MenusX, MenusY, MenusW, MenusH));
    Keep("debugger-watch-menu");
    const std::vector<std::uint32_t> files = Capture(FilesX, FilesY, FilesW, FilesH);
    Click(WatchItemX, ItemY);
    ASSERT_TRUE(Becomes(FilesX, FilesY, FilesW, FilesH, files)) << "no save dialog";
    Keep("debugger-save-watches");
    Click(SaveCancelX, SaveCancelY);
    ASSERT_TRUE(Becomes(FilesX, FilesY, FilesW, FilesH, files, false)) << "the save dialog did not close";
    ASSERT_TRUE(Becomes(MenusX, MenusY, MenusW, MenusH, closed, false)) << "the strip stayed open";

    // Run again, Toggle Frame-by-Frame: the menu closes, the tool button shows the mode on.
    Click(RunX, StripY);
    ASSERT_TRUE(Becomes(MenusX, MenusY, MenusW, MenusH, closed)) << "Run's menu did not open again";
    EXPECT_EQ(Menus(), run) << "the second click on Run showed another menu";
    Click(RunItemX, ItemY + 3 * ItemH);
    ASSERT_TRUE(Becomes(FrameFaceX, FrameFaceY, 24, 16, faceOff)) << "the frame-by-frame button does not show the mode";
    Keep("debugger-frame-by-frame-on");

    // Watch → Load Watches...: the open dialog. The menus' place now shows the pressed tool button.
    const std::vector<std::uint32_t> shut = Menus();
    Click(WatchX, StripY);
    ASSERT_TRUE(Becomes(MenusX, MenusY, MenusW, MenusH, shut)) << "Watch's menu did not open";
    Click(WatchItemX, ItemY + ItemH);
    ASSERT_TRUE(Becomes(FilesX, FilesY, FilesW, FilesH, files)) << "no open dialog";
    Keep("debugger-load-watches");
    Click(SaveCancelX, SaveCancelY);
    ASSERT_TRUE(Becomes(FilesX, FilesY, FilesW, FilesH, files, false)) << "the open dialog did not close";

    // "Add" puts a watch row in the list; Watch → Clear Watches takes it away.
    const std::vector<std::uint32_t> noWatch = Watches();
    Click(AddX, AddY);
    ASSERT_TRUE(Becomes(WatchesX, WatchesY, WatchesW, WatchesH, noWatch)) << "Add showed no watch row";
    Keep("debugger-watch-added");
    Click(WatchX, StripY);
    ASSERT_TRUE(Becomes(MenusX, MenusY, MenusW, MenusH, shut)) << "Watch's menu did not open for Clear Watches";
    Click(WatchItemX, ItemY + 2 * ItemH);
    const bool cleared = Becomes(WatchesX, WatchesY, WatchesW, WatchesH, noWatch, false);
    Keep("debugger-watches-cleared");
    ASSERT_TRUE(cleared) << "Clear Watches left the row";

    // Stop: the game ends and the debugger closes; the next run's debugger shows the mode still on.
    Click(StopX, StopY);
    ASSERT_GE(WaitForList().first, 0) << "the list did not come back\n" << Log();
    OpenDebugger(false);
    EXPECT_NE(Face(), faceOff) << "the next run's debugger does not show the mode";
    Keep("debugger-next-run-frame-by-frame-on");
    kill(pid, SIGTERM);
    ExpectAnOrderlyEndWithin(2s);
}

// Two watch files, "zeta" an hour older than "alpha": the save dialog lists them by type and name.
// Tiles picked in "View..." shows them as tiles, and the list stays open with the row chosen; its
// arrow closes it. "Modification Date" picked in "Sort by..." puts "zeta" first, the list stays
// open, and the mode is kept for the dialog's requester.
TEST_P(DebuggerDesktop, TheFileDialogsDropDownsChangeTheViewAndOrderAndStayOpen)
{
    for (const char* name : {"zeta.qbw", "alpha.qbw"})
        std::ofstream(folder / name) << "[WATCHES]\n";
    fs::last_write_time(folder / "zeta.qbw", fs::last_write_time(folder / "alpha.qbw") - std::chrono::hours(1));
    Launch();
    OpenDebugger();
    Click(WatchX, StripY);
    const std::vector<std::uint32_t> files = Capture(FilesX, FilesY, FilesW, FilesH);
    Click(WatchItemX, ItemY);
    ASSERT_TRUE(Becomes(FilesX, FilesY, FilesW, FilesH, files)) << "no save dialog";
    const auto viewStrip = [&] { return Capture(ViewStripX, ListStripY, ViewStripW, ListStripH); };
    const auto sortStrip = [&] { return Capture(SortStripX, ListStripY, SortStripW, ListStripH); };
    const std::vector<std::uint32_t> viewClosed = viewStrip(), sortClosed = sortStrip();
    const std::vector<std::uint32_t> details = Capture(FilesX, FilesY, FilesW, FilesH);

    Click(ViewArrowX, ArrowY);
    ASSERT_TRUE(Waited([&] { return viewStrip() != viewClosed; })) << "the view list did not open";
    Click(ViewRowX, FirstRowY + RowH);
    ASSERT_TRUE(Becomes(FilesX, FilesY, FilesW, FilesH, details)) << "Tiles did not change the view";
    EXPECT_NE(viewStrip(), viewClosed) << "the pick closed the view list";
    Keep("file-dialog-view-picked");
    Click(ViewArrowX, ArrowY);
    ASSERT_TRUE(Waited([&] { return viewStrip() == viewClosed; })) << "the arrow did not close the view list";

    const std::vector<std::uint32_t> byName = Capture(FilesX, FilesY, FilesW, FilesH);
    Click(SortArrowX, ArrowY);
    ASSERT_TRUE(Waited([&] { return sortStrip() != sortClosed; })) << "the sort list did not open";
    Click(SortRowX, FirstRowY + 2 * RowH);
    ASSERT_TRUE(Becomes(FilesX, FilesY, FilesW, FilesH, byName)) << "the sort did not reorder the files";
    EXPECT_NE(sortStrip(), sortClosed) << "the pick closed the sort list";
    Keep("file-dialog-sort-picked");
    Click(SortArrowX, ArrowY);
    ASSERT_TRUE(Waited([&] { return sortStrip() == sortClosed; })) << "the arrow did not close the sort list";
    Click(SaveCancelX, SaveCancelY);
    kill(pid, SIGTERM);
    ExpectAnOrderlyEndWithin(2s);
    EXPECT_TRUE(std::regex_search(Settings(), std::regex("\\[\\$DialogSortMode\\]\r?\n2D1CA500 *= *0*2\r?\n")))
        << Settings();
}

// The GUI's own close box: no manager takes part.
INSTANTIATE_TEST_SUITE_P(Desktop, DemandingDesktop, ::testing::Values(Manager::Bare), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, LongStartDesktop, ::testing::Values(Manager::Bare), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, FloodDesktop, ::testing::Values(Manager::Bare), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, ConsentDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, ErrorBoxDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, Desktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, FullScreenDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, DebuggerDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, ReadOnlyDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
} // namespace
