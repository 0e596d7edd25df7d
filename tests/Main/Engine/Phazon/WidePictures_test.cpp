// Game pictures wider or taller than 4096 pixels, shown one to one: every kind of request drawn
// beyond column or row 4096, across it and against the picture's right and bottom edges gives, pixel
// for pixel, what the same requests give near the corner of a narrow picture, moved by the same
// amount; the rest of the picture keeps its backdrop, and spans longer than 4096 pixels draw whole.
// With and without the occlusion pass.
#include "PhazonFixture.h"

#include "Fwk/CErrorLog.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr U32 Backdrop = 0xFF203040;
constexpr U32 Pink = 0xFFFF00FF;
// A script draws within this many pixels right of and below its origin.
constexpr S32 ScriptW = 320, ScriptH = 48;

struct Placement
{
    S32 x, y;
};

// The window of the wide picture a placement's reference stands for: from a little left of and
// above the script's origin (on a 64-pixel column boundary), to the script's reach or the edge.
struct Window
{
    S32 x, y, w, h;
};

Window WindowOf(Placement p, S32 gameW, S32 gameH)
{
    const S32 x = std::max(0, (p.x - 64) & ~63), y = std::max(0, p.y - 16);
    return {x, y, std::min(gameW - x, ScriptW + 128), std::min(gameH - y, ScriptH + 32)};
}

struct Sources
{
    BitmapPtr opaque, pinked, translucent, wide;
    QGEID sprite = NoQGEID, font = NoQGEID;
};

std::vector<U32> RandomPixels(std::mt19937& rng, S32 w, S32 h, U32 kind)
{
    std::vector<U32> pixels(size_t(w) * h);
    for (U32& p : pixels) {
        p = kind == 2 ? U32(rng()) : 0xFF000000 | (rng() & 0xFFFFFF);
        if (kind == 1 && rng() % 4 == 0)
            p = Pink;
    }
    return pixels;
}

Sources MakeBitmaps()
{
    std::mt19937 rng(107);
    Sources s;
    s.opaque = MakeBitmap32(40, 20, RandomPixels(rng, 40, 20, 0).data());
    s.pinked = MakeBitmap32(40, 20, RandomPixels(rng, 40, 20, 1).data());
    s.translucent = MakeBitmap32(40, 20, RandomPixels(rng, 40, 20, 2).data());
    s.wide = MakeBitmap32(9000, 2, RandomPixels(rng, 9000, 2, 0).data());
    return s;
}

// A sprite frame with its hotspot inside, and a font of 128 glyphs of their own colours.
void RegisterSprites(Sources& s)
{
    std::mt19937 rng(4096);
    Sx<DGraphic> frame = testsprites::Frame(24, 16, 0, 3, 2);
    const std::vector<U32> pixels = RandomPixels(rng, 24, 16, 1);
    for (S32 y = 0; y < 16; ++y)
        std::copy_n(pixels.data() + size_t(y) * 24, 24, reinterpret_cast<U32*>(frame->GetBitmap()->line[y]));
    s.sprite = testsprites::Register(testsprites::Sprite({testsprites::Animation({frame})}));
    std::vector<Sx<DGraphic>> glyphs;
    for (U32 c = 0; c < 128; ++c)
        glyphs.push_back(testsprites::Frame(3 + S32(c % 4), 9, 0xFF000000 | (c * 0x020508u)));
    s.font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
}

// One of every kind of game-space request, within ScriptW x ScriptH of (x, y).
void QueueScript(const Sources& s, S32 x, S32 y)
{
    constexpr U32 Nrm = 1, Mpk = 2, Alp = 3, Txt = 5, Xor = 9, Add = 18, Mul = 48, Hda = 153;
    CRender::DrawBitmap(s.opaque.get(), x, y, 0, Nrm, 0, 0);
    CRender::DrawBitmap(s.pinked.get(), x + 20, y + 6, 0, Mpk, 0, 0);
    CRender::DrawBitmap(s.translucent.get(), x + 44, y + 2, 0x80FFFFFF, Alp, 0, 0);
    CRender::DrawBitmap(s.translucent.get(), x + 60, y + 12, 0, Add, 0, 0);
    CRender::DrawBitmap(s.pinked.get(), x + 90, y, 0, Mpk, 0, 1);
    CRender::DrawBitmap(s.translucent.get(), x + 90, y + 24, 0x40FFFFFF, Alp, 0, 3);
    CRender::DrawSpriteFrame(s.sprite, 0, 0, x + 135, y + 4, 0, Mpk, 0, 2);
    CRender::RectFill(x + 134, y + 26, x + 190, y + 44, 0x80FF8040, Alp, 0);
    CRender::RectFill(x + 150, y + 30, x + 160, y + 47, 0xFF10E010, Nrm, 0);
    CRender::DrawText(s.font, x + 160, y + 2, 0xFFE0E0FF, Txt, 0, "Wide & tall 4096");
    CRender::Line(x + 200, y + 20, x + 262, y + 46, 0xFFFFFF00, Nrm, 0);
    CRender::Circle(x + 225, y + 30, 14, 0xFF00FFFF, Mul, 0);
    CRender::DrawBitmap(s.translucent.get(), x + 240, y + 4, 0, Hda, 0, 0);
    // Through a scratch row: copied into it, then read back over the picture in the same rows.
    CRender::DrawBitmap(s.opaque.get(), x + 276, y + 24, 0, Nrm, Routing(0, 1, 2) >> 10, 0);
    CRender::RectFill(x + 276, y + 24, x + 315, y + 43, 0, Xor, Routing(2, 1, 1) >> 10);
    CRender::DrawBitmap(s.pinked.get(), x + 280, y, 0, Mpk, FlagInvertResult >> 10, 1);
}

struct Picture
{
    S32 w, h;
};

// A fresh renderer showing a w x h game one to one on a screen of its size; each of two frames
// queues the backdrop and `queue`, is flushed, and is handed to `check`.
void RunFrames(Picture g, BIT occlusion, const std::function<void(const Sources&)>& queue,
               const std::function<void(int, BITMAP*)>& check, Sources& s)
{
    CGameDataMaster::Init();
    RegisterSprites(s);
    CRender::Init();
    CRender::SetOcclusion_(occlusion);
    CPhazon& mode = *CRender::CurrentMode();
    mode.SetViewport(g.w, g.h, 0, 0, g.w, g.h, g.w, g.h, 0);
    mode.SetViewportActive(true);
    BitmapPtr target = MakeBitmap32(g.w, g.h);
    for (int frame = 0; frame < 2; ++frame) {
        clear_to_color(target.get(), 0);
        CRender::BeginFrame();
        CRender::SetScreenSpace(0);
        CRender::SetClip(0, 0, g.w, g.h);
        CRender::RectFill(0, 0, g.w - 1, g.h - 1, Backdrop, 1, 0);
        queue(s);
        CRender::SetScreenSpace(1);
        CRender::Flush(target.get());
        mode.ForgetComposedRows();
        check(frame, target.get());
    }
    CRender::BeginFrame();
    CRender::SetOcclusion_(true);
    CRender::Exit();
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
}

class WidePictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }
    void TearDown() override
    {
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }
};

struct Case
{
    Picture picture;
    std::vector<Placement> placements;
    S32 longRow; // rows longRow .. longRow + 3 hold the 9000-pixel spans; -1: none
};

TEST_F(WidePictures, DrawAsNarrowPicturesDrawMoved)
{
    const Case cases[] = {
        {{16384, 240}, {{100, 30}, {4096 - 150, 40}, {6000, 90}, {12000, 150}, {16384 - 200, 240 - 40}}, 4},
        {{320, 9000}, {{0, 100}, {0, 4096 - 20}, {0, 6000}, {0, 9000 - 30}}, -1},
        {{8192, 8192}, {{4096 - 150, 4096 - 20}, {6000, 6000}, {100, 7000}, {7000, 100}, {8192 - 200, 8192 - 30}}, 2000},
    };
    Sources s = MakeBitmaps();
    for (const Case& c : cases) {
        const Picture g = c.picture;
        SCOPED_TRACE(std::to_string(g.w) + " x " + std::to_string(g.h));
        // The references: each placement's script in a narrow picture of its window's size.
        std::vector<std::vector<std::vector<U32>>> references; // placement, frame, pixels
        for (const Placement& p : c.placements) {
            const Window v = WindowOf(p, g.w, g.h);
            ASSERT_LE(v.w, 4096);
            auto& frames = references.emplace_back();
            RunFrames({v.w, v.h}, true, [&](const Sources& from) { QueueScript(from, p.x - v.x, p.y - v.y); },
                      [&](int, BITMAP* target) {
                          auto& pixels = frames.emplace_back();
                          for (S32 y = 0; y < v.h; ++y)
                              for (S32 x = 0; x < v.w; ++x)
                                  pixels.push_back(Pixel32(target, x, y));
                      }, s);
        }
        const BITMAP* wide = s.wide.get();
        for (const BIT occlusion : {true, false}) {
            SCOPED_TRACE(occlusion ? "with the occlusion pass" : "without it");
            const auto queue = [&](const Sources& from) {
                for (const Placement& p : c.placements)
                    QueueScript(from, p.x, p.y);
                if (c.longRow >= 0) {
                    CRender::DrawBitmap(from.wide.get(), 3000, c.longRow, 0, 1, 0, 0);
                    CRender::DrawBitmap(from.wide.get(), 3000, c.longRow + 2, 0, 1, 0, 1);
                }
            };
            const auto check = [&](int frame, BITMAP* target) {
                SCOPED_TRACE("frame " + std::to_string(frame + 1));
                // What each pixel should be: the backdrop, a reference's, or a long span's.
                std::vector<U08> claimed(size_t(g.w) * g.h, 0);
                U64 wrong = 0;
                const auto expect = [&](S32 x, S32 y, U32 want, const char* what) {
                    claimed[size_t(y) * g.w + x] = 1;
                    const U32 got = Pixel32(target, x, y);
                    if (got != want && ++wrong <= 4)
                        ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << std::hex << got
                                      << " instead of " << want;
                };
                for (size_t k = 0; k < c.placements.size(); ++k) {
                    const Window v = WindowOf(c.placements[k], g.w, g.h);
                    const std::vector<U32>& pixels = references[k][size_t(frame)];
                    for (S32 y = 0; y < v.h; ++y)
                        for (S32 x = 0; x < v.w; ++x)
                            expect(v.x + x, v.y + y, pixels[size_t(y) * v.w + x], "a request");
                }
                for (S32 r = 0; r < 4 && c.longRow >= 0; ++r)
                    for (S32 x = 3000; x < std::min(g.w, 12000); ++x) {
                        const S32 i = r < 2 ? x - 3000 : 8999 - (x - 3000);
                        expect(x, c.longRow + r, reinterpret_cast<const U32*>(wide->line[r % 2])[i], "a long span");
                    }
                for (S32 y = 0; y < g.h; ++y)
                    for (S32 x = 0; x < g.w; ++x)
                        if (!claimed[size_t(y) * g.w + x])
                            expect(x, y, Backdrop, "the backdrop");
                EXPECT_EQ(wrong, 0u);
            };
            RunFrames(g, occlusion, queue, check, s);
        }
    }
}
} // namespace
