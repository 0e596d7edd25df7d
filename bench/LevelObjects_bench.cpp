// The three per-tick fan-outs of level objects (pass 2, pass 3 and the clock step, each message
// preceded by message 3 selecting the slot's block) for 10 000 objects with the built-in base
// engine on three slots. Peer: calling the same engine's handler directly with the select and
// message packets prepared once per message. Target: the objects within 2x of the direct calls.

#include "Z_qlo_base/b_quilmplugin.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/LayerLists.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>

#include <cstdint>
#include <vector>

namespace
{
constexpr U32 Objects = 10000;
constexpr U32 Slots = 3;

QuilmMessageHandler* registered = nullptr;
void Capture(const char*, const char*, U32, QuilmMessageHandler* handler) { registered = handler; }
void NoCall(const CValuePacket*, CValuePacket*) {}

void ObjectFanOut(benchmark::State& state)
{
    // Every layer makes its preview bitmap.
    static const BIT allegro = (install_allegro(SYSTEM_NONE, &errno, std::atexit), set_color_depth(32), true);
    (void)allegro;
    Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    engine->InitBuiltIn(0);
    LayerList objects;
    const Sx<DirtPile> pile(SITE_NEW DirtPile());
    for (U32 i = 0; i < Objects; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(S32(i));
        o->SetFirstEngine(engine);
        o->SetSecondEngine(engine);
        o->SetThirdEngine(engine);
        o->SetDirtPile(pile);
        objects.push_back(Sx<ILevelLayer>(o.Get()));
    }
    for (auto _ : state) {
        // The walk hints the objects ahead to the cache, as the level's passes do.
        for (std::size_t k = 0; k < objects.size(); ++k) {
            PrefetchLayersAhead(objects, k);
            ILevelLayer& o = *objects[k];
            o.UpdatePass2();
            o.UpdatePass3();
            o.Advance({});
        }
    }
    state.SetItemsProcessed(state.iterations() * Objects * Slots * 3);
    for (const Sx<ILevelLayer>& o : objects)
        o->OnLevelClose();
    currentObject = {};
}

void DirectCalls(benchmark::State& state)
{
    b_quilmplugin::QuilmQloInit(&Capture, &NoCall);
    std::vector<U64> blocks(Objects * Slots);
    CValuePacket select, pass2, pass3, advance, result;
    pass2.Init(1, 8);
    pass3.Init(1, 13);
    advance.Init(1, 11);
    for (auto _ : state) {
        for (U32 i = 0; i < Objects; ++i)
            for (const CValuePacket* message : {&pass2, &pass3, &advance})
                for (U32 s = 0; s < Slots; ++s) {
                    select.Init(1, 3).AppendInt64(S64(reinterpret_cast<std::uintptr_t>(&blocks[i * Slots + s])));
                    result.Clear();
                    registered(&select, &result);
                    result.Clear();
                    registered(message, &result);
                    benchmark::DoNotOptimize(result);
                }
    }
    state.SetItemsProcessed(state.iterations() * Objects * Slots * 3);
}
} // namespace

BENCHMARK(ObjectFanOut)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectCalls)->Unit(benchmark::kMillisecond);
