// The input configuration window per logic tick while it is open on the built-in GUI
// (HConfigInput::OnEvent with nothing pending: every device box, button box and system key box
// text written with its colour, every name label coloured, the prompts and the four file dialogs
// polled; not set up, they refuse as they would at rest), players 1 to 4 with a keyboard linked and keys on half their buttons. Peer: as many
// IQtmlTag::SetTextProperty calls of one literal on one tag as the tick writes texts (288).
// Target: ratio <= 1.5; the tick's share of a 16.7 ms frame is reported.

#include "BuiltInGuiStart.h"
#include "Main/Engine/Input/CInput.h"
#include "Platform/PlatRawInput.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlText.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigInput.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr int TextsPerTick = 24 + 256 + 8;

void Start()
{
    static const bool started = [] {
        benchgui::StartRenderer();
        const std::filesystem::path folder = benchgui::CatalogueEmptyFolder("configinput");
        // The device map and its LUCID stay out of the user's files.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        static PlatRawInput::ScriptedSource source;
        PlatRawInput::SetSource(&source);
        if (CInput::Init(1) != 0)
            return false;
        if (!benchgui::LoadBuiltInMarkup())
            return false;
        CanThrowScope scope;
        (void)CRavenGUI::InitGuiWindowing(0, 0, 1920, 1080);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        HConfigInput::HConfigInput();
        for (U32 p = 1; p <= 4; ++p) {
            PlatRawInput::ScriptedSource::Device d;
            d.type = 1;
            d.name = "\\\\?\\HID#VID_0001&PID_000" + std::to_string(p) + "#1#{bench}";
            const U32 keyboard = source.AddDevice(d);
            CInput::SetCaptureTarget(S32(p), 1);
            (void)source.PushKey(keyboard, 'A', 0x1E, false, true);
            CInput::Update();
            for (U32 b = 0; b < 32; b += 2)
                CInput::SetButtonKey(p, b, 40 + b);
        }
        CInput::ClearCaptureTarget();
        CInput::SetEnabled(true);
        (void)HConfigInput::Show(0xD1F3A980, true);
        // The window's tags, the loaded fonts and the catalogue go while the renderer still runs.
        std::atexit([] {
            HConfigInput::Shutdown();
            CRavenGUI::ExitGui();
            CGameDataMaster::Exit();
            CFileInfoManager::Clear();
        });
        std::filesystem::remove_all(folder);
        return BIT(HConfigInput::IsOpen);
    }();
    if (!started)
        std::abort();
}

void ConfigInputTick(benchmark::State& state)
{
    Start();
    for (auto _ : state)
        HConfigInput::OnEvent();
    state.counters["frame_share_%"] =
        benchmark::Counter(16.7e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ConfigInputTick);

void PeerSetTextProperty(benchmark::State& state)
{
    Start();
    const Sx<IQtmlTag> tag = CRavenGUI::FindTag("config_input.P1.in00.text");
    const std::string literal = "(Click to Set)";
    for (auto _ : state)
        for (int k = 0; k < TextsPerTick; ++k)
            benchmark::DoNotOptimize(tag->SetTextProperty("text", QtmlText(literal)));
}
BENCHMARK(PeerSetTextProperty);
} // namespace
