// One queued background or tile cell: QueueAnimationCell (frame choice on the interpolated
// clock, cell placement, the op's name looked up for a sub-clip) per call, against its peer, a
// bare CRender::DrawBitmap of the same bitmap at the same place. Target: within 1.5x. The queue
// is emptied every 4096 requests in both.
#include "Main/Engine/Render/CRender.h"
#include "Support/TestSprites.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

namespace {

struct Renderer
{
    Renderer()
    {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CRender::Init();
        // Eight frames of one time unit: the clock picks among them.
        std::vector<Sx<DGraphic>> frames;
        for (int i = 0; i < 8; ++i)
            frames.push_back(testsprites::Frame(64, 64, 0xFF102030 + i, 32, 32));
        animation = testsprites::Animation(frames);
    }
    ~Renderer() { CRender::Exit(); }
    Sx<DAnimation> animation;
};

Renderer& R()
{
    static Renderer renderer;
    return renderer;
}

constexpr U32 FlushEvery = 4096;

void QueueCell(benchmark::State& state)
{
    Renderer& r = R();
    const SubClip clip{0, 0, 1920, 1080};
    F64 clock = 3.0, previous = 2.0;
    U32 n = 0;
    CRender::BeginFrame();
    for (auto _ : state) {
        QueueAnimationCell(r.animation, F64(n & 1023), F64(n & 511), 0, 3, 0, 0xFFFFFFFF, clip, &clock, &previous, 0,
                           0.25);
        if (++n % FlushEvery == 0)
            CRender::BeginFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(QueueCell);

void DrawBitmapPeer(benchmark::State& state)
{
    Renderer& r = R();
    BITMAP* bitmap = r.animation->GetFrame(2)->GetBitmap();
    U32 n = 0;
    CRender::BeginFrame();
    for (auto _ : state) {
        CRender::DrawBitmap(bitmap, S32(n & 1023), S32(n & 511), 0xFFFFFFFF, 3, 0, 0);
        if (++n % FlushEvery == 0)
            CRender::BeginFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawBitmapPeer);

} // namespace
