// The renderer's front half at 1920 x 1080, milliseconds per frame from CRender::BeginFrame to a
// composed back buffer (the requests queued, then Flush: the render mode's spans and the frame
// interpreter): 2000 sprite frames of 32 x 32, 1000 fills, a page of text and all three at once,
// beside a memcpy of the frame. Every frame is composed in full (as when everything moves);
// `FrameRepeated` shows a frame that repeats the last one. Peer: the same sprites, fills and
// glyphs composited by pixman (`PixmanScene`), targets scene <= 1.5x and sprites <= 1.2x of it.
#include "SceneAssets.h"

#include "Main/Engine/CVideoLocal.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr S32 ScreenW = 1920, ScreenH = 1080;

// The renderer on a screen of 1920 x 1080 without a display, the scene's sprite and font in the
// registry, and an opaque back buffer.
struct Renderer
{
    scene::SceneAssets assets;
    BITMAP* back = nullptr;

    Renderer()
    {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CVideo::Local::S().width = ScreenW;
        CVideo::Local::S().height = ScreenH;
        CGameDataMaster::Init();
        CRender::Init();
        assets = scene::MakeSceneAssets();
        back = create_bitmap_ex(32, ScreenW, ScreenH);
        clear_to_color(back, S32(0xFF182838));
    }
    // Everything that holds bitmaps goes before the graphics library's exit routine runs.
    ~Renderer()
    {
        CRender::Exit();
        scene::ReleaseSceneAssets(assets);
        CGameDataMaster::Exit();
        destroy_bitmap(back);
    }
};

Renderer& R()
{
    static Renderer renderer;
    return renderer;
}

// Positions from a fixed linear congruential sequence.
struct Positions
{
    U32 seed = 12345;
    std::pair<S32, S32> Next(S32 w, S32 h)
    {
        seed = seed * 1664525 + 1013904223;
        return {S32((seed >> 8) % U32(ScreenW - w)), S32((seed >> 20) % U32(ScreenH - h))};
    }
};

// The op: 1 copies, 3 blends by alpha, reading the target.
U32 FlagsFor(U32 op) { return op == 1 ? 0 : 1; }

void QueueSprites(U32 op)
{
    Positions at;
    const U32 frame = op == 1 ? scene::FrameOpaque : scene::FrameAlpha;
    for (S32 k = 0; k < 2000; ++k) {
        const auto [x, y] = at.Next(32, 32);
        CRender::DrawSpriteFrame(R().assets.sprite, 0, S32(frame), x, y, 0, op, FlagsFor(op), U32(k & 1));
    }
}

void QueueFills(U32 op)
{
    Positions at;
    for (S32 k = 0; k < 1000; ++k) {
        const auto [x, y] = at.Next(64, 48);
        CRender::RectFill(x, y, x + 63, y + 47, op == 1 ? 0xFF3060A0 : 0x80F0A020, op, FlagsFor(op));
    }
}

// 60 lines of 200 glyphs in the text operation (a colour blended by each glyph's alpha).
void QueueTextPage()
{
    static const std::string page = [] {
        std::string text;
        for (S32 line = 0; line < 60; ++line) {
            for (S32 c = 0; c < 200; ++c)
                text.push_back(char(33 + (line * 7 + c) % 94));
            text.push_back('\n');
        }
        return text;
    }();
    CRender::DrawText(R().assets.font, 40, 40, 0xFFFFE060, 5, 1, page);
}

enum Content : U32
{
    Sprites = 1,
    Fills = 2,
    Text = 4,
};

void Queue(U32 content, U32 op)
{
    CRender::BeginFrame();
    if (content & Fills)
        QueueFills(op);
    if (content & Sprites)
        QueueSprites(op);
    if (content & Text)
        QueueTextPage();
}

// range(0): the content (the Content bits), range(1): the op of the sprites and fills. `full`:
// every row composed, as when everything moves; else rows that repeat the last frame are skipped.
void Compose(benchmark::State& state, BIT full)
{
    const U32 content = U32(state.range(0)), op = U32(state.range(1));
    Renderer& r = R();
    CRender::SetScreenSpace(1);
    CRender::ResetClip();
    for (auto _ : state) {
        Queue(content, op);
        if (full)
            CRender::CurrentMode()->ForgetComposedRows();
        CRender::Flush(r.back);
        benchmark::DoNotOptimize(r.back->line[0][0]);
    }
    state.counters["requests"] = F64(CRender::RequestCount());
    state.counters["commands"] = F64(CRender::CurrentMode()->CommandCount());
    state.counters["rows"] = F64(CRender::CurrentMode()->ComposedRowCount());
}

void Frame(benchmark::State& state) { Compose(state, true); }
// The scenes both the renderer and its peer draw.
void SceneArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"content", "op"});
    for (const auto& [content, op] : {std::pair<S64, S64>{Sprites, 1}, {Sprites, 3}, {Fills, 1}, {Fills, 3}, {Text, 5},
                                      {Sprites | Fills | Text, 3}})
        b->Args({content, op});
}
BENCHMARK(Frame)->Args({0, 1})->Apply(SceneArguments)->Unit(benchmark::kMillisecond);

// A frame that repeats the last one: the rows that cannot change are not composed again (the
// fills and copied sprites), the rows that blend over the last frame are.
void FrameRepeated(benchmark::State& state) { Compose(state, false); }
BENCHMARK(FrameRepeated)
    ->ArgNames({"content", "op"})
    ->Args({Sprites | Fills, 1})
    ->Args({Sprites | Fills | Text, 3})
    ->Unit(benchmark::kMillisecond);

// The peer: pixman composites the same sprite frames (OVER, or SRC for op 1), fills (a solid
// colour, SRC or OVER) and glyphs (the text colour OVER through each glyph as a mask) at the same
// places, one pixman_image_composite32 each, onto a 1920 x 1080 a8r8g8b8 frame. Pixman takes
// premultiplied pixels and mirrors only through a slow transform: its sprites are not mirrored,
// which leaves the pixel count the same.
void PixmanScene(benchmark::State& state)
{
    const U32 content = U32(state.range(0)), op = U32(state.range(1));
    Renderer& r = R();
    const auto image = [](BITMAP* b) {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, b->w, b->h, reinterpret_cast<uint32_t*>(b->line[0]),
                                        int(reinterpret_cast<U08*>(b->line[b->h > 1 ? 1 : 0]) - b->line[0]) +
                                            (b->h > 1 ? 0 : b->w * 4));
    };
    pixman_image_t* dst = image(r.back);
    const U32 frame = op == 1 ? scene::FrameOpaque : scene::FrameAlpha;
    pixman_image_t* sprite = image(r.assets.frames[frame]);
    std::vector<pixman_image_t*> glyphs;
    for (BITMAP* g : r.assets.glyphs)
        glyphs.push_back(g ? image(g) : nullptr);
    const auto solid = [](U32 argb) {
        const pixman_color_t c{U16(((argb >> 16) & 0xFF) * 257), U16(((argb >> 8) & 0xFF) * 257), U16((argb & 0xFF) * 257),
                               U16((argb >> 24) * 257)};
        return pixman_image_create_solid_fill(&c);
    };
    pixman_image_t* fill = solid(op == 1 ? 0xFF3060A0 : 0x80F0A020);
    pixman_image_t* ink = solid(0xFFFFE060);
    const pixman_op_t mode = op == 1 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
    for (auto _ : state) {
        if (content & Fills) {
            Positions at;
            for (S32 k = 0; k < 1000; ++k) {
                const auto [x, y] = at.Next(64, 48);
                pixman_image_composite32(mode, fill, nullptr, dst, 0, 0, 0, 0, x, y, 64, 48);
            }
        }
        if (content & Sprites) {
            Positions at;
            for (S32 k = 0; k < 2000; ++k) {
                const auto [x, y] = at.Next(32, 32);
                pixman_image_composite32(mode, sprite, nullptr, dst, 0, 0, 0, 0, x, y, 32, 32);
            }
        }
        if (content & Text) {
            for (S32 line = 0; line < 60; ++line) {
                S32 x = 40;
                for (S32 c = 0; c < 200; ++c) {
                    const U32 code = U32(33 + (line * 7 + c) % 94);
                    BITMAP* g = code < r.assets.glyphs.size() ? r.assets.glyphs[code] : nullptr;
                    if (!g)
                        continue;
                    pixman_image_composite32(PIXMAN_OP_OVER, ink, glyphs[code], dst, 0, 0, 0, 0, x,
                                             40 + line * scene::GlyphHeight, g->w, g->h);
                    x += g->w;
                }
            }
        }
        benchmark::DoNotOptimize(r.back->line[0][0]);
    }
    for (pixman_image_t* g : glyphs)
        if (g)
            pixman_image_unref(g);
    for (pixman_image_t* i : {dst, sprite, fill, ink})
        pixman_image_unref(i);
}
BENCHMARK(PixmanScene)->Apply(SceneArguments)->Unit(benchmark::kMillisecond);

// The front ends alone: the requests of the whole scene queued, nothing flushed.
void QueueOnly(benchmark::State& state)
{
    R();
    CRender::SetScreenSpace(1);
    CRender::ResetClip();
    for (auto _ : state)
        Queue(Sprites | Fills | Text, 3);
    benchmark::DoNotOptimize(CRender::Requests());
}
BENCHMARK(QueueOnly)->Unit(benchmark::kMillisecond);

void FrameMemcpy(benchmark::State& state)
{
    std::vector<U32> from(size_t(ScreenW) * ScreenH, 0xFF182838), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(U32));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameMemcpy)->Unit(benchmark::kMillisecond);
} // namespace
