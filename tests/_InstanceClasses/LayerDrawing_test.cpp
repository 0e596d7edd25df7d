// The layer drawing routines: queued requests read back through CRender::Requests(), immediate
// drawings read back from the pixels of memory bitmaps, dirty rectangles from the pile.
#include "_InstanceClasses/LayerDrawing.h"

#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "Support/AllegroTest.h"
#include "Support/PileRects.h"
#include "Support/ObjectGridLevel.h"
#include "Support/TestSprites.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelObjectEngine.h"
#include "Main/Types/Saturate.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using Box = std::array<S32, 4>;
constexpr SubClip Clip{5, 6, 70, 80};
constexpr U32 NoPalette = 0xFFFFFFFF;

std::vector<RenderRequest> Queued() { return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()}; }

// Every field of a request a flush reads.
auto RequestFields(const RenderRequest& r)
{
    return std::tuple(r.kind, r.screen, r.bitmap, r.a3, r.a4, r.a5, r.colour, r.op, r.opFlags, r.mirror, r.x1, r.y1,
                      r.x2, r.y2, r.clip, r.extra);
}

std::vector<U32> Kinds()
{
    std::vector<U32> kinds;
    for (const RenderRequest& r : Queued())
        kinds.push_back(r.kind);
    return kinds;
}

std::vector<Box> Dirt(DirtPile& pile) { return PileRects(pile); }


class LayerDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CRender::Init();
        CRender::BeginFrame();
        CRender::ResetImmediateClip();
        CRavenGUI::ReleaseGuiRegisters();
    }
    void TearDown() override
    {
        CRavenGUI::ReleaseGuiRegisters();
        CRender::Exit();
    }

    // Queues one object-placed frame and answers its bitmap request.
    RenderRequest Frame(const Sx<DAnimation>& animation, F64 x, F64 prevX, F64 t, U32 flags = 0, U32 param = 0)
    {
        CRender::BeginFrame();
        QueueAnimationFrame(animation, x, x, prevX, prevX, flags, 1, param, NoPalette, Clip, &clock, &clock, 0, t);
        const std::vector<RenderRequest> q = Queued();
        return q.size() == 1 ? q[0] : RenderRequest{};
    }

    F64 clock = 0.0;
};

TEST_F(LayerDrawing, InterpolationRoundsHalfUpThenTruncates)
{
    const Sx<DAnimation> a = testsprites::Animation({testsprites::Frame(4, 4, 0xFF102030)});
    struct Row
    {
        F64 x, prevX, t;
        S32 drawn;
    };
    const Row rows[] = {
        {10, 2, 0.0, 2}, {10, 2, 1.0, 10}, {10, 2, 0.5, 6}, {-0.5, -0.5, 1.0, 0},
        {-0.6, -0.6, 1.0, -1}, {2.5, 2.5, 0.3, 3}, {3, 2, 0.5, 3}, {1e300, 1e300, 1.0, 0x7FFFFFFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.x << " from " << r.prevX << " at " << r.t);
        const RenderRequest q = Frame(a, r.x, r.prevX, r.t);
        EXPECT_EQ(q.kind, CRender::KindBitmap);
        EXPECT_EQ(q.x1, r.drawn);
        EXPECT_EQ(q.y1, r.drawn);
    }
    // NaN draws at 0 rather than at an undefined place.
    EXPECT_EQ(Frame(a, std::nan(""), 0, 1.0).x1, 0);
}

TEST_F(LayerDrawing, HotspotsMirroringAndCellPlacement)
{
    // A frame 16 wide with hotspot x 0 mirrored left-right has its hotspot at 16.
    const Sx<DAnimation> wide = testsprites::Animation({testsprites::Frame(16, 8, 0xFF000001, 0, 2)});
    RenderRequest q = Frame(wide, 100, 100, 1.0, 1);
    EXPECT_EQ(q.x1, 84);
    EXPECT_EQ(q.y1, 98);
    EXPECT_EQ(q.mirror, 1u);
    q = Frame(wide, 100, 100, 1.0, 2);
    EXPECT_EQ(q.x1, 100);
    EXPECT_EQ(q.y1, 100 - 6);

    // Cell placement of a 15 x 15 frame: hotspot (7, 7) at (0, 0) draws at (0, 0), hotspot (0, 0) at (7, 7).
    for (const auto& [hotspot, drawn] : {std::pair{7, 0}, std::pair{0, 7}}) {
        const Sx<DAnimation> cell = testsprites::Animation({testsprites::Frame(15, 15, 0xFF000001, hotspot, hotspot)});
        CRender::BeginFrame();
        QueueAnimationCell(cell, 0, 0, 0, 1, 0, NoPalette, Clip, &clock, &clock, 0, 1.0);
        ASSERT_EQ(CRender::RequestCount(), 1u);
        EXPECT_EQ(Queued()[0].x1, drawn);
        EXPECT_EQ(Queued()[0].y1, drawn);
    }

    // The frame shown at the interpolated clock: one time unit per frame.
    const Sx<DGraphic> f0 = testsprites::Frame(2, 2, 0xFF000001), f1 = testsprites::Frame(2, 2, 0xFF000002);
    const Sx<DAnimation> two = testsprites::Animation({f0, f1});
    const F64 now = 1.5, before = 0.5;
    CRender::BeginFrame();
    QueueAnimationCell(two, 0, 0, 0, 1, 0, NoPalette, Clip, &now, &before, 0, 0.0);
    QueueAnimationCell(two, 0, 0, 0, 1, 0, NoPalette, Clip, &now, &before, 0, 1.0);
    ASSERT_EQ(CRender::RequestCount(), 2u);
    EXPECT_EQ(Queued()[0].bitmap, f0->GetBitmap());
    EXPECT_EQ(Queued()[1].bitmap, f1->GetBitmap());
}

// Cell placement in integers equals the placement computed in doubles, floor then truncation,
// on random positions (fractions, negatives, the edges of the 32-bit range, huge values, NaN and
// infinities), frame sizes, hotspots and mirror flags.
TEST_F(LayerDrawing, CellPlacementEqualsTheFloorOfDoubles)
{
    U32 seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const F64 edges[] = {2147483647.0, 2147483647.5, 2147483648.0, -2147483648.0, -2147483648.5, -2147483649.0,
                         -0.5, -0.0, 1e300, -1e300, std::numeric_limits<F64>::quiet_NaN(),
                         std::numeric_limits<F64>::infinity(), -std::numeric_limits<F64>::infinity()};
    const auto position = [&]() -> F64 {
        const U32 v = next();
        if (v % 8 == 0)
            return edges[(v >> 3) % std::size(edges)] - F64((v >> 20) % 20);
        return (F64(S32(next())) / F64(1u << ((v >> 3) % 24)));
    };
    const S32 hotspots[] = {0, 1, -1, 7, 1 << 20, -(1 << 20), 0x7FFFFF00, -0x7FFFFF00};
    for (U32 round = 0; round < 400; ++round) {
        const S32 w = S32(1 + next() % 40), h = S32(1 + next() % 40);
        const S32 hx = hotspots[next() % 8], hy = hotspots[next() % 8];
        const Sx<DAnimation> cell = testsprites::Animation({testsprites::Frame(w, h, 0xFF000001, hx, hy)});
        for (U32 k = 0; k < 50; ++k) {
            const F64 x = position(), y = position();
            const U32 flags = next() % 4;
            CRender::BeginFrame();
            QueueAnimationCell(cell, x, y, flags, 1, 0, NoPalette, Clip, &clock, &clock, 0, 1.0);
            ASSERT_EQ(CRender::RequestCount(), 1u);
            const S32 hotX = (flags & 1) ? w - hx : hx, hotY = (flags & 2) ? h - hy : hy;
            const S32 wantX = TruncateS32(std::floor(x + (w >> 1) + 0.5) - hotX);
            const S32 wantY = TruncateS32(std::floor(y + (h >> 1) + 0.5) - hotY);
            ASSERT_EQ(Queued()[0].x1, wantX) << x << " in a frame " << w << " wide, hotspot " << hotX;
            ASSERT_EQ(Queued()[0].y1, wantY) << y << " in a frame " << h << " high, hotspot " << hotY;
        }
    }
}

TEST_F(LayerDrawing, SubClipsFrameTheAsteriskOpsOnly)
{
    const Sx<DAnimation> a = testsprites::Animation({testsprites::Frame(4, 4, 0xFF000001)});
    struct Row
    {
        U32 op;
        std::vector<U32> kinds;
    };
    const Row rows[] = {
        {143, {CRender::KindSetExtraParams, CRender::KindBitmap, CRender::KindClearExtraParams}},
        {150, {CRender::KindSetExtraParams, CRender::KindBitmap, CRender::KindClearExtraParams}},
        {142, {CRender::KindBitmap}},
        {151, {CRender::KindBitmap}},
        {163, {}},
        {0xFFFFFFFF, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op);
        CRender::BeginFrame();
        QueueAnimationFrame(a, 0, 0, 0, 0, 0, r.op, 0, NoPalette, Clip, &clock, &clock, 0, 1.0);
        EXPECT_EQ(Kinds(), r.kinds);
        CRender::BeginFrame();
        QueueAnimationCell(a, 0, 0, 0, r.op, 0, NoPalette, Clip, &clock, &clock, 0, 1.0);
        EXPECT_EQ(Kinds(), r.kinds);
    }
    CRender::BeginFrame();
    QueueAnimationFrame(a, 0, 0, 0, 0, 0, 143, 0, NoPalette, Clip, &clock, &clock, 0, 1.0);
    EXPECT_EQ(Queued()[0].extra, (std::array<U32, 4>{5, 6, 70, 80}));
    EXPECT_EQ(Queued()[1].op, 143u);
}

TEST_F(LayerDrawing, PalettesBySelectorAndTheParamBit)
{
    // Palette index 1 everywhere; the base and two variants give it three colours.
    const Sx<DGraphic> frame = testsprites::Frame(2, 2, 0xFF000001, 1, 1);
    frame->SetPalette({0xFF000000, 0xFF112233}, 0);
    frame->SetPalette({0xFF000000, 0xFF445566}, 1);
    frame->SetPalette({0xFF000000, 0xFF778899}, 2);
    const Sx<DAnimation> a = testsprites::Animation({frame});
    struct Row
    {
        S64 selector;
        U32 colour;
    };
    for (const Row& r : {Row{0, 0xFF112233}, Row{1, 0xFF445566}, Row{2, 0xFF778899}, Row{3, 0xFF112233},
                         Row{-1, 0xFF112233}, Row{-5, 0xFF112233}}) {
        SCOPED_TRACE(r.selector);
        CRender::BeginFrame();
        QueueAnimationCell(a, 0, 0, 0, 1, 0, 0x1234, Clip, &clock, &clock, r.selector, 1.0);
        ASSERT_EQ(CRender::RequestCount(), 1u);
        EXPECT_EQ(Queued()[0].opFlags & 0x80, 0x80u);
        EXPECT_NE(Queued()[0].colour, 0x1234u); // the palette, not the palette word

        BitmapPtr target = MakeBitmap32(2, 2);
        DrawAnimationCellTo(a, target.get(), 0, 0, 0, 0, 0, 1, 0, 0x1234, Clip, &clock, &clock, r.selector, 1.0,
                            false, false, 0, 0, 0);
        EXPECT_EQ(Pixel32(target.get(), 0, 0), r.colour);
    }
    // A frame without a palette clears bit 7 and keeps the palette word.
    const Sx<DAnimation> plain = testsprites::Animation({testsprites::Frame(2, 2, 0xFF000001)});
    CRender::BeginFrame();
    QueueAnimationCell(plain, 0, 0, 0, 1, 0x80 | 0x100, 0x1234, Clip, &clock, &clock, 2, 1.0);
    EXPECT_EQ(Queued()[0].opFlags, 0x100u);
    EXPECT_EQ(Queued()[0].colour, 0x1234u);
}

TEST_F(LayerDrawing, NothingWithoutAFrameToShow)
{
    // (A frame always holds a bitmap: DGraphic refuses a null one.)
    const Sx<DAnimation> empty = testsprites::Animation({});
    Sx<DirtPile> pile(SITE_NEW DirtPile());
    BitmapPtr target = MakeBitmap32(8, 8);
    for (const Sx<DAnimation>& a : {Sx<DAnimation>(), empty}) {
        CRender::BeginFrame();
        QueueAnimationFrame(a, 0, 0, 0, 0, 0, 143, 0, 0, Clip, &clock, &clock, 0, 1.0);
        QueueAnimationCell(a, 0, 0, 0, 143, 0, 0, Clip, &clock, &clock, 0, 1.0);
        EXPECT_EQ(CRender::RequestCount(), 0u);
        DrawAnimationFrame_(a, target.get(), 4, 4, 4, 4, 0, 1, 0, 0, Clip, &clock, &clock, 0, 1.0, true, true, 0);
        DrawAnimationCellTo(a, target.get(), 4, 4, 4, 4, 0, 1, 0, 0, Clip, &clock, &clock, 0, 1.0, true, true, 255, 0, 0);
        EXPECT_EQ(Pixel32(target.get(), 4, 4), 0u);
        MarkAnimationDirty(a, 0, 0, 0, 0, 0, 1.0, pile);
        MarkAnimationCellDirty(a, 0, 0, 0, 0, 0, 1.0, pile, true, true);
    }
    EXPECT_TRUE(Dirt(*pile).empty());
}

TEST_F(LayerDrawing, FrameBoxWithTheDebugSwitch)
{
    const Sx<DGraphic> frame = testsprites::Frame(8, 8, 0xFF000001, 4, 4);
    frame->SetBox({0, -2.5, -3.0, 5.9, 6.0}, 0);
    frame->SetBoxCount(1);
    const Sx<DAnimation> a = testsprites::Animation({frame});
    EXPECT_EQ(Kinds(), std::vector<U32>{});
    QueueAnimationFrame(a, 20, 30, 20, 30, 1, 1, 0, 0, Clip, &clock, &clock, 0, 1.0);
    EXPECT_EQ(Kinds(), std::vector<U32>{CRender::KindBitmap});
    (void)CRavenGUI::SetGuiBit(8, 3, 1);
    CRender::BeginFrame();
    QueueAnimationFrame(a, 20, 30, 20, 30, 1, 1, 0, 0, Clip, &clock, &clock, 0, 1.0);
    ASSERT_EQ(Kinds(), (std::vector<U32>{CRender::KindBitmap, CRender::KindRect}));
    const RenderRequest box = Queued()[1];
    // Counted from the position, not mirrored: trunc(17.5), 27, trunc(25.9), 36.
    EXPECT_EQ((Box{box.x1, box.y1, box.x2, box.y2}), (Box{17, 27, 25, 36}));
    EXPECT_EQ(box.colour, 0xFF0094FFu);
    EXPECT_EQ(box.op, 1u);
}

// While a level draws, the switches are read at the first question only, growing the register as
// that read did; a switch set meanwhile counts once the holder is told to forget, or the holding
// ends. Outside a level's drawing every question reads the register.
TEST_F(LayerDrawing, DebugSwitchesHeldThroughALevelDraw)
{
    {
        const LayerGuiBitsHeld held;
        EXPECT_EQ(CRavenGUI::CountGuiBitRegisters(), 0u); // nothing read yet
        EXPECT_FALSE(LayerGuiBit(2));
        EXPECT_EQ(CRavenGUI::CountGuiBitRegisters(), 9u);
        EXPECT_EQ(CRavenGUI::GetGuiBitRegister(8).size(), 1u);
        (void)CRavenGUI::SetGuiBit(8, 2, 1);
        EXPECT_FALSE(LayerGuiBit(2));
        {
            const LayerGuiBitsHeld nested; // a nested holder keeps what the outer one read
            EXPECT_FALSE(LayerGuiBit(2));
        }
        ForgetLayerGuiBits();
        EXPECT_TRUE(LayerGuiBit(2));
        EXPECT_FALSE(LayerGuiBit(3));
        (void)CRavenGUI::SetGuiBit(8, 40, 1);
        EXPECT_TRUE(LayerGuiBit(40)); // beyond the held word: read each time
    }
    (void)CRavenGUI::SetGuiBit(8, 2, 0);
    EXPECT_FALSE(LayerGuiBit(2));
    {
        const LayerGuiBitsHeld held; // a new holding reads afresh
        EXPECT_FALSE(LayerGuiBit(2));
        (void)CRavenGUI::SetGuiBit(8, 3, 1);
    }
    EXPECT_TRUE(LayerGuiBit(3));
}

TEST_F(LayerDrawing, PhysicsSegmentsQueued)
{
    PhysSetEntry entry;
    entry.Set = Sx<DPhysicsSet>(SITE_NEW DPhysicsSet(16, 32));
    Sx<DPhysicsItem> item(SITE_NEW DPhysicsItem());
    item->x1 = 1.5, item->y1 = 2, item->x2 = 10, item->y2 = 30.7;
    entry.Set->items.push_back(item);

    QueuePhysicsSet(entry, 100, 200, 0, 0xFF00FF00);
    EXPECT_EQ(CRender::RequestCount(), 0u); // the switch is off
    (void)CRavenGUI::SetGuiBit(8, 4, 1);
    struct Row
    {
        U32 colour, orientation;
        std::vector<Box> lines;
        U32 drawn = 0;
    };
    const Row rows[] = {
        {0x00FFFFFF, 0, {}},                             // alpha 0
        {0xFFFF00FF, 0, {}},                             // magic pink
        {0x12FF00FF, 0, {}},                             // magic pink with any alpha
        {0x01000000, 0, {{101, 202, 110, 230}}, 0xFF000000}, // opaque black
        {0x80123456, 1, {{114, 202, 106, 230}}, 0xFF123456}, // mirrored left-right inside 16
        {0x80123456, 3, {{114, 230, 106, 201}}, 0xFF123456}, // and top-bottom inside 32
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.colour << " " << r.orientation);
        CRender::BeginFrame();
        QueuePhysicsSet(entry, 100, 200, r.orientation, r.colour);
        std::vector<Box> lines;
        for (const RenderRequest& q : Queued()) {
            EXPECT_EQ(q.kind, CRender::KindLine);
            EXPECT_EQ(q.colour, r.drawn);
            EXPECT_EQ(q.op, 2u);
            lines.push_back({q.x1, q.y1, q.x2, q.y2});
        }
        EXPECT_EQ(lines, r.lines);
    }

    // The cell box of 16 x 32 and its dirty rectangle, one pixel wider and taller.
    Sx<DirtPile> pile(SITE_NEW DirtPile());
    MarkPhysicsCellDirty(entry, 3, 4, pile, false, false);
    EXPECT_TRUE(Dirt(*pile).empty());
    MarkPhysicsCellDirty(entry, 3, 4, pile, false, true);
    EXPECT_EQ(Dirt(*pile), (std::vector<Box>{{3, 4, 20, 37}}));

    BitmapPtr target = MakeBitmap32(40, 60);
    DrawPhysicsSetTo(entry, target.get(), 3, 4, 0, 0x00FFFFFF, true, false, 0, 0, 0, 1.0);
    EXPECT_EQ(Pixel32(target.get(), 3, 4), 0xFFFFFFFFu);   // the highlight outline on the box
    EXPECT_EQ(Pixel32(target.get(), 19, 36), 0xFFFFFFFFu); // (x + 16, y + 32)
    EXPECT_EQ(Pixel32(target.get(), 20, 37), 0u);
    EXPECT_EQ(Pixel32(target.get(), 10, 20), 0u); // no segments for a colour of alpha 0
    DrawPhysicsSetTo(entry, target.get(), 3, 4, 0, 0x01000000, false, false, 0, 0, 0, 1.0);
    EXPECT_EQ(Pixel32(target.get(), 13, 34), 0xFF000000u); // the segment's far end, opaque black
    DrawPhysicsSetTo(entry.Set, target.get(), 3, 4, 0, false, false, 0, 0, 0, 1.0);
    EXPECT_EQ(Pixel32(target.get(), 13, 34), 0xFF00FF90u); // the second form's own colour
}

TEST_F(LayerDrawing, ScaledPhysicsCellMirrorsBeforeScaling)
{
    PhysSetEntry entry;
    entry.Set = Sx<DPhysicsSet>(SITE_NEW DPhysicsSet(8, 4));
    Sx<DPhysicsItem> item(SITE_NEW DPhysicsItem());
    item->x1 = 1, item->y1 = 1, item->x2 = 1, item->y2 = 3;
    entry.Set->items.push_back(item);
    // Scale 2: the box is trunc(8 * 2 + 1) = 17 wide, (0, 0)-(16, 8); the mirrored segment stands
    // at (8 - 1) * 2 = 14.
    BitmapPtr target = MakeBitmap32(24, 12);
    DrawPhysicsSetTo(entry, target.get(), 0, 0, 1, 0xFF00FF00, false, true, 0, 0, 0xFF0000FF, 2.0);
    EXPECT_EQ(Pixel32(target.get(), 14, 4), 0xFF00FF00u);
    // The selection fill over the box, mask 0: no outline.
    BitmapPtr fill = MakeBitmap32(24, 12);
    CRender::FillRectTo(fill.get(), 0, 0, 16, 8, 3, 2048, 0xFF0000FF, ~0u, ~0u, ~0u, ~0u);
    ASSERT_NE(Pixel32(fill.get(), 2, 4), 0u);
    EXPECT_EQ(Pixel32(target.get(), 2, 4), Pixel32(fill.get(), 2, 4));
    EXPECT_EQ(Pixel32(target.get(), 16, 8), Pixel32(fill.get(), 2, 4));
    EXPECT_EQ(Pixel32(target.get(), 17, 9), 0u);
}

TEST_F(LayerDrawing, ObjectMarksLieAroundTheBounds)
{
    const Sx<DAnimation> a = testsprites::Animation({testsprites::Frame(4, 4, 0xFF00FF00)});
    BitmapPtr target = MakeBitmap32(24, 24);
    DrawAnimationFrame_(a, target.get(), 10, 10, 10, 10, 0, 1, 0, NoPalette, Clip, &clock, &clock, 0, 1.0, true,
                        false, 0);
    EXPECT_EQ(Pixel32(target.get(), 9, 9), 0xFFFFFFFFu);   // outline one pixel outside the bounds
    EXPECT_EQ(Pixel32(target.get(), 14, 14), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(target.get(), 15, 15), 0u);
    EXPECT_EQ(Pixel32(target.get(), 12, 12), 0xFF00FF00u); // the frame over its fill

    Sx<DirtPile> pile(SITE_NEW DirtPile());
    MarkAnimationDirty(a, 10, 10, 10, 10, 0, 1.0, pile);
    EXPECT_EQ(Dirt(*pile), (std::vector<Box>{{9, 9, 15, 15}}));
    // A single-frame cell marks only while marked.
    MarkAnimationCellDirty(a, 10, 10, 10, 10, 0, 1.0, pile, false, false);
    EXPECT_TRUE(Dirt(*pile).empty());
    MarkAnimationCellDirty(a, 10, 10, 10, 10, 0, 1.0, pile, true, false);
    EXPECT_EQ(Dirt(*pile), (std::vector<Box>{{12, 12, 16, 16}}));
}

TEST_F(LayerDrawing, EdgeMasksAndStripes)
{
    // A 16 x 16 cell at (2, 2): its box is (2, 2)-(17, 17).
    const Sx<DAnimation> a = testsprites::Animation({testsprites::Frame(16, 16, 0xFF204060, 8, 8)});
    const auto cell = [&](BITMAP* target, F64 x, U08 mask, BIT selected = true) {
        DrawAnimationCellTo(a, target, x, 2, x, 2, 0, 1, 0, NoPalette, Clip, &clock, &clock, 0, 1.0, false, selected,
                            mask, 5, 0x9F0094FF);
    };
    BitmapPtr whole = MakeBitmap32(40, 24), edges = MakeBitmap32(40, 24), corners = MakeBitmap32(40, 24);
    cell(whole.get(), 2, 255);
    cell(edges.get(), 2, 0x0F);
    cell(corners.get(), 2, 0xF0);
    // The four edges and the four corners drawn apart give the pixels of the whole outline.
    for (S32 y = 0; y < 24; ++y)
        for (S32 x = 0; x < 40; ++x) {
            const BIT corner = (x == 2 || x == 17) && (y == 2 || y == 17);
            EXPECT_EQ(Pixel32(whole.get(), x, y), Pixel32(corner ? corners.get() : edges.get(), x, y)) << x << "," << y;
        }

    // Mask 0: the fill alone, the same as the fill over the unmarked frame.
    BitmapPtr none = MakeBitmap32(40, 24), fillOnly = MakeBitmap32(40, 24);
    cell(none.get(), 2, 0);
    cell(fillOnly.get(), 2, 0, false);
    CRender::FillRectTo(fillOnly.get(), 2, 2, 17, 17, 3, 2048, 0x9F0094FF, ~0u, ~0u, ~0u, ~0u);
    for (S32 k = 2; k <= 17; ++k) {
        EXPECT_EQ(Pixel32(none.get(), k, 2), Pixel32(fillOnly.get(), k, 2)) << k;
        EXPECT_EQ(Pixel32(none.get(), 17, k), Pixel32(fillOnly.get(), 17, k)) << k;
    }
    EXPECT_NE(Pixel32(none.get(), 2, 2), Pixel32(whole.get(), 2, 2));

    // Two neighbouring cells' top edges continue one stripe pattern: the same row as one wide box.
    BitmapPtr pair = MakeBitmap32(40, 24), wide = MakeBitmap32(40, 24);
    cell(pair.get(), 2, 0x02 | 0x10 | 0x20);
    cell(pair.get(), 18, 0x02 | 0x10 | 0x20);
    CRender::DrawBitmapToEx(wide.get(), 2, 2, 33, 17, 5, 1, 0, ~0u, ~0u, ~0u, ~0u, ~0u);
    BIT striped = false;
    for (S32 x = 2; x <= 33; ++x) {
        EXPECT_EQ(Pixel32(pair.get(), x, 2), Pixel32(wide.get(), x, 2)) << x;
        striped |= Pixel32(pair.get(), x, 2) != Pixel32(pair.get(), 2, 2);
    }
    EXPECT_TRUE(striped);
}

TEST_F(LayerDrawing, WaypointMarker)
{
    BitmapPtr target = MakeBitmap32(24, 32);
    DrawPathPointTo(target.get(), 10.4, 20.6, 0, 0, 1, 0xFF336699, Clip, 1.0, true, false, 0);
    EXPECT_EQ(Pixel32(target.get(), 7, 18), 0xFF336699u); // inner box (7, 18)-(12, 23)
    EXPECT_EQ(Pixel32(target.get(), 12, 23), 0xFF336699u);
    EXPECT_EQ(Pixel32(target.get(), 6, 17), 0xFFFFFFFFu); // outer box (6, 17)-(13, 24)
    EXPECT_EQ(Pixel32(target.get(), 13, 24), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(target.get(), 14, 25), 0u);

    Sx<DirtPile> pile(SITE_NEW DirtPile());
    MarkPathPointDirty(10.4, 20.6, 0, 0, 1.0, pile);
    EXPECT_EQ(Dirt(*pile), (std::vector<Box>{{6, 17, 14, 25}}));

    // Selected: the fill colour becomes the marker's selection colour.
    BitmapPtr selected = MakeBitmap32(24, 32);
    DrawPathPointTo(selected.get(), 10.4, 20.6, 0, 0, 1, 0xFF336699, Clip, 1.0, false, true, 0);
    EXPECT_EQ(Pixel32(selected.get(), 9, 20), 0xFFFFD800u);
}

// Twelve animations of 1 to 4 frames (the first of none when firstEmpty) up to 24 x 24 pixels in
// colours alpha | (random & colourMask), hotspots from -below to spread - below - 1.
template <class Next>
std::vector<Sx<DAnimation>> RandomAnimations(Next& next, BIT firstEmpty, U32 alpha, U32 colourMask, U32 spread,
                                             S32 below)
{
    std::vector<Sx<DAnimation>> animations;
    for (U32 k = 0; k < 12; ++k) {
        std::vector<Sx<DGraphic>> frames;
        for (U32 f = 0, n = firstEmpty && k == 0 ? 0 : 1 + next() % 4; f < n; ++f) {
            const S32 w = S32(1 + next() % 24), h = S32(1 + next() % 24);
            const U32 colour = alpha | (next() & colourMask);
            const S32 hx = S32(next() % spread) - below;
            frames.push_back(testsprites::Frame(w, h, colour, hx, S32(next() % spread) - below));
        }
        animations.push_back(testsprites::Animation(frames));
    }
    return animations;
}

// A level's frame with the draws that reach nothing left out of the queue and with every draw
// queued: the same pixels. Random objects stand on and off every edge of a live game view and of a
// narrower request clip, at sub-pixel positions between two ticks, mirrored, with hotspots inside
// and outside their frames, frames of several sizes and times, the sub-clip ops among the ops, the
// camera anywhere and some objects in screen coordinates.
TEST_F(LayerDrawing, LeftOutDrawsLeaveTheSamePicture)
{
    constexpr S32 W = 64, H = 48;
    // A fresh render mode for each picture: the game picture and the random state carry over.
    const auto freshMode = [] {
        CRender::Init();
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(W, H, 0, 0, W, H, W, H, 0);
        mode.SetViewportActive(true);
        CRender::SetScreenSpace(0);
        return &mode;
    };
    U32 seed = 11;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const auto uniform = [&](F64 lo, F64 hi) { return lo + (hi - lo) * F64(next() >> 8) / F64(1u << 24); };
    std::vector<Sx<DAnimation>> animations = RandomAnimations(next, false, 0x80000000u, 0x7FFFFFFFu, 40, 8);
    const U32 ops[] = {1, 2, 3, 3, 9, 143, 146, 150};
    U64 left = 0, all = 0;
    for (U32 round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Sx<BLevel> level = ObjectGridLevel(200, 20, 8.0, W, H, [&](BLevelObject& o, S32) {
            o.SetAnimation(animations[next() % animations.size()]);
            const BIT screen = next() % 8 == 0;
            o.SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit |
                              (screen ? BLevelObject::ScreenCoordinatesBit : 0));
            o.SetDrawParam1(S32(ops[next() % std::size(ops)]));
            o.SetClipRect(S32(next() % 20), S32(next() % 20), S32(30 + next() % 40), S32(20 + next() % 40));
        });
        level->previousCameraX = uniform(-40, 40), level->cameraX = level->previousCameraX + uniform(-6, 6);
        level->previousCameraY = uniform(-40, 40), level->cameraY = level->previousCameraY + uniform(-6, 6);
        // Over the activation's saved positions: on and off every edge, moving between the ticks.
        for (const Sx<ILevelLayer>& layer : level->ActiveById()) {
            BLevelObject& o = *static_cast<BLevelObject*>(layer.Get());
            const F64 x = uniform(-40, W + 40), y = uniform(-40, H + 40);
            o.SetFlo(x, BLevelObject::PrevXIndex), o.SetX(x + uniform(-12, 12));
            o.SetFlo(y, BLevelObject::PrevYIndex), o.SetY(y + uniform(-12, 12));
            const F64 time = uniform(0, 9);
            o.SetFlo(time, BLevelObject::PrevAnimTimeIndex), o.SetFlo(time + uniform(0, 2), BLevelObject::AnimTimeIndex);
            o.SetMirror(S32(next() % 4));
        }
        const F64 t = uniform(0, 1);
        const BIT clipped = round % 2 == 1;
        const S32 clip[4] = {S32(next() % 24), S32(next() % 16), S32(30 + next() % 40), S32(24 + next() % 30)};
        std::vector<U32> pictures[2];
        U64 counts[2] = {};
        for (const BIT cull : {true, false}) {
            CPhazon& mode = *freshMode();
            CRender::SetBitmapCull_(cull);
            CRender::BeginFrame();
            if (clipped)
                CRender::SetClip(clip);
            level->Draw(t);
            CRender::ResetClip();
            counts[cull] = CRender::RequestCount();
            BitmapPtr target = MakeBitmap32(W, H);
            clear_to_color(target.get(), S32(0xFF203040));
            // The game picture shows the drawing of the flush before: the requests are flushed twice.
            CRender::Flush(target.get());
            mode.ForgetComposedRows();
            clear_to_color(target.get(), S32(0xFF203040));
            CRender::Flush(target.get());
            for (S32 y = 0; y < H; ++y)
                for (S32 x = 0; x < W; ++x)
                    pictures[cull].push_back(Pixel32(target.get(), x, y));
        }
        CRender::SetBitmapCull_(true);
        ASSERT_EQ(pictures[1], pictures[0]);
        // Something of the level shows.
        ASSERT_NE(std::count(pictures[0].begin(), pictures[0].end(), 0xFF203040u), W * H);
        left += counts[0] - counts[1];
        all += counts[0];
        level.Release();
        currentObject = {};
    }
    CRender::SetScreenSpace(1);
    // Most draws lie off the view: the comparison covers many left out and many kept.
    EXPECT_GT(left, all / 3);
    EXPECT_LT(left, all * 9 / 10);
}

// A level's frame with the objects whose drawing queues nothing left out by their positions alone
// and with every object drawn in full (the former form): the same requests, field by field, and
// the same current object. Random objects stand near every edge of the request clip and of the
// origin's view, at sub-pixel positions between two ticks, mirrored, with hotspots inside and
// outside frames of several sizes, in screen coordinates or not, invisible, without animation,
// with texts or far out of range; some rounds show the object ids or the frame boxes.
TEST_F(LayerDrawing, LeftOutObjectsQueueTheSameRequests)
{
    constexpr S32 W = 64, H = 48;
    U32 seed = 29;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const auto uniform = [&](F64 lo, F64 hi) { return lo + (hi - lo) * F64(next() >> 8) / F64(1u << 24); };
    std::vector<Sx<DAnimation>> animations = RandomAnimations(next, true, 0xFF000000u, ~0u, 60, 20);
    // Some with palettes, whose draws attach them only when they reach.
    std::vector<U32> palette(256);
    for (U32& entry : palette)
        entry = 0xFF000000u | next();
    for (U32 k = 1; k < animations.size(); k += 3)
        for (U32 f = 0; f < animations[k]->GetFrameCount(); ++f)
            for (U32 variant = 0; variant < 2; ++variant)
                animations[k]->FrameAt(f)->SetPalette(palette, variant);
    std::vector<Sx<DGraphic>> glyphs;
    for (U32 i = 0; i < 128; ++i)
        glyphs.push_back(testsprites::Frame(4, 6, 0xFFFFFFFF));
    const QGEID font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
    ASSERT_NE(font, NoQGEID);
    BLevelObject::SetDebugIdFont(font);
    // A hotspot beyond the exact range: never left out by its box.
    animations.push_back(testsprites::Animation({testsprites::Frame(4, 4, 0xFF102030, 1 << 30, 0)}));
    const U32 ops[] = {1, 2, 3, 9, 143, 150, 170};
    U64 drawn = 0, objects = 0, paletted = 0;
    for (U32 round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const U32 debug = round % 10 == 3 ? 4 : round % 10 == 7 ? 8 : 0;
        // Awake over a wide screen: all of them.
        Sx<BLevel> level = ObjectGridLevel(240, 20, 8.0, 4000, 4000, [&](BLevelObject& o, S32) {
            if (next() % 10 != 0)
                o.SetAnimation(animations[next() % animations.size()]);
            o.SetPropertyWord((next() % 6 ? BLevelObject::VisibleBit : 0) | BLevelObject::EnabledBit |
                              BLevelObject::AlwaysEnabledBit | (next() % 6 == 0 ? BLevelObject::ScreenCoordinatesBit : 0));
            o.SetDrawParam1(S32(ops[next() % std::size(ops)]));
            o.SetMirror(S32(next() % 4));
            o.SetClipRect(S32(next() % 20), S32(next() % 20), S32(30 + next() % 40), S32(20 + next() % 40));
            if (next() % 30 == 0)
                o.Messages().push_back({"m", font, S64(next() % 20) - 10, S64(next() % 20) - 10});
        });
        const F64 reach = round % 3 == 0 ? 200 : 40;
        level->previousCameraX = uniform(-reach, reach), level->cameraX = level->previousCameraX + uniform(-6, 6);
        level->previousCameraY = uniform(-reach, reach), level->cameraY = level->previousCameraY + uniform(-6, 6);
        for (const Sx<ILevelLayer>& layer : level->ActiveById()) {
            BLevelObject& o = *static_cast<BLevelObject*>(layer.Get());
            F64 x = uniform(-reach - 40, reach + W + 40), y = uniform(-reach - 40, reach + H + 40);
            if (next() % 50 == 0)
                x = next() % 2 ? 3e9 : -1e300;
            o.SetFlo(x, BLevelObject::PrevXIndex), o.SetX(x + uniform(-12, 12));
            o.SetFlo(y, BLevelObject::PrevYIndex), o.SetY(y + uniform(-12, 12));
            const F64 time = uniform(0, 9);
            o.SetFlo(time, BLevelObject::PrevAnimTimeIndex), o.SetFlo(time + uniform(0, 2), BLevelObject::AnimTimeIndex);
        }
        const F64 t = uniform(0, 1);
        const S32 clip[4] = {S32(next() % 24), S32(next() % 16), S32(30 + next() % 40), S32(24 + next() % 30)};
        std::vector<RenderRequest> queued[2];
        S32 currentIds[2] = {};
        const BLevelObject* currents[2] = {};
        for (const BIT off : {false, true}) {
            CRender::Init();
            CPhazon& mode = *CRender::CurrentMode();
            mode.SetViewport(W, H, 0, 0, W, H, W, H, 0);
            mode.SetViewportActive(true);
            CRender::SetScreenSpace(0);
            (void)CRavenGUI::SetGuiBit(8, 2, debug == 4);
            (void)CRavenGUI::SetGuiBit(8, 3, debug == 8);
            currentObject = {}, currentObjectId = -1;
            FrameCull::Off_(off);
            CRender::BeginFrame();
            if (round % 2 == 1)
                CRender::SetClip(clip);
            level->Draw(t);
            FrameCull::Off_(false);
            CRender::ResetClip();
            queued[off] = Queued();
            currentIds[off] = currentObjectId;
            currents[off] = currentObject.Get();
        }
        (void)CRavenGUI::SetGuiBit(8, 2, 0);
        (void)CRavenGUI::SetGuiBit(8, 3, 0);
        ASSERT_EQ(queued[0].size(), queued[1].size());
        for (std::size_t k = 0; k < queued[0].size(); ++k)
            ASSERT_TRUE(RequestFields(queued[0][k]) == RequestFields(queued[1][k])) << "request " << k;
        EXPECT_EQ(currentIds[0], currentIds[1]);
        EXPECT_EQ(currents[0], currents[1]);
        drawn += queued[0].size();
        for (const RenderRequest& r : queued[0])
            paletted += (r.opFlags & 0x80) != 0;
        objects += level->ActiveById().size();
        level.Release();
        currentObject = {};
    }
    CRender::SetScreenSpace(1);
    BLevelObject::SetDebugIdFont(NoQGEID);
    // Most objects queue nothing, and a good many something.
    EXPECT_GT(drawn, objects / 50);
    EXPECT_LT(drawn, objects / 2);
    EXPECT_GT(paletted, 20u);
}

// The same level drawn from the objects' draw records and by the former walk, which asks every
// object (with the records' check on): the same requests and the same current object, frame after
// frame while the level ticks. Objects orbit, animate and are moved by every kind of writer (the
// setters, the value cells, a cell's address as the debugger's watches write it, a copy), get
// other animations, texts, visibility and mirrors, are disabled and enabled again, and are made
// between ticks; backgrounds stand between them in id order; each frame is seen from three views,
// some at a fraction outside the tick.
TEST_F(LayerDrawing, DrawRecordsLeaveOutWhatTheObjectsWould)
{
    constexpr S32 W = 64, H = 48;
    U32 seed = 71;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const auto uniform = [&](F64 lo, F64 hi) { return lo + (hi - lo) * F64(next() >> 8) / F64(1u << 24); };
    std::vector<Sx<DAnimation>> animations = RandomAnimations(next, true, 0xFF000000u, ~0u, 60, 20);
    animations.push_back({});
    const Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    engine->InitBuiltIn(0);
    const BIT checked = BLevel::checkWalkNotes;
    BLevel::checkWalkNotes = true;
    const auto dress = [&](BLevelObject& o) {
        o.SetFirstEngine(engine);
        o.SetAnimation(animations[next() % animations.size()]);
        o.SetPropertyWord((next() % 5 ? BLevelObject::VisibleBit : 0) | BLevelObject::EnabledBit |
                          BLevelObject::AlwaysEnabledBit |
                          (next() % 8 == 0 ? BLevelObject::ScreenCoordinatesBit : 0));
        o.SetDrawParam1(S32(1 + next() % 3));
        o.SetMirror(S32(next() % 4));
        o.SetX(uniform(-150, 150 + W)), o.SetY(uniform(-150, 150 + H));
        o.SetAnimationSpeed(uniform(0, 1.5));
        if (next() % 3 == 0) {
            // Around its own point.
            o.orbitTarget = -2;
            o.pathOriginX = o.GetX(), o.pathOriginY = o.GetY();
            o.orbitRadius = uniform(0, 40);
            o.pathSpeed = uniform(-30, 30);
        }
    };
    U64 drawn = 0, leftOut = 0;
    for (U32 round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Sx<BLevel> level(SITE_NEW BLevel());
        std::vector<Sx<BLevelObject>> objects;
        for (S32 id = 0; id < 400; ++id) {
            if (id % 90 == 45) {
                level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelBackground()));
                continue;
            }
            Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(id);
            dress(*o);
            level->AddLayer(Sx<ILevelLayer>(o.Get()));
            objects.push_back(o);
        }
        SetLevelGameSettings(nullptr);
        (void)level->Enter();
        level->screenWidth = W;
        level->screenHeight = H;
        level->UpdateActivation();
        for (U32 tick = 0; tick < 12; ++tick) {
            SCOPED_TRACE(tick);
            for (U32 n = next() % 12; n-- > 0;) {
                BLevelObject& o = *objects[next() % objects.size()];
                switch (next() % 10) {
                case 0: o.SetX(uniform(-100, 100 + W)); break;
                case 1: o.SetFlo(uniform(-100, 100 + H), next() % 2 ? BLevelObject::YIndex : BLevelObject::PrevYIndex); break;
                case 2: *o.FloCell(BLevelObject::PrevXIndex + next() % 5) = uniform(-100, 100); break;
                case 3: o.SetAnimation(animations[next() % animations.size()]); break;
                case 4: o.SetVisible(!o.IsVisible()); break;
                case 5:
                    if (o.Messages().empty())
                        o.Messages().push_back({"m", NoQGEID, 0, 0});
                    else
                        o.Messages().clear();
                    break;
                case 6: o.SetAlwaysEnabled(false), o.SetEnabled(!o.IsEnabled()); break;
                case 7: o.SetEnabled(true), o.SetAlwaysEnabled(true); break;
                case 8: o = *objects[next() % objects.size()]; break;
                default: {
                    Sx<BLevelObject> made(SITE_NEW BLevelObject());
                    dress(*made);
                    made->OnLevelEnter();
                    level->AddObject(Sx<ILevelLayer>(made.Get()));
                    objects.push_back(made);
                }
                }
            }
            level->Update();
            for (U32 view = 0; view < 3; ++view) {
                level->previousCameraX = uniform(-120, 120), level->cameraX = level->previousCameraX + uniform(-8, 8);
                level->previousCameraY = uniform(-120, 120), level->cameraY = level->previousCameraY + uniform(-8, 8);
                const F64 t = view == 2 && tick % 3 == 0 ? uniform(-0.5, 1.5) : uniform(0, 1);
                std::vector<RenderRequest> queued[2];
                S32 currentIds[2] = {};
                const BLevelObject* currents[2] = {};
                for (const BIT former : {false, true}) {
                    CRender::Init();
                    CPhazon& mode = *CRender::CurrentMode();
                    mode.SetViewport(W, H, 0, 0, W, H, W, H, 0);
                    mode.SetViewportActive(true);
                    CRender::SetScreenSpace(0);
                    currentObject = {}, currentObjectId = -1;
                    BLevel::drawFromRecords_ = !former;
                    CRender::BeginFrame();
                    level->Draw(t);
                    BLevel::drawFromRecords_ = true;
                    queued[former] = Queued();
                    currentIds[former] = currentObjectId;
                    currents[former] = currentObject.Get();
                }
                ASSERT_EQ(queued[0].size(), queued[1].size()) << "view " << view;
                for (std::size_t k = 0; k < queued[0].size(); ++k)
                    ASSERT_TRUE(RequestFields(queued[0][k]) == RequestFields(queued[1][k])) << "view " << view << ", request " << k;
                EXPECT_EQ(currentIds[0], currentIds[1]);
                EXPECT_EQ(currents[0], currents[1]);
                drawn += queued[0].size();
                leftOut += level->ActiveById().size() - queued[0].size();
            }
        }
        level.Release();
        currentObject = {};
    }
    BLevel::checkWalkNotes = checked;
    CRender::SetScreenSpace(1);
    // Many draws reach the view and most do not.
    EXPECT_GT(drawn, 2000u);
    EXPECT_GT(leftOut, drawn * 3);
}

// A level's frame at the view, queued from scratch: the requests and the current object after it.
struct DrawnFrame
{
    std::vector<RenderRequest> queued;
    S32 currentId = -1;
    const BLevelObject* current = nullptr;
};
DrawnFrame DrawAtView(BLevel& level, S32 w, S32 h, F64 t)
{
    CRender::Init();
    CPhazon& mode = *CRender::CurrentMode();
    mode.SetViewport(w, h, 0, 0, w, h, w, h, 0);
    mode.SetViewportActive(true);
    CRender::SetScreenSpace(0);
    currentObject = {}, currentObjectId = -1;
    CRender::BeginFrame();
    level.Draw(t);
    return {Queued(), currentObjectId, currentObject.Get()};
}

// The drawing passes whole blocks of objects by where their bounds say that none reaches the view:
// the same requests and current object as the former walk, which asks every object, frame after
// frame while the level ticks. The objects stand on a grid in id order, a block along a row or
// down a column, so that most blocks lie off the view and some across its edges; some orbit
// (moved on the walk pool's threads). Between
// ticks random objects are moved by every writer, often into the view, start and stop orbiting,
// get other animations, texts and visibility, are put to sleep and woken, copied and made, and
// frames change their hotspots; most views are taken near an object changed, at fractions within
// and outside the tick. Half the rounds check the bounds against the records before each block is
// passed by.
TEST_F(LayerDrawing, DrawBlocksLeaveOutWhatTheObjectsWould)
{
    constexpr S32 W = 64, H = 48, Objects = 1700, Lines = 64;
    constexpr F64 Step = 10, Across = Lines * Step, Along = (Objects / Lines + 1) * Step;
    // Blocks along rows, or in the odd rounds down columns.
    BIT down = false;
    U32 seed = 113;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const auto uniform = [&](F64 lo, F64 hi) { return lo + (hi - lo) * F64(next() >> 8) / F64(1u << 24); };
    std::vector<Sx<DAnimation>> animations = RandomAnimations(next, true, 0xFF000000u, ~0u, 30, 10);
    animations.push_back({});
    // A frame that reaches the view from far off.
    animations.push_back(testsprites::Animation({testsprites::Frame(160, 120, 0xFF405060, 80, 60)}));
    std::vector<Sx<DGraphic>> glyphs;
    for (U32 i = 0; i < 128; ++i)
        glyphs.push_back(testsprites::Frame(4, 6, 0xFFFFFFFF));
    const QGEID font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
    ASSERT_NE(font, NoQGEID);
    const Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    engine->InitBuiltIn(0);
    const BIT checked = BLevel::checkWalkNotes;
    const std::size_t runsFrom = BLevel::movesInRunsFrom;
    BLevel::movesInRunsFrom = 48;
    const auto dress = [&](BLevelObject& o, S32 id) {
        o.SetFirstEngine(engine);
        // Rows of one animation, now and then another.
        o.SetAnimation(animations[next() % 40 == 0 ? next() % animations.size() : 1 + id / Lines % 11]);
        o.SetPropertyWord((next() % 7 ? BLevelObject::VisibleBit : 0) | BLevelObject::EnabledBit |
                          BLevelObject::AlwaysEnabledBit);
        o.SetDrawParam1(S32(1 + next() % 3));
        o.SetMirror(S32(next() % 4));
        const F64 across = F64(id % Lines) * Step + uniform(-1, 1), along = F64(id / Lines) * Step + uniform(-1, 1);
        o.SetX(down ? along : across), o.SetY(down ? across : along);
        if (next() % 400 == 0) {
            o.orbitTarget = -2;
            o.pathOriginX = o.GetX(), o.pathOriginY = o.GetY();
            o.orbitRadius = uniform(0, 30);
            o.pathSpeed = uniform(-20, 20);
        }
    };
    const U64 passedBefore = BLevel::DrawBlocksPassed();
    U64 drawn = 0;
    for (U32 round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        BLevel::checkWalkNotes = round % 4 >= 2;
        down = round % 2 == 1;
        Sx<BLevel> level(SITE_NEW BLevel());
        std::vector<Sx<BLevelObject>> objects;
        S32 id = 0;
        for (; id < Objects; ++id) {
            if (id % 700 == 350) {
                level->AddLayer(Sx<ILevelLayer>(SITE_NEW BLevelBackground()));
                continue;
            }
            Sx<BLevelObject> o(SITE_NEW BLevelObject());
            o->SetOrderKey(id);
            dress(*o, id);
            level->AddLayer(Sx<ILevelLayer>(o.Get()));
            objects.push_back(o);
        }
        SetLevelGameSettings(nullptr);
        (void)level->Enter();
        level->screenWidth = 4000;
        level->screenHeight = 4000;
        level->UpdateActivation();
        F64 aimX = 0, aimY = 0;
        std::vector<const BLevelObject*> touched;
        // One change of a random object; after the tick only those that leave the lists as they are.
        const auto change = [&](BIT afterTick) {
            BLevelObject& o = *objects[next() % objects.size()];
            touched.push_back(&o);
            const F64 x = next() % 2 ? aimX + uniform(-40, W + 40) : uniform(-60, (down ? Along : Across) + 60);
            const F64 y = next() % 2 ? aimY + uniform(-40, H + 40) : uniform(-60, (down ? Across : Along) + 60);
            switch (next() % (afterTick ? 9 : 14)) {
            case 0: o.SetX(x); break;
            case 1: o.SetY(y); break;
            case 2: o.SetFlo(x, next() % 2 ? BLevelObject::XIndex : BLevelObject::PrevXIndex); break;
            case 3: o.SetFlo(y, next() % 2 ? BLevelObject::YIndex : BLevelObject::PrevYIndex); break;
            case 4: *o.FloCell(BLevelObject::PrevXIndex + next() % 5) = next() % 2 ? x : y; break;
            case 5: o.SetAnimation(animations[next() % animations.size()]); break;
            case 6: o.SetVisible(!o.IsVisible()); break;
            case 7:
                if (o.Messages().empty())
                    o.Messages().push_back({"m", font, 0, 0});
                else
                    o.Messages().clear();
                break;
            case 8: {
                const Sx<DAnimation>& a = animations[1 + next() % 11];
                a->FrameAt(next() % a->GetFrameCount())->SetHotspot(S32(next() % 40) - 20, S32(next() % 40) - 20);
                break;
            }
            case 9: o.SetAlwaysEnabled(false), o.SetEnabled(!o.IsEnabled()); break;
            // Woken in the view, after it may have slept.
            case 10: o.SetX(x), o.SetY(y), o.SetEnabled(true), o.SetAlwaysEnabled(true); break;
            case 11: o = *objects[next() % objects.size()]; break;
            case 12:
                // Starts or stops orbiting: the first move after standing still.
                if (o.orbitTarget == -2) {
                    o.orbitTarget = -1;
                } else {
                    o.orbitTarget = -2;
                    o.pathOriginX = o.GetX(), o.pathOriginY = o.GetY();
                    o.orbitRadius = uniform(5, 150);
                    o.pathSpeed = uniform(5, 20) * (next() % 2 ? 1 : -1);
                }
                break;
            default: {
                Sx<BLevelObject> made(SITE_NEW BLevelObject());
                made->SetOrderKey(id++);
                dress(*made, S32(next() % Objects));
                made->OnLevelEnter();
                level->AddObject(Sx<ILevelLayer>(made.Get()));
                objects.push_back(made);
            }
            }
        };
        for (U32 tick = 0; tick < 14; ++tick) {
            SCOPED_TRACE(tick);
            touched.clear();
            for (U32 n = next() % 8; n-- > 0;)
                change(false);
            level->Update();
            // As the game's code writes between a tick and the frame.
            for (U32 n = next() % 4; n-- > 0;)
                change(true);
            for (U32 view = 0; view < 4; ++view) {
                // Mostly near an object just changed.
                const BLevelObject& near =
                    view < 3 && !touched.empty() ? *touched[next() % touched.size()] : *objects[next() % objects.size()];
                aimX = near.GetX() + uniform(-W - 30, 30), aimY = near.GetY() + uniform(-H - 30, 30);
                level->previousCameraX = aimX, level->cameraX = aimX + uniform(-8, 8);
                level->previousCameraY = aimY, level->cameraY = aimY + uniform(-8, 8);
                const F64 t = view == 3 && tick % 3 == 0 ? uniform(-0.5, 1.5) : uniform(0, 1);
                BLevel::drawFromRecords_ = false;
                const DrawnFrame former = DrawAtView(*level, W, H, t);
                BLevel::drawFromRecords_ = true;
                const DrawnFrame now = DrawAtView(*level, W, H, t);
                ASSERT_EQ(now.queued.size(), former.queued.size()) << "view " << view;
                for (std::size_t k = 0; k < now.queued.size(); ++k)
                    ASSERT_TRUE(RequestFields(now.queued[k]) == RequestFields(former.queued[k]))
                        << "view " << view << ", request " << k;
                EXPECT_EQ(now.currentId, former.currentId);
                EXPECT_EQ(now.current, former.current);
                drawn += now.queued.size();
            }
        }
        level.Release();
        currentObject = {};
    }
    BLevel::checkWalkNotes = checked;
    BLevel::movesInRunsFrom = runsFrom;
    CRender::SetScreenSpace(1);
    // Frames reach the view, and blocks of the 26 of a level are passed by in most frames.
    EXPECT_GT(drawn, 3000u);
    EXPECT_GT(BLevel::DrawBlocksPassed() - passedBefore, 8u * 14 * 4 * 5);
}

// The cull's answer on and near every edge of the area, in quarter pixels, standing and moving
// between the ticks, at fractions inside and outside the tick: it leaves a frame out exactly when
// its request would be culled, at the view and in screen coordinates alike.
TEST_F(LayerDrawing, FrameCullMissesExactlyWhatIsCulledAtTheEdges)
{
    constexpr S32 W = 64, H = 48;
    const Sx<DAnimation> animation = testsprites::Animation({testsprites::Frame(8, 6, 0xFF102030, 4, 3)});
    CPhazon& mode = *CRender::CurrentMode();
    mode.SetViewport(W, H, 0, 0, W, H, W, H, 0);
    mode.SetViewportActive(true);
    CRender::SetScreenSpace(0);
    const F64 clock = 0.0;
    const auto culled = [&](F64 x, F64 y, F64 px, F64 py, F64 t) {
        CRender::BeginFrame();
        QueueAnimationFrame(animation, x, y, px, py, 0, 1, 0, NoPalette, Clip, &clock, &clock, 0, t);
        return CRender::RequestCount() == 0;
    };
    const F64 viewX = 100.25, viewY = -50.5;
    U64 misses = 0, asked = 0;
    for (const F64 t : {0.0, 0.25, 0.5, 1.0, 1.5, -0.5})
        for (const F64 edge : {-4.0, F64(W + 4), -3.0, F64(H + 3)})
            for (F64 d = -4; d <= 4; d += 0.25)
                for (const F64 move : {0.0, 0.75, -2.5}) {
                    const BIT alongX = edge == -4.0 || edge == F64(W + 4);
                    const F64 x = alongX ? edge + d : 20.0, y = alongX ? 20.0 : edge + d;
                    const F64 px = x + (alongX ? move : 0.0), py = y + (alongX ? 0.0 : move);
                    // Near the edge at the view or in screen coordinates; the other placement far off.
                    for (const BIT atView : {false, true}) {
                        const F64 X = atView ? x + viewX : x, Y = atView ? y + viewY : y;
                        const F64 PX = atView ? px + viewX : px, PY = atView ? py + viewY : py;
                        FrameCull cull;
                        ASSERT_TRUE(cull.Active());
                        const BIT missed = cull.Misses(*animation, X, Y, PX, PY, viewX, viewY, t);
                        const BIT expected = culled(X - viewX, Y - viewY, PX - viewX, PY - viewY, t) && culled(X, Y, PX, PY, t);
                        ASSERT_EQ(missed, expected) << "t " << t << ", at " << x << "," << y << " from " << px << ","
                                                    << py << (atView ? " at the view" : " on the screen");
                        misses += missed;
                        ++asked;
                    }
                }
    CRender::SetScreenSpace(1);
    EXPECT_GT(misses, asked / 4);
    EXPECT_LT(misses, asked * 3 / 4);
}

// The trial of the records: a record that no longer says where its object stands stops the
// program while the check is on, and with it off changes the frame: the drawing reads it.
TEST_F(LayerDrawing, AStaleDrawRecordIsCaughtAndIsRead)
{
    constexpr S32 W = 64, H = 48;
    const Sx<DAnimation> animation = testsprites::Animation({testsprites::Frame(8, 8, 0xFF102030, 4, 4)});
    Sx<BLevel> level = ObjectGridLevel(40, 8, 8.0, W, H, [&](BLevelObject& o, S32) {
        o.SetAnimation(animation);
        o.SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
        o.SetDrawParam1(1);
    });
    level->Update();
    const auto frame = [&] {
        CRender::Init();
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(W, H, 0, 0, W, H, W, H, 0);
        mode.SetViewportActive(true);
        CRender::SetScreenSpace(0);
        CRender::BeginFrame();
        level->Draw(0.5);
        return CRender::RequestCount();
    };
    const BIT checked = BLevel::checkWalkNotes;
    BLevel::checkWalkNotes = false;
    const U64 all = frame();
    ASSERT_GT(all, 10u);
    // The record of an object in the view says it stands far away.
    const auto* o = static_cast<const BLevelObject*>(level->ActiveById()[3].Get());
    auto& record = const_cast<ObjectDrawRecord&>(*o->DrawRecord());
    const std::array<F64, 4> kept = record.position;
    record.position = {5000, 5000, 5000, 5000};
    EXPECT_EQ(frame(), all - 1);
    BLevel::checkWalkNotes = true;
    EXPECT_DEATH(frame(), "walk notes are out of date \\(draw record's fields, entry 3\\)");
    record.position = kept;
    EXPECT_EQ(frame(), all);
    BLevel::checkWalkNotes = checked;
    CRender::SetScreenSpace(1);
    level.Release();
    currentObject = {};
}

// Each writer of what the drawing reads of an object, bringing an object of a block the drawing
// passed by into the view, tells the drawing: the next frame draws it. The objects stand beyond the
// view along one axis, the writer brings one back along it.
TEST_F(LayerDrawing, EveryWriterOfARecordTellsTheDrawing)
{
    constexpr S32 W = 64, H = 48;
    const Sx<DAnimation> small = testsprites::Animation({testsprites::Frame(8, 8, 0xFF102030, 4, 4)});
    // Reaches the view from where the objects stand.
    const Sx<DAnimation> large = testsprites::Animation({testsprites::Frame(400, 400, 0xFF405060, 200, 200)});
    std::vector<Sx<DGraphic>> glyphs;
    for (U32 i = 0; i < 128; ++i)
        glyphs.push_back(testsprites::Frame(4, 6, 0xFFFFFFFF));
    const QGEID font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
    ASSERT_NE(font, NoQGEID);
    const BIT checked = BLevel::checkWalkNotes;
    const std::size_t runsFrom = BLevel::movesInRunsFrom;
    BLevel::checkWalkNotes = false;
    BLevel::movesInRunsFrom = 32;
    struct Writer
    {
        const char* name;
        void (*write)(BLevelObject& o, U32 axis, const Sx<DAnimation>& large, QGEID font);
    };
    const Writer writers[] = {
        {"SetX or SetY", [](BLevelObject& o, U32 axis, const Sx<DAnimation>&, QGEID) { axis ? o.SetY(20) : o.SetX(20); }},
        {"SetFlo", [](BLevelObject& o, U32 axis, const Sx<DAnimation>&, QGEID) { o.SetFlo(20, BLevelObject::XIndex + axis); }},
        {"SetFlo, the previous cell",
         [](BLevelObject& o, U32 axis, const Sx<DAnimation>&, QGEID) { o.SetFlo(20, BLevelObject::PrevXIndex + axis); }},
        {"a cell's address",
         [](BLevelObject& o, U32 axis, const Sx<DAnimation>&, QGEID) { *o.FloCell(BLevelObject::XIndex + axis) = 20; }},
        {"SetAnimation", [](BLevelObject& o, U32, const Sx<DAnimation>& a, QGEID) { o.SetAnimation(a); }},
        {"a text", [](BLevelObject& o, U32 axis, const Sx<DAnimation>&, QGEID f) {
             o.Messages().push_back({"m", f, axis ? 0 : -200, axis ? -200 : 0});
         }},
        // Moved by the walk pool in pass 1.
        {"an orbit", [](BLevelObject& o, U32, const Sx<DAnimation>&, QGEID) {
             o.orbitTarget = -2;
             o.pathOriginX = 20, o.pathOriginY = 20;
             o.orbitRadius = 0;
         }},
    };
    for (const Writer& writer : writers)
        for (const U32 axis : {0u, 1u}) {
            SCOPED_TRACE(writer.name);
            SCOPED_TRACE(axis);
            // Two blocks 200 pixels beyond the view along the axis, and one object in it, its block
            // across the view.
            Sx<BLevel> level = ObjectGridLevel(192, 64, 1.0, 4000, 4000, [&](BLevelObject& o, S32 i) {
                o.SetAnimation(small);
                o.SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
                o.SetDrawParam1(1);
                const F64 beyond = F64(200 + i % 64 + i / 64);
                o.SetX(i == 190 ? 20 : axis ? F64(10 + i % 40) : beyond);
                o.SetY(i == 190 ? 30 : axis ? beyond : F64(10 + i % 30));
            });
            level->Update(), level->Update();
            // At the position and at the previous one.
            const auto requests = [&] {
                return DrawAtView(*level, W, H, 0.0).queued.size() + DrawAtView(*level, W, H, 1.0).queued.size();
            };
            const U64 passed = BLevel::DrawBlocksPassed();
            ASSERT_EQ(requests(), 2u);
            ASSERT_EQ(BLevel::DrawBlocksPassed() - passed, 4u);
            writer.write(*static_cast<BLevelObject*>(level->ActiveById()[5].Get()), axis, large, font);
            if (std::string_view(writer.name) == "an orbit")
                level->Update();
            EXPECT_GE(requests(), 3u);
            level.Release();
            currentObject = {};
        }
    BLevel::checkWalkNotes = checked;
    BLevel::movesInRunsFrom = runsFrom;
    CRender::SetScreenSpace(1);
}

// A block passes by exactly when every object of it would be left out: one object of a block stands
// on and near each edge of the view, in quarter pixels, standing and moving between the ticks, at
// fractions within the tick; the others lie beyond that edge.
TEST_F(LayerDrawing, ABlockAtTheViewsEdgesDrawsAsItsObjectsWould)
{
    constexpr S32 W = 64, H = 48;
    const Sx<DAnimation> animation = testsprites::Animation({testsprites::Frame(8, 6, 0xFF102030, 4, 3)});
    const BIT checked = BLevel::checkWalkNotes;
    BLevel::checkWalkNotes = false;
    U64 cases = 0, passedBy = 0;
    for (const U32 edge : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(edge);
        const U32 axis = edge % 2;
        const F64 limit = edge == 0 ? -4.0 : edge == 1 ? -3.0 : edge == 2 ? W + 4.0 : H + 3.0;
        const F64 outward = edge < 2 ? -1.0 : 1.0;
        Sx<BLevel> level = ObjectGridLevel(128, 64, 1.0, 4000, 4000, [&](BLevelObject& o, S32 i) {
            o.SetAnimation(animation);
            o.SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
            o.SetDrawParam1(1);
            const F64 beyond = limit + outward * F64(10 + i % 64);
            o.SetX(axis ? F64(10 + i % 40) : beyond);
            o.SetY(axis ? beyond : F64(10 + i % 30));
        });
        level->Update();
        BLevelObject& near = *static_cast<BLevelObject*>(level->ActiveById()[7].Get());
        for (F64 d = -4; d <= 4; d += 0.25)
            for (const F64 move : {0.0, 0.75, -2.5})
                for (const F64 t : {0.0, 0.25, 0.5, 1.0}) {
                    near.SetFlo(limit + d, BLevelObject::XIndex + axis);
                    near.SetFlo(limit + d + move, BLevelObject::PrevXIndex + axis);
                    BLevel::drawFromRecords_ = false;
                    const std::size_t former = DrawAtView(*level, W, H, t).queued.size();
                    BLevel::drawFromRecords_ = true;
                    const U64 passed = BLevel::DrawBlocksPassed();
                    ASSERT_EQ(DrawAtView(*level, W, H, t).queued.size(), former)
                        << "at " << d << " from " << d + move << ", t " << t;
                    passedBy += BLevel::DrawBlocksPassed() - passed == 2;
                    ++cases;
                }
        level.Release();
        currentObject = {};
    }
    BLevel::checkWalkNotes = checked;
    CRender::SetScreenSpace(1);
    // Passed by from about two pixels out: the bounds keep the cull's margin.
    EXPECT_GT(passedBy, cases / 8);
    EXPECT_LT(passedBy, cases / 2);
}

// The trial of the blocks' bounds: a record that changes without telling the drawing stops the
// program while the check is on, and with it off the object is passed by with its block.
TEST_F(LayerDrawing, AnUntoldRecordChangeIsCaughtAndPassedBy)
{
    constexpr S32 W = 64, H = 48;
    const Sx<DAnimation> animation = testsprites::Animation({testsprites::Frame(8, 8, 0xFF102030, 4, 4)});
    // Two rows of 64 below the view, the first block of which the drawing passes by.
    Sx<BLevel> level = ObjectGridLevel(128, 64, 4.0, 4000, 4000, [&](BLevelObject& o, S32) {
        o.SetAnimation(animation);
        o.SetPropertyWord(BLevelObject::VisibleBit | BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit);
        o.SetDrawParam1(1);
        o.SetY(o.GetY() + 200);
    });
    level->Update();
    const BIT checked = BLevel::checkWalkNotes;
    BLevel::checkWalkNotes = false;
    const auto requests = [&] { return DrawAtView(*level, W, H, 0.5).queued.size(); };
    ASSERT_EQ(requests(), 0u);
    auto* o = static_cast<BLevelObject*>(level->ActiveById()[5].Get());
    o->SetX(20), o->SetY(20), level->Update();
    ASSERT_EQ(requests(), 1u);
    o->SetY(220), level->Update();
    ASSERT_EQ(requests(), 0u);
    // The record forgets its drawing, then moves into the view with its object.
    auto& record = const_cast<ObjectDrawRecord&>(*o->DrawRecord());
    DrawBlockMarks* const marks = record.marks;
    ASSERT_NE(marks, nullptr);
    record.marks = nullptr;
    o->SetY(20), level->Update();
    EXPECT_EQ(requests(), 0u);
    BLevel::checkWalkNotes = true;
    EXPECT_DEATH(requests(), "walk notes are out of date \\(draw block's bounds, entry 0\\)");
    record.marks = marks;
    record.Changed();
    EXPECT_EQ(requests(), 1u);
    BLevel::checkWalkNotes = checked;
    CRender::SetScreenSpace(1);
    level.Release();
    currentObject = {};
}

TEST(LayerClock, TakeAndAdvance)
{
    F64 clock = 2.0, previous = 0.0;
    TakeAndAdvance_(&clock, &previous, 0.5);
    EXPECT_EQ(previous, 2.0);
    EXPECT_EQ(clock, 2.5);
}

} // namespace
