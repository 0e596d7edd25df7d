// Messages per second through the object-engine host's SendPass1 (message 3 with the block's
// address, then message 7, each packet built per send) to the built-in base engine and to the
// test plug-in mapped from memory. Peer: calling the same engine's handler directly with the two
// packets prepared once. Target: the host within 1.5x of the direct calls.

#include "Libs/MemoryModule/MemoryModule.h"
#include "Z_qlo_base/b_quilmplugin.h"
#include "_InstanceClasses/CLevelObjectEngine.h"
#include "plugin/PluginLog.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// The handler loops reset this log's count, and ObjectEngineTestLog hands out its address.
PluginLog pluginLog;

// Holds only the handler captured last, so each direct benchmark runs its own init immediately
// before reading it.
QuilmMessageHandler* registered = nullptr;
void Capture(const char*, const char*, U32, QuilmMessageHandler* handler) { registered = handler; }
void NoCall(const CValuePacket*, CValuePacket*) {}

// Reads the file byte for byte; if it cannot be opened, the result is an empty vector.
std::vector<U08> PluginImage()
{
    std::ifstream in(OBJECT_ENGINE_PLUGIN, std::ios::binary);
    return std::vector<U08>(std::istreambuf_iterator<char>(in), {});
}

// The engine must already be initialised. The same slot variable goes through creation, every pass
// and destruction, with creation and destruction outside the timed loop.
void ThroughHost(benchmark::State& state, Sx<BLevelObjectEngine> engine)
{
    void* slot = nullptr;
    engine->SendCreated(slot);
    for (auto _ : state) {
        // Restarting the count on every iteration stops it from building up over a long run.
        // Direct does the same, so both sides pay for the store.
        pluginLog.count = 0;
        engine->SendPass1(slot);
    }
    // One SendPass1 stands for two messages, so 1000 iterations report 2000 items, the same scale
    // as Direct.
    state.SetItemsProcessed(state.iterations() * 2);
    engine->SendDestroyed(slot);
}

void Direct(benchmark::State& state, QuilmMessageHandler* handler)
{
    // Static storage keeps the address valid for every send, since the packet carries it as a
    // plain 64-bit integer.
    alignas(8) static U08 block[8];
    CValuePacket select;
    select.Init(1, 3).AppendInt64(S64(reinterpret_cast<std::uintptr_t>(block)));
    CValuePacket pass1;
    pass1.Init(1, 7);
    CValuePacket result;
    for (auto _ : state) {
        pluginLog.count = 0;
        // One result packet serves both calls, so it is emptied before each; otherwise the second
        // handler call would start with the first one's answer.
        result.Clear();
        handler(&select, &result);
        result.Clear();
        handler(&pass1, &result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BuiltInThroughHost(benchmark::State& state)
{
    Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    engine->InitBuiltIn(0);
    ThroughHost(state, engine);
}

void BuiltInDirect(benchmark::State& state)
{
    b_quilmplugin::QuilmQloInit(&Capture, &NoCall);
    Direct(state, registered);
}

void PluginThroughHost(benchmark::State& state)
{
    Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    engine->SetImage(PluginImage());
    engine->InitFromImage();
    // Without a bound handler there is nothing to measure, so the benchmark is reported as skipped
    // before its loop starts.
    if (!engine->IsBound()) {
        state.SkipWithError("the plug-in did not bind");
        return;
    }
    ThroughHost(state, engine);
}

void PluginDirect(benchmark::State& state)
{
    const std::vector<U08> image = PluginImage();
    MemoryModule* module = MemoryLoadLibrary(image.data(), image.size());
    // A failed load and a missing export both leave init null, so one check handles both.
    auto* init = module ? reinterpret_cast<QuilmInitFn*>(MemoryGetProcAddress(module, "QuilmQloInit")) : nullptr;
    if (!init) {
        state.SkipWithError("the plug-in did not load");
        MemoryFreeLibrary(module);
        return;
    }
    init(&Capture, &NoCall);
    Direct(state, registered);
    // The captured handler is code inside the mapped image, so the module may be released only
    // after Direct has returned.
    MemoryFreeLibrary(module);
}
} // namespace

// Stands outside the unnamed namespace and has C linkage, so other code can link to it by its
// plain name.
extern "C" PluginLog* ObjectEngineTestLog() { return &pluginLog; }

BENCHMARK(BuiltInThroughHost);
BENCHMARK(BuiltInDirect);
BENCHMARK(PluginThroughHost);
BENCHMARK(PluginDirect);
