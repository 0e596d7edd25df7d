// The idle frame of the tag classes: the update, the dirty test and the draw of five open
// windows of 400 tags each, with every redraw countdown run out, so each tag takes its class's
// early outs. Peer: the same frame over five windows of 400 plain group tags (the base bodies
// alone); target: the classes' frame at most 2x the plain one.

#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
GuiScreen Screen() { return {1920, 1080, 0, false}; }

// 20 tags of every kind: 20 of them make a window of 400.
std::string MixedGroup(int k)
{
    return "<div=g" + std::to_string(k) + " x=" + std::to_string(k % 5 * 80) + " y=" + std::to_string(k / 5 * 60) +
           " w=80 h=60>\n"
           "<state=s x=0 y=0 w=10 h=10>\n</state>\n<check=c act=1,0 x=10 y=0 w=10 h=10>\n</check>\n"
           "<radio=r act=2,1 x=20 y=0 w=10 h=10>\n</radio>\n<if=f state=3,0>\n<div=in x=0 y=10 w=5 h=5>\n</div>\n</if>\n"
           "<img=i x=30 y=0 w=8 h=8/>\n<icon=n x=40 y=0 w=8 h=8/>\n<text=t x=0 y=20 w=40 h=10 text=\"label\"/>\n"
           "<rect=q x=0 y=30 w=10 h=10/>\n<rectfill=p x=10 y=30 w=10 h=10/>\n<line=l x=20 y=30 w=10 h=1/>\n"
           "<exp=e x=30 y=30 w=20 h=10>\n<text=et text=\"x\"/>\n</exp>\n<rsz=z x=50 y=30 w=10 h=10>\n</rsz>\n"
           "<bmp=b x=60 y=30 w=10 h=10/>\n<dock=d left x=0 y=40 w=40 h=20/>\n<div=dd w=10>\n</div>\n"
           "<area=a x=40 y=40 w=40 h=20>\n<tool=tl>\n</tool>\n</area>\n"
           "</div>\n";
}

// 400 groups without anything of their own.
std::string PlainGroup(int k)
{
    return "<div=g" + std::to_string(k) + " x=" + std::to_string(k % 20 * 20) + " y=" + std::to_string(k / 20 * 15) +
           " w=20 h=15>\n</div>\n";
}

S32 CountTags(const IQtmlTag& tag)
{
    S32 n = 1;
    for (std::size_t i = 0; i < tag.children.Size(); ++i)
        if (tag.children.At(i))
            n += CountTags(*tag.children.At(i));
    return n;
}

// Five windows of the groups; their roots, open, past the first frames.
std::vector<Sx<IQtmlTag>> Start(BIT mixed)
{
    static const BIT once = [] {
        (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&Screen);
        RegisterQtmlTagClasses();
        CRender::Init();
        return true;
    }();
    (void)once;
    CRavenGUI::ResetGuiWindows();
    ResetQtmlMarkup();
    CRavenGUI::ReleaseThemeTables();
    std::string markup = "<qtml>\n<theme=Carbon>\n<value=form.top.h is=24/>\n</theme>\n"
                         "<win=$main dw=1920 dh=1080>\n</win>\n";
    for (int w = 0; w < 5; ++w) {
        markup += "<win=$w" + std::to_string(w) + " dw=400 dh=300>\n";
        for (int k = 0; k < (mixed ? 20 : 400); ++k)
            markup += mixed ? MixedGroup(k) : PlainGroup(k);
        markup += "</win>\n";
    }
    markup += "</qtml>\n";
    QtmlFileRun run;
    if (CRavenGuiLexer1::RunPass1(markup, AddQtmlFileName("RavenGUI\\frame.qtml"), run) || RunQtmlPass2(run))
        std::abort();
    (void)CRavenGUI::InitGuiWindowing(0, 0, 1920, 1080);
    CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
    std::vector<Sx<IQtmlTag>> roots;
    for (int w = 0; w < 5; ++w) {
        CRavenGUI::OpenWindow(U32(w + 1), "w" + std::to_string(w));
        roots.push_back(CRavenGUI::FindTag("w" + std::to_string(w)));
        if (!roots.back() || CountTags(*roots.back()) < 400)
            std::abort();
    }
    for (int i = 0; i < 8; ++i) {
        CRavenGUI::UpdateWindowFrames(false);
        CRavenGUI::HandleGuiInput();
        CRender::BeginFrame();
        CRavenGUI::UpdateGuiWindows();
        CRavenGUI::DrawGui(0.5);
    }
    return roots;
}

void Frame(benchmark::State& state, BIT mixed)
{
    const std::vector<Sx<IQtmlTag>> roots = Start(mixed);
    const QtmlRect screen{0, 0, 1920, 1080};
    S32 dirty = 0;
    for (auto _ : state) {
        CRender::BeginFrame();
        for (const Sx<IQtmlTag>& root : roots) {
            root->Update(false);
            dirty += root->IsDirty(0) ? 1 : 0;
            root->Draw(screen, true);
        }
        benchmark::DoNotOptimize(dirty);
    }
    S32 tags = 0;
    for (const Sx<IQtmlTag>& root : roots)
        tags += CountTags(*root);
    state.counters["tags"] = double(tags);
    state.counters["requests"] = double(CRender::RequestCount());
    CRavenGUI::ResetGuiWindows();
    ResetQtmlMarkup();
}

void IdleFrameAllClasses(benchmark::State& state) { Frame(state, true); }
void IdleFramePlainTags(benchmark::State& state) { Frame(state, false); }
BENCHMARK(IdleFrameAllClasses);
BENCHMARK(IdleFramePlainTags);
} // namespace
