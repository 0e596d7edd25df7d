// A layout pass over a window of 2,000 tags (a root, 40 rows of 49 cells and their rows), in ns
// per tag: unchanged, where every tag ends early on its cached parent rectangle, and forced,
// where every tag evaluates its equations. No peer: the figures bound the per-frame cost of the
// window-frame pass (target: the unchanged pass at most a tenth of the forced one).

#include "RGUI/IQtmlTag.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
class BenchTag : public QtmlTagImpl<BenchTag>
{
public:
    BenchTag()
    {
        cloneSource = this;
        properties.resize(Names().size());
        (void)SetBoolProperty("enabled", true);
        (void)SetBoolProperty("visible", true);
    }
    BenchTag(const BenchTag&) = default;
    BenchTag(const BenchTag& source, IQtmlTag* newParent) : QtmlTagImpl(source) { FinishClone_(source, newParent); }
    BIT IsTwin() const override { return window; }
    const QtmlNameList& PropertyNames() const override { return Names(); }
    const QtmlPropertyIndex& PropertyIndex() const override
    {
        static const QtmlPropertyIndex index = [] {
            QtmlPropertyIndex built;
            built.Build(Names());
            return built;
        }();
        return index;
    }
    static const QtmlNameList& Names()
    {
        static const QtmlNameList names = {"enabled", "visible", "gpudl"};
        return names;
    }
    BIT window = false;
};

BIT NotTransient(S32) { return false; }

constexpr int Rows = 40;
constexpr int Cells = 49;
constexpr int TagCount = 1 + Rows * (1 + Cells);

Sx<IQtmlTag> MakeWindow()
{
    Sx<IQtmlTag> root(new BenchTag());
    static_cast<BenchTag&>(*root).window = true;
    root->windowIndex = 0;
    for (int r = 0; r < Rows; ++r) {
        Sx<IQtmlTag> row(new BenchTag());
        row->parent = root.Get();
        (void)row->exprX.ParseValueEquation("0");
        (void)row->exprY.ParseValueEquation(std::to_string(r * 20));
        (void)row->exprW.ParseValueEquation("100%");
        (void)row->exprH.ParseValueEquation("20");
        row->ClassifyLayoutModes();
        for (int c = 0; c < Cells; ++c) {
            Sx<IQtmlTag> cell(new BenchTag());
            cell->parent = row.Get();
            (void)cell->exprL.ParseValueEquation(std::to_string(c * 12) + "+2");
            (void)cell->exprW.ParseValueEquation("10");
            (void)cell->exprT.ParseValueEquation("1");
            (void)cell->exprB.ParseValueEquation("-1");
            cell->ClassifyLayoutModes();
            row->children.Append(cell);
        }
        root->children.Append(row);
    }
    return root;
}

void BM_LayoutUnchanged(benchmark::State& state)
{
    SetWindowTransientQuery(NotTransient);
    const Sx<IQtmlTag> root = MakeWindow();
    root->Layout(0, 0, 640, 800, 1, true, {0, 0, 640, 800});
    for (auto _ : state)
        root->Layout(0, 0, 640, 800, 1, false, {0, 0, 640, 800});
    state.SetItemsProcessed(state.iterations() * TagCount);
    SetWindowTransientQuery(nullptr);
}
BENCHMARK(BM_LayoutUnchanged);

void BM_LayoutForced(benchmark::State& state)
{
    SetWindowTransientQuery(NotTransient);
    const Sx<IQtmlTag> root = MakeWindow();
    for (auto _ : state)
        root->Layout(0, 0, 640, 800, 1, true, {0, 0, 640, 800});
    state.SetItemsProcessed(state.iterations() * TagCount);
    SetWindowTransientQuery(nullptr);
}
BENCHMARK(BM_LayoutForced);
} // namespace
