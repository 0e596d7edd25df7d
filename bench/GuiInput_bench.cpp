// The GUI's look-up of a tag by its dotted path (FindTag) over 2,000 registered paths, beside
// std::unordered_map<std::string, Sx<IQtmlTag>> from the same paths to the live copies; target:
// ratio >= 1. And the
// input pass (HandleGuiInput) per tick over five open windows of 400 tags each, the mouse resting
// over the top window; no peer (it is a share of the 1/60 s tick).

#include "Main/Engine/CMain.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr U32 Windows = 5;
constexpr U32 TagsPerWindow = 400;

GuiScreen Screen() { return {1920, 1080, 0, false}; }

// Five windows of 400 named tags each, opened; the paths in a shuffled order.
const std::vector<std::string>& Paths()
{
    static const std::vector<std::string> paths = [] {
        (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&Screen);
        RegisterQtmlTagClasses();
        std::string markup = "<qtml>\n<theme=Carbon>\n<value=form.top.h is=24/>\n</theme>\n";
        std::vector<std::string> out;
        for (U32 w = 0; w < Windows; ++w) {
            const std::string win = "dialog" + std::to_string(w);
            markup += "<win=$" + win + " dw=300 dh=200>\n";
            for (U32 k = 0; k < TagsPerWindow / 4; ++k) {
                const std::string group = "group" + std::to_string(k);
                markup += "<div=" + group + ">\n";
                out.push_back(win + "." + group);
                for (U32 i = 0; i < 3; ++i) {
                    markup += "<state=button" + std::to_string(i) + ">\n</state>\n";
                    out.push_back(win + "." + group + ".button" + std::to_string(i));
                }
                markup += "</div>\n";
            }
            markup += "</win>\n";
        }
        markup += "</qtml>\n";
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1(markup, AddQtmlFileName("RavenGUI\\bench.qtml"), run);
        (void)RunQtmlPass2(run);
        (void)CRavenGUI::InitGuiWindowing(0, 0, 1920, 1080);
        for (U32 w = 0; w < Windows; ++w)
            CRavenGUI::OpenWindow(w + 1, "dialog" + std::to_string(w));
        return out;
    }();
    return paths;
}

// The paths in the order of the markup, as both tables are filled; probed in a shuffled order.
const std::vector<std::string>& Probes()
{
    static const std::vector<std::string> probes = [] {
        std::vector<std::string> out = Paths();
        std::shuffle(out.begin(), out.end(), std::mt19937(7));
        return out;
    }();
    return probes;
}

void FindTag(benchmark::State& state)
{
    const std::vector<std::string>& paths = Probes();
    std::size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRavenGUI::FindTag(paths[at]).Get());
        at = at + 1 == paths.size() ? 0 : at + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FindTag);

// The peer: an unordered_map from the same paths to the live copies themselves, so that a find
// gives the copy in one step (a counted handle, as FindTag's result).
void UnorderedMap(benchmark::State& state)
{
    const std::vector<std::string>& paths = Paths();
    std::unordered_map<std::string, Sx<IQtmlTag>> map;
    for (const std::string& path : paths)
        map.emplace(path, CRavenGUI::FindTag(path));
    const std::vector<std::string>& probes = Probes();
    std::size_t at = 0;
    for (auto _ : state) {
        const auto found = map.find(probes[at]);
        Sx<IQtmlTag> copy = found == map.end() ? Sx<IQtmlTag>() : found->second;
        benchmark::DoNotOptimize(copy.Get());
        at = at + 1 == paths.size() ? 0 : at + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnorderedMap);

void HandleGuiInput(benchmark::State& state)
{
    (void)Paths();
    for (auto _ : state)
        CRavenGUI::HandleGuiInput();
    state.counters["windows"] = double(CRavenGUI::CountWindows());
}
BENCHMARK(HandleGuiInput);
} // namespace
