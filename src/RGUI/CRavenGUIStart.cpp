// CRavenGUI: start-up with the markup and shut-down.

#include "RGUI/CRavenGUILocal.h"

#include "Fwk/FilePaths.h"
#include "Fwk/SErrorInfo.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/CMain.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"

namespace CRavenGUI
{
namespace
{
constexpr S32 Failure = S32(AppErrorGuiFailedToLoad);
const std::string Interface = "Interface";

// The key's text, or the default, written back so that the key is in the settings file from now on.
std::string Setting(const std::string& key, const std::string& fallback)
{
    CConfigManager& settings = CMain::Settings();
    const std::string value = settings.GetString(Interface, key, fallback);
    (void)settings.SetString(Interface, key, value);
    return value;
}
} // namespace

S32 LoadGui()
{
    // A state file of an older edition beside the program: this one keeps its state elsewhere
    // and will not start beside it.
    if (FileExists(GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".xni"))
        return Failure;
    // The program copies each window's markup-made tree once, at its load.
    SetQtmlTemplatesCopiedOnce(true);
    const BIT failed = LoadRootMarkup(GetModuleFolder() + "RavenGUI\\rgui2.qtml");
    SetQtmlTemplatesCopiedOnce(false);
    if (failed)
        return Failure;
    // The markup reader's passes leave much of the heap free; its pages go back.
    DebugNewReleaseFreeMemory();
    (void)SelectTheme(Setting("Theme", "Carbon"));
    (void)SelectLanguage(Setting("Language", "English"));
    const Sx<IQtmlTag> main = FindTag("main");
    if (!main || main.Count() == 0 || !main->IsTwin() || CountWindows() == 0)
        return Failure;
    BindWindowTag(main, 0);
    return 0;
}

BIT LoadRootMarkup(const std::string& path)
{
    const QtmlFileRun run = LoadQtmlFile(GetModuleFolder() + "RavenGUI\\", path, 0);
    if (run.Failed())
        return true;
    (void)SpliceQtmlIncludes();
    return RunQtmlPass2(run);
}

void ExitGui()
{
    ReleaseQtmlRootTags();
    ReleaseThemeBitmaps();
    ReleaseGuiRegisters();
}
} // namespace CRavenGUI
