// The real program as a person runs it: no QUILM_HEADLESS, so its desktop and message boxes are
// the X11 ones, on an X server of the suite's own, with no window manager and under openbox.
// Every way a person asks to close (close box, File → Exit, the manager's close, Alt+F4, the Exit
// key) ends it in order; during a game the close box brings the list back; the clipboard is
// shared with xclip; the question about a game's own code and a start-up error box are answered
// by clicks, and a SIGTERM ends the program while a box is open; a read-only program folder run
// as another user ends on a signal and on the close box with no box left on the screen. Every
// wait is for a state the program or the server reports, with a deadline.
#include "ContainerWriter/GameSettingsBuilder.h"
#include "ContainerWriter/LevelBuilder.h"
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
    // F12 made the Exit key in the program's device map, as Config → Input keeps it.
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
    // does not show. Whether it started.
    bool StartGameAt(std::pair<int, int> icon, std::uint32_t colour = DemoIcon) const
    {
        Move(icon.first + 32, icon.second + 32);
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (const bool down : {true, false, true, false}) {
                XTestFakeButtonEvent(display, 1, down, CurrentTime);
                XSync(display, False);
                Drawn();
            }
            if (WaitForList(false, 3s, colour).first < 0)
                return true;
        }
        return false;
    }

    // Starts the program as a person does and waits for the games list, its window focused.
    void Launch(const std::string& user = {}, const fs::path& errors = {})
    {
        StartAsAPerson(user, errors);
        Window window = 0;
        ASSERT_TRUE(Waited([&] { return (window = ProgramWindow()) != 0; })) << "no program window\n" << Log();
        ASSERT_GE(WaitForList().first, 0) << "the games list never showed\n" << Log();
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
    Key(XK_Alt_L, true);
    Drawn();
    Key(XK_F4, true);
    Drawn();
    Key(XK_F4, false);
    Key(XK_Alt_L, false);
    ExpectAnOrderlyEndWithin(3s);
}

// F12, the Exit key, ends the program.
TEST_P(Desktop, TheExitKeyEndsTheProgram)
{
    MakeF12TheExitKey();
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
    const auto clipboard = [] {
        FILE* pipe = popen("xclip -selection clipboard -o 2>/dev/null", "r");
        std::string text;
        if (!pipe)
            return text;
        char buffer[64];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, got);
        pclose(pipe);
        return text;
    };
    Launch();
    // xclip serves the selection from the background until another program takes it.
    ASSERT_EQ(std::system("printf 4321 | xclip -selection clipboard -i > /dev/null 2>&1"), 0);
    ASSERT_TRUE(Waited([&] { return clipboard() == "4321"; })) << "xclip holds no selection";
    const Atom selection = XInternAtom(display, "CLIPBOARD", False);
    const Window xclip = XGetSelectionOwner(display, selection);
    Click(ConfigX, FileY);
    Click(ConfigX, VideoY);
    const auto chord = [&](KeySym key) {
        Key(XK_Control_L, true);
        Drawn();
        Key(key, true);
        Drawn();
        Key(key, false);
        Key(XK_Control_L, false);
        Drawn();
    };
    Click(NumberX, NumberY);
    chord(XK_a);
    chord(XK_v);
    Keep("pasted");
    chord(XK_a);
    chord(XK_c);
    // The program owns the selection now, and serves its text to xclip.
    EXPECT_TRUE(Waited([&] { return XGetSelectionOwner(display, selection) != xclip; })) << "nothing was copied";
    EXPECT_EQ(clipboard(), "4321");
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
            Window window = 0;
            ASSERT_TRUE(Waited([&] { return (window = ProgramWindow()) != 0; })) << "no program window\n" << Log();
            const std::pair<int, int> icon = WaitForList(true, 20s, AskIcon);
            ASSERT_GE(icon.first, 0) << "the games list never showed\n" << Log();
            XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
            XSync(display, False);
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
        Window window = 0;
        ASSERT_TRUE(Waited([&] { return (window = ProgramWindow()) != 0; })) << "no program window\n" << Log();
        const std::pair<int, int> icon = WaitForList(true, 20s, AskIcon);
        ASSERT_GE(icon.first, 0) << "the games list never showed\n" << Log();
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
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

// A program folder of root's that the program's user cannot write: it starts and shows its list;
// a SIGTERM ends it in order within 2 s, the close box within 3 s, with no box on the screen, and
// its log (the standard error stream, as the log file cannot be made) names the device map it
// could not write once.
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
    void ExpectTheEnd()
    {
        const std::string log = ReadText(errors);
        EXPECT_FALSE(fs::exists(folder / "QUILM.log"));
        const std::string failed = "Could not create \"QUILM.xdq\".";
        const std::size_t first = log.find(failed);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(failed, first + 1), std::string::npos) << "said more than once\n" << log;
        EXPECT_EQ(Named("Input Configuration Error"), 0ul) << "a box is left on the screen";
    }
    fs::path errors;
};

TEST_P(ReadOnlyDesktop, ASigtermEndsItInOrder)
{
    Launch(Nobody, errors);
    Keep("read-only");
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    ExpectAnOrderlyEndWithin(2s, errors.string());
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
    const std::string log = ReadText(errors);
    EXPECT_NE(log.find("SIGTERM: the program ends in order."), std::string::npos) << log;
    ExpectTheEnd();
}

TEST_P(ReadOnlyDesktop, TheCloseBoxEndsIt)
{
    Launch(Nobody, errors);
    ClickToClose(CloseX, CloseY);
    ExpectAnOrderlyEndWithin(3s, errors.string());
    ExpectTheEnd();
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

// The GUI's own close box: no manager takes part.
INSTANTIATE_TEST_SUITE_P(Desktop, DemandingDesktop, ::testing::Values(Manager::Bare), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, LongStartDesktop, ::testing::Values(Manager::Bare), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, ConsentDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, ErrorBoxDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, Desktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
INSTANTIATE_TEST_SUITE_P(Desktop, ReadOnlyDesktop, ::testing::Values(Manager::Bare, Manager::Openbox), ManagerName);
} // namespace
