// libFuzzer target over lexer pass 1, the structure pass and the declarations: the input is one
// markup file; its image declarations find a few small PNGs in the GUI archive. Every input must
// end in filled tables or the markup's own error box, never in a sanitizer report.

#include "Fwk/CResDataArchive.h"
#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlDeclarations.h"
#include "RGUI/Lexer/QtmlSources.h"

#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Entry(std::vector<std::uint8_t>& block, const std::string& name, const std::vector<U08>& data)
{
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
    for (int shift = 24; shift >= 0; shift -= 8)
        block.push_back(std::uint8_t(data.size() >> shift));
    block.insert(block.end(), data.begin(), data.end());
}

std::vector<U08> Png(U32 w, U32 h)
{
    std::vector<U32> pixels(std::size_t(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | U32(i * 2654435761u);
    return EncodeStoredPNG(pixels.data(), w, h, w);
}

void Start()
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    CRender::Init();
    // The archive keeps pointers into its block: it lives for the whole run.
    static std::vector<std::uint8_t> block = {0, 0, 0, 4};
    Entry(block, "RavenGUI\\a.png", Png(48, 32));
    Entry(block, "RavenGUI\\b.png", Png(20, 100));
    Entry(block, "RavenGUI\\c.png", Png(1, 1));
    Entry(block, "RavenGUI\\d.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    CResDataArchive::Init(block.data(), block.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = (Start(), true);
    (void)started;
    ResetQtmlMarkup();
    CRavenGUI::ReleaseThemeTables();
    const U32 file = AddQtmlFileName("RavenGUI\\fuzz.qtml");
    QtmlFileRun run;
    if (CRavenGuiLexer1::RunPass1(std::string(reinterpret_cast<const char*>(data), size), file, run) ||
        CheckTagStructure(run) || ProcessDeclarations())
        return 0;
    // Every declared name must resolve in every theme.
    for (U32 theme = 0; CRavenGUI::GetThemeName(theme) != "ERROR"; ++theme) {
        (void)CRavenGUI::SelectTheme(CRavenGUI::GetThemeName(theme));
        (void)CRavenGUI::GetThemeEntry(U32(CRavenGUI::GetNamedValue("x")));
    }
    (void)CRavenGUI::GetLangStringByKey("k");
    return 0;
}
