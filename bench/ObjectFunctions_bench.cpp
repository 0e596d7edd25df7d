// Object functions through the dispatcher on an entered level of 10 000 awake objects on a
// 100 x 100 grid 8 units apart.
//
// RadiusDispatched: object_find_all_in_radius (radius 20 around a grid point: 20 ids, the object
// on the point counting as far) through RunEngineFunction, with the argument reads and the id
// list written into the result packet. Peer: PeerRadiusDirect, BLevel::FindObjectsInRadius
// called directly with the same values. Target: <= 1.2x the peer.
// Without target, ratio reported: object_get_flo and object_set_position through the dispatcher
// against reading and writing the same fields of the object (PeerGetFloField,
// PeerSetPositionField).
#include "Main/Types/CValuePacket.h"
#include "___Game/EngineFunctionTable.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr U32 Side = 100;

BLevel& TheLevel()
{
    static BLevel* level = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        InitEngineFunctionTable();
        auto* made = SITE_NEW BLevel();
        (void)new Sx<BLevel>(made); // kept to the end: the previews go before the library
        for (U32 i = 0; i < Side * Side; ++i) {
            Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetX(F64(i % Side) * 8.0);
            o->SetY(F64(i / Side) * 8.0);
            o->SetPropertyWord(BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
            o->SaveStartState();
            made->AddLayer(Sx<ILevelLayer>(o.Get()));
        }
        (void)made->Enter();
        made->MakeCurrent();
        return made;
    }();
    return *level;
}

constexpr F64 X = 400.0, Y = 400.0, Radius = 20.0;

void RadiusDispatched(benchmark::State& state)
{
    TheLevel();
    CValuePacket arguments;
    arguments.Init(0x0A, 0x37).AppendInt64(-1).AppendFlo(X).AppendFlo(Y).AppendFlo(Radius);
    arguments.AppendInt64(-1).AppendText("").AppendInt64(0);
    CValuePacket result{};
    for (auto _ : state) {
        RunEngineFunction(arguments, result);
        benchmark::DoNotOptimize(result);
    }
    state.counters["ids"] = F64(result.GetObjectIdArray().size());
}

void PeerRadiusDirect(benchmark::State& state)
{
    BLevel& level = TheLevel();
    const std::string name;
    size_t n = 0;
    for (auto _ : state) {
        std::vector<U32> ids = level.FindObjectsInRadius(-1, X, Y, Radius, -1, name, 0);
        n = ids.size();
        benchmark::DoNotOptimize(ids);
    }
    state.counters["ids"] = F64(n);
}

void GetFloDispatched(benchmark::State& state)
{
    TheLevel();
    CValuePacket arguments;
    arguments.Init(0x0A, 0x0D).AppendInt64(5050).AppendInt64(120);
    CValuePacket result{};
    for (auto _ : state) {
        RunEngineFunction(arguments, result);
        benchmark::DoNotOptimize(result);
    }
}

void PeerGetFloField(benchmark::State& state)
{
    BLevelObject* volatile object = static_cast<BLevelObject*>(TheLevel().layers[5050].Get());
    for (auto _ : state) {
        F64 x = object->GetFlo(120);
        benchmark::DoNotOptimize(x);
    }
}

void SetPositionDispatched(benchmark::State& state)
{
    TheLevel();
    CValuePacket arguments;
    arguments.Init(0x0A, 0x33).AppendInt64(5050).AppendFlo(400.0).AppendFlo(400.0);
    CValuePacket result{};
    for (auto _ : state) {
        RunEngineFunction(arguments, result);
        benchmark::DoNotOptimize(result);
    }
}

void PeerSetPositionField(benchmark::State& state)
{
    BLevelObject* volatile object = static_cast<BLevelObject*>(TheLevel().layers[5050].Get());
    F64 x = 400.0, y = 400.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        object->SetX(x);
        object->SetY(y);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(RadiusDispatched);
BENCHMARK(PeerRadiusDirect);
BENCHMARK(GetFloDispatched);
BENCHMARK(PeerGetFloField);
BENCHMARK(SetPositionDispatched);
BENCHMARK(PeerSetPositionField);
