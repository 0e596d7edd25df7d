/*
 * Exercises the program's entry layer and two small helpers of the video loop: argument parsing,
 * log switches, the window procedure and its message pump, abort and crash reports, bitmap
 * releases around library shut-down, mode list pruning and tick counting. Switches, message queue,
 * running flag and abort text are shared by the whole process, so the tests that change them put
 * them back. Cases that end the process run in a child through EXPECT_EXIT, which keeps their
 * damage out of the other tests.
 */
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/ProgramEntry.h"
#include "Main/Engine/TickClock.h"

#include "Support/AllegroTest.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace
{
// Only the last argument counts, so "demo.qlm" followed by "other.txt" gives nothing. The
// extension must end the text, matches in either case, and the argument is stored with its
// spelling unchanged.
TEST(CMain, LastArgumentIsTheProjectOnlyWithAQlmExtension)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::string stored;
    };
    const Case cases[] = {
        {{}, ""},
        {{"/opt/q/QUILM"}, ""},
        {{"/opt/q/QUILM", "Games/Demo.qlm"}, "Games/Demo.qlm"},
        {{"/opt/q/QUILM", "C:\\Games\\DEMO.QLM"}, "C:\\Games\\DEMO.QLM"},
        {{"/opt/q/QUILM", "demo.qlm.bak"}, ""},
        {{"/opt/q/QUILM", "demo.qlm", "other.txt"}, ""},
        {{"/opt/q/QUILM", "folder.qlm/readme"}, ""},
        {{"/opt/q/QUILM", "x.Qlm"}, "x.Qlm"},
    };
    for (const Case& c : cases) {
        // back() on an empty vector is undefined, so the case without arguments traces an empty
        // text.
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.back());
        EXPECT_EQ(CMain::LastQlmArgument(c.arguments), c.stored);
    }
}

TEST(CMain, AllTurnsEverySwitchOn)
{
    CMain::SetSwitches({0, 1, 0, 0, 0, 0, 0, 1, 0, 0});
    EXPECT_TRUE(CMain::Switches().init);
    EXPECT_TRUE(CMain::Switches().misc);
    EXPECT_FALSE(CMain::Switches().exit);
    // Only the first value is set here, yet every other switch must read as on.
    CMain::SetSwitches({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const CMain::LogSwitches& s = CMain::Switches();
    EXPECT_TRUE(s.all && s.init && s.lucids && s.inputDevices && s.videoModeList && s.videoModes && s.audioEvents &&
                s.misc && s.exit && s.quilmErrors);
    CMain::SetSwitches({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

TEST(CMain, WindowProcedureTurnsCloseIntoQuit)
{
    PlatMessage m;
    // Empties the queue first, so that the next Peek can only find what the procedure itself
    // posts.
    while (PlatWindow::Peek(m)) {
    }
    EXPECT_EQ(CMainWndProc(0, PlatMsg::Close, 0, 0), 0);
    ASSERT_TRUE(PlatWindow::Peek(m));
    EXPECT_EQ(m.id, PlatMsg::Destroy);
    EXPECT_EQ(CMainWndProc(0, PlatMsg::Destroy, 0, 0), 0);
    ASSERT_TRUE(PlatWindow::Peek(m));
    EXPECT_EQ(m.id, PlatMsg::Quit);
    EXPECT_EQ(m.wParam, 0u);

    // The pump hands messages to the procedure until the quit, which ends the loop.
    PlatWindow::Post(PlatMsg::Close);
    PlatWindow::Post(PlatMsg::User);
    ASSERT_TRUE(CVideo::IsRunning());
    // The queue is now Close, User, User. Handling Close appends Destroy behind both, and Destroy
    // appends Quit, so Quit comes last.
    PlatWindow::Post(PlatMsg::User);
    CVideo::PumpMessages(); // Close -> Destroy -> Quit, each posted behind what waits
    EXPECT_FALSE(CVideo::IsRunning());
    // The pump returned at the quit, leaving nothing behind it.
    EXPECT_FALSE(PlatWindow::Peek(m));
    // The quit cleared the shared flag; later tests in this process need it set again.
    CVideo::Local::S().running = true;

    // The screen saver, monitor power-down and the close command never go further.
    for (PlatSysCommand c : {PlatSysCommand::ScreenSave, PlatSysCommand::MonitorPower, PlatSysCommand::Close})
        EXPECT_EQ(CMainWndProc(0, PlatMsg::SysCommand, U64(c), 0), 0);
    EXPECT_FALSE(PlatWindow::Peek(m));
}

TEST(CMain, AbortTextIsReplacedAndRestored)
{
    EXPECT_STREQ(AbortMessage(), "An unknown part of the program called abort().");
    SetAbortMessage("Tried to load a malformed PNG. LIBPNG called abort().");
    EXPECT_STREQ(AbortMessage(), "Tried to load a malformed PNG. LIBPNG called abort().");
    ResetAbortMessage();
    // The default text has 46 characters and the replacement 53, so the length shows which one is
    // in place.
    EXPECT_EQ(std::string(AbortMessage()).size(), 46u);
}

TEST(CMainDeathTest, AbortAndFaultsReachTheLogAndNeverExitWithZero)
{
    // The expected text is matched against the child's stderr, and death by the signal itself is
    // required: a handler that exited normally would fail.
    EXPECT_EXIT(
        {
            InstallAbortHandler();
            SetAbortMessage("decoder gave up");
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "Message box: CRITICAL ERROR\ndecoder gave up");
    EXPECT_EXIT(
        {
            InstallCrashFilter();
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "QUILM - Program Crash\nWhile running, an unhandled exception");
}

// After the library's shut-down a release touches nothing; once a test installs the library
// again, releases free their objects again (else each one would leak).
TEST(CMainDeathTest, ReleasesAfterShutDownTouchNothingUntilTheLibraryIsBack)
{
    // A failed expectation inside the child would not reach the parent, so the results are folded
    // into the exit code: pointer kept during shut-down, pointer nulled after reinstalling, flag
    // cleared.
    EXPECT_EXIT(
        {
            EnsureAllegro();
            BITMAP* bitmap = create_bitmap_ex(32, 4, 4);
            BITMAP* kept = bitmap;
            allegro_exit();
            MarkShuttingDown();
            DestroyBitmapRef(bitmap);
            DestroyBitmapPtr(bitmap);
            const bool untouched = bitmap == kept && IsShuttingDown();
            install_allegro(SYSTEM_NONE, &errno, nullptr);
            BITMAP* later = create_bitmap_ex(32, 4, 4);
            DestroyBitmapRef(later);
            std::exit(untouched && later == nullptr && !IsShuttingDown() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EnsureAllegro();
    BITMAP* bitmap = create_bitmap_ex(32, 4, 4);
    DestroyBitmapRef(bitmap);
    EXPECT_EQ(bitmap, nullptr);
    DestroyBitmapRef(bitmap); // null: nothing
}

TEST(CVideo, ModeListDropsOnlyRepeatedNeighbours)
{
    std::vector<VideoMode> modes = {{1920, 1080, 60}, {1920, 1080, 60}, {1280, 720, 60},
                                    {1920, 1080, 60}, {1920, 1080, 50}, {1920, 1080, 50}};
    // Only adjacent equals merge: 1920x1080 at 60 returns after 1280x720 and stays, and 50 differs
    // from 60, so six entries become four.
    CVideo::Local::DropRepeatedNeighbours(modes);
    const std::vector<VideoMode> expected = {{1920, 1080, 60}, {1280, 720, 60}, {1920, 1080, 60}, {1920, 1080, 50}};
    EXPECT_EQ(modes, expected);
}

TEST(TickClock, SumRestartsWhenTheSecondChanges)
{
    TickClock clock;
    for (int i = 0; i < 5; ++i)
        clock.Tick(100);
    EXPECT_EQ(clock.SinceSecond(), 5);
    clock.Tick(101);
    // The tick that brings a new second counts as its first, giving 1 rather than 0, while Count()
    // runs on: 5 + 1 + 1 + 1 = 8.
    EXPECT_EQ(clock.SinceSecond(), 1);
    clock.Tick(101);
    clock.Tick(102);
    EXPECT_EQ(clock.SinceSecond(), 1);
    EXPECT_EQ(clock.Count(), 8u);
}
} // namespace
