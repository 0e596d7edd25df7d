// The sprite instance: its clock, the frame it shows, how it draws through the queue (read back
// from the queued requests) and at once into a bitmap (read back from the pixels).
#include "Main/Engine/CSpriteInstance.h"

#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "Support/TestSprites.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bounds = std::array<S32, 4>;

constexpr U32 Black = 0xFF000000, White = 0xFFFFFFFF;

// Frame i is (4 + i) x (3 + i) pixels of colour 0xFF100000 + i, shown for one time unit.
Sx<DAnimation> MakeAnimation(U32 frames)
{
    EnsureAllegro();
    std::vector<Sx<DGraphic>> list;
    for (U32 i = 0; i < frames; ++i)
        list.push_back(testsprites::Frame(S32(4 + i), S32(3 + i), 0xFF100000 + i));
    return testsprites::Animation(list);
}

BITMAP* FrameBitmap(const Sx<DAnimation>& animation, U32 i) { return animation->GetFrame(i)->GetBitmap(); }

std::vector<RenderRequest> Queued()
{
    return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()};
}

class SpriteInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CRender::Init();
        CRender::BeginFrame();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
    }
    void TearDown() override
    {
        CSpriteInstance::SetPaletteIndicator(nullptr);
        CRender::Exit();
    }

    // The bitmap of the single sprite request queued by one draw at t.
    BITMAP* Shown(CSpriteInstance& instance, F64 t)
    {
        CRender::BeginFrame();
        instance.Draw(0, 0, 32, 32, t);
        const std::vector<RenderRequest> queued = Queued();
        return queued.size() == 1 ? queued[0].bitmap : nullptr;
    }
};

TEST_F(SpriteInstance, ClockAndShownTime)
{
    const Sx<DAnimation> animation = MakeAnimation(5);
    CSpriteInstance instance(animation, 2.0, 0, false);
    instance.Step(0);
    instance.Step(0);
    EXPECT_EQ(instance.GetTime(), 4.0); // the previous time is 2.0
    struct Row
    {
        F64 t;
        U32 frame;
    };
    for (const Row& r : {Row{0.0, 2}, Row{0.5, 3}, Row{0.99, 3}, Row{1.0, 4}}) {
        SCOPED_TRACE(r.t);
        EXPECT_EQ(Shown(instance, r.t), FrameBitmap(animation, r.frame));
    }
    // Drawing never moves the clock.
    EXPECT_EQ(instance.GetTime(), 4.0);

    // A fixed frame holds whatever the clock; -1 lets the clock choose again.
    instance.SetFrame(2);
    instance.Step(0);
    EXPECT_EQ(Shown(instance, 0.5), FrameBitmap(animation, 2));
    instance.SetFrame(-1);
    EXPECT_EQ(Shown(instance, 0.0), FrameBitmap(animation, 4)); // from 4.0 to 6.0, which wraps to 1.0
    EXPECT_EQ(Shown(instance, 1.0), FrameBitmap(animation, 1));
    instance.SetFrame(5); // no such frame: nothing drawn
    EXPECT_EQ(Shown(instance, 0.0), nullptr);
    EXPECT_EQ(CRender::RequestCount(), 0u);
    instance.SetFrame(-2);
    EXPECT_EQ(Shown(instance, 0.0), nullptr);
}

TEST_F(SpriteInstance, Construction)
{
    const Sx<DAnimation> animation = MakeAnimation(3);
    const CSpriteInstance plain(animation);
    EXPECT_EQ(plain.GetTime(), 0.0);
    EXPECT_EQ(plain.GetDirection(), 1);
    EXPECT_EQ(plain.GetPalette(), 0);
    S32 bounds[4];
    plain.GetBounds(bounds);
    EXPECT_EQ((Bounds{bounds[0], bounds[1], bounds[2], bounds[3]}), (Bounds{0, 0, 0, 0}));

    EXPECT_EQ(CSpriteInstance(animation, -1.0, 7, false).GetTime(), 7.0);
    EXPECT_EQ(CSpriteInstance(animation, -1.0, 7, false).GetDirection(), -1);
    // Without frames the clock starts at 0 and steps keep it there.
    CSpriteInstance empty(MakeAnimation(0), 1.0, 7, false);
    EXPECT_EQ(empty.GetTime(), 0.0);
    empty.Step(1);
    EXPECT_EQ(empty.GetTime(), 0.0);
    CSpriteInstance none{Sx<DAnimation>()};
    none.Step(0);
    EXPECT_EQ(none.GetTime(), 0.0);
    none.Draw(0, 0, 8, 8, 0.5);
    EXPECT_EQ(CRender::RequestCount(), 0u);
}

TEST_F(SpriteInstance, Direction)
{
    struct Row
    {
        F64 speed;
        S32 direction, result;
        F64 timeAfterStep;
    };
    const Row rows[] = {
        {1.5, -1, -1, -1.5}, {-1.5, -3, -1, -1.5}, {-1.5, 2, 1, 1.5}, {1.5, 1, 1, 1.5}, {1.5, 0, 0, 0.0},
        {0.0, -1, 0, 0.0},
    };
    const Sx<DAnimation> animation = MakeAnimation(2);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.speed << " " << r.direction);
        CSpriteInstance instance(animation, r.speed, 0, false);
        instance.SetDirection(r.direction);
        EXPECT_EQ(instance.GetDirection(), r.result);
        instance.Step(0);
        EXPECT_EQ(instance.GetTime(), r.timeAfterStep);
    }
    // Direction 0 loses the magnitude: a positive direction afterwards leaves the clock stopped.
    CSpriteInstance instance(animation, 2.0, 0, false);
    instance.SetDirection(0);
    instance.SetDirection(1);
    EXPECT_EQ(instance.GetDirection(), 0);
    instance.Step(0);
    EXPECT_EQ(instance.GetTime(), 0.0);
}

TEST_F(SpriteInstance, DrawInCellWithDottedFrame)
{
    const Sx<DAnimation> animation = MakeAnimation(1);
    CSpriteInstance instance(animation);
    instance.Step(1); // one step: the stripes' phase is 1
    instance.Draw(0, 0, 16, 16, 0.0);
    const std::vector<RenderRequest> queued = Queued();
    ASSERT_EQ(queued.size(), 1u + 16 * 2 + 14 * 2);
    const RenderRequest& sprite = queued[0];
    EXPECT_EQ(sprite.kind, CRender::KindBitmap);
    EXPECT_EQ(sprite.bitmap, FrameBitmap(animation, 0));
    EXPECT_EQ((std::array<S32, 2>{sprite.x1, sprite.y1}), (std::array<S32, 2>{1, 1}));
    EXPECT_EQ(sprite.colour, 0u); // no palette: a null parameter and no palette flag
    EXPECT_EQ(sprite.op, 3u);
    EXPECT_EQ(sprite.opFlags, 0u);
    EXPECT_EQ(sprite.mirror, 0u);
    // The outline from (0, 0) to (15, 15) in runs of 8 that move with the steps.
    Bounds outline{99, 99, -99, -99};
    for (size_t i = 1; i < queued.size(); ++i) {
        const RenderRequest& dot = queued[i];
        ASSERT_EQ(dot.kind, CRender::KindPutPixel);
        EXPECT_TRUE(dot.x1 == 0 || dot.x1 == 15 || dot.y1 == 0 || dot.y1 == 15);
        EXPECT_EQ(dot.colour, ((dot.x1 + dot.y1 + 1) >> 3) & 1 ? White : Black);
        outline = {std::min(outline[0], dot.x1), std::min(outline[1], dot.y1), std::max(outline[2], dot.x1),
                   std::max(outline[3], dot.y1)};
    }
    EXPECT_EQ(outline, (Bounds{0, 0, 15, 15}));

    // A frame that does not exist still gets its dotted frame; without the flag nothing at all.
    CRender::BeginFrame();
    instance.SetFrame(3);
    instance.Draw(0, 0, 16, 16, 0.0);
    EXPECT_EQ(CRender::RequestCount(), 60u);
    CRender::BeginFrame();
    instance.Step(0);
    instance.Draw(0, 0, 16, 16, 0.0);
    EXPECT_EQ(CRender::RequestCount(), 0u);
}

TEST_F(SpriteInstance, HotspotModePosition)
{
    const Sx<DAnimation> animation = MakeAnimation(1);
    animation->GetFrame(0)->SetHotspot(3, 4);
    struct Row
    {
        BIT hotspot;
        S32 x, y;
    };
    for (const Row& r : {Row{false, 21, 31}, Row{true, 20 - 3 + 10 + 1, 30 - 4 - 20 + 1}}) {
        SCOPED_TRACE(r.hotspot);
        CSpriteInstance instance(animation, 1.0, 0, r.hotspot);
        instance.SetOffset(10, -20);
        CRender::BeginFrame();
        instance.Draw(20, 30, 40, 50, 0.0);
        ASSERT_EQ(CRender::RequestCount(), 1u);
        EXPECT_EQ((std::array<S32, 2>{Queued()[0].x1, Queued()[0].y1}), (std::array<S32, 2>{r.x, r.y}));
    }
}

TEST_F(SpriteInstance, PaletteFramesAndTheirMark)
{
    const Sx<DAnimation> animation = MakeAnimation(2);
    animation->GetFrame(1)->SetPalette({0xFF000000, 0xFF112233}, 0);
    BitmapPtr mark = MakeBitmap32(8, 8);
    CSpriteInstance before(animation);
    CSpriteInstance::SetPaletteIndicator(mark.get());
    CSpriteInstance instance(animation);

    instance.SetFrame(1);
    instance.Draw(5, 6, 30, 30, 0.0);
    std::vector<RenderRequest> queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].opFlags, 128u);
    const U32 firstPalette = queued[0].colour;
    EXPECT_EQ(queued[1].kind, CRender::KindBitmap);
    EXPECT_EQ(queued[1].bitmap, mark.get());
    EXPECT_EQ((std::array<U32, 6>{U32(queued[1].x1), U32(queued[1].y1), queued[1].colour, queued[1].op,
                                  queued[1].opFlags, queued[1].mirror}),
              (std::array<U32, 6>{5, 6, 0, 1, 0, 0}));
    // Each palette draw attaches its own palette to the frame being built.
    instance.Draw(5, 6, 30, 30, 0.0);
    EXPECT_EQ(Queued()[2].colour, firstPalette + 1);

    // A frame without a palette gets no mark; an instance made before the theme set the mark has none.
    CRender::BeginFrame();
    instance.SetFrame(0);
    instance.Draw(5, 6, 30, 30, 0.0);
    before.SetFrame(1);
    before.Draw(5, 6, 30, 30, 0.0);
    queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].opFlags, 0u);
    EXPECT_EQ(queued[1].opFlags, 128u);

    // A pixel indexing beyond a shorter palette would read past it: it is pointed at colour 0,
    // its alpha kept, before the palette is handed on.
    const Sx<DGraphic> shrunk = animation->GetFrame(1);
    shrunk->SetPalette({0xFF000000}, 0);
    CRender::BeginFrame();
    instance.SetFrame(1);
    instance.Draw(5, 6, 30, 30, 0.0);
    ASSERT_EQ(CRender::RequestCount(), 2u);
    EXPECT_EQ(Queued()[0].opFlags, 128u);
    for (S32 y = 0; y < shrunk->GetBitmap()->h; ++y)
        for (S32 x = 0; x < shrunk->GetBitmap()->w; ++x)
            EXPECT_EQ(Pixel32(shrunk->GetBitmap(), x, y) & 0xFFFF, 0u);
}

TEST_F(SpriteInstance, ImmediateDrawsPickThePaletteVariant)
{
    EnsureAllegro();
    const Sx<DGraphic> frame = testsprites::Frame(4, 2, 0xFF000001, 2, 1); // palette index 1 everywhere
    frame->SetPalette({0xFF000000, 0xFF112233}, 0);
    frame->SetPalette({0xFF000000, 0xFF445566}, 1);
    const Sx<DAnimation> animation = testsprites::Animation({frame});

    struct Row
    {
        S32 palette;
        BIT atOrigin;
        F64 x, y;
        S32 left, top;
        U32 colour;
    };
    const Row rows[] = {
        {0, false, 3.9, 2.2, 3, 2, 0xFF112233},
        {1, false, 3.9, 2.2, 3, 2, 0xFF445566},
        {7, false, 3.9, 2.2, 3, 2, 0xFF112233}, // a variant that does not exist: the base palette
        {1, true, 5.5, 3.0, 3, 2, 0xFF445566},  // the origin (2, 1) subtracted before truncating
        {0, true, 1.5, 0.5, 0, 0, 0xFF112233},  // trunc(-0.5) is 0
    };
    // What alpha blending makes of a pixel of the palette's colour on the blank target.
    const auto blended = [](U32 colour) {
        BitmapPtr pixel = MakeBitmap32(1, 1, &colour), target = MakeBitmap32(1, 1);
        clear_to_color(target.get(), 0);
        CRender::DrawBitmapTo(pixel.get(), target.get(), 0, 0, 0, 3, 0, 0, 0, 0, 0, 0);
        return Pixel32(target.get(), 0, 0);
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.palette << " " << r.atOrigin << " " << r.x);
        const U32 expected = blended(r.colour);
        ASSERT_NE(expected, 0u);
        BitmapPtr target = MakeBitmap32(12, 8);
        clear_to_color(target.get(), 0);
        CSpriteInstance instance(animation);
        instance.SetPalette(r.palette);
        if (r.atOrigin)
            instance.DrawToAtOrigin(target.get(), r.x, r.y, 0, 0.0);
        else
            instance.DrawTo(target.get(), r.x, r.y, 0, 0.0);
        for (S32 y = 0; y < 8; ++y)
            for (S32 x = 0; x < 12; ++x) {
                const BIT inside = x >= r.left && x < r.left + 4 && y >= r.top && y < r.top + 2;
                EXPECT_EQ(Pixel32(target.get(), x, y), inside ? expected : 0u) << x << "," << y;
            }
    }
    EXPECT_EQ(CRender::RequestCount(), 0u);
}

TEST_F(SpriteInstance, DrawAtTruncates)
{
    const Sx<DAnimation> animation = MakeAnimation(1);
    CSpriteInstance instance(animation);
    struct Row
    {
        F64 x, y;
        S32 tx, ty;
    };
    const Row rows[] = {{2.9, -1.5, 2, -1}, {-0.7, 0.0, 0, 0}, {1e12, -1e12, 2147483647, -2147483647 - 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        CRender::BeginFrame();
        instance.DrawAt(0.0, r.x, r.y);
        ASSERT_EQ(CRender::RequestCount(), 1u);
        const RenderRequest q = Queued()[0];
        EXPECT_EQ((std::array<S32, 2>{q.x1, q.y1}), (std::array<S32, 2>{r.tx, r.ty}));
        EXPECT_EQ(q.op, 3u);
    }
}

TEST_F(SpriteInstance, Bounds)
{
    const Sx<DAnimation> animation = MakeAnimation(3); // 4x3, 5x4, 6x5
    animation->GetFrame(0)->SetHotspot(8, 1);
    animation->GetFrame(2)->SetHotspot(-2, 0);
    CSpriteInstance instance(animation);
    S32 out[4] = {};
    instance.ComputeBounds(out);
    EXPECT_EQ((Bounds{out[0], out[1], out[2], out[3]}), (Bounds{-8, -1, 8, 5}));
    S32 kept[4] = {};
    instance.GetBounds(kept);
    EXPECT_EQ((Bounds{kept[0], kept[1], kept[2], kept[3]}), (Bounds{-8, -1, 8, 5}));

    instance.SetAnimation(MakeAnimation(0));
    instance.UpdateBounds();
    instance.GetBounds(kept);
    EXPECT_EQ((Bounds{kept[0], kept[1], kept[2], kept[3]}), CSpriteInstance::EmptyBounds);
}

TEST_F(SpriteInstance, CopiesShareTheAnimationAndKeepTheirOwnClock)
{
    const Sx<DAnimation> animation = MakeAnimation(4);
    const S32 held = animation.Count();
    CSpriteInstance first(animation, 1.0, 1, false);
    EXPECT_EQ(animation.Count(), held + 1);
    first.SetPalette(3);
    first.SetFrame(-1);
    {
        CSpriteInstance copy(first);
        EXPECT_EQ(animation.Count(), held + 2);
        EXPECT_EQ(copy.GetTime(), 1.0);
        EXPECT_EQ(copy.GetPalette(), 3);
        copy.Step(0);
        EXPECT_EQ(copy.GetTime(), 2.0);
        EXPECT_EQ(first.GetTime(), 1.0);
    }
    EXPECT_EQ(animation.Count(), held + 1);
    first.SetAnimation(MakeAnimation(1));
    EXPECT_EQ(animation.Count(), held);
}
} // namespace
