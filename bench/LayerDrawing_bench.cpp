// Also one background frame at 1920 x 1080: BLevelBackground::Draw tiling a 64 x 64 picture
// (30 x 17 = 510 cells, more at fractional positions) and the smallest picture that tiles, 2 x 2
// (a 1 x 1 frame has empty bounds and draws nothing), against the same number of bare
// CRender::DrawBitmap calls over the same grid. Target: within 1.5x.
//
// One queued background or tile cell: QueueAnimationCell (frame choice on the interpolated
// clock, cell placement, the op's name looked up for a sub-clip) per call, against its peer,
// QueueCellFloor: the least a cell computes, the same frame from the animation's kept answer,
// the same exact placement and request, without the cell's checks, palette, sub-clip and
// mirroring. Target: within 1.5x. For reference, a bare CRender::DrawBitmap of the same bitmap
// at the same place. The queue is emptied every 4096 requests in all three.
//
// One frame of a large level: 100 000 objects of which about 900 stand in a live 320 x 180 view,
// drawn and flushed; peer, the same frame with every request queued (the off-view ones clipped at
// the flush). Target: at most 4 ms and at most 0.4 of the peer.
//
// One frame of a level's objects: BLevel::Draw over 20 000 awake, visible objects, each with the
// base engine in its three slots (message 9 to each), each queuing its frame of the eight-frame
// animation at its interpolated position and clock. Reference: the 33.3 ms frame at 30 frames a
// second; target at most 10 ms, the drawing's share of it. Peer, for the ratio: as many bare
// CRender::DrawBitmap calls of one frame's bitmap.
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/ObjectGridLevel.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include "Main/Engine/Render/OcclusionPass.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// The floor's cell: no animation, clock, op, frame or bitmap checked; no palette, sub-clip or
// mirror; the placement exact only inside the 32-bit range.
[[gnu::always_inline]] inline void FloorCell(const Renderer& r, F64 x, F64 y, const F64& clock, const F64& previous,
                                             F64 t)
{
    const DAnimation& a = *r.animation;
    const DGraphic* frame = a.FrameAt(a.GetFrameAt((clock - previous) * t + previous));
    BITMAP* bitmap = frame->GetBitmap();
    const S32 cellX = S32(std::floor(x + (bitmap->w >> 1) + 0.5)) - frame->GetHotspotX();
    const S32 cellY = S32(std::floor(y + (bitmap->h >> 1) + 0.5)) - frame->GetHotspotY();
    CRender::DrawBitmap(bitmap, cellX, cellY, 0xFFFFFFFF, 3, 0, 0);
}

// Whether the floor queues the cell's requests over one flush's worth of places.
BIT FloorQueuesTheCells(const Renderer& r, const SubClip& clip, F64& clock, F64& previous)
{
    CRender::BeginFrame();
    for (U32 n = 0; n < FlushEvery; ++n) {
        QueueAnimationCell(r.animation, F64(n & 1023), F64(n & 511), 0, 3, 0, 0xFFFFFFFF, clip, &clock, &previous, 0,
                           0.25);
        FloorCell(r, F64(n & 1023), F64(n & 511), clock, previous, 0.25);
    }
    const RenderRequest* q = CRender::Requests();
    BIT same = CRender::RequestCount() == 2 * FlushEvery;
    for (U64 i = 0; same && i < CRender::RequestCount(); i += 2)
        same = q[i].kind == q[i + 1].kind && q[i].bitmap == q[i + 1].bitmap && q[i].x1 == q[i + 1].x1 &&
               q[i].y1 == q[i + 1].y1 && q[i].colour == q[i + 1].colour && q[i].op == q[i + 1].op &&
               q[i].opFlags == q[i + 1].opFlags && q[i].mirror == q[i + 1].mirror && q[i].clip == q[i + 1].clip;
    CRender::BeginFrame();
    return same;
}

void QueueCellFloor(benchmark::State& state)
{
    Renderer& r = R();
    const SubClip clip{0, 0, 1920, 1080};
    F64 clock = 3.0, previous = 2.0;
    if (!FloorQueuesTheCells(r, clip, clock, previous)) {
        state.SkipWithError("the floor queues other requests than the cell");
        return;
    }
    // Read at every call, as the cell reads them through its pointers.
    benchmark::DoNotOptimize(clock);
    benchmark::DoNotOptimize(previous);
    U32 n = 0;
    CRender::BeginFrame();
    for (auto _ : state) {
        FloorCell(r, F64(n & 1023), F64(n & 511), clock, previous, 0.25);
        if (++n % FlushEvery == 0)
            CRender::BeginFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(QueueCellFloor);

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

constexpr S32 FrameObjects = 20000, FrameColumns = 200;

// The objects on a grid of 8-pixel steps, every one awake and visible (the dirt pile gives each its
// own phase of the animation).
Sx<BLevel> ObjectsLevel(const Sx<DAnimation>& animation)
{
    Sx<BLevel> level = ObjectGridLevel(FrameObjects, FrameColumns, 8, FrameColumns * 8, FrameObjects / FrameColumns * 8,
                                       [&animation](BLevelObject& o, S32) {
                                           o.SetAnimation(animation);
                                           o.SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit |
                                                             BLevelObject::AlwaysEnabledBit);
                                           o.SetDrawParam1(2);
                                       });
    level->Update();
    return level;
}

void ObjectsFrame(benchmark::State& state)
{
    Renderer& r = R();
    Sx<BLevel> level = ObjectsLevel(r.animation);
    U64 requests = 0;
    for (auto _ : state) {
        CRender::BeginFrame();
        level->Draw(0.5);
        requests = CRender::RequestCount();
    }
    state.counters["awake"] = F64(level->ActiveById().size());
    state.counters["requests"] = F64(requests);
    CRender::BeginFrame();
    level.Release();
    currentObject = {};
}
BENCHMARK(ObjectsFrame)->Unit(benchmark::kMillisecond);

void ObjectsFramePeer(benchmark::State& state)
{
    Renderer& r = R();
    BITMAP* bitmap = r.animation->GetFrame(2)->GetBitmap();
    for (auto _ : state) {
        CRender::BeginFrame();
        for (S32 i = 0; i < FrameObjects; ++i)
            CRender::DrawBitmap(bitmap, (i % FrameColumns) * 8 - 32, (i / FrameColumns) * 8 - 32, 0xFFFFFFFF, 2, 0, 0);
    }
    state.counters["requests"] = F64(CRender::RequestCount());
    CRender::BeginFrame();
}
BENCHMARK(ObjectsFramePeer)->Unit(benchmark::kMillisecond);

constexpr S32 LargeObjects = 100000, LargeColumns = 400, ViewW = 320, ViewH = 180;

// One frame of a large level on a small live view: 100 000 awake objects over 3200 x 2000, the
// view over 320 x 180 of them, queued and flushed into a view-sized picture.
void LargeFrame(benchmark::State& state, BIT cull)
{
    Renderer& r = R();
    // Without engines, as the objects of a large level mostly are: the drawing runs no engine code.
    Sx<BLevel> level(SITE_NEW BLevel());
    for (S32 i = 0; i < LargeObjects; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(i);
        o->SetX(F64(i % LargeColumns) * 8);
        o->SetY(F64(i / LargeColumns) * 8);
        o->SetAnimation(r.animation);
        o->SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
        o->SetDrawParam1(2);
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
    }
    SetLevelGameSettings(nullptr);
    (void)level->Enter();
    level->screenWidth = ViewW;
    level->screenHeight = ViewH;
    level->UpdateActivation();
    level->Update();
    level->cameraX = level->previousCameraX = 1400.5;
    level->cameraY = level->previousCameraY = 900.25;
    CPhazon& mode = *CRender::CurrentMode();
    mode.SetViewport(ViewW, ViewH, 0, 0, ViewW, ViewH, ViewW, ViewH, 0);
    mode.SetViewportActive(true);
    CRender::SetScreenSpace(0);
    CRender::SetBitmapCull_(cull);
    BITMAP* picture = create_bitmap_ex(32, ViewW, ViewH);
    U64 requests = 0;
    std::chrono::steady_clock::duration drawing{}, flush{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CRender::BeginFrame();
        level->Draw(0.5);
        requests = CRender::RequestCount();
        const auto drawn = std::chrono::steady_clock::now();
        CRender::Flush(picture);
        flush += std::chrono::steady_clock::now() - drawn;
        drawing += drawn - start;
    }
    // The two halves of a frame, in milliseconds: the level's drawing (queueing) and the flush.
    const auto perFrame = [&](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<F64, std::milli>(d).count() / F64(std::max<U64>(state.iterations(), 1));
    };
    state.counters["drawing_ms"] = perFrame(drawing);
    state.counters["flush_ms"] = perFrame(flush);
    state.counters["left_out"] = F64(CRender::Occlusion_().HiddenCount());
    state.counters["requests"] = F64(requests);
    CRender::SetBitmapCull_(true);
    CRender::SetScreenSpace(1);
    mode.SetViewportActive(false);
    CRender::BeginFrame();
    destroy_bitmap(picture);
    level.Release();
    currentObject = {};
}

// Target: at most 4 ms, and at most 0.4 of the peer, the same frame with every request queued.
void LargeLevelFrame(benchmark::State& state) { LargeFrame(state, true); }
BENCHMARK(LargeLevelFrame)->Unit(benchmark::kMillisecond);

void LargeLevelFramePeer(benchmark::State& state) { LargeFrame(state, false); }
BENCHMARK(LargeLevelFramePeer)->Unit(benchmark::kMillisecond);

// For reference, the same frame flushed as queued, nothing left out that later frames draw over.
void LargeLevelFrameAsQueued(benchmark::State& state)
{
    CRender::SetOcclusion_(false);
    LargeFrame(state, true);
    CRender::SetOcclusion_(true);
}
BENCHMARK(LargeLevelFrameAsQueued)->Unit(benchmark::kMillisecond);

// A level of 1 535 layers that each fill the 320 x 180 view with an opaque colour (op 1), under 100
// objects of the eight-frame animation, drawn and flushed; with (1) and without (0) leaving out what
// later requests draw over.
void PlanesFrame(benchmark::State& state)
{
    Renderer& r = R();
    Sx<BLevel> level(SITE_NEW BLevel());
    for (S32 i = 0; i < 1535; ++i) {
        Sx<BLevelBaseBacking> plane(SITE_NEW BLevelBaseBacking());
        plane->SetOrderKey(i);
        plane->SetDrawColour(0x102030u + U32(i));
        level->AddLayer(Sx<ILevelLayer>(plane.Get()));
    }
    for (S32 i = 0; i < 100; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(2000 + i);
        o->SetX(F64(i % 10) * 32);
        o->SetY(F64(i / 10) * 18);
        o->SetAnimation(r.animation);
        o->SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
        o->SetDrawParam1(2);
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
    }
    SetLevelGameSettings(nullptr);
    (void)level->Enter();
    level->screenWidth = ViewW;
    level->screenHeight = ViewH;
    level->UpdateActivation();
    level->Update();
    CRender::SetGameResolution(ViewW, ViewH);
    CPhazon& mode = *CRender::CurrentMode();
    mode.SetViewport(ViewW, ViewH, 0, 0, ViewW, ViewH, ViewW, ViewH, 0);
    mode.SetViewportActive(true);
    CRender::SetScreenSpace(0);
    CRender::SetOcclusion_(state.range(0) != 0);
    BITMAP* picture = create_bitmap_ex(32, ViewW, ViewH);
    for (auto _ : state) {
        CRender::BeginFrame();
        level->Draw(0.5);
        CRender::Flush(picture);
    }
    state.counters["requests"] = F64(CRender::RequestCount());
    state.counters["left_out"] = F64(CRender::Occlusion_().HiddenCount());
    CRender::SetOcclusion_(true);
    CRender::SetScreenSpace(1);
    mode.SetViewportActive(false);
    CRender::SetGameResolution(1920, 1080);
    CRender::BeginFrame();
    destroy_bitmap(picture);
    level.Release();
    currentObject = {};
}
BENCHMARK(PlanesFrame)->ArgName("occlude")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
