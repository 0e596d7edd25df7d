// List views over 10,000 entries, rows 30 pixels high in a view of 600 (20 rows on the screen).
// - RegisterListView with the first screen filled; target: at most 100 ms, the delay a user reads
//   as immediate when a dialog lists a folder of that size. Beside it, for reference and without
//   a ratio target, every row built completely (a clone of the filled row per entry, which the
//   light rows avoid): clones got cheap enough that their ratio no longer says what the light
//   rows save.
// - One scroll step (the bar moves one row, the list is laid out, the new row is filled), beside a
//   forced layout of the same list that moves nothing; target: ratio <= 1.5.
// - One input tick of the list over its 10,000 rows, beside the base input pass of a container
//   holding the same rows; target: ratio <= 1.5.

#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/UList.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

namespace
{
constexpr S32 Entries = 10000;
const QtmlRect Screen{0, 0, 800, 600};

// The live window "w" with the list "w.m", a bar "w.scroll.ys" and a plain container "w.plain".
struct Setup
{
    Sx<IQtmlTag> win;
    Sx<IQtmlTag> list;
    Sx<IQtmlTag> bar;
    Sx<UList> entries;
};

Setup& Gui()
{
    static Setup setup = [] {
        (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(32);
        RegisterQtmlTagClasses();
        const std::string markup =
            "<qtml>\n<theme=Carbon>\n<color=row bg=0xFF808080/>\n</theme>\n"
            "<win=$w dw=800 dh=600>\n<multi=m x=0 y=0 w=300 h=600>\n<item=r mode=lines l=0 r=0 y=0 h=30>\n"
            "<div=a l=0 r=0 t=0 b=0>\n<rectfill=fill l=0 r=0 t=0 b=0 color=row/>\n</div>\n"
            "<div=b l=0 w=100 t=0 b=0>\n<text=name/>\n</div>\n<div=c l=100 w=100 t=0 b=0>\n<text=size/>\n</div>\n"
            "</item>\n</multi>\n<div=scroll>\n<bar=ys mode=y/>\n</div>\n<div=plain x=0 y=0 w=300 h=600>\n</div>\n"
            "</win>\n</qtml>\n";
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1(markup, AddQtmlFileName("RavenGUI\\bench.qtml"), run);
        (void)RunQtmlPass2(run);
        Setup made;
        made.win = CRavenGUI::FindTag("w");
        made.win->Layout(Screen.left, Screen.top, Screen.right, Screen.bottom, 1, true, Screen);
        made.list = CRavenGUI::FindTag("w.m");
        made.bar = CRavenGUI::FindTag("w.scroll.ys");
        made.entries = Sx<UList>(new UList(true));
        for (S32 k = 0; k < Entries; ++k) {
            Sx<UList> node(new UList());
            node->SetCells({"file" + std::to_string(k), std::to_string(k * 7)});
            node->SetFillColor(0xFF000000u | U32(k));
            made.entries->AddChild(node);
        }
        return made;
    }();
    return setup;
}

void Lay(IQtmlTag& win, BIT force) { win.Layout(Screen.left, Screen.top, Screen.right, Screen.bottom, 1, force, Screen); }

void RegisterListView(benchmark::State& state)
{
    Setup& gui = Gui();
    // What malloc's heap holds free as the registrations start: beside the clones, the blocks
    // their last round let go.
    const struct mallinfo2 heap = mallinfo2();
    state.counters["free_chunks"] = double(heap.ordblks);
    state.counters["free_MB"] = double(heap.fordblks) / (1 << 20);
    for (auto _ : state) {
        CRavenGUI::RegisterListView(gui.list, gui.entries, {}, -1);
        benchmark::DoNotOptimize(gui.list->children.Size());
    }
    state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(RegisterListView)->Unit(benchmark::kMillisecond);

// The peer: every row built completely, a clone of a filled row per entry.
void CloneEveryRow(benchmark::State& state)
{
    Setup& gui = Gui();
    CRavenGUI::RegisterListView(gui.list, gui.entries, {}, -1);
    const Sx<IQtmlTag> filled = gui.list->children.At(0);
    IQtmlTag& holder = *CRavenGUI::FindTag("w.plain");
    for (auto _ : state) {
        holder.children.ReleaseOwned();
        for (S32 k = 0; k < Entries; ++k)
            holder.children.Append(filled->Clone(&holder));
        benchmark::DoNotOptimize(holder.children.Size());
    }
    holder.children.ReleaseOwned();
    state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(CloneEveryRow)->Unit(benchmark::kMillisecond);

void ScrollStep(benchmark::State& state)
{
    Setup& gui = Gui();
    CRavenGUI::RegisterListView(gui.list, gui.entries, {}, -1);
    static_cast<Tmulti&>(*gui.list).yBar = gui.bar;
    S32 pos = 0;
    for (auto _ : state) {
        pos = pos + 30 > 30 * (Entries - 20) ? 0 : pos + 30;
        (void)gui.bar->SetIntProperty("pos", pos);
        Lay(*gui.win, false);
    }
    static_cast<Tmulti&>(*gui.list).yBar.Release();
}
BENCHMARK(ScrollStep)->Unit(benchmark::kMicrosecond);

// The peer: the same layout, forced, with nothing moving.
void ForcedLayout(benchmark::State& state)
{
    Setup& gui = Gui();
    CRavenGUI::RegisterListView(gui.list, gui.entries, {}, -1);
    for (auto _ : state)
        Lay(*gui.win, true);
}
BENCHMARK(ForcedLayout)->Unit(benchmark::kMicrosecond);

void InputTick(benchmark::State& state)
{
    Setup& gui = Gui();
    CRavenGUI::RegisterListView(gui.list, gui.entries, {}, -1);
    for (auto _ : state) {
        QtmlRect clip = Screen;
        U32 flags = 0;
        benchmark::DoNotOptimize(gui.list->HandleInput(true, clip, -1, &flags));
    }
    state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(InputTick)->Unit(benchmark::kMicrosecond);

// The peer: a plain container's input pass over the same rows.
void ContainerInputTick(benchmark::State& state)
{
    Setup& gui = Gui();
    CRavenGUI::RegisterListView(gui.list, gui.entries, {}, -1);
    IQtmlTag& holder = *CRavenGUI::FindTag("w.plain");
    holder.children.ReleaseOwned();
    for (std::size_t k = 0; k < gui.list->children.Size(); ++k)
        holder.children.Append(gui.list->children.At(k));
    for (auto _ : state) {
        QtmlRect clip = Screen;
        U32 flags = 0;
        benchmark::DoNotOptimize(holder.HandleInput(true, clip, -1, &flags));
    }
    holder.children.ReleaseOwned();
    state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(ContainerInputTick)->Unit(benchmark::kMicrosecond);
} // namespace
