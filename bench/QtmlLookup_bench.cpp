// Name lookups of the GUI's language and theme tables (FindLangKey, GetNamedValue) per look-up,
// beside std::unordered_map<std::string, S32> over the same 5,000 keys. Target: ratio >= 1.

#include "RGUI/CRavenGUI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr U32 KeyCount = 5000;

// Dotted keys like the markup's, looked up in a shuffled order.
const std::vector<std::string>& Keys()
{
    // The index is part of each key, so no two are equal: 40 gives "dialog3.item.40.text", as 40 %
    // 37 is 3.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (U32 i = 0; i < KeyCount; ++i)
            out.push_back("dialog" + std::to_string(i % 37) + ".item." + std::to_string(i) + ".text");
        // The fixed seed repeats the same order on every run. The tables are also filled in this
        // order, so insertion and lookup follow the same sequence.
        std::shuffle(out.begin(), out.end(), std::mt19937(7));
        return out;
    }();
    return keys;
}

void Fill()
{
    // The library may call a benchmark function several times and two benchmarks share these
    // tables; the static makes the inserts happen once per process.
    static const bool filled = [] {
        const U32 language = CRavenGUI::AddLanguage("English");
        const U32 theme = CRavenGUI::AddTheme("Carbon");
        // One entry serves all keys, since only the names matter to the lookup.
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryValue;
        for (const std::string& key : Keys()) {
            (void)CRavenGUI::InsertLangString(key, language, key);
            (void)CRavenGUI::InsertThemeEntry(key, theme, entry, false, CRavenGUI::QtmlDefault::None);
        }
        return true;
    }();
    (void)filled;
}

// Taking the callable as a template parameter lets the compiler inline it, so the three benchmarks
// share one loop without an indirect call.
template <class Find>
void Run(benchmark::State& state, Find find)
{
    const std::vector<std::string>& keys = Keys();
    std::size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(find(keys[at]));
        // Wraps from 4999 to 0 with a comparison, which keeps a division out of the timed loop.
        at = at + 1 == keys.size() ? 0 : at + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void FindLangKey(benchmark::State& state)
{
    Fill();
    Run(state, [](const std::string& key) { return CRavenGUI::FindLangKey(key); });
}
BENCHMARK(FindLangKey);

void GetNamedValue(benchmark::State& state)
{
    Fill();
    Run(state, [](const std::string& key) { return CRavenGUI::GetNamedValue(key); });
}
BENCHMARK(GetNamedValue);

void UnorderedMap(benchmark::State& state)
{
    std::unordered_map<std::string, S32> map;
    // Values are insertion positions, from 0 to 4999.
    for (const std::string& key : Keys())
        map.emplace(key, S32(map.size()));
    Run(state, [&](const std::string& key) {
        const auto it = map.find(key);
        return it == map.end() ? -1 : it->second;
    });
}
BENCHMARK(UnorderedMap);
} // namespace
