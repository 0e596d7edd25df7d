// The built-in GUI's frame at 1920 x 1080: the main window of the program's own archive with 20
// rows in its games list, and three windows on the archive's dialog frame (a list of 20 rows,
// six edit boxes, eight check boxes) open above it. One frame is the update pass, the window
// rectangles and the draw pass (the input tick between frames is not timed), idle and after
// RequestGuiRefresh (the first of the forced frames), and the tick with the frame from cold
// caches. No peer: the target is at most 1 ms (median) a frame.

#include "BuiltInGuiStart.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "RGUI/UList.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The three windows, each on the archive's dialog frame.
std::string DialogMarkup()
{
    std::string markup = "<qtml>\n<win=$benchlist dw=360 dh=420>\n<dialog text=\"List\">\n"
                         "<tree=list l=0 r=0 t=0 b=0 bgcolor=list.bg indent=0>\n"
                         "<item=$row l=0 r=0 y=0 h=18>\n<rectfill l=0 r=0 t=0 b=0 color=list.highlight />\n"
                         "<text l=4 t=2 r=0 b=0 font=N12 color=list.text />\n</item>\n</tree>\n</dialog>\n</win>\n";
    markup += "<win=$benchedits dw=360 dh=240>\n<dialog text=\"Edits\">\n";
    for (int k = 0; k < 6; ++k)
        markup += "<edit=e" + std::to_string(k) + " x=8 y=" + std::to_string(8 + 30 * k) +
                  " w=320 h=22 font=N12 color=edit.text text=\"Edit box " + std::to_string(k) + "\" />\n";
    markup += "</dialog>\n</win>\n<win=$benchchecks dw=240 dh=240>\n<dialog text=\"Checks\">\n";
    for (int k = 0; k < 8; ++k)
        markup += "<checkbox=c" + std::to_string(k) + " x=8 y=" + std::to_string(8 + 22 * k) + " w=200 text=\"Check " +
                  std::to_string(k) + "\" />\n";
    return markup + "</dialog>\n</win>\n</qtml>\n";
}

Sx<UList> Rows(const char* what)
{
    const Sx<UList> list(SITE_NEW UList());
    list->SetExpanded(true);
    for (int k = 0; k < 20; ++k) {
        const Sx<UList> row(SITE_NEW UList());
        row->SetCells({std::string(what) + " " + std::to_string(k)});
        list->AddChild(row);
    }
    return list;
}

void Start()
{
    static const bool started = [] {
        benchgui::StartRenderer();
        // The fonts come from the catalogue's built-in records, the markup from the archive.
        std::filesystem::remove_all(benchgui::CatalogueEmptyFolder("gui"));
        if (!benchgui::LoadBuiltInMarkup())
            return false;
        CanThrowScope scope;
        QtmlFileRun run;
        if (CRavenGuiLexer1::RunPass1(DialogMarkup(), AddQtmlFileName("RavenGUI\\bench.qtml"), run) ||
            RunQtmlPass2(run))
            return false;
        (void)CRavenGUI::SelectTheme("Carbon");
        (void)CRavenGUI::SelectLanguage("English");
        (void)CRavenGUI::InitGuiWindowing(0, 0, 1920, 1080);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        for (const char* name : {"benchlist", "benchedits", "benchchecks"})
            CRavenGUI::OpenWindow(1, name);
        static const Sx<UList> games = Rows("Game"), entries = Rows("Entry");
        CRavenGUI::RegisterListView(CRavenGUI::FindTag("main.list"), games, {}, -1);
        CRavenGUI::RegisterListView(CRavenGUI::FindTag("benchlist.list"), entries, {}, -1);
        return CRavenGUI::CountWindows() == 4;
    }();
    if (!started)
        std::abort();
}

void Tick()
{
    CRavenGUI::UpdateWindowFrames(false);
    CRavenGUI::HandleGuiInput();
}

void Frame()
{
    CRender::BeginFrame();
    CRavenGUI::UpdateGuiWindows();
    CRavenGUI::RegisterWindowRects();
    CRavenGUI::GuiFrameEnd(0.5);
    CRavenGUI::DrawGui(0.5);
}

void IdleFrame(benchmark::State& state)
{
    Start();
    // Past the start-up refresh and the fresh frames of the opened windows.
    for (int i = 0; i < 8; ++i)
        Tick(), Frame();
    for (auto _ : state) {
        state.PauseTiming();
        Tick();
        state.ResumeTiming();
        Frame();
    }
    state.counters["requests"] = double(CRender::RequestCount());
}
BENCHMARK(IdleFrame);

// The input tick and the frame from cold caches, as the program meets them after each frame's
// sleep on a busy machine: 64 MiB written between iterations (untimed) evict every level.
void ColdTickAndFrame(benchmark::State& state)
{
    Start();
    for (int i = 0; i < 8; ++i)
        Tick(), Frame();
    std::vector<U64> evict(U64(64) << 17);
    U64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (U64& word : evict)
            word += round;
        benchmark::ClobberMemory();
        state.ResumeTiming();
        Tick();
        Frame();
    }
}
BENCHMARK(ColdTickAndFrame)->Unit(benchmark::kMicrosecond);

void FrameAfterRefresh(benchmark::State& state)
{
    Start();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 4; ++i)
            Tick(), Frame();
        CRavenGUI::RequestGuiRefresh();
        Tick();
        state.ResumeTiming();
        Frame();
    }
    state.counters["requests"] = double(CRender::RequestCount());
}
BENCHMARK(FrameAfterRefresh);
} // namespace
