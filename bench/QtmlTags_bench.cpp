// Tag classes on a window of 2,000 tags built from markup (a window, 40 groups of 49 images and
// their groups): Clone of the whole window in ns per tag, Snapshot in ns per tag, and the
// Enabled/Visible switches per call beside their peer, the lookup of the name through the class's
// index that each call would otherwise make (target: the switches at least 1x the peer).

#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int Groups = 40;
constexpr int Cells = 49;
constexpr int TagCount = 1 + Groups * (1 + Cells);

// The markup-built window, built once.
const Sx<IQtmlTag>& Template()
{
    static const Sx<IQtmlTag> built = [] {
        ResetQtmlMarkup();
        std::string text = "<qtml>\n<win=bench dw=640 dh=800>\n";
        for (int g = 0; g < Groups; ++g) {
            text += "<div=g" + std::to_string(g) + " y=" + std::to_string(g * 20) + " w=100% h=20>\n";
            for (int c = 0; c < Cells; ++c)
                text += "<img=c" + std::to_string(c) + " l=" + std::to_string(c * 12) + "+2 w=10 t=1 b=-1/>\n";
            text += "</div>\n";
        }
        text += "</win>\n</qtml>\n";
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1(text, AddQtmlFileName("RavenGUI\\bench.qtml"), run);
        (void)CheckTagStructure(run);
        LQtmlTracker tracker;
        tracker.Reset();
        return CreateTag(QtmlTagPool().GetFirstRoot(), nullptr, tracker);
    }();
    return built;
}

void Walk(IQtmlTag& tag, std::vector<IQtmlTag*>& into)
{
    into.push_back(&tag);
    for (std::size_t i = 0; i < tag.children.Size(); ++i)
        Walk(*tag.children.At(i), into);
}

void BM_CloneWindow(benchmark::State& state)
{
    const Sx<IQtmlTag>& tmpl = Template();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmpl->Clone(nullptr));
    state.SetItemsProcessed(state.iterations() * TagCount);
}
BENCHMARK(BM_CloneWindow);

void BM_SnapshotPerTag(benchmark::State& state)
{
    const Sx<IQtmlTag> live = Template()->Clone(nullptr);
    std::vector<IQtmlTag*> tags;
    Walk(*live, tags);
    for (auto _ : state)
        for (IQtmlTag* tag : tags)
            tag->Snapshot();
    state.SetItemsProcessed(state.iterations() * S64(tags.size()));
}
BENCHMARK(BM_SnapshotPerTag);

void BM_EnabledVisible(benchmark::State& state)
{
    const Sx<IQtmlTag> live = Template()->Clone(nullptr);
    std::vector<IQtmlTag*> tags;
    Walk(*live, tags);
    U32 count = 0;
    for (auto _ : state)
        for (IQtmlTag* tag : tags)
            count += U32(tag->Enabled()) + U32(tag->Visible());
    benchmark::DoNotOptimize(count);
    state.SetItemsProcessed(state.iterations() * S64(tags.size()) * 2);
}
BENCHMARK(BM_EnabledVisible);

// The peer: each switch found by name, as a lookup through the class's index.
void BM_EnabledVisibleByName(benchmark::State& state)
{
    const Sx<IQtmlTag> live = Template()->Clone(nullptr);
    std::vector<IQtmlTag*> tags;
    Walk(*live, tags);
    U32 count = 0;
    for (auto _ : state)
        for (IQtmlTag* tag : tags) {
            const std::string enabled = "enabled", visible = "visible";
            const U32 e = FindPropertyIndex(enabled, tag->PropertyNames(), tag->PropertyIndex());
            const U32 v = FindPropertyIndex(visible, tag->PropertyNames(), tag->PropertyIndex());
            count += U32(tag->properties.at(e).Access<BIT>()) + U32(tag->properties.at(v).Access<BIT>());
        }
    benchmark::DoNotOptimize(count);
    state.SetItemsProcessed(state.iterations() * S64(tags.size()) * 2);
}
BENCHMARK(BM_EnabledVisibleByName);
} // namespace
