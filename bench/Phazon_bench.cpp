// The render mode's producer side at 1920 x 1080: bitmap rows turned into spans, with and
// without windows in front, sprite frames looked up glyph by glyph, and the per-frame cost of
// BeginFrame plus the control records.
#include "Main/Engine/Render/CPhazon.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace
{
constexpr S32 ScreenW = 1920, ScreenH = 1080;
constexpr ClipRect Plane{0, 0, 65536, 65536};

BITMAP* Sprite()
{
    static BITMAP* bitmap = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        BITMAP* b = create_bitmap_ex(32, 256, 64);
        clear_to_color(b, 0xFF336699);
        return b;
    }();
    return bitmap;
}

std::unique_ptr<CPhazon> ScreenMode()
{
    auto mode = std::make_unique<CPhazon>();
    mode->SetViewport(0, 0, 0, 0, 0, 0, ScreenW, ScreenH, 0);
    mode->BeginFrame();
    return mode;
}

// range(0): windows in front of the one drawn (0 draws unclipped).
void BitmapRows(benchmark::State& state)
{
    const S32 windows = S32(state.range(0));
    auto mode = ScreenMode();
    BITMAP* sprite = Sprite();
    U64 spans = 0;
    for (auto _ : state) {
        mode->BeginFrame();
        if (windows > 0) {
            mode->SelectLayer(0x8000 | U32(windows + 1));
            for (S32 w = windows; w >= 1; --w)
                mode->MarkWindowRect(w * 200, 0, w * 200 + 120, ScreenH);
            mode->SelectLayer(0);
        }
        // Sixty sprites in a band across the screen, 64 rows each.
        for (S32 k = 0; k < 60; ++k)
            mode->DrawBitmap(Plane, 1, sprite, (k * 97) % (ScreenW - 256), (k * 131) % (ScreenH - 64), 0, 3, 1,
                             k & 1);
        for (S32 r = 0; r < ScreenH; ++r)
            spans += mode->ListCount(0, r);
    }
    state.counters["spans/s"] = benchmark::Counter(double(spans), benchmark::Counter::kIsRate);
}
BENCHMARK(BitmapRows)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

// A font of 128 glyphs of 8 x 12, handed to the registry as if read from a file.
class FontHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override
    {
        Sx<DAnimation> glyphs(SITE_NEW DAnimation());
        for (S32 c = 0; c < 128; ++c) {
            Sx<DGraphic> glyph(SITE_NEW DGraphic());
            BITMAP* b = create_bitmap_ex(32, 8, 12);
            clear_to_color(b, 0xFF000000 | c);
            glyph->SetBitmap(b);
            glyphs->PushFrame(glyph);
        }
        Sx<DSprite> font(SITE_NEW DSprite());
        font->AddAnimation(glyphs);
        return Sx<IGameData>(font.Get());
    }
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

QGEID Font()
{
    static const QGEID font = [] {
        Sprite(); // the graphics library
        CGameDataMaster::SetHandlerSource([](U32) { return Sx<IQuilmFileHandler>(SITE_NEW FontHandler()); });
        const QGEID id = CGameDataMaster::Make("bench.qft", 14, 0, 0, LUCID{});
        CGameDataMaster::SetHandlerSource(nullptr);
        // The glyphs' bitmaps go while the graphics library still runs: exit handlers run
        // newest first, so this one comes before the library's own, which Sprite() registered.
        std::atexit([] { CGameDataMaster::Exit(); });
        return id;
    }();
    return font;
}

// Two thousand glyphs a frame: 25 lines of 80 characters.
void SpriteFrameGlyphs(benchmark::State& state)
{
    auto mode = ScreenMode();
    const QGEID font = Font();
    U64 glyphs = 0;
    for (auto _ : state) {
        mode->BeginFrame();
        for (S32 line = 0; line < 25; ++line)
            for (S32 c = 0; c < 80; ++c)
                mode->DrawSpriteFrame(Plane, 1, font, 0, (line * 80 + c) & 127, 16 + c * 8, 16 + line * 14,
                                      0xFFFFFFFF, 5, 0, 0);
        glyphs += 25 * 80;
        benchmark::DoNotOptimize(mode->ListCount(0, 16));
    }
    state.counters["frames/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(SpriteFrameGlyphs)->Unit(benchmark::kMicrosecond);

void BeginFrameAndControlRecords(benchmark::State& state)
{
    auto mode = ScreenMode();
    for (auto _ : state) {
        mode->BeginFrame();
        mode->PackVisibleSpans_();
        mode->AddControlRecords_();
        benchmark::DoNotOptimize(mode->ListCount(0, ScreenH - 1));
    }
}
BENCHMARK(BeginFrameAndControlRecords)->Unit(benchmark::kMicrosecond);
} // namespace
