// One tag's layout pass over its ten value equations (percent bases set, all ten evaluated), in
// ns per tag, beside the same arithmetic written directly in C++ with the same theme reads as the
// bound. Target: equations <= 5x the bound.

#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlExprNode.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace
{
// x, y, w, h, l, t, r, b, c, d as the built-in markup writes them.
constexpr std::array<const char*, 10> Equations = {
    "8", "form.top.h+gap", "50%", "24", "(form.left.w+gap)*2", "gap", "100%", "form.top.h-4", "2^3", "-gap/2",
};

S32 ThemeValue(const char* name, S32 number)
{
    QtmlThemeEntry entry;
    entry.kind = QtmlEntryValue;
    entry.number = number;
    (void)CRavenGUI::InsertThemeEntry(name, 0, entry, false, CRavenGUI::QtmlDefault::None);
    return CRavenGUI::GetNamedValue(name);
}

struct Theme
{
    S32 top, left, gap;
};

const Theme& Fill()
{
    static const Theme theme = [] {
        setenv("QUILM_HEADLESS", "1", 0);
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        (void)CRavenGUI::AddTheme("Carbon");
        const Theme t{ThemeValue("form.top.h", 24), ThemeValue("form.left.w", 6), ThemeValue("gap", 3)};
        (void)CRavenGUI::GetThemeEntry(U32(-1));
        return t;
    }();
    return theme;
}

void BM_LayoutEquations(benchmark::State& state)
{
    (void)Fill();
    std::array<QtmlExprNode, 10> nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        (void)nodes[i].ParseValueEquation(Equations[i]);
    S32 width = 640, height = 480;
    for (auto _ : state) {
        // As the layout pass does: widths for x, w, l, r; heights for y, h, t, b.
        for (std::size_t i = 0; i < 8; ++i)
            nodes[i].SetPercentBase(i == 0 || i == 2 || i == 4 || i == 6 ? width : height);
        for (const QtmlExprNode& node : nodes)
            benchmark::DoNotOptimize(node.EvalValueNode());
        ++width;
        ++height;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutEquations);

S32 Number(S32 index) { return CRavenGUI::GetThemeEntry(U32(index)).number; }

S32 Percent(S32 base, S32 value)
{
    const long double share = static_cast<long double>(base) / 100.0L;
    return S32(share * static_cast<long double>(value));
}

void BM_LayoutDirect(benchmark::State& state)
{
    const Theme& t = Fill();
    S32 width = 640, height = 480;
    for (auto _ : state) {
        benchmark::DoNotOptimize(S32(8));
        benchmark::DoNotOptimize(Number(t.top) + Number(t.gap));
        benchmark::DoNotOptimize(Percent(width, 50));
        benchmark::DoNotOptimize(S32(24));
        benchmark::DoNotOptimize((Number(t.left) + Number(t.gap)) * 2);
        benchmark::DoNotOptimize(Number(t.gap));
        benchmark::DoNotOptimize(Percent(width, 100));
        benchmark::DoNotOptimize(Number(t.top) - 4);
        benchmark::DoNotOptimize(S32(std::pow(2.0, 3.0)));
        benchmark::DoNotOptimize(-Number(t.gap) / 2);
        ++width;
        ++height;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutDirect);
} // namespace
