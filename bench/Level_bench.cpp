// Level entry work: the collision segment graph of a 256 x 256 physics map with two segments per
// cell (a floor and a wall meeting at a corner), against the 16.7 ms of one frame at 60 Hz, with
// no peer; and the activation step of a level of 10 000 objects of which 10 % are awake, against
// its three sorts done by std::stable_sort on precomputed keys.
#include "Support/TestPhysics.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace
{
void EnsureGraphics()
{
    static const BIT ready = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CGameDataMaster::Init();
        return true;
    }();
    (void)ready;
}

// A level holding a w x h physics map whose every cell shows a 16 x 16 shape with a floor along
// its top and a wall down its left side.
Sx<BLevel> MapLevel(S32 w, S32 h)
{
    static const QGEID physics = [] {
        return testphysics::Register(
            testphysics::Physics(16, 16, {testphysics::Shape(16, 16, {{0, 0, 16, 0}, {0, 16, 0, 0, 1}})}));
    }();
    Sx<BLevel> level(SITE_NEW BLevel());
    Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
    map->MakePhysSet(physics);
    map->AllocateGrid(w, h);
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x)
            *map->GetCell(x, y) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[0], 0, 0);
    level->physicsMap = map;
    return level;
}

void BuildCollisionGraph(benchmark::State& state)
{
    EnsureGraphics();
    const S32 side = S32(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Sx<BLevel> level = MapLevel(side, side);
        state.ResumeTiming();
        level->BuildCollisionGraph();
        benchmark::DoNotOptimize(level->physicsMap->GetCell(1, 1));
        state.PauseTiming();
        level.Release();
        state.ResumeTiming();
    }
    state.counters["segments"] = F64(side) * side * 2;
}
BENCHMARK(BuildCollisionGraph)->Arg(256)->Unit(benchmark::kMillisecond);

// 10 000 objects on a 100 x 100 grid 64 pixels apart; the view wakes a tenth of them.
Sx<BLevel> CrowdLevel()
{
    Sx<BLevel> level(SITE_NEW BLevel());
    for (S32 i = 0; i < 10000; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(i);
        o->SetX(F64(i % 100) * 64);
        o->SetY(F64(i / 100) * 64);
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
    }
    const DGameSettings* none = nullptr;
    SetLevelGameSettings(none);
    (void)level->Enter();
    // A view of 100 x 10 objects: 6400 x 640 pixels less the margins.
    level->screenWidth = 6400 - 128;
    level->screenHeight = 640 - 128;
    level->cameraX = 64;
    level->cameraY = 64;
    level->UpdateActivation();
    return level;
}

void UpdateActivation(benchmark::State& state)
{
    EnsureGraphics();
    Sx<BLevel> level = CrowdLevel();
    for (auto _ : state) {
        ++level->frameCounter;
        level->UpdateActivation();
    }
    state.counters["awake"] = F64(level->activeById.size());
    level.Release();
    currentObject = {};
}
BENCHMARK(UpdateActivation)->Unit(benchmark::kMicrosecond);

// The peer: the three sorts of the awake objects with std::stable_sort on keys taken beforehand.
void StableSortPeer(benchmark::State& state)
{
    std::vector<std::pair<U64, U32>> byX(1000), byY(1000), byId(1000);
    for (U32 i = 0; i < 1000; ++i) {
        byX[i] = {SortKeyOf(F64(i % 100) * 64), i};
        byY[i] = {SortKeyOf(F64(i / 100) * 64), i};
        byId[i] = {i, i};
    }
    for (auto _ : state) {
        for (auto* keys : {&byX, &byY, &byId}) {
            std::stable_sort(keys->begin(), keys->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(keys->data());
        }
    }
}
BENCHMARK(StableSortPeer)->Unit(benchmark::kMicrosecond);
} // namespace
