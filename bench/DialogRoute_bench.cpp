// The dialog router per idle tick (RouteDialogEvents: no key down, nothing pending, the message
// box closed, the four menu openers installed as the finished dialogs will be) beside its peer, a
// loop of as many non-matching IsGuiEvent tests as the router makes in that tick (five); target:
// ratio <= 1.5.

#include "RGUI/CRavenGUI.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogHandlers.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

namespace
{
BIT Opener(U32, BIT openNow) { return openNow; }

void Install()
{
    static const BIT done = [] {
        for (U32 row = 0; row < 4; ++row)
            SetMenuOpener_(MenuOpener(row), &Opener);
        return true;
    }();
    (void)done;
}

void BM_RouteIdleTick(benchmark::State& state)
{
    Install();
    for (auto _ : state)
        RouteDialogEvents();
}
BENCHMARK(BM_RouteIdleTick);

void BM_PeerIsGuiEventLoop(benchmark::State& state)
{
    static constexpr std::array<std::string_view, 5> Paths = {"main.menu.config.input", "main.menu.config.audio",
                                                         "main.menu.config.video", "main.menu.file.exit",
                                                         "main.menu.debug.lucids"};
    for (auto _ : state)
        for (std::string_view path : Paths)
            benchmark::DoNotOptimize(CRavenGUI::IsGuiEvent(path, "click"));
}
BENCHMARK(BM_PeerIsGuiEventLoop);
} // namespace
