// The level's sort of its object lists: LayerRadixSorter::Sort of 1 000, 4 000 (the longest list
// it orders by comparing) and 10 000 layers by key 0 (eight byte passes, the level's setting),
// against its peer std::stable_sort of the same layers on keys computed beforehand. Target: the
// sort within 2x of the peer. Both start every iteration from the same shuffled order.
#include "_InstanceClasses/LayerLists.h"
#include "_InstanceClasses/TestLayer.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

namespace {

// Every layer owns a preview bitmap, so the graphics library must run.
BIT StartAllegro()
{
    static const BIT started = install_allegro(SYSTEM_NONE, &errno, nullptr) == 0;
    if (started)
        set_color_depth(32);
    return started;
}

// A layer that answers its eight key bytes in one call, as the level's objects do.
class KeyedLayer final : public TestLayer
{
public:
    using TestLayer::TestLayer;
    U64 GetSortKeyBytes(U32 key) const override { return GetSortKey(key); }
};

// Objects at random x positions, in random order.
LayerList MakeLayers(S64 count)
{
    std::mt19937_64 random(45);
    std::uniform_real_distribution<F64> x(-5000.0, 5000.0);
    LayerList list;
    for (S64 i = 0; i < count; ++i)
        list.emplace_back(SITE_NEW KeyedLayer(LayerTypeObject, SortKeyOf(x(random))));
    return list;
}

void RadixSort(benchmark::State& state)
{
    if (!StartAllegro()) {
        state.SkipWithError("Allegro did not start");
        return;
    }
    const LayerList shuffled = MakeLayers(state.range(0));
    LayerRadixSorter sorter;
    sorter.PassCount = 8;
    LayerList list;
    for (auto _ : state) {
        list = shuffled;
        sorter.Sort(list, 0);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RadixSort)->ArgName("layers")->Arg(1000)->Arg(4000)->Arg(10000);

void StableSortPeer(benchmark::State& state)
{
    if (!StartAllegro()) {
        state.SkipWithError("Allegro did not start");
        return;
    }
    const LayerList layers = MakeLayers(state.range(0));
    std::vector<std::pair<U64, ILevelLayer*>> shuffled;
    for (const Sx<ILevelLayer>& layer : layers)
        shuffled.emplace_back(layer->GetSortKey(0), layer.Get());
    std::vector<std::pair<U64, ILevelLayer*>> keyed;
    for (auto _ : state) {
        keyed = shuffled;
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(keyed.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StableSortPeer)->ArgName("layers")->Arg(1000)->Arg(4000)->Arg(10000);

// The same peer asking every layer for its key inside the timing, as the radix sort must: it
// shows what touching every layer costs.
void StableSortAskingKeys(benchmark::State& state)
{
    if (!StartAllegro()) {
        state.SkipWithError("Allegro did not start");
        return;
    }
    const LayerList layers = MakeLayers(state.range(0));
    std::vector<std::pair<U64, ILevelLayer*>> keyed(layers.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < layers.size(); ++i)
            keyed[i] = {layers[i]->GetSortKey(0), layers[i].Get()};
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(keyed.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StableSortAskingKeys)->ArgName("layers")->Arg(1000)->Arg(10000);

} // namespace
