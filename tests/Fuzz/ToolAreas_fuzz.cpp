// libFuzzer target over the dock areas' stored records: the input is the value of an area's key
// in the settings text (what follows it, other keys and sections included, goes through the
// settings reader too); the markup then builds the area, which reads its records, and the GUI
// runs input passes, layouts and draws over it. Any input must end in a laid-out area, never in
// a sanitizer report or a hang.

#include "Main/Engine/CMain.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
GuiScreen FuzzScreen() { return {640, 480, 0, false}; }

const std::string Markup = "<qtml>\n<theme=Carbon>\n<color=tool.green bg=0xFF00AA00 fg=0xFF00FF00/>\n"
                           "<color=tool.empty/>\n</theme>\n<win=$main dw=512 dh=512>\n"
                           "<area=dock x=0 y=0 w=400 h=300>\n<tool=a color=tool.green>\n</tool>\n"
                           "<tool=b color=tool.empty>\n</tool>\n<tool=c>\n</tool>\n<div=view>\n</div>\n"
                           "</area>\n</win>\n</qtml>\n";

// Loads the markup; the area of its main window, null when the markup did not load.
Tarea* Build()
{
    CRavenGUI::ResetGuiWindows();
    ResetQtmlMarkup();
    CRavenGUI::ReleaseThemeTables();
    const U32 file = AddQtmlFileName("RavenGUI\\areas.qtml");
    QtmlFileRun run;
    if (CRavenGuiLexer1::RunPass1(Markup, file, run) || RunQtmlPass2(run))
        return nullptr;
    const Sx<IQtmlTag> area = CRavenGUI::FindTag("main.dock");
    return area && area->IsTarea() ? static_cast<Tarea*>(area.Get()) : nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string key = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&FuzzScreen);
        RegisterQtmlTagClasses();
        CRender::Init();
        Tarea* area = Build();
        if (area == nullptr)
            std::abort();
        std::string made = area->StoreKey();
        ResetQtmlMarkup();
        return made;
    }();
    CConfigManager& settings = CMain::Settings();
    settings.Clear();
    settings.ReadText("[" + std::string(Tarea::Section) + "]\n" + key + "=" +
                          std::string(reinterpret_cast<const char*>(data), size),
                      CConfigManager::OwnOrigin);
    Tarea* area = Build();
    if (area == nullptr)
        std::abort();
    (void)CRavenGUI::InitGuiWindowing(0, 0, 512, 512);
    CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
    for (int tick = 0; tick < 3; ++tick) {
        CRavenGUI::UpdateWindowFrames(tick == 0);
        CRavenGUI::HandleGuiInput();
        CRender::BeginFrame();
        SetQtmlFullRedraw(tick == 0);
        CRavenGUI::UpdateGuiWindows();
        area->Draw({0, 0, 640, 480}, true);
        SetQtmlFullRedraw(false);
    }
    area->SaveToolAreas();
    // The tags go before the registry they hold slots in, not at exit after it.
    CRavenGUI::ExitGui();
    CRavenGUI::ResetGuiWindows();
    ResetQtmlMarkup();
    settings.Clear();
    return 0;
}
