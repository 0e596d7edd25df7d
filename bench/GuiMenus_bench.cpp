// The GUI's part of a logic tick (the window frames, whose transient windows always lay out
// again, then the input pass) over a main window whose menu strip has a menu and a sub-menu
// open, the pointer resting on the strip; and the same tick with the menus closed, for scale.
// No peer: the tick's share of the 1/60 s step, target <= 1 % (167 us).

#include "Main/Engine/CMain.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <string>

namespace
{
GuiScreen Screen() { return {1920, 1080, 0, false}; }

// A strip of six entries, each menu of twelve entries, the first with a sub-menu of twelve check
// entries; a body of 200 buttons below.
std::string Markup()
{
    std::string m = "<qtml>\n<theme=Carbon>\n<value=menu.yp is=0/>\n</theme>\n<win=$main dw=800 dh=600>\n"
                    "<state=strip mode=menustrip x=0 y=0 w=800 h=20>\n";
    for (int e = 0; e < 6; ++e) {
        m += "<state=e" + std::to_string(e) + " mode=menustripitem x=" + std::to_string(60 * e) + " y=0 w=60 h=20>\n";
        m += "<win=$menu dw=160 dh=240 mode=menu>\n<state=frame mode=menu l=0 t=0 r=0 b=0>\n";
        m += "<rectfill l=0 t=0 r=0 b=0/>\n";
        for (int i = 0; i < 12; ++i) {
            const std::string y = std::to_string(20 * i);
            if (i == 0) {
                m += "<state=more mode=menusubitem x=0 y=0 w=160 h=20>\n<rectfill l=0 t=0 r=0 b=0/>\n"
                     "<win=$sub dw=160 dh=240 mode=submenu>\n<state=frame mode=menu l=0 t=0 r=0 b=0>\n";
                for (int k = 0; k < 12; ++k)
                    m += "<check=c" + std::to_string(k) + " mode=menu act=4," + std::to_string(k) + " x=0 y=" +
                         std::to_string(20 * k) +
                         " w=160 h=20>\n<state mode=menuitem l=0 t=0 r=0 b=0>\n<rectfill l=0 t=0 r=0 b=0/>\n"
                         "</state>\n</check>\n";
                m += "</state>\n</win>\n</state>\n";
            } else
                m += "<state=i" + std::to_string(i) + " mode=menuitem x=0 y=" + y +
                     " w=160 h=20>\n<rectfill l=0 t=0 r=0 b=0/>\n</state>\n";
        }
        m += "</state>\n</win>\n</state>\n";
    }
    m += "</state>\n";
    for (int b = 0; b < 200; ++b)
        m += "<state=b" + std::to_string(b) + " x=" + std::to_string(40 * (b % 20)) + " y=" +
             std::to_string(40 + 20 * (b / 20)) + " w=36 h=16>\n<rectfill l=0 t=0 r=0 b=0/>\n</state>\n";
    return m + "</win>\n</qtml>\n";
}

void Tick()
{
    CRavenGUI::UpdateWindowFrames(false);
    CRavenGUI::HandleGuiInput();
}

// The main window open over the screen; with `open`, the first strip entry's menu and its
// sub-menu open as a click on the strip and a rest on the sub-menu entry leave them.
void Start(BIT open)
{
    static BIT once = [] {
        (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&Screen);
        RegisterQtmlTagClasses();
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1(Markup(), AddQtmlFileName("RavenGUI\\menus.qtml"), run);
        (void)RunQtmlPass2(run);
        return true;
    }();
    (void)once;
    CRavenGUI::ResetGuiWindows();
    (void)CRavenGUI::InitGuiWindowing(0, 0, 1920, 1080);
    CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
    CRavenGUI::UpdateWindowFrames(true);
    // The strip closed, as an earlier run may have left it open.
    CRavenGUI::FindTag("main.strip")->visualState = 1;
    if (open) {
        // The strip open and its entry down: the pointer at (0, 0) rests on that entry.
        const Sx<IQtmlTag> strip = CRavenGUI::FindTag("main.strip");
        Tick();
        strip->visualState = 3;
        Tick();
        Tick();
        // The sub-menu entry down once opens its window; the pointer outside the menu keeps it.
        const Sx<IQtmlTag> more = CRavenGUI::FindTag("main.strip.e0.menu.frame.more");
        BIT visible = true;
        QtmlRect clip{0, 0, 1920, 1080};
        S32 code = 3;
        U32 flags = 0x80;
        (void)more->DispatchChildInput(visible, clip, code, flags);
        Tick();
    }
}

void MenuTick(benchmark::State& state)
{
    const BIT open = state.range(0) != 0;
    Start(open);
    for (auto _ : state)
        Tick();
    state.counters["windows"] = double(CRavenGUI::CountWindows());
    if (open && CRavenGUI::CountWindows() != 3)
        state.SkipWithError("the menus did not stay open");
}
BENCHMARK(MenuTick)->Arg(1)->Arg(0)->ArgName("open");
} // namespace
