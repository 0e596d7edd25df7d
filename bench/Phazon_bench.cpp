// The render mode's producer side at 1920 x 1080: bitmap rows turned into spans, with and
// without windows in front, and the per-frame cost of BeginFrame plus the control records.
#include "Main/Engine/Render/CPhazon.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace
{
constexpr S32 ScreenW = 1920, ScreenH = 1080;
constexpr ClipRect Plane{0, 0, 65536, 65536};

BITMAP* Sprite()
{
    static BITMAP* bitmap = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        BITMAP* b = create_bitmap_ex(32, 256, 64);
        clear_to_color(b, 0xFF336699);
        return b;
    }();
    return bitmap;
}

std::unique_ptr<CPhazon> ScreenMode()
{
    auto mode = std::make_unique<CPhazon>();
    mode->SetViewport(0, 0, 0, 0, 0, 0, ScreenW, ScreenH, 0);
    mode->BeginFrame();
    return mode;
}

// range(0): windows in front of the one drawn (0 draws unclipped).
void BitmapRows(benchmark::State& state)
{
    const S32 windows = S32(state.range(0));
    auto mode = ScreenMode();
    BITMAP* sprite = Sprite();
    U64 spans = 0;
    for (auto _ : state) {
        mode->BeginFrame();
        if (windows > 0) {
            mode->SelectLayer(0x8000 | U32(windows + 1));
            for (S32 w = windows; w >= 1; --w)
                mode->MarkWindowRect(w * 200, 0, w * 200 + 120, ScreenH);
            mode->SelectLayer(0);
        }
        // Sixty sprites in a band across the screen, 64 rows each.
        for (S32 k = 0; k < 60; ++k)
            mode->DrawBitmap(Plane, 1, sprite, (k * 97) % (ScreenW - 256), (k * 131) % (ScreenH - 64), 0, 3, 1,
                             k & 1);
        for (S32 r = 0; r < ScreenH; ++r)
            spans += mode->ListCount(0, r);
    }
    state.counters["spans/s"] = benchmark::Counter(double(spans), benchmark::Counter::kIsRate);
}
BENCHMARK(BitmapRows)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

void BeginFrameAndControlRecords(benchmark::State& state)
{
    auto mode = ScreenMode();
    for (auto _ : state) {
        mode->BeginFrame();
        mode->PackVisibleSpans_();
        mode->AddControlRecords_();
        benchmark::DoNotOptimize(mode->ListCount(0, ScreenH - 1));
    }
}
BENCHMARK(BeginFrameAndControlRecords)->Unit(benchmark::kMicrosecond);
} // namespace
