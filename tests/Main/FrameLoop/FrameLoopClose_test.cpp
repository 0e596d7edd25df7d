// The main loop with a close waiting: a frame runs every tick that is due before the loop takes
// the close. Needs a display of its own.
#include "Fwk/FilePaths.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

// A close waiting as a frame starts (the window manager's, which a running game takes as a stop)
// leaves the frame its due ticks: the first frame runs them all, then the loop takes the close.
TEST(FrameLoopScene, AFrameRunsItsDueTicksWhileACloseWaits)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const fs::path settings = GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".ini";
    std::ofstream(settings) << "[Video]\nMode=0\n";
    const INT started = CMain::Init({GetModuleFilePath()});
    if (started == CMain::OtherInstanceRunning) {
        fs::remove(settings);
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(started, 0);
    const U64 before = CEngine::TickCount();
    PlatWindow::Post(PlatMsg::Close);
    CEngine::RunLoop();
    const U64 ran = CEngine::TickCount() - before;
    CMain::Exit(0);
    fs::remove(settings);
    EXPECT_GE(ran, 1u) << "the first frame dropped its ticks";
}
} // namespace
