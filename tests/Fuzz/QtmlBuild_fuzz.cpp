// libFuzzer target over building tag trees from markup: the input is one markup file, lexed and
// run through pass 2 (structure, declarations, then every window root built through the tag
// factory, the built-in classes in their rows, a generic class in the others, custom tags expanded
// by the tracker, each tree registered by path and given its live copy). Every registered path is
// then found again, every window opened, passed through the input pass, snapshotted, laid out, drawn and
// closed. Every input must end in trees or the markup's own error box, never in a sanitizer report,
// a hang or endless recursion.

#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/Lexer/QtmlTagFactory.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>

namespace
{
// Reads the common attributes and a few of its own, as every class does.
class FuzzTag : public QtmlTagImpl<FuzzTag>
{
public:
    FuzzTag(LQtmlTagRef record, IQtmlTag* parentTag, LQtmlTracker tracker)
    {
        InitFromMarkup(record, parentTag, tracker, Names(), PropIndex(), Creation(), CreationIndex(), counter);
        (void)ParseExprList(tracker);
        (void)NextPooledExpr();
        (void)ParseThemeRefAttr(tracker, 2);
        (void)ParseTextAttr(tracker);
        Instantiate(tracker);
    }
    FuzzTag(const FuzzTag&) = default;
    const QtmlNameList& PropertyNames() const override { return Names(); }
    const QtmlPropertyIndex& PropertyIndex() const override { return PropIndex(); }

    static const QtmlNameList& Names()
    {
        static const QtmlNameList names = {"enabled", "visible", "gpudl", "text"};
        return names;
    }
    static QtmlPropertyIndex& PropIndex()
    {
        static QtmlPropertyIndex index;
        return index;
    }
    static const QtmlNameList& Creation()
    {
        static const QtmlNameList names = {"mode", "color", "text"};
        return names;
    }
    static QtmlPropertyIndex& CreationIndex()
    {
        static QtmlPropertyIndex index;
        return index;
    }
    static inline U32 counter = 0;
    static Sx<IQtmlTag> Make(LQtmlTagRef record, IQtmlTag* parentTag, const LQtmlTracker& tracker)
    {
        return Sx<IQtmlTag>(new FuzzTag(record, parentTag, tracker));
    }
};
GuiScreen FuzzScreen() { return {640, 480, 0, false}; }

// Every tag of a tree, depth first.
void Visit(IQtmlTag& tag, U32 depth)
{
    (void)CRavenGUI::FindTag(tag.path);
    if (depth < LQtmlTracker::MaxBuildDepth)
        for (std::size_t i = 0; i < tag.children.Size(); ++i)
            if (const Sx<IQtmlTag> child = tag.children.At(i))
                Visit(*child, depth + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool rows = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&FuzzScreen);
        for (U32 row = 0; row < QtmlClassRows; ++row)
            SetTagClassRow(row, QtmlBuiltInMaker(row) ? QtmlBuiltInMaker(row) : &FuzzTag::Make);
        return true;
    }();
    (void)rows;
    CRavenGUI::ResetGuiWindows();
    ResetQtmlMarkup();
    CRavenGUI::ReleaseThemeTables();
    const U32 file = AddQtmlFileName("RavenGUI\\fuzz.qtml");
    QtmlFileRun run;
    if (CRavenGuiLexer1::RunPass1(std::string(reinterpret_cast<const char*>(data), size), file, run) ||
        RunQtmlPass2(run))
        return 0;
    (void)CRavenGUI::InitGuiWindowing(-1, -1, 320, 240);
    for (const Sx<IQtmlTag>& live : QtmlRootClones()) {
        Visit(*live, 0);
        CRavenGUI::OpenWindow(7, live->path);
    }
    for (int tick = 0; tick < 2; ++tick) {
        CRavenGUI::UpdateWindowFrames(tick == 0);
        CRavenGUI::HandleGuiInput();
    }
    for (const Sx<IQtmlTag>& live : QtmlRootClones()) {
        live->Snapshot();
        (void)live->DiffersFromSnapshot();
        const QtmlRect screen{0, 0, 640, 480};
        live->Layout(0, 0, 640, 480, 0, true, screen);
        (void)live->AutoSizeX();
        (void)live->AutoSizeY();
        live->Layout(0, 0, 640, 480, 1, true, screen);
        live->Update(true);
        CRender::BeginFrame();
        SetQtmlFullRedraw(true);
        live->Draw(screen, true);
        SetQtmlFullRedraw(false);
        CRavenGUI::CloseWindow(live->path);
    }
    CRavenGUI::ResetGuiWindows();
    return 0;
}
