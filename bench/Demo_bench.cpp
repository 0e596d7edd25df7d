// The demo game's level 1 at 1920 x 1080 (its 320 x 180 game view magnified six times), as a
// share of one 60 Hz frame (the counter `frame_share`): one CGameEngine::Update (the level's
// tick: the player's physics, the scripts, the camera), one CGameEngine::Draw (its requests
// queued) and the whole frame (Draw, then the requests composed into a 1920 x 1080 back buffer,
// every row), beside a memcpy of the 1920 x 1080 frame in the same run. Peer: the memcpy; target:
// Update + Draw + composition <= 25 % of the frame.
#include "ContainerWriter/PngWriter.h"
#include "Fwk/CErrorLog.h"
#include "Fwk/CanThrow.h"
#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/UList.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"
#include "demogame/DemoGame.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr S32 ScreenW = 1920, ScreenH = 1080;
// Level 1 is restarted after this many ticks: no key is held, so the player falls to the floor and
// stands, its script reading the keys every tick, and the counter shows its text.
constexpr U32 TicksPerRun = 60;

// The demo written to a temporary program folder and started from its games-list row, the
// renderer on a 1920 x 1080 screen without a display, and an opaque back buffer.
struct Demo
{
    std::string folder;
    Sx<DGameSettings> settings{SITE_NEW DGameSettings()};
    BITMAP* back = nullptr;
    U32 ticks = 0;

    Demo()
    {
        levelbuilder::EnsureBitmapLibrary();
        CVideo::Local::S().width = ScreenW;
        CVideo::Local::S().height = ScreenH;
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
        char pattern[] = "/tmp/quilm-demo-bench-XXXXXX";
        folder = std::string(mkdtemp(pattern) ? pattern : "/tmp") + "/";
        if (!demogame::WriteDemo(folder))
            std::abort();
        CGameDataMaster::Init();
        CFileInfoManager::ScanAll(folder);
        for (const auto& [file, index, lucid] : {std::tuple{"_base.qlo", 0, "QUILM_DefaultObjectEngine_000000"},
                                                 std::tuple{"_default.qlo", 1, "QUILM_DefaultObjectEngine_000001"},
                                                 std::tuple{"_physics.qlo", 2, "QUILM_DefaultObjectEngine_000002"}}) {
            CanThrowScope scope;
            (void)CGameDataMaster::Make(checked_string(file), 9, 0, index, LUCIDFromText(lucid).Value());
        }
        CRender::Init();
        CGameEngine::SetGameSettings(settings.Get());
        CGameEngine::Init(folder);
        if (CGameEngine::GamesList()->CountEntries() != 1) {
            for (const std::string& t : CErrorLog::Kept())
                std::fprintf(stderr, "%s\n", t.c_str());
            std::abort();
        }
        Start();
        back = create_bitmap_ex(32, ScreenW, ScreenH);
        clear_to_color(back, S32(0xFF000000));
    }
    ~Demo()
    {
        CGameEngine::Shutdown();
        CGameEngine::SetGameSettings(nullptr);
        CRender::Exit();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        destroy_bitmap(back);
        std::filesystem::remove_all(folder);
    }
    void Start()
    {
        Sx<UList> row = CGameEngine::GamesList()->GetEntry(0);
        CGameEngine::OnGameChosen(row, 0);
        CRender::UpdateViewport();
        ticks = 0;
    }
    // One tick of level 1; the game starts over every TicksPerRun ticks.
    void Tick(benchmark::State& state)
    {
        if (++ticks > TicksPerRun) {
            state.PauseTiming();
            CGameEngine::StopGame();
            Start();
            state.ResumeTiming();
        }
        CGameEngine::Update();
    }
    // The level as it is after half a second.
    void Settle()
    {
        CGameEngine::StopGame();
        Start();
        for (U32 i = 0; i < TicksPerRun / 2; ++i)
            CGameEngine::Update();
    }
};

Demo& D()
{
    static Demo demo;
    return demo;
}

void Share(benchmark::State& state)
{
    state.counters["frame_share"] = benchmark::Counter(F64(state.iterations()) / 60.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DemoUpdate(benchmark::State& state)
{
    Demo& d = D();
    d.Settle();
    for (auto _ : state)
        d.Tick(state);
    Share(state);
}
BENCHMARK(DemoUpdate)->Unit(benchmark::kMicrosecond);

void DemoDraw(benchmark::State& state)
{
    Demo& d = D();
    d.Settle();
    for (auto _ : state) {
        CRender::BeginFrame();
        CGameEngine::Draw(1.0);
        benchmark::DoNotOptimize(CRender::RequestCount());
    }
    state.counters["requests"] = F64(CRender::RequestCount());
    Share(state);
}
BENCHMARK(DemoDraw)->Unit(benchmark::kMicrosecond);

// The frame: Draw, then every row composed into the back buffer.
void DemoFrame(benchmark::State& state)
{
    Demo& d = D();
    d.Settle();
    for (auto _ : state) {
        CRender::BeginFrame();
        CGameEngine::Draw(1.0);
        CRender::CurrentMode()->ForgetComposedRows();
        CRender::Flush(d.back);
        benchmark::DoNotOptimize(d.back->line[0][0]);
    }
    state.counters["commands"] = F64(CRender::CurrentMode()->CommandCount());
    Share(state);
}
BENCHMARK(DemoFrame)->Unit(benchmark::kMicrosecond);

// The peer: one 1920 x 1080 x 32-bit frame copied.
void FrameMemcpy(benchmark::State& state)
{
    std::vector<U32> from(std::size_t(ScreenW) * ScreenH, 0xFF204060), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(U32));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Share(state);
}
BENCHMARK(FrameMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace
