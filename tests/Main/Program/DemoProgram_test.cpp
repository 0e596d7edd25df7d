// The demo game in the real program: the demo tool writes it beside the program, the games list
// shows its row, a double-click starts it, the Right key held walks the player up the slope past
// a coin to level 1's goal, and level 2 saves the game and shows its sand; the close box stops
// the game and brings the list back; a SIGTERM while the game runs again ends the main loop
// within a second and the program in order, the game stopped and the settings and device map
// saved.
#include "Support/ScreenCapture.h"
#include "Support/ScreenshotPng.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// After the test framework: the X headers define macros it must not see.
#include "ProgramHarness.h"

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace programtest;

// The sky of the demo's icon, its top rows; the list's image box may blend it one step darker.
constexpr std::uint32_t IconColour = 0x60A0E8;
// Level 2's sandy ground, a colour of level 2 alone.
constexpr std::uint32_t SandColour = 0xDEBE6E;

bool ShowsIcon(std::uint32_t pixel)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int want = int(IconColour >> shift & 0xFF), got = int(pixel >> shift & 0xFF);
        if (got > want || got < want - 1)
            return false;
    }
    return true;
}

class DemoProgram : public ProgramOnScreenTest
{
protected:
    // The icon's top-left corner on the screen, or (-1, -1).
    std::pair<int, int> Icon() const
    {
        return FindPixelRun(Shown(), sw, ShowsIcon);
    }
    // Waits until the icon shows (or has gone); its place, or (-1, -1).
    std::pair<int, int> WaitForIcon(bool shown, std::chrono::milliseconds limit = 20s) const
    {
        std::pair<int, int> at{-1, -1};
        for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms)) {
            at = Icon();
            if ((at.first >= 0) == shown)
                return at;
        }
        return at;
    }
    void Click()
    {
        for (bool down : {true, false}) {
            XTestFakeButtonEvent(display, 1, down, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(50ms);
        }
    }
    // Double-clicks the demo's row; whether the game's view replaced the list within 2 s.
    bool StartTheGame()
    {
        const std::pair<int, int> icon = WaitForIcon(true);
        if (icon.first < 0)
            return false;
        XTestFakeMotionEvent(display, DefaultScreen(display), icon.first + 32, icon.second + 32, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(60ms);
        Click();
        Click();
        return WaitForIcon(false, 2s).first < 0;
    }
    bool Running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    void Key(KeySym key, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down, CurrentTime);
        XSync(display, False);
    }
};

TEST_F(DemoProgram, ListedStartedSavedThenTheCloseBoxStopsTheGameAndASigtermEndsTheProgram)
{
    // QUILM_DEMOGAME names another copy of the demo tool, as QUILM_PROGRAM does of the program.
    const char* demo = std::getenv("QUILM_DEMOGAME");
    const std::string tool = std::string(demo && *demo ? demo : QUILM_DEMOGAME_PATH) + " " + folder.string() + " > /dev/null";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    ASSERT_TRUE(fs::exists(folder / "Games/Demo/demo.qgs"));
    StartFocusedOn(display);

    // The game's view replaces the list within 2 s.
    ASSERT_TRUE(StartTheGame()) << Log();
    // Level 1 a moment later, the camera following the player.
    std::this_thread::sleep_for(700ms);
    fs::create_directories(fs::path(QUILM_DEMO_SCREENSHOT).parent_path());
    SaveScreenshotPng(CaptureWindow(DefaultRootWindow(display), 0, 0, sw, sh), sw, sh, QUILM_DEMO_SCREENSHOT,
                      "The demo game's first level in the program");

    // Right held walks the player to level 1's goal, and level 2's entry saves the game: the slot
    // file holds the game variable and level 1's section with the coin taken on the way.
    Key(XK_Right, true);
    const fs::path slot = folder / "Saves/00000000000000000000000000000000_00.sav";
    std::string saved;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         saved.find("[SLOT]") == std::string::npos && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(50ms))
        saved = ReadText(slot);
    Key(XK_Right, false);
    EXPECT_NE(saved.find("[SLOT]"), std::string::npos) << Log();
    EXPECT_NE(saved.find("PHANTOM"), std::string::npos) << saved;
    // Level 2 on the screen, kept beside level 1's picture: its sand shown, and the camera come to
    // rest over the player standing on it (the sand's top row the same in two pictures running).
    std::vector<std::uint32_t> shown;
    int sandRow = -1, lastRow = -2;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         (sandRow < 0 || sandRow != lastRow) && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
        shown = Shown();
        lastRow = sandRow;
        sandRow = FindPixelRun(shown, sw, [](std::uint32_t p) { return (p & 0xFFFFFF) == SandColour; }).second;
    }
    EXPECT_GE(sandRow, 0) << "level 2's ground never showed";
    std::string second = QUILM_DEMO_SCREENSHOT;
    second.insert(second.size() - 4, "-level2");
    SaveScreenshotPng(shown, sw, sh, second.c_str(), "The demo game's second level in the program");

    // The main window's close box stops the game: the list comes back and the program goes on.
    XTestFakeMotionEvent(display, DefaultScreen(display), 640, 56, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(60ms);
    Click();
    EXPECT_GE(WaitForIcon(true).first, 0) << Log();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(Running()) << Log();

    // Started again, a SIGTERM ends the program in order within a second: the game is stopped as
    // part of the shut-down, and the settings and the device map are written as at any end.
    ASSERT_TRUE(StartTheGame()) << Log();
    fs::remove(folder / "QUILM.ini");
    fs::remove(folder / "QUILM.xdq");
    const auto sent = std::chrono::steady_clock::now();
    const std::chrono::duration<double> acted = SignalAndTimeTheLoopEnd(SIGTERM);
    const int status = Wait();
    const std::chrono::duration<double> ended = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << Log();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The loop ends within a second; the shut-down after it takes about half a second more on an
    // idle machine, longer on a loaded one.
    EXPECT_LT(acted, 1s) << acted.count() << " s";
    EXPECT_LT(ended, 10s) << ended.count() << " s";
    RecordProperty("CloseActedSeconds", std::to_string(acted.count()));
    RecordProperty("EndedSeconds", std::to_string(ended.count()));
    const std::string log = Log();
    for (const char* line : {"CEngine::RunLoop() END\n", "CMain::Exit() COMPLETED\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_TRUE(log.ends_with("EXITING\nEXIT SUCCESSFUL\n")) << log;
    EXPECT_NE(ReadText(folder / "QUILM.ini").find("[Log]"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "QUILM.xdq"));
}
} // namespace
