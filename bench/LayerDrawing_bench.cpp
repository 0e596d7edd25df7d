// Also one background frame at 1920 x 1080: BLevelBackground::Draw tiling a 64 x 64 picture
// (30 x 17 = 510 cells, more at fractional positions) and the smallest picture that tiles, 2 x 2
// (a 1 x 1 frame has empty bounds and draws nothing), against the same number of bare
// CRender::DrawBitmap calls over the same grid. Target: within 1.5x.
//
// One queued background or tile cell: QueueAnimationCell (frame choice on the interpolated
// clock, cell placement, the op's name looked up for a sub-clip) per call, against its peer, a
// bare CRender::DrawBitmap of the same bitmap at the same place. Target: within 1.5x. The queue
// is emptied every 4096 requests in both.
#include "Main/Engine/Render/CRender.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

struct Renderer
{
    Renderer()
    {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CGameDataMaster::Init();
        CRender::Init();
        CRender::SetGameResolution(1920, 1080);
        // Eight frames of one time unit: the clock picks among them.
        std::vector<Sx<DGraphic>> frames;
        for (int i = 0; i < 8; ++i)
            frames.push_back(testsprites::Frame(64, 64, 0xFF102030 + i, 32, 32));
        animation = testsprites::Animation(frames);
    }
    ~Renderer()
    {
        animation.Release();
        CRender::Exit();
        CGameDataMaster::Exit();
    }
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

// A background of a side x side picture, at a camera position that is not on the grid.
Sx<BLevelBackground> MakeBackground(S32 side)
{
    R();
    const QGEID image = testsprites::Register(
        testsprites::Sprite({testsprites::Animation({testsprites::Frame(side, side, 0xFF405060, side / 2, side / 2)})}));
    Sx<BLevelBackground> layer(SITE_NEW BLevelBackground());
    layer->SetImage(image);
    return layer;
}

constexpr F64 CameraX = 37.25, CameraY = 11.5;

void BackgroundFrame(benchmark::State& state)
{
    const Sx<BLevelBackground> layer = MakeBackground(S32(state.range(0)));
    U64 cells = 0;
    for (auto _ : state) {
        CRender::BeginFrame();
        layer->Draw(nullptr, CameraX, CameraY, 0.5);
        cells = CRender::RequestCount();
    }
    state.counters["cells"] = F64(cells);
    CRender::BeginFrame();
}
BENCHMARK(BackgroundFrame)->ArgName("side")->Arg(64)->Arg(2)->Unit(benchmark::kMicrosecond);

void BackgroundFramePeer(benchmark::State& state)
{
    const Sx<BLevelBackground> layer = MakeBackground(S32(state.range(0)));
    BITMAP* bitmap = layer->GetAnimation()->GetFrame(0)->GetBitmap();
    const S32 side = S32(state.range(0));
    const S32 x0 = -S32(std::fmod(CameraX, side)) - 1, y0 = -S32(std::fmod(CameraY, side)) - 1;
    for (auto _ : state) {
        CRender::BeginFrame();
        for (S32 x = x0; x < 1920; x += side)
            for (S32 y = y0; y < 1080; y += side)
                CRender::DrawBitmap(bitmap, x, y, 0xFFFFFFFF, 2, 9 << 13, 0);
    }
    state.counters["cells"] = F64(CRender::RequestCount());
    CRender::BeginFrame();
}
BENCHMARK(BackgroundFramePeer)->ArgName("side")->Arg(64)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
