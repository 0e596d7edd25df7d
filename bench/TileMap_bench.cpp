// One tile map frame: BLevelTileMap::Draw of a 256 x 256 map of 16 x 16 tiles (four tiles, one of
// them animated) queued for the visible cells and composed into a back buffer of the game
// resolution with CRender::Flush, at 1920 x 1080 (121 x 68 = 8228 cells at a fractional scroll
// position) and at 320 x 240. Peer: a memcpy of one frame of the same resolution at 4 bytes per
// pixel, the bound of any composition. Target: at most 3 ms per 1920 x 1080 frame (18 % of a
// 1/60 s frame); the ratio to the memcpy is reported.
#include "Main/Engine/Render/CRender.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct World
{
    World()
    {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CGameDataMaster::Init();
        CRender::Init();
        using namespace testsprites;
        tiles = Register(Sprite({Animation({Frame(16, 16, 0xFF000000, 8, 8)}),
                                 Animation({Frame(16, 16, 0xFF20A020, 8, 8), Frame(16, 16, 0xFF30C030, 8, 8)}),
                                 Animation({Frame(16, 16, 0xFFC03030, 8, 8)}),
                                 Animation({Frame(16, 16, 0xFF3030C0, 8, 8)})}));
        map = Sx<BLevelTileMap>(SITE_NEW BLevelTileMap());
        map->SetTileSet(tiles);
        map->AllocateGrid(256, 256);
        for (S32 y = 0; y < 256; ++y)
            for (S32 x = 0; x < 256; ++x)
                *map->GetCell(x, y) =
                    std::make_shared<TileCell>(map->GetTileSet()->Entries[U32(x * 7 + y * 3) % 4], U32(x & 1), 0);
        // The same cells packed, as the level reader leaves them.
        packed = Sx<BLevelTileMap>(SITE_NEW BLevelTileMap());
        packed->SetTileSet(tiles);
        std::vector<U32> words(256 * 256);
        for (S32 y = 0; y < 256; ++y)
            for (S32 x = 0; x < 256; ++x)
                words[size_t(x + 256 * y)] = U32(x * 7 + y * 3) % 4 << 8 | U32(x & 1);
        packed->SetPackedCells(256, 256, std::move(words));
    }
    ~World()
    {
        map.Release();
        packed.Release();
        CRender::Exit();
        CGameDataMaster::Exit();
    }
    QGEID tiles = NoQGEID;
    Sx<BLevelTileMap> map;
    Sx<BLevelTileMap> packed;
};

World& W()
{
    static World world;
    return world;
}

void TileMapFrame(benchmark::State& state)
{
    World& w = W();
    const S32 width = S32(state.range(0)), height = S32(state.range(1));
    CRender::SetGameResolution(width, height);
    BITMAP* back = create_bitmap_ex(32, width, height);
    F64 camera = 1000.5;
    for (auto _ : state) {
        CRender::BeginFrame();
        w.map->Draw(nullptr, camera, camera * 0.5, 0.5);
        CRender::Flush(back);
        camera += 0.25;
        w.map->UpdatePass1(0, 0);
    }
    state.counters["cells"] = F64(CRender::RequestCount());
    destroy_bitmap(back);
}
BENCHMARK(TileMapFrame)->Args({1920, 1080})->Args({320, 240})->Unit(benchmark::kMicrosecond);

// The queueing alone, to tell it from the composition.
void TileMapQueue(benchmark::State& state)
{
    World& w = W();
    CRender::SetGameResolution(S32(state.range(0)), S32(state.range(1)));
    F64 camera = 1000.5;
    for (auto _ : state) {
        CRender::BeginFrame();
        w.map->Draw(nullptr, camera, camera * 0.5, 0.5);
        camera += 0.25;
    }
}
BENCHMARK(TileMapQueue)->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The same with the map's cells packed: the records are made for the moment while drawing.
void TileMapQueuePacked(benchmark::State& state)
{
    World& w = W();
    CRender::SetGameResolution(S32(state.range(0)), S32(state.range(1)));
    F64 camera = 1000.5;
    for (auto _ : state) {
        CRender::BeginFrame();
        w.packed->Draw(nullptr, camera, camera * 0.5, 0.5);
        camera += 0.25;
    }
}
BENCHMARK(TileMapQueuePacked)->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void FrameMemcpy(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
    std::vector<U08> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameMemcpy)->Args({1920, 1080})->Args({320, 240})->Unit(benchmark::kMicrosecond);

} // namespace
