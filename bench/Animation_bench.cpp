// The frame shown at a time: DAnimation::GetFrameAt over animations of 1, 8 and 1000 frames of
// unequal durations, at times spread over several turns of the time line.
#include "Libs/Nvwa/debug_new.h"
#include "_DataClasses/DAnimation.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <vector>

namespace {

void GetFrameAt(benchmark::State& state)
{
    // Every frame owns a bitmap, so the graphics library must run.
    static const BIT started = install_allegro(SYSTEM_NONE, &errno, nullptr) == 0;
    if (!started) {
        state.SkipWithError("Allegro did not start");
        return;
    }
    const S64 count = state.range(0);
    DAnimation animation;
    for (S64 i = 0; i < count; ++i) {
        Sx<DGraphic> frame(SITE_NEW DGraphic());
        frame->SetDuration(1.0 + F64(i % 7) * 0.25);
        animation.AddFrame(frame);
        animation.PushFrame(frame);
    }
    std::vector<F64> times(1024);
    U32 seed = 7;
    for (F64& t : times) {
        seed = seed * 1664525 + 1013904223;
        t = F64(seed >> 8) / F64(1 << 24) * animation.GetDuration() * 3.0;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(animation.GetFrameAt(times[i]));
        i = (i + 1) & (times.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetFrameAt)->ArgName("frames")->Arg(1)->Arg(8)->Arg(1000);

} // namespace
