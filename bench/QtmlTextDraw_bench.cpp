// A forced frame of a window of 1,000 text tags (25 rows of 40 labels of 12 characters in a
// built-in-style sprite font of 6 x 10 glyphs), from the window's draw to the composed back
// buffer at 1920 x 1080: the tags queue their glyph requests, CRender::Flush composes them.
// `TextWindowQueue` is the tag walk and queueing alone. Peer: a memcpy of one 1920 x 1080 frame
// at 4 bytes per pixel. Target: at most 4 ms per forced frame (a quarter of a 1/60 s frame),
// with the ratio to the memcpy reported.
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr S32 Width = 1920;
constexpr S32 Height = 1080;
constexpr int Rows = 25;
constexpr int Columns = 40;

struct World
{
    World()
    {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CGameDataMaster::Init();
        CRender::Init();
        CRender::SetScreenSpace(1);
        std::vector<Sx<DGraphic>> glyphs;
        for (U32 c = 0; c < 128; ++c)
            glyphs.push_back(testsprites::Frame(6, 10, c == ' ' ? 0 : 0xFFE0E0E0));
        const QGEID font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
        (void)CRavenGUI::AddTheme("T");
        QtmlThemeEntry typeface;
        typeface.kind = QtmlEntryFont;
        typeface.font = S32(font);
        (void)CRavenGUI::InsertThemeEntry("N12", 0, typeface, false, CRavenGUI::QtmlDefault::None);
        QtmlThemeEntry colours;
        colours.kind = QtmlEntryColour;
        colours.backColours = {0xFF202020};
        colours.foreColours = {0xFFFFFFFF};
        (void)CRavenGUI::InsertThemeEntry("label", 0, colours, false, CRavenGUI::QtmlDefault::None);
        RegisterQtmlTagClasses();

        std::string text = "<qtml>\n<win=bench>\n";
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                text += "<text x=" + std::to_string(c * 48) + " y=" + std::to_string(r * 43) +
                        " w=48 h=12 font=N12 color=label gpudl=1 text=\"Label " + std::to_string(1000 + r * Columns + c) +
                        "!\"/>\n";
        text += "</win>\n</qtml>\n";
        QtmlFileRun run;
        (void)CRavenGuiLexer1::RunPass1(text, AddQtmlFileName("RavenGUI\\bench.qtml"), run);
        (void)CheckTagStructure(run);
        LQtmlTracker tracker;
        tracker.Reset();
        window = CreateTag(QtmlTagPool().GetFirstRoot(), nullptr, tracker)->Clone(nullptr);
        window->Layout(0, 0, Width, Height, 1, true, {0, 0, Width, Height});
        back = create_bitmap_ex(32, Width, Height);
    }
    ~World()
    {
        destroy_bitmap(back);
        window.Release();
        CRender::Exit();
        CGameDataMaster::Exit();
    }
    // Every tag draws its own content, as in the frames after a change.
    void Queue()
    {
        SetQtmlFullRedraw(true);
        CRender::BeginFrame();
        window->Draw({0, 0, Width, Height}, true);
        SetQtmlFullRedraw(false);
    }
    Sx<IQtmlTag> window;
    BITMAP* back = nullptr;
};

World& W()
{
    static World world;
    return world;
}

void TextWindowFrame(benchmark::State& state)
{
    World& w = W();
    for (auto _ : state) {
        w.Queue();
        CRender::Flush(w.back);
    }
    state.counters["requests"] = F64(CRender::RequestCount());
    state.counters["tags"] = F64(w.window->children.Size());
}
BENCHMARK(TextWindowFrame)->Unit(benchmark::kMicrosecond);

void TextWindowQueue(benchmark::State& state)
{
    World& w = W();
    for (auto _ : state) {
        w.Queue();
        benchmark::DoNotOptimize(CRender::RequestCount());
    }
}
BENCHMARK(TextWindowQueue)->Unit(benchmark::kMicrosecond);

void FrameMemcpy(benchmark::State& state)
{
    std::vector<U32> from(std::size_t(Width) * Height, 0x11223344), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace
