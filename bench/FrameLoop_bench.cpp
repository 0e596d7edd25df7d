// CPU time of one idle displayed frame: timing brackets, tick planning and the frame end's
// pacing against the real retrace thread at 60 Hz, with nothing drawn or shown; and the whole
// frame end of an unchanged frame on a real X display (compose, timing strip, page copy and show),
// beside the same frame end with every row composed and sent. Peer: none; target <= 1 % of one
// core at 60 Hz for the idle program.
#include "Main/Engine/CVideo.h"
#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/Pacetrue.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatWindow.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

namespace
{
INT NoShow(BITMAP*) { return 0; }

void BM_IdleFrame(benchmark::State& state)
{
    CVideo::SetPageShowHook(NoShow);
    CVideo::ResetTiming_(60);
    CVideo::Local::ResumeRetraceThread();
    for (auto _ : state) {
        Pacetrue::BeginFrame();
        for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
            benchmark::DoNotOptimize(Pacetrue::TicksDue());
        Pacetrue::EndTicks();
        Pacetrue::StopSlot(Pacetrue::Slot::Drawing);
        CVideo::PaceFrame_();
        Pacetrue::EndFrame();
    }
    CVideo::StopRetraceThread_();
    CVideo::SetPageShowHook(nullptr);
    state.counters["fps"] = benchmark::Counter(F64(state.iterations()), benchmark::Counter::kIsRate);
}
// Process CPU time covers the retrace thread too; real time shows the pacing.
BENCHMARK(BM_IdleFrame)->MeasureProcessCPUTime()->UseRealTime()->Iterations(120)->Unit(benchmark::kMicrosecond);

// The frame end on the display (DISPLAY, e.g. Xvfb at 1920 x 1080): a screen-sized fill and a box
// queued every frame. range(0) 0: the frame repeats the last one; 1: every row is composed and
// sent again, as when everything moves.
void BM_FrameEndOnDisplay(benchmark::State& state)
{
    static const BIT ready = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !PlatWindow::OpenDisplay() ||
            install_allegro(SYSTEM_XWINDOWS, &errno, std::atexit) != 0 || CVideo::SetScreenMode(0) != 0)
            return false;
        // The mode's retrace thread ends before the exit handlers take the display down.
        std::atexit([] { CVideo::StopRetraceThread_(); });
        return true;
    }();
    if (!ready) {
        state.SkipWithError("no display");
        return;
    }
    const BIT everything = state.range(0) != 0;
    CRender::Init();
    const S32 w = S32(CVideo::ScreenWidth()), h = S32(CVideo::ScreenHeight());
    U64 rowsShown = 0, bytesShown = 0, frames = 0;
    for (auto _ : state) {
        Pacetrue::BeginFrame();
        for (INT k = Pacetrue::FramesPerStep(); k > 0; --k)
            benchmark::DoNotOptimize(Pacetrue::TicksDue());
        Pacetrue::EndTicks();
        CRender::SetScreenSpace(1);
        CRender::RectFill(0, 0, w - 1, h - 13, 0xFF203040, 1, 0);
        CRender::RectFill(100, 100, 400, 300, 0xFFC08020, 1, 0);
        if (everything) {
            CRender::CurrentMode()->ForgetComposedRows();
            CVideo::Local::MarkAllChanged();
        }
        CVideo::EndFrame();
        Pacetrue::EndFrame();
        rowsShown += U64(CVideo::LastFrameCounts().rowsShown);
        bytesShown += CVideo::LastFrameCounts().bytesShown;
        ++frames;
    }
    CRender::Exit();
    state.counters["rowsShown"] = F64(rowsShown) / F64(frames ? frames : 1);
    state.counters["kBshown"] = F64(bytesShown) / 1024.0 / F64(frames ? frames : 1);
    state.counters["rowsComposed"] = F64(CVideo::LastFrameCounts().rowsComposed);
}
BENCHMARK(BM_FrameEndOnDisplay)
    ->ArgNames({"all"})
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(240)
    ->Unit(benchmark::kMicrosecond);
} // namespace
