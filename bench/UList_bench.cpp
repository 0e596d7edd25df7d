// The list model and the tag flags. UList::Sort of 100,000 nodes by column 0, beside
// std::stable_sort of the same texts (target: ours at least 0.8x its speed, time <= 1.25x); and
// a tag's Enabled/Visible per call, beside an std::unordered_map<std::string, BIT> look-up of
// the same name (target: ratio >= 1).

#include "RGUI/IQtmlTag.h"
#include "RGUI/UList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr std::size_t NodeCount = 100000;

// File-name-like texts: a few shared prefixes, then random letters and digits.
const std::vector<std::string>& Texts()
{
    // The lambda builds the texts once, on the first call, and the fixed seed 11 gives both sort
    // benchmarks the same input in each run.
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(11);
        const char* prefixes[] = {"", "level_", "Level ", "music/", "sfx_"};
        std::vector<std::string> out;
        out.reserve(NodeCount);
        for (std::size_t i = 0; i < NodeCount; ++i) {
            std::string text = prefixes[random() % 5];
            const std::size_t length = 4 + random() % 12;
            // Each text gets 4 to 15 of these characters. The literal has 26 + 10 + 10 = 46 of
            // them, so % 46 reaches each one and never the terminating zero; changing the literal
            // means changing the 46 too.
            for (std::size_t k = 0; k < length; ++k)
                text += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789"[random() % 46];
            out.push_back(text);
        }
        return out;
    }();
    return texts;
}

void BM_UListSort(benchmark::State& state)
{
    const Sx<UList> root(new UList());
    for (const std::string& text : Texts()) {
        const Sx<UList> node(new UList());
        node->GetCells() = {text, "size"};
        root->AddChild(node);
    }
    // Remembers the children in insertion order. Sort reorders the list in place, so without this
    // copy every iteration after the first would time an already sorted list.
    const std::vector<Sx<UList>> unsorted = root->GetChildren();
    for (auto _ : state) {
        state.PauseTiming();
        root->GetChildren() = unsorted;
        state.ResumeTiming();
        root->Sort(0, 1);
        benchmark::DoNotOptimize(root->GetChildren().data());
    }
    state.SetItemsProcessed(state.iterations() * S64(NodeCount));
}
BENCHMARK(BM_UListSort)->Unit(benchmark::kMillisecond);

void BM_StdStableSort(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (auto _ : state) {
        state.PauseTiming();
        // Copying 100,000 strings stays outside the timed part, as restoring the order does in
        // BM_UListSort.
        texts = Texts();
        state.ResumeTiming();
        std::stable_sort(texts.begin(), texts.end());
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(state.iterations() * S64(NodeCount));
}
BENCHMARK(BM_StdStableSort)->Unit(benchmark::kMillisecond);

class FlagTag : public QtmlTagImpl<FlagTag>
{
public:
    FlagTag()
    {
        // One slot per name has to exist before the two flags are stored below.
        properties.resize(Names().size());
        (void)SetBoolProperty("enabled", true);
        (void)SetBoolProperty("visible", true);
    }
    FlagTag(const FlagTag&) = default;
    FlagTag(const FlagTag& source, IQtmlTag* newParent) : QtmlTagImpl(source) { FinishClone_(source, newParent); }
    const QtmlNameList& PropertyNames() const override { return Names(); }
    const QtmlPropertyIndex& PropertyIndex() const override
    {
        // Built once from Names() and shared by all tags of this class; it follows that list's
        // order, so both must come from the same list.
        static const QtmlPropertyIndex index = [] {
            QtmlPropertyIndex built;
            built.Build(Names());
            return built;
        }();
        return index;
    }
    static const QtmlNameList& Names()
    {
        static const QtmlNameList names = {"enabled", "visible", "gpudl", "color", "text", "font", "key", "keycolor"};
        return names;
    }
};

void BM_TagEnabledVisible(benchmark::State& state)
{
    FlagTag tag;
    // The flags are read through the base type, as code that holds only an IQtmlTag would read
    // them.
    IQtmlTag& base = tag;
    for (auto _ : state) {
        benchmark::DoNotOptimize(base.Enabled());
        benchmark::DoNotOptimize(base.Visible());
    }
    // Two flags are read per iteration, here and in the map benchmark, so the item rates compare
    // call with look-up.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TagEnabledVisible);

void BM_MapEnabledVisible(benchmark::State& state)
{
    std::unordered_map<std::string, BIT> flags;
    for (const std::string& name : FlagTag::Names())
        flags[name] = true;
    // Made outside the loop so that only hashing and searching are timed, not building the keys.
    // Both names are in FlagTag::Names(), so find's result can be dereferenced without a check.
    const std::string enabled = "enabled", visible = "visible";
    for (auto _ : state) {
        benchmark::DoNotOptimize(flags.find(enabled)->second);
        benchmark::DoNotOptimize(flags.find(visible)->second);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MapEnabledVisible);
} // namespace
