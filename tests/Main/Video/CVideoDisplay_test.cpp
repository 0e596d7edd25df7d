// The screen on a real X server (the test command starts Xvfb); skipped without a display.
#include "Support/DisplaySuite.h"
#include "Main/Engine/CEngine.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CRender.h"

#include "Platform/Linux/PlatPadsHidraw.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatFolderWatch.h"
#include "Platform/PlatWindow.h"
#include "Platform/X11/PlatX11Background.h"
#include "Platform/X11/PlatX11Icon.h"
#include "Support/ScreenCapture.h"
#include "Support/ScreenshotPng.h"
#include "Support/TempFolder.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
// Displayed frames through the real retrace thread, with no logic; `draw` queues each frame's
// drawing, if given.
void RunFrames(INT frames, const std::function<void()>& draw = {})
{
    for (INT f = 0; f < frames; ++f) {
        Pacetrue::BeginFrame();
        for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
            Pacetrue::TicksDue();
        Pacetrue::EndTicks();
        if (draw)
            draw();
        CVideo::EndFrame();
        Pacetrue::EndFrame();
    }
}

class Display : public DisplaySuite
{
};

TEST_F(Display, WindowedModeCoversTheScreenWithTwoPages)
{
    INT cx = 0, cy = 0;
    PlatWindow::ScreenSize(cx, cy);
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    EXPECT_EQ(CVideo::IsFullscreen(), 0);
    EXPECT_EQ(CVideo::ScreenWidth(), (cx + 3) / 4 * 4);
    EXPECT_EQ(CVideo::ScreenHeight(), cy);
    EXPECT_GE(CVideo::GetRefreshRate(), 1);
    ASSERT_NE(CVideo::BackBuffer(), nullptr);
    EXPECT_EQ(bitmap_color_depth(CVideo::BackBuffer()), 32);
    EXPECT_EQ(Pacetrue::PlanLength(), CVideo::GetRefreshRate());

    // A few real frames through the retrace thread: every one is shown and counted.
    const U64 periods = Pacetrue::TotalPeriods();
    RunFrames(6);
    EXPECT_GE(Pacetrue::TotalPeriods(), periods + 3);

    // A second mode set parks and resumes the same thread.
    ASSERT_EQ(CVideo::SetScreenMode(-1), 0);
    CVideo::PumpMessages();
    EXPECT_TRUE(CVideo::IsRunning());
}

TEST_F(Display, MainLoopRunsSixtyTicksPerSecondUntilClosed)
{
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const U64 ticks = CEngine::TickCount();
    // The close arrives as the window's would, from another thread, after about a second.
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        PlatWindow::Post(PlatMsg::Close);
    });
    CEngine::RunLoop();
    closer.join();
    const F64 seconds = std::chrono::duration<F64>(Clock::now() - start).count();
    const F64 rate = F64(CEngine::TickCount() - ticks) / seconds;
    EXPECT_FALSE(CVideo::IsRunning());
    // The first frame runs four passes; allow for it and for a loaded machine.
    EXPECT_GT(rate, 50.0);
    EXPECT_LT(rate, 66.0);
}

TEST_F(Display, FailedModeSetLeavesTheLoopSafeAndTheNextSetResumes)
{
    // Only bit 0 of [Video] "Mode" counts; it is written back as 1.
    CMain::Settings().SetValue("Video", "Mode", 3);
    const INT result = CVideo::SetScreenMode(-1);
    EXPECT_EQ(CMain::Settings().GetValue("Video", "Mode", -1), 1);
    if (result != 0) {
        // No screen remains: a frame end must neither draw nor wait for ever.
        EXPECT_EQ(CVideo::BackBuffer(), nullptr);
        RunFrames(1);
    }
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    EXPECT_EQ(CMain::Settings().GetValue("Video", "Mode", -1), 0);
    const U64 periods = Pacetrue::TotalPeriods();
    RunFrames(6);
    EXPECT_GE(Pacetrue::TotalPeriods(), periods + 3);
}

// A frame that repeats the last one is neither composed nor sent again: only the timing strip's
// changed cells travel, and the window still shows the whole frame.
TEST_F(Display, UnchangedFrameComposesAndShowsOnlyTheStrip)
{
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    CRender::Init();
    const S32 w = S32(CVideo::ScreenWidth()), h = S32(CVideo::ScreenHeight());
    constexpr S32 StripRows = 8;
    const auto scene = [&] {
        CRender::SetScreenSpace(1);
        CRender::RectFill(0, 0, w - 1, h - 13, 0xFF336699, 1, 0);
        CRender::RectFill(10, 10, 200, 100, 0xFFCC8800, 1, 0);
    };
    RunFrames(1, scene);
    EXPECT_GE(CVideo::LastFrameCounts().rowsComposed, h - 12);
    RunFrames(3, scene);
    const FrameCounts counts = CVideo::LastFrameCounts();
    EXPECT_EQ(counts.rowsComposed, 0);
    EXPECT_GT(counts.commands, U64(h));
    EXPECT_LE(counts.rowsShown, StripRows);
    EXPECT_LE(counts.bytesShown, U64(w) * StripRows * 4);

    const std::vector<std::uint32_t> shown = CaptureWindow(PlatWindow::Handle(), 0, 0, w, h - 12);
    ASSERT_EQ(shown.size(), size_t(w) * size_t(h - 12));
    BITMAP* back = CVideo::BackBuffer();
    S32 misses = 0;
    for (S32 y = 0; y < h - 12; ++y)
        for (S32 x = 0; x < w; ++x)
            misses += (reinterpret_cast<U32*>(back->line[y])[x] & 0xFFFFFF) != shown[size_t(y) * w + x];
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(shown[size_t(50) * w + 50], 0xCC8800u);

    // Frames with nothing drawn, as the idle program's: nothing composed, only the strip sent,
    // and the window keeps the last picture.
    RunFrames(3);
    const FrameCounts idle = CVideo::LastFrameCounts();
    EXPECT_EQ(idle.requests, 0u);
    EXPECT_EQ(idle.rowsComposed, 0);
    EXPECT_LE(idle.rowsShown, StripRows);
    EXPECT_LE(idle.rowsCopied, 2 * StripRows);
    EXPECT_EQ(CaptureWindow(PlatWindow::Handle(), 0, 0, w, h - 12), shown);
    CRender::Exit();
}

// While a load holds the loop, a loading frame shows the last picture again with the strip's
// counter moved on by the time it stands for; what the frame has queued so far stays queued and
// reaches the screen with the frame's own end.
TEST_F(Display, ALoadingFrameShowsTheLastPictureWithTheCounterMoved)
{
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    CRender::Init();
    const S32 w = S32(CVideo::ScreenWidth()), h = S32(CVideo::ScreenHeight());
    const auto scene = [&](U32 colour) {
        CRender::SetScreenSpace(1);
        CRender::RectFill(0, 0, w - 1, h - 13, colour, 1, 0);
    };
    RunFrames(2, [&] { scene(0xFF336699); });
    const std::vector<std::uint32_t> before = CaptureWindow(PlatWindow::Handle(), 0, 0, w, h - 12);
    ASSERT_EQ(before[size_t(20) * w + 20], 0x336699u);

    Pacetrue::BeginFrame();
    for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
        Pacetrue::TicksDue();
    Pacetrue::EndTicks();
    scene(0xFFCC8800);
    const std::vector<std::uint32_t> strip = CaptureWindow(PlatWindow::Handle(), 0, h - 12, w, 8);
    const std::string counter = Pacetrue::FrameCounterText();
    const U64 periods = Pacetrue::TotalPeriods();
    const INT hz = CVideo::GetRefreshRate();
    ASSERT_TRUE(CVideo::ShowLoadingFrame(PlatClock::Frequency / 10));
    EXPECT_EQ(Pacetrue::TotalPeriods(), periods + U64(std::max(hz / 10, 1)));
    EXPECT_NE(Pacetrue::FrameCounterText(), counter);
    EXPECT_LE(CVideo::LastFrameCounts().rowsShown, 8);
    EXPECT_EQ(CaptureWindow(PlatWindow::Handle(), 0, 0, w, h - 12), before);
    EXPECT_NE(CaptureWindow(PlatWindow::Handle(), 0, h - 12, w, 8), strip) << "the strip on the screen moved on";
    SaveScreenshotPng(CaptureWindow(PlatWindow::Handle(), 0, 0, w, h), w, h, QUILM_TEST_ARTIFACTS "/loading-frame.png",
                      "Screenshot of a loading frame");

    // The frame's own end composes what it queued (a frame end may drop the show itself).
    CVideo::EndFrame();
    Pacetrue::EndFrame();
    EXPECT_EQ(reinterpret_cast<U32*>(CVideo::BackBuffer()->line[20])[20] & 0xFFFFFF, 0xCC8800u);
    CRender::Exit();
}

// The strip goes into the back buffer in parts, only where its texts or bars changed: each frame
// it must still equal a whole drawing of the same numbers, across a change of the second too.
TEST_F(Display, TimingStripInPartsEqualsAWholeDrawing)
{
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    CRender::Init();
    const S32 w = S32(CVideo::ScreenWidth()) - 8, top = S32(CVideo::ScreenHeight()) - 12;
    BITMAP* whole = create_bitmap_ex(32, w, 8);
    ASSERT_NE(whole, nullptr);
    S32 misses = 0, partial = 0;
    for (INT f = 0; f < 75; ++f) {
        Pacetrue::BeginFrame();
        for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
            Pacetrue::TicksDue();
        Pacetrue::EndTicks();
        // The numbers the frame end draws: the frame is recorded and measured only after it.
        Pacetrue::DrawFrameRate(whole, 0, 0, w);
        CVideo::EndFrame();
        partial += CVideo::LastFrameCounts().rowsCopied <= 16;
        BITMAP* back = CVideo::BackBuffer();
        for (S32 y = 0; y < 8; ++y)
            for (S32 x = 0; x < w; ++x)
                misses += reinterpret_cast<U32*>(back->line[top + y])[4 + x] != reinterpret_cast<U32*>(whole->line[y])[x];
        Pacetrue::EndFrame();
    }
    EXPECT_EQ(misses, 0);
    EXPECT_GT(partial, 60);
    destroy_bitmap(whole);
    CRender::Exit();
}

// With the library's background thread watching them, the folder watch and the device folder's
// watch read their notification files only after something arrived: idle pumps make no read,
// and what arrives is still reported.
TEST_F(Display, IdlePumpsReadNoNotificationFile)
{
    ASSERT_TRUE(PlatX11BackgroundRunning());
    TempFolder games("quilm-games");
    TempFolder dev("quilm-dev");
    PlatFolderWatch watch;
    ASSERT_TRUE(watch.Open(games.File("")));
    PlatRawInput::SystemSource source{dev.Path().string()};
    ASSERT_TRUE(source.RegisterNotification(0));
    std::vector<std::string> touched;
    EXPECT_FALSE(watch.Drain(touched)); // the first pump reads once: input may wait already
    source.Pump();
    const U64 reads = watch.Reads(), devReads = source.WatchReads();
    EXPECT_GE(reads, 1u);
    EXPECT_GE(devReads, 1u);
    for (INT frame = 0; frame < 20; ++frame) {
        EXPECT_FALSE(watch.Drain(touched));
        source.Pump();
        source.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(watch.Reads(), reads);
    EXPECT_EQ(source.WatchReads(), devReads);

    games.Put("a.qas", "x");
    dev.Put("hidraw90", "");
    BIT changed = false;
    for (INT tries = 0; tries < 200 && !(changed && source.WatchReads() > devReads); ++tries) {
        changed = watch.Drain(touched) || changed;
        source.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(changed);
    EXPECT_NE(std::find(touched.begin(), touched.end(), games.File("a.qas")), touched.end());
    EXPECT_GT(source.WatchReads(), devReads);
    source.Close();
    watch.Close();
}

// Another client sees the window as this program's: its class, UTF-8 name, process and icon.
TEST_F(Display, WindowNamesThisProgramWithItsIcon)
{
    ASSERT_EQ(CVideo::SetScreenMode(0), 0);
    ASSERT_TRUE(PlatWindow::Attach("QUILM \u00e9t\u00e9"));
    const unsigned long window = PlatWindow::Handle();
    const WindowProperty wmClass = ReadWindowProperty(window, "WM_CLASS");
    EXPECT_EQ(std::string(wmClass.values.begin(), wmClass.values.end()), std::string("QUILM\0QUILM\0", 12));
    const WindowProperty name = ReadWindowProperty(window, "_NET_WM_NAME");
    EXPECT_EQ(name.type, "UTF8_STRING");
    EXPECT_EQ(std::string(name.values.begin(), name.values.end()), "QUILM \u00e9t\u00e9");
    const WindowProperty pid = ReadWindowProperty(window, "_NET_WM_PID");
    ASSERT_EQ(pid.values.size(), 1u);
    EXPECT_EQ(pid.values[0], static_cast<unsigned long>(getpid()));

    const WindowProperty icon = ReadWindowProperty(window, "_NET_WM_ICON");
    EXPECT_EQ(icon.type, "CARDINAL");
    EXPECT_EQ(icon.format, 32);
    EXPECT_EQ(icon.values, PlatBuiltInIconProperty());
    // Each image: its size, then that many pixels; clear corners, an opaque tile, the ring's colour.
    size_t at = 0;
    for (const S32 size : PlatIconSizes) {
        ASSERT_LE(at + 2, icon.values.size());
        ASSERT_EQ(icon.values[at], static_cast<unsigned long>(size));
        ASSERT_EQ(icon.values[at + 1], static_cast<unsigned long>(size));
        const std::vector<U32> pixels = PlatBuiltInIcon(size);
        ASSERT_EQ(pixels.size(), size_t(size) * size_t(size));
        EXPECT_EQ(pixels.front() >> 24, 0u);
        EXPECT_EQ(pixels[size_t(size) * size_t(size / 2) + size_t(size / 2)] >> 24, 0xFFu);
        EXPECT_NE(std::count_if(pixels.begin(), pixels.end(), [](U32 p) { return (p & 0xFFFFFF) == 0xF0C040; }), 0);
        at += 2 + pixels.size();
    }
    EXPECT_EQ(at, icon.values.size());
}

TEST_F(Display, ModeListKeepsOrderAndDropsRepeatedNeighbours)
{
    std::vector<VideoMode> modes;
    CVideo::ListModes(modes);
    for (size_t i = 1; i < modes.size(); ++i)
        EXPECT_FALSE(modes[i] == modes[i - 1]);
}
} // namespace
