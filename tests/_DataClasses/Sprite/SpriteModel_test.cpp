/*
 * Checks frames, animations and sprites: their defaults, bounds, time lines, palettes, boxes and
 * thumbnails. MakeFrame and MakeAnimation build the data, and Allegro is set up before the first
 * frame because a frame owns a bitmap. An animation takes a frame in two separate ways: PushFrame
 * lists it for GetFrame and the count, AddFrame places it on the time line and widens the bounds.
 * A frame's start time lies in the frame itself, so animations that share it affect each other.
 * The random test compares GetFrameAt with SearchedFrameAt, a plain search that remembers nothing.
 */
#include "_DataClasses/DAnimation.h"
#include "_DataClasses/DGraphic.h"
#include "_DataClasses/DSprite.h"
#include "Support/AllegroTest.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bounds = std::array<S32, 4>;

Sx<DGraphic> MakeFrame(S32 w, S32 h, S32 hotX, S32 hotY, F64 duration)
{
    EnsureAllegro();
    Sx<DGraphic> frame(SITE_NEW DGraphic());
    // release() gives up the helper's ownership, so the bitmap is not destroyed at the end of the
    // statement while the frame holds it.
    frame->SetBitmap(MakeBitmap32(w, h).release());
    frame->SetHotspot(hotX, hotY);
    frame->SetDuration(duration);
    return frame;
}

Sx<DAnimation> MakeAnimation(const std::vector<F64>& durations)
{
    Sx<DAnimation> animation(SITE_NEW DAnimation());
    for (F64 duration : durations) {
        Sx<DGraphic> frame = MakeFrame(4, 4, 0, 0, duration);
        // Both calls are needed: a frame only listed takes no time, and one only placed cannot be
        // fetched by index.
        animation->PushFrame(frame);
        animation->AddFrame(frame);
    }
    return animation;
}

TEST(SpriteModel, FrameDefaults)
{
    EnsureAllegro();
    DGraphic frame;
    EXPECT_EQ(frame.GetWidth(), 8);
    EXPECT_EQ(frame.GetHeight(), 8);
    EXPECT_EQ(Pixel32(frame.GetBitmap(), 7, 7), 0xFFFFFF00u);
    EXPECT_EQ(frame.GetDuration(), 1.0);
    EXPECT_EQ(frame.GetName(), "Gfx");
    DAnimation animation;
    // The empty box is inside out, left above right, so a minimum and maximum taken against it
    // yield the first frame's own box.
    EXPECT_EQ(animation.GetBounds(), (Bounds{32768, 32768, -32768, -32768}));
    EXPECT_EQ(animation.GetName(), "Ani");
    DSprite sprite;
    EXPECT_EQ(sprite.GetName(), "Spr");
    EXPECT_EQ(sprite.GetId(), -1);
}

TEST(SpriteModel, BoundsOfExtremeHotspotsAreWideAndHeld)
{
    constexpr S32 Min = std::numeric_limits<S32>::min(), Max = std::numeric_limits<S32>::max();
    struct Case { S32 hotX, hotY; Bounds bounds; BIT fits; };
    // A side is the size minus the hotspot, held to the 32-bit range. With hotY = -Max + 2 the top
    // is Max - 2 and fits, but the bottom would be Max + 2, so it is held at Max and BoundsFit is
    // false. With hotX = -Max + 4 the right side is exactly Max and still fits.
    const Case cases[] = {
        {0, 0, {0, 0, 4, 4}, true},
        {Min, 0, {Max, 0, Max, 4}, false},
        {-Max + 4, 0, {Max - 4, 0, Max, 4}, true},
        {0, -Max + 2, {0, Max - 2, 4, Max}, false},
        {Max, Max, {-Max, -Max, -Max + 4, -Max + 4}, true},
    };
    for (const Case& c : cases) {
        const Sx<DGraphic> frame = MakeFrame(4, 4, c.hotX, c.hotY, 1);
        EXPECT_EQ(frame->GetBounds(), c.bounds) << c.hotX << "," << c.hotY;
        EXPECT_EQ(frame->BoundsFit(), c.fits) << c.hotX << "," << c.hotY;
    }
}

TEST(SpriteModel, FrameAtTime)
{
    Sx<DAnimation> animation = MakeAnimation({1, 2, 1});
    EXPECT_EQ(animation->GetDuration(), 4.0);
    struct Case { F64 time; U32 frame; };
    // The frames start at 0, 1 and 3, and time wraps at 4: 5.5 becomes 1.5, in frame 1, and -0.5
    // becomes 3.5, in frame 2. Infinite and NaN times have no remainder and end at the last frame.
    const Case cases[] = {
        {0, 0}, {0.5, 0}, {1, 1}, {2.9, 1}, {3, 2}, {3.5, 2}, {4, 0}, {5.5, 1}, {-0.5, 2},
        {std::numeric_limits<F64>::infinity(), 2}, {-std::numeric_limits<F64>::infinity(), 2},
        {std::numeric_limits<F64>::quiet_NaN(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(animation->GetFrameAt(c.time), c.frame);
    }
}

TEST(SpriteModel, FrameAtTimeDegenerateAnimations)
{
    // The first two shapes last 0 in total, so there is no length to wrap the time by. The empty
    // one also answers 0, though it has no frame 0: callers must expect an empty handle from
    // GetFrame.
    const std::vector<std::vector<F64>> shapes = {{}, {0, 0, 0}, {2}};
    for (const auto& durations : shapes) {
        Sx<DAnimation> animation = MakeAnimation(durations);
        for (F64 t : {0.0, 0.7, 1.5, -3.0, 1e300}) {
            SCOPED_TRACE(testing::Message() << durations.size() << " frames at " << t);
            EXPECT_EQ(animation->GetFrameAt(t), 0u);
        }
    }
    // Many frames: every frame is found at its own start and just after it.
    std::vector<F64> ones(1000, 1.0);
    Sx<DAnimation> long_ = MakeAnimation(ones);
    for (U32 k = 0; k < 1000; ++k) {
        ASSERT_EQ(long_->GetFrameAt(k), k);
        ASSERT_EQ(long_->GetFrameAt(k + 0.5), k);
    }
    // Frames that share a start time (duration 0) resolve to one of them, never past the list.
    Sx<DAnimation> ties = MakeAnimation({1, 0, 0, 1});
    EXPECT_GE(ties->GetFrameAt(1.0), 1u);
    EXPECT_LE(ties->GetFrameAt(1.0), 3u);
    // The starts are 0, 1, 1 and 1, and only the last frame has any length after 1.
    EXPECT_EQ(ties->GetFrameAt(1.5), 3u);
}

// The frame at a time as the time line was searched before answers were kept: every query
// searched the frames' start times again.
U32 SearchedFrameAt(const DAnimation& animation, F64 time)
{
    const F64 d = animation.GetDuration();
    if (d == 0)
        return 0;
    // Brings the time into one turn, also from below zero: with d = 4, -0.5 - (-1) * 4 = 3.5.
    const F64 r = time - std::floor(time / d) * d;
    // Rounding can put r on d itself: for -1e-20 and d = 4 it is 4. A NaN fails both comparisons
    // and goes on to the search.
    if (r <= 0 || r >= d)
        return 0;
    const S64 n = S64(animation.GetFrameCount());
    // Frames placed but not listed give a duration without a frame to look at; the search would
    // then start with hi = -1 and ask for frame 0.
    if (n == 0)
        return 0;
    const auto start = [&](S64 i) { return animation.GetFrame(U32(i))->GetStartTime(); };
    // k is the place where r would be inserted among the start times, -1 while undecided; the
    // frame showing is the one before it. For starts 0, 1, 3 and r = 2.9, lo moves to 2, start 3
    // is later, k = 2 and the answer is 1.
    S64 lo = 0, hi = n - 1, k = -1;
    while (lo != hi) {
        const S64 mid = (lo + hi) / 2;
        const F64 s = start(mid);
        if (s == r)
            return U32(mid);
        if (s > r) {
            // Nothing is left below lo. Going on would put hi under lo, and the loop ends only
            // when they are equal.
            if (mid == lo) {
                k = lo;
                break;
            }
            hi = mid - 1;
        } else {
            // A NaN, in r or in a start time, also comes here, since both comparisons are false;
            // that is how a NaN time reaches the last frame.
            lo = mid + 1;
        }
    }
    if (k < 0) {
        const F64 s = start(lo);
        if (r > s)
            k = lo + 1;
        else if (s > r)
            k = lo;
        else
            return U32(lo);
    }
    // A time before the first start gives k = 0, and k - 1 would wrap to a huge index.
    return k == 0 ? 0 : U32(k - 1);
}

// Kept answers equal fresh searches on random time lines (durations of 0, negative, NaN and
// infinite among them, frames listed but never placed), with times asked again and again and the
// time line changed between the questions: frames listed and placed, and a frame the animation
// shares placed by another animation.
TEST(SpriteModel, KeptFrameAnswersEqualFreshSearches)
{
    // The fixed seed makes each run ask the same questions, so the round and step printed on a
    // failure can be reached again.
    U32 seed = 99;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const F64 specials[] = {0.0, -0.0, -1.0, std::numeric_limits<F64>::quiet_NaN(),
                            std::numeric_limits<F64>::infinity(), 1e300, 0.5};
    // About one draw in sixteen is a special value; the others are eighths from 0 to 7.875, which
    // F64 holds exactly, so equal start times do occur.
    const auto duration = [&]() -> F64 {
        const U32 v = next();
        return (v >> 28) == 0 ? specials[(v >> 8) % 7] : F64((v >> 8) % 64) / 8;
    };
    for (U32 round = 0; round < 300; ++round) {
        Sx<DAnimation> animation(SITE_NEW DAnimation());
        Sx<DAnimation> other(SITE_NEW DAnimation());
        std::vector<Sx<DGraphic>> listed;
        // Starts with two entries so that the modulo by its size below never divides by zero.
        std::vector<F64> times = {0.0, 1.0};
        for (U32 step = 0; step < 200; ++step) {
            const U32 v = next();
            switch (v % 16) {
            case 0: {
                Sx<DGraphic> frame = MakeFrame(2, 2, 0, 0, duration());
                animation->PushFrame(frame);
                if ((v >> 4) % 4 != 0)
                    animation->AddFrame(frame);
                listed.push_back(frame);
                break;
            }
            case 1:
                // Placing the frame elsewhere rewrites its start time without a call on animation,
                // so an answer kept there must not survive it.
                if (!listed.empty())
                    other->AddFrame(listed[(v >> 4) % listed.size()]);
                break;
            default: {
                // A time asked before, or a new one.
                F64 time;
                // Half of the questions repeat an earlier time; most others are sixteenths from
                // -64 to 191.9375, on both sides of zero.
                if ((v >> 4) % 2 == 0)
                    time = times[(v >> 5) % times.size()];
                else if ((v >> 5) % 16 == 0)
                    time = specials[(v >> 9) % 7];
                else
                    time = (F64(next() % 4096) - 1024) / 16;
                times.push_back(time);
                ASSERT_EQ(animation->GetFrameAt(time), SearchedFrameAt(*animation, time))
                    << "round " << round << ", step " << step << ", time " << time;
            }
            }
        }
    }
}

TEST(SpriteModel, BoundsAndOutOfRangeFrames)
{
    Sx<DAnimation> animation(SITE_NEW DAnimation());
    Sx<DGraphic> first = MakeFrame(8, 16, 8, 8, 1);
    animation->AddFrame(first);
    EXPECT_EQ(animation->GetBounds(), (Bounds{-8, -8, 0, 8}));
    Sx<DGraphic> glyph = MakeFrame(1, 9, 3, 4, 1);
    // The box has no area: 1 x 9 would otherwise end at -2 and 5, but right and bottom equal left
    // and top.
    EXPECT_EQ(glyph->GetBounds(), (Bounds{-3, -4, -3, -4}));
    // This frame's box is 2, 0, 6, 4, so only the right side of the union moves, from 0 to 6.
    animation->AddFrame(MakeFrame(4, 4, -2, 0, 1));
    EXPECT_EQ(animation->GetBounds(), (Bounds{-8, -8, 6, 8}));
    EXPECT_EQ(animation->GetFrameCount(), 0u); // placed, not listed
    EXPECT_FALSE(animation->GetFrame(0));
    EXPECT_FALSE(animation->GetFrame(0xFFFFFFFF));
    DSprite sprite;
    EXPECT_FALSE(sprite.GetAnimation(0));
}

TEST(SpriteModel, Palettes)
{
    EnsureAllegro();
    DGraphic frame;
    // Colours set before the base are not lost: variant 2 shows them once palette 0 exists.
    frame.SetPalette({1, 2}, 2);
    EXPECT_EQ(frame.GetPalette(2), nullptr); // no base palette
    frame.SetPalette({10, 11, 12, 13}, 0);
    frame.SetPalette({20}, 3);
    EXPECT_EQ(frame.GetPaletteVariantCount(), 3u);
    EXPECT_EQ(frame.GetPaletteSize(), 4u);
    // A variant replaces only the leading colours it gives, so {1, 2} keeps 12 and 13 from the
    // base. Variant 4 was never set and reads as the base.
    const std::vector<std::vector<U32>> expected = {
        {10, 11, 12, 13}, {10, 11, 12, 13}, {1, 2, 12, 13}, {20, 11, 12, 13}, {10, 11, 12, 13}};
    for (U32 v = 0; v < 5; ++v) {
        SCOPED_TRACE(v);
        const U32* palette = frame.GetPalette(v);
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(std::vector<U32>(palette, palette + 4), expected[v]);
    }
    // Variant 1 was made empty by the growth and is read as the base colours.
}

TEST(SpriteModel, Boxes)
{
    EnsureAllegro();
    DGraphic frame;
    frame.SetBox({7, 1, 2, 3, 4}, 31);
    // 31 is the highest index that takes a box; a write to 32 is dropped, and reading it gives a
    // zero box.
    frame.SetBox({9, 9, 9, 9, 9}, 32);
    EXPECT_EQ(frame.GetBox(31).kind, 7u);
    EXPECT_EQ(frame.GetBox(31).y2, 4.0);
    EXPECT_EQ(frame.GetBox(32).kind, 0u);
    EXPECT_EQ(frame.GetBox(32).x1, 0.0);
    frame.SetBoxCount(31);
    frame.SetBoxCount(32);
    EXPECT_EQ(frame.GetBoxCount(), 31u);
}

TEST(SpriteModel, ThumbnailsShareOneFrameOfReference)
{
    Sx<DAnimation> animation(SITE_NEW DAnimation());
    Sx<DGraphic> frame = MakeFrame(20, 10, 0, 0, 1);
    clear_to_color(frame->GetBitmap(), S32(0xFF00FF00));
    animation->PushFrame(frame);
    animation->AddFrame(frame);
    Sx<DSprite> sprite(SITE_NEW DSprite());
    sprite->AddAnimation(animation);
    // The thumbnail replaces the frame's own bitmap and hotspot, and the animation's bounds
    // follow.
    sprite->MakeThumbnails(false);
    EXPECT_EQ(frame->GetWidth(), 64);
    EXPECT_EQ(frame->GetHotspot(), (std::array<S32, 2>{32, 32}));
    EXPECT_EQ(animation->GetBounds(), (Bounds{-32, -32, 32, 32}));
    // 20 x 20 canvas at offset 22, the frame 5 rows down in it.
    EXPECT_EQ(Pixel32(frame->GetBitmap(), 21, 32), 0xFF00FFu);
    // The canvas spans columns 22 to 41 and the frame rows 27 to 36, so these points test both
    // sides of its edges; the rest is the key colour.
    EXPECT_EQ(Pixel32(frame->GetBitmap(), 22, 26), 0xFF00FFu);
    EXPECT_EQ(Pixel32(frame->GetBitmap(), 22, 27), 0xFF00FF00u);
    EXPECT_EQ(Pixel32(frame->GetBitmap(), 41, 36), 0xFF00FF00u);
    EXPECT_EQ(Pixel32(frame->GetBitmap(), 41, 37), 0xFF00FFu);

    // Small thumbnails are resampled to fill 32 x 32; key pixels become 0.
    Sx<DAnimation> small(SITE_NEW DAnimation());
    Sx<DGraphic> tiny = MakeFrame(4, 2, 0, 0, 1);
    clear_to_color(tiny->GetBitmap(), S32(0xFF0000FF));
    small->PushFrame(tiny);
    small->AddFrame(tiny);
    // Centred in a 4 x 4 square and enlarged 8 times, the frame covers rows 8 to 23: row 16 is
    // coloured, row 2 is not.
    small->MakeThumbnails(true);
    EXPECT_EQ(tiny->GetWidth(), 32);
    EXPECT_EQ(Pixel32(tiny->GetBitmap(), 16, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel32(tiny->GetBitmap(), 16, 2), 0u);
    EXPECT_EQ(small->GetBounds(), (Bounds{-16, -16, 16, 16}));

    // An animation with frames far apart still makes a bounded canvas.
    Sx<DAnimation> far(SITE_NEW DAnimation());
    // The boxes lie at 2000000000 and -2000000000, so their common width of 4000000002 exceeds S32
    // and could not be a bitmap's size.
    Sx<DGraphic> a = MakeFrame(2, 2, -2000000000, 0, 1), b = MakeFrame(2, 2, 2000000000, 0, 1);
    far->PushFrame(a), far->AddFrame(a), far->PushFrame(b), far->AddFrame(b);
    far->MakeThumbnails(false);
    EXPECT_EQ(a->GetWidth(), 64);
}

} // namespace
