// libFuzzer target over the GUI as the program runs it: the input is the root markup file (its
// language and theme roots included), loaded through LoadRootMarkup, then every window is opened
// and ten headless ticks and frames run the window frames, the input pass, the update, the window
// rectangles and the draw pass. Every input must end in windows or the markup's own error box,
// never in a sanitizer report or a hang.

#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
GuiScreen FuzzScreen() { return {640, 480, 0, false}; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&FuzzScreen);
        RegisterQtmlTagClasses();
        CRender::Init();
        return "/tmp/quilm-fuzz-gui-" + std::to_string(getpid()) + ".qtml";
    }();
    CRavenGUI::ResetGuiWindows();
    ResetQtmlMarkup();
    CRavenGUI::ReleaseThemeTables();
    CRavenGUI::ReleaseGuiRegisters();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 std::streamsize(size));
    const BIT failed = CRavenGUI::LoadRootMarkup(path);
    std::remove(path.c_str());
    if (failed)
        return 0;
    (void)CRavenGUI::InitGuiWindowing(-1, -1, 320, 240);
    const Sx<IQtmlTag> main = CRavenGUI::FindTag("main");
    if (main && main->IsTwin())
        CRavenGUI::BindWindowTag(main, 0);
    for (const Sx<IQtmlTag>& live : QtmlRootClones())
        CRavenGUI::OpenWindow(9, live->path);
    for (int tick = 0; tick < 10; ++tick) {
        CRavenGUI::UpdateWindowFrames(false);
        CRavenGUI::HandleGuiInput();
        CRender::BeginFrame();
        CRavenGUI::UpdateGuiWindows();
        CRavenGUI::RegisterWindowRects();
        CRavenGUI::GuiFrameEnd(0.5);
        CRavenGUI::DrawGui(0.5);
        if (tick == 4)
            CRavenGUI::RequestGuiRefresh();
    }
    CRavenGUI::ExitGui();
    CRavenGUI::ResetGuiWindows();
    return 0;
}
