// CPU time of one idle displayed frame: timing brackets, tick planning and the frame end's
// pacing against the real retrace thread at 60 Hz, with nothing drawn or shown.
#include "Main/Engine/CVideo.h"
#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/Pacetrue.h"

#include <benchmark/benchmark.h>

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
        Pacetrue::StopSlot(2);
        CVideo::PaceFrame_();
        Pacetrue::EndFrame();
    }
    CVideo::StopRetraceThread_();
    CVideo::SetPageShowHook(nullptr);
    state.counters["fps"] = benchmark::Counter(F64(state.iterations()), benchmark::Counter::kIsRate);
}
// Process CPU time covers the retrace thread too; real time shows the pacing.
BENCHMARK(BM_IdleFrame)->MeasureProcessCPUTime()->UseRealTime()->Iterations(120)->Unit(benchmark::kMicrosecond);
} // namespace
