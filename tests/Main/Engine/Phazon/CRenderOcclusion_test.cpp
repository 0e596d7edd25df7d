// What a flush leaves out because later opaque copies draw over it: the frame's pixels are those of
// the same requests run without leaving anything out, on random frames of every kind of request,
// and only plain copies of opaque pixels hide what lies under them.
#include "PhazonFixture.h"

#include "Fwk/CErrorLog.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/Render/OcclusionPass.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
// The game picture and its place on the screen, as SetViewport takes them.
struct Geometry
{
    S32 gameW, gameH, viewX, viewY, viewW, viewH, screenW, screenH, scaleMode;
};

constexpr U32 Pink = 0xFFFF00FF;

// What a frame draws from: bitmaps and sprite frames of every kind of pixel, made again for each
// run, since a request may write into its own source.
struct Sources
{
    std::vector<BitmapPtr> bitmaps;
    std::vector<QGEID> sprites;
    std::unique_ptr<PaletteTable> palette = std::make_unique<PaletteTable>();
};

enum class Pixels
{
    Opaque,      // alpha 255, never pink
    OnePink,     // opaque but for one magic-pink pixel
    OneClear,    // opaque but for one pixel of alpha 0
    Translucent, // alphas of every value
};

U32 OpaqueColour(std::mt19937& rng)
{
    const U32 c = 0xFF000000 | (rng() & 0xFFFFFF);
    return (c & 0xFFFFFF) == 0xFF00FF ? c ^ 1 : c;
}

std::vector<U32> MakePixels(std::mt19937& rng, S32 w, S32 h, Pixels kind)
{
    std::vector<U32> pixels(size_t(w) * h);
    const U32 flat = OpaqueColour(rng);
    const BIT uniform = rng() % 2 == 0;
    for (U32& p : pixels)
        p = kind == Pixels::Translucent ? rng() : uniform ? flat : OpaqueColour(rng);
    const size_t odd = rng() % pixels.size();
    if (kind == Pixels::OnePink)
        pixels[odd] = Pink;
    if (kind == Pixels::OneClear)
        pixels[odd] &= 0x00FFFFFF;
    return pixels;
}

Sources MakeSources(U32 seed, const Geometry& g)
{
    std::mt19937 rng(seed);
    Sources s;
    const auto kindOf = [&] { return Pixels(rng() % 4 == 0 ? 1 + rng() % 3 : 0); };
    for (int i = 0; i < 14; ++i) {
        // Some as large as the picture, most small; the last two cover it whole.
        const S32 w = i >= 12 ? g.gameW : 1 + S32(rng() % (i < 3 ? g.gameW : 40));
        const S32 h = i >= 12 ? g.gameH : 1 + S32(rng() % (i < 3 ? g.gameH : 30));
        const std::vector<U32> pixels = MakePixels(rng, w, h, i >= 12 ? Pixels(i - 12) : kindOf());
        s.bitmaps.push_back(MakeBitmap32(w, h, pixels.data()));
    }
    for (int i = 0; i < 4; ++i) {
        const S32 w = 1 + S32(rng() % 32), h = 1 + S32(rng() % 32);
        Sx<DGraphic> frame = testsprites::Frame(w, h, 0);
        const std::vector<U32> pixels = MakePixels(rng, w, h, kindOf());
        for (S32 y = 0; y < h; ++y)
            std::copy_n(pixels.data() + size_t(y) * w, w, reinterpret_cast<U32*>(frame->GetBitmap()->line[y]));
        s.sprites.push_back(testsprites::Register(testsprites::Sprite({testsprites::Animation({frame})})));
    }
    for (size_t k = 0; k < s.palette->size(); ++k)
        (*s.palette)[k] = 0xFF000000 | U32(k * 2654435761u);
    return s;
}

// Random requests of every kind, mostly in game space, many of them plain copies on a coarse grid
// so that they hide each other.
void QueueRandomFrame(std::mt19937& rng, const Geometry& g, const Sources& s)
{
    // Of the noise operations only the one seeded from its own state: the others seed from the
    // addresses they read, which differ from run to run.
    static constexpr U32 Ops[] = {1, 1, 2, 2, 2, 2, 2, 3, 4, 7, 18, 48, 13, 13, 145, 151, 152, 0, 170};
    const auto pick = [&](U32 n) { return U32(rng() % n); };
    const auto place = [&](S32 extent) {
        return pick(3) ? S32(pick(U32(extent / 8 + 3))) * 8 - 8 : S32(pick(U32(extent + 40))) - 20;
    };
    const auto colour = [&] {
        switch (pick(5)) {
        case 0: return Pink;
        case 1: return U32(rng()) & 0x00FFFFFF;
        case 2: return U32(rng());
        default: return OpaqueColour(rng);
        }
    };
    CPhazon& mode = *CRender::CurrentMode();
    const U32 count = 40 + pick(160);
    for (U32 n = 0; n < count; ++n) {
        CRender::SetScreenSpace(pick(8) == 0 ? 1 : 0);
        if (pick(5) == 0) {
            const S32 x = S32(pick(U32(g.gameW))) - 4, y = S32(pick(U32(g.gameH))) - 4;
            CRender::SetClip(x, y, x + S32(pick(U32(g.gameW))), y + S32(pick(U32(g.gameH))));
        } else {
            CRender::ResetClip();
        }
        const U32 op = Ops[pick(std::size(Ops))];
        U32 flags = 0, param = colour();
        // Now and then a request that reads or writes a scratch row or its own source: the pass
        // keeps what they read.
        switch (pick(40)) {
        case 0: flags = (FlagInvertResult | FlagGreyResult) >> 10; break;
        case 1: flags = FlagSwap >> 10; break;
        case 2: flags = FlagMaskOperand >> 10; break;
        case 3: // a palette look-up
            flags = FlagPalette >> 10;
            param = mode.AttachPalette(s.palette.get());
            break;
        case 4: flags = pick(4) ? 0 : Routing(0, 1, 2) >> 10; break; // into a scratch row
        case 5: flags = pick(4) ? 0 : Routing(2, 1, 1) >> 10; break; // from a scratch row
        case 6: flags = pick(8) ? 0 : Routing(1, 0, 0) >> 10; break; // into its own source
        case 7: flags = ReadTarget; break;
        default: break;
        }
        const U32 mirror = pick(4);
        switch (pick(22)) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: {
            BITMAP* b = s.bitmaps[pick(U32(s.bitmaps.size()))].get();
            const BIT whole = b->w == g.gameW && pick(2) == 0;
            CRender::DrawBitmap(b, whole ? 0 : place(g.gameW), whole ? 0 : place(g.gameH), param, op, flags, mirror);
            break;
        }
        case 10: case 11: case 12:
            CRender::DrawSpriteFrame(s.sprites[pick(U32(s.sprites.size()))], 0, S32(pick(3)) - 1, place(g.gameW),
                                     place(g.gameH), param, op, flags, mirror);
            break;
        case 13: case 14: case 15: case 16: {
            const S32 x = place(g.gameW), y = place(g.gameH);
            CRender::RectFill(x, y, x + S32(pick(U32(g.gameW))) - 4, y + S32(pick(U32(g.gameH))) - 4, param, op, flags);
            break;
        }
        case 17: CRender::PutPixel(place(g.gameW), place(g.gameH), param, op, flags); break;
        case 18: CRender::Line(place(g.gameW), place(g.gameH), place(g.gameW), place(g.gameH), param, op, flags); break;
        case 19: CRender::Circle(place(g.gameW), place(g.gameH), S32(pick(20)), param, op, flags); break;
        case 20: CRender::SetExtraParams(rng(), rng(), rng(), rng()); break;
        default: CRender::SetDrawColor(pick(2) ? U32(CPhazon::NoColourWord) : colour()); break;
        }
    }
    CRender::SetScreenSpace(1);
    CRender::ResetClip();
}

struct Frames
{
    std::vector<U32> pixels;
    U64 requests = 0, hidden = 0, cut = 0;
    S32 variant = 0;
};

// Two frames queued by `queue` and flushed into a screen, from a fresh renderer, with or without
// the pass; the pixels of both. The second frame meets what the first left behind: rows kept,
// noise state, row buffers, sources written into.
Frames RunFrames(const Geometry& g, U32 seed, BIT occlude, const std::function<void(std::mt19937&, const Sources&)>& queue)
{
    CRender::Init();
    CRender::SetOcclusion_(occlude);
    CPhazon& mode = *CRender::CurrentMode();
    mode.SetViewport(g.gameW, g.gameH, g.viewX, g.viewY, g.viewW, g.viewH, g.screenW, g.screenH, g.scaleMode);
    mode.SetViewportActive(true);
    const Sources sources = MakeSources(seed, g);
    std::mt19937 rng(seed);
    std::vector<U32> backdrop(size_t(g.screenW) * g.screenH);
    for (U32& p : backdrop)
        p = rng();
    BitmapPtr target = MakeBitmap32(g.screenW, g.screenH, backdrop.data());
    Frames run;
    for (int frame = 0; frame < 2; ++frame) {
        CRender::BeginFrame();
        queue(rng, sources);
        run.requests += CRender::RequestCount();
        CRender::Flush(target.get());
        run.hidden += CRender::Occlusion_().HiddenCount();
        run.cut += CRender::Occlusion_().CutCount();
        for (S32 y = 0; y < g.screenH; ++y)
            for (S32 x = 0; x < g.screenW; ++x)
                run.pixels.push_back(Pixel32(target.get(), x, y));
    }
    run.variant = mode.ScaleVariant();
    CRender::BeginFrame();
    CRender::SetOcclusion_(true);
    CRender::Exit();
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
    return run;
}

void ExpectSamePixels(const Frames& with, const Frames& without, const Geometry& g)
{
    ASSERT_EQ(with.pixels.size(), without.pixels.size());
    U64 wrong = 0;
    for (size_t i = 0; i < with.pixels.size(); ++i)
        if (with.pixels[i] != without.pixels[i] && ++wrong <= 3)
            ADD_FAILURE() << "frame " << i / (U64(g.screenW) * g.screenH) + 1 << ", pixel (" << i % g.screenW
                          << ", " << i / g.screenW % g.screenH << "): " << std::hex
                          << with.pixels[i] << " instead of " << without.pixels[i];
    EXPECT_EQ(wrong, 0u);
}

class RenderOcclusion : public ::testing::Test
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
        CRender::SetOcclusion_(true);
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }
};

TEST_F(RenderOcclusion, RandomFramesComposeTheSamePixels)
{
    // One to one, magnified, shrunk and placed off the screen's corner, in each scale mode.
    const Geometry geometries[] = {
        {96, 64, 0, 0, 96, 64, 96, 64, 0},    {48, 32, 0, 0, 96, 64, 96, 64, 0},  {48, 32, 4, 2, 90, 60, 96, 64, 1},
        {96, 64, 0, 0, 64, 40, 64, 40, 2},    {96, 64, 0, 0, 64, 40, 64, 40, 1},  {80, 50, -10, -6, 120, 75, 100, 64, 2},
        {130, 20, 0, 10, 130, 20, 140, 40, 0},
    };
    std::set<S32> variants;
    U64 hidden = 0, cut = 0;
    for (const Geometry& g : geometries) {
        for (U32 seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE("game " + std::to_string(g.gameW) + " x " + std::to_string(g.gameH) + ", scale mode " +
                         std::to_string(g.scaleMode) + ", seed " + std::to_string(seed));
            const auto queue = [&g](std::mt19937& rng, const Sources& s) { QueueRandomFrame(rng, g, s); };
            CGameDataMaster::Init();
            const Frames without = RunFrames(g, seed, false, queue);
            CGameDataMaster::Init();
            const Frames with = RunFrames(g, seed, true, queue);
            ExpectSamePixels(with, without, g);
            variants.insert(with.variant);
            hidden += with.hidden;
            cut += with.cut;
        }
    }
    // The frames exercised the pass: many requests left out or cut, under several scalings.
    RecordProperty("hidden", std::to_string(hidden));
    RecordProperty("cut", std::to_string(cut));
    EXPECT_GT(hidden, 500u);
    EXPECT_GT(cut, 500u);
    EXPECT_GE(variants.size(), 3u);
}

// Pictures wider than the pass keeps bits for, and taller than it takes: what lies beyond its
// columns, and the whole of a picture it leaves alone, draws as queued.
TEST_F(RenderOcclusion, PicturesBeyondTheBitsDrawAsQueued)
{
    constexpr S32 W = OcclusionPass::MaxWidth, H = OcclusionPass::MaxRows;
    const Geometry geometries[] = {{2 * W, 16, 0, 0, 2 * W, 16, 2 * W, 16, 0}, {2 * W, 16, 0, 0, 512, 16, 512, 16, 2}, {16, H + 8, 0, 0, 16, 256, 16, 256, 2}};
    for (const Geometry& g : geometries) {
        SCOPED_TRACE("game " + std::to_string(g.gameW) + " x " + std::to_string(g.gameH));
        // Opaque fills, each over the one before it: beside, across and beyond the first columns.
        const auto queue = [&g](std::mt19937& rng, const Sources&) {
            CRender::SetScreenSpace(0);
            CRender::SetClip(0, 0, g.gameW, g.gameH);
            const S32 xs[][2] = {{0, g.gameW - 1}, {W + 100, g.gameW - 1}, {W - 50, W + 50}, {g.gameW / 2, g.gameW - 1}};
            for (const auto& x : xs)
                CRender::RectFill(std::min(x[0], g.gameW - 1), 0, x[1], g.gameH - 1, OpaqueColour(rng), 1, 0);
            CRender::RectFill(0, g.gameH / 2, g.gameW - 1, g.gameH - 1, OpaqueColour(rng), 1, 0);
        };
        CGameDataMaster::Init();
        const Frames without = RunFrames(g, 7, false, queue);
        CGameDataMaster::Init();
        const Frames with = RunFrames(g, 7, true, queue);
        ExpectSamePixels(with, without, g);
    }
}

// Over a field of small frames, one request over the whole picture: only a plain copy of opaque
// pixels hides them.
TEST_F(RenderOcclusion, OnlyOpaquePlainCopiesHide)
{
    const Geometry g{64, 48, 0, 0, 64, 48, 64, 48, 0};
    struct Row
    {
        const char* name;
        Pixels pixels; // of the covering bitmap
        U32 op, flags;
        BIT fill; // a filled rectangle of `colour` instead
        U32 colour;
        BIT hides;
    };
    const Row rows[] = {
        {"opaque, MPK", Pixels::Opaque, 2, 0, false, 0, true},
        {"opaque, NRM", Pixels::Opaque, 1, 0, false, 0, true},
        {"one pink pixel, MPK", Pixels::OnePink, 2, 0, false, 0, false},
        {"one clear pixel, MPK", Pixels::OneClear, 2, 0, false, 0, false},
        {"one pink pixel, NRM", Pixels::OnePink, 1, 0, false, 0, true},
        {"translucent, NRM", Pixels::Translucent, 1, 0, false, 0, true},
        {"opaque, ALP", Pixels::Opaque, 3, 0, false, 0, false},
        {"opaque, ADD", Pixels::Opaque, 18, 0, false, 0, false},
        {"opaque, MPK inverted", Pixels::Opaque, 2, FlagInvertResult >> 10, false, 0, false},
        {"opaque, MPK from a scratch row", Pixels::Opaque, 2, Routing(2, 1, 1) >> 10, false, 0, false},
        {"opaque fill, MPK", Pixels::Opaque, 2, 0, true, 0xFF102030, true},
        {"pink fill, MPK", Pixels::Opaque, 2, 0, true, Pink, false},
        {"clear fill, NRM", Pixels::Opaque, 1, 0, true, 0x00102030, true},
        {"opaque fill, dissolved", Pixels::Opaque, 13, 0, true, 0xFF102030, false},
    };
    constexpr S32 Field = 40; // small frames, each drawn over by the next only in part
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::mt19937 rng(11);
        const std::vector<U32> pixels = MakePixels(rng, g.gameW, g.gameH, row.pixels);
        const BitmapPtr cover = MakeBitmap32(g.gameW, g.gameH, pixels.data());
        const auto queue = [&](std::mt19937&, const Sources& s) {
            CRender::SetScreenSpace(0);
            // Blended: none of them hides another.
            for (S32 k = 0; k < Field; ++k)
                CRender::DrawBitmap(s.bitmaps[3 + k % 9].get(), (k * 7) % g.gameW - 8, (k * 5) % g.gameH - 8,
                                    0xFF000000, 3, 0, U32(k) & 3);
            if (row.fill)
                CRender::RectFill(-3, -3, g.gameW, g.gameH, row.colour, row.op, row.flags);
            else
                CRender::DrawBitmap(cover.get(), 0, 0, 0xFF000000, row.op, row.flags, 0);
            CRender::SetScreenSpace(1);
        };
        CGameDataMaster::Init();
        const Frames without = RunFrames(g, 7, false, queue);
        CGameDataMaster::Init();
        const Frames with = RunFrames(g, 7, true, queue);
        ExpectSamePixels(with, without, g);
        // All but the cover in both frames, or none.
        EXPECT_EQ(with.hidden, row.hides ? with.requests - 2 : 0u);
    }
}

// A frame of 64 x 64 opaque frames on an 8-pixel grid, each drawn over by the later ones but for an
// 8 x 8 corner: every frame but its corner rows is cut, the picture unchanged.
TEST_F(RenderOcclusion, AGridOfFramesKeepsOnlyWhatShows)
{
    const Geometry g{160, 96, 0, 0, 160, 96, 160, 96, 0};
    static BitmapPtr frame;
    std::vector<U32> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000 | U32(i * 40503u);
    frame = MakeBitmap32(64, 64, pixels.data());
    const auto queue = [&](std::mt19937&, const Sources&) {
        CRender::SetScreenSpace(0);
        for (S32 y = -56; y < g.gameH; y += 8)
            for (S32 x = -56; x < g.gameW; x += 8)
                CRender::DrawBitmap(frame.get(), x + 3, y + 5, 0xFF000000, 2, 0, 0);
        CRender::SetScreenSpace(1);
    };
    CGameDataMaster::Init();
    const Frames without = RunFrames(g, 3, false, queue);
    CGameDataMaster::Init();
    const Frames with = RunFrames(g, 3, true, queue);
    ExpectSamePixels(with, without, g);
    EXPECT_GT(with.hidden, 0u);
    EXPECT_GT(with.cut, 2u * (g.gameW / 8) * (g.gameH / 8));
}
} // namespace

// Pixels read before an opaque copy draws over them stay: a copy into a scratch row read back
// after the cover, and a copy into the cover's own source, which the cover then reads.
TEST_F(RenderOcclusion, WhatIsReadBeforeTheCoverStays)
{
    const Geometry g{64, 48, 0, 0, 64, 48, 64, 48, 0};
    const U32 fromGame = Routing(1, 1, 2) >> 10, fromScratch = Routing(2, 1, 1) >> 10, intoSource = Routing(1, 1, 0) >> 10;
    struct Row
    {
        const char* name;
        std::function<void(const Sources&)> queue;
    };
    const Row rows[] = {
        {"through a scratch row",
         [&](const Sources& s) {
             CRender::DrawBitmap(s.bitmaps[12].get(), 0, 0, 0, 2, 0, 1);
             CRender::DrawBitmap(s.bitmaps[3].get(), 5, 7, 0, 1, fromGame, 0);
             CRender::RectFill(0, 0, g.gameW, g.gameH, 0xFF405060, 1, 0);
             CRender::RectFill(0, 0, g.gameW, g.gameH, 0xFF000000, 1, fromScratch);
         }},
        {"into the cover's source",
         [&](const Sources& s) {
             CRender::DrawBitmap(s.bitmaps[12].get(), 0, 0, 0, 1, intoSource, 0);
             CRender::RectFill(0, 0, g.gameW, g.gameH, 0xFF405060, 2, 0);
             CRender::DrawBitmap(s.bitmaps[12].get(), 0, 0, 0, 2, 0, 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto queue = [&](std::mt19937&, const Sources& s) {
            CRender::SetScreenSpace(0);
            row.queue(s);
            CRender::SetScreenSpace(1);
        };
        CGameDataMaster::Init();
        const Frames without = RunFrames(g, 5, false, queue);
        CGameDataMaster::Init();
        const Frames with = RunFrames(g, 5, true, queue);
        ExpectSamePixels(with, without, g);
    }
}

// A frame of far more requests than the lists hold spans on a row: the picture is that of the
// requests that show, which the lists of the frame as queued do not reach (they keep the first spans
// of a row, not the last); and the cuts of requests that show in part stop growing with them.
TEST_F(RenderOcclusion, CrowdedRowsShowTheLastRequests)
{
    const Geometry g{32, 24, 0, 0, 32, 24, 32, 24, 0};
    constexpr S32 Count = 6000, Shown = 40; // the last 40 cover the picture
    const auto queueFrom = [&](S32 first) {
        return [&, first](std::mt19937&, const Sources& s) {
            CRender::SetScreenSpace(0);
            // Each hidden but for its first column by the next.
            for (S32 k = first; k < Count; ++k)
                CRender::DrawBitmap(s.bitmaps[12].get(), k % Shown - 32, 0, 0, 1, 0, 0);
            CRender::SetScreenSpace(1);
        };
    };
    CGameDataMaster::Init();
    const Frames shown = RunFrames(g, 9, false, queueFrom(Count - Shown));
    CGameDataMaster::Init();
    const Frames with = RunFrames(g, 9, true, queueFrom(0));
    ExpectSamePixels(with, shown, g);

    // Blended layers, each covered on the left by the opaque copy over them and shown on the right.
    const auto layers = [&](std::mt19937&, const Sources& s) {
        CRender::SetScreenSpace(0);
        for (S32 k = 0; k < Count; ++k)
            CRender::DrawBitmap(s.bitmaps[12].get(), 0, 0, 0, 3, 0, 0);
        CRender::RectFill(0, 0, g.gameW / 2, g.gameH, 0xFF102030, 1, 0);
        CRender::SetScreenSpace(1);
    };
    CGameDataMaster::Init();
    const Frames cut = RunFrames(g, 9, true, layers);
    // Both frames: at most as many cut rows as the lists hold spans, and one request's more.
    EXPECT_GT(cut.cut, 0u);
    EXPECT_LE(cut.cut * U64(g.gameH), 2u * (U64(g.gameH) * U64(CPhazon::InitialListCap) + U64(g.gameH)));
}
