// The GUI's five per-tick and per-frame passes (window frames, input, update, window rectangles,
// draw) over the main window and four windows of 500 tags each: one tick and one frame, idle
// (every tree unchanged: the early outs) and after RequestGuiRefresh (three forced frames, of
// which the first is measured), and idle again from cold caches (the idle program's case: the
// frame's sleep leaves them to other processes). No peer: the target is a small share of the
// 16.7 ms tick, at most 1 ms idle.

#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
GuiScreen Screen() { return {1920, 1080, 0, false}; }

void Start()
{
    static const bool started = [] {
        (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&Screen);
        RegisterQtmlTagClasses();
        CRender::Init();
        std::string markup = "<qtml>\n<theme=Carbon>\n<value=form.top.h is=24/>\n</theme>\n"
                             "<win=$main dw=1920 dh=1080>\n</win>\n";
        for (int w = 0; w < 4; ++w) {
            markup += "<win=$dialog" + std::to_string(w) + " dw=400 dh=300>\n";
            // 125 groups of a laid-out group and three buttons: 500 tags.
            for (int k = 0; k < 125; ++k) {
                markup += "<div=g" + std::to_string(k) + " x=" + std::to_string(k % 10 * 40) + " y=" +
                          std::to_string(k / 10 * 20) + " w=40 h=20>\n";
                for (int i = 0; i < 3; ++i)
                    markup += "<state=b" + std::to_string(i) + " x=" + std::to_string(i * 12) + " w=12>\n</state>\n";
                markup += "</div>\n";
            }
            markup += "</win>\n";
        }
        markup += "</qtml>\n";
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1(markup, AddQtmlFileName("RavenGUI\\bench.qtml"), run);
        (void)RunQtmlPass2(run);
        (void)CRavenGUI::InitGuiWindowing(0, 0, 1920, 1080);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        for (int w = 0; w < 4; ++w)
            CRavenGUI::OpenWindow(U32(w + 1), "dialog" + std::to_string(w));
        return true;
    }();
    (void)started;
}

void TickAndFrame()
{
    CRavenGUI::UpdateWindowFrames(false);
    CRavenGUI::HandleGuiInput();
    CRender::BeginFrame();
    CRavenGUI::UpdateGuiWindows();
    CRavenGUI::RegisterWindowRects();
    CRavenGUI::GuiFrameEnd(0.5);
    CRavenGUI::DrawGui(0.5);
}

void Idle(benchmark::State& state)
{
    Start();
    // Past the start-up refresh and the fresh frames of the opened windows.
    for (int i = 0; i < 8; ++i)
        TickAndFrame();
    for (auto _ : state)
        TickAndFrame();
    state.counters["windows"] = double(CRavenGUI::CountWindows());
}
BENCHMARK(Idle);

void AfterRefresh(benchmark::State& state)
{
    Start();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 4; ++i)
            TickAndFrame();
        CRavenGUI::RequestGuiRefresh();
        state.ResumeTiming();
        TickAndFrame();
    }
}
BENCHMARK(AfterRefresh);

// Between frames the caches are filled with other data (64 MiB written), as another process
// would while the program sleeps.
void IdleCold(benchmark::State& state)
{
    Start();
    for (int i = 0; i < 8; ++i)
        TickAndFrame();
    std::vector<unsigned char> other(std::size_t(64) << 20);
    unsigned char round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (std::size_t k = 0; k < other.size(); k += 64)
            other[k] = round;
        benchmark::DoNotOptimize(other.data());
        state.ResumeTiming();
        TickAndFrame();
    }
}
BENCHMARK(IdleCold)->Iterations(300);
} // namespace
