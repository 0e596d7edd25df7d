// The render mode lays its lists out as far apart as frames need: random busy and quiet frames,
// with windows over each other, tone operations with their records and the game picture, compose
// the same pixels and lists as with the lists 2048 slots apart from the start; the layout grows
// mid-frame and shrinks after quiet frames; tables nobody writes take no memory.
#include "PhazonFixture.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
// Pages of a table that are resident.
template <class T>
U64 ResidentPages(const SparseTable<T>& table)
{
    const U64 bytes = table.size() * sizeof(T);
    std::vector<unsigned char> resident((bytes + PlatSparsePageSize - 1) / PlatSparsePageSize);
    if (mincore(const_cast<T*>(table.data()), bytes, resident.data()) != 0)
        return ~U64(0);
    U64 n = 0;
    for (const unsigned char page : resident)
        n += page & 1;
    return n;
}

constexpr S32 W = 320, H = 48, GW = 40, GH = 12;

// One random frame into both modes: `busy` rows get hundreds of spans, enough to fill pages of
// their lists; windows are registered and drawn clipped as the GUI does.
void DrawFrame(std::mt19937& random, BIT busy, CPhazon& a, CPhazon& b, BITMAP* sprite)
{
    const auto draw = [&](auto&& step) {
        step(a);
        step(b);
    };
    draw([](CPhazon& m) { m.BeginFrame(); });
    const S32 windows = S32(random() % 4);
    draw([&](CPhazon& m) { m.SelectLayer(0x8000 | U32(windows)); });
    for (S32 w = windows - 2; w >= 0; --w) {
        const S32 x1 = S32(random() % W), y1 = S32(random() % H);
        const S32 x2 = x1 + S32(random() % 120), y2 = y1 + S32(random() % 30);
        draw([&](CPhazon& m) { m.MarkWindowRect(x1, y1, x2, y2); });
    }
    const S32 shapes = busy ? 2400 : 12;
    for (S32 k = 0; k < shapes; ++k) {
        const S32 x = S32(random() % (W + 40)) - 20, y = busy && k % 6 ? S32(random() % 6) : S32(random() % H);
        const U32 colour = 0xFF000000u | U32(random() & 0xFFFFFF);
        const U32 screen = random() % 5 ? 1u : 0u;
        const U32 window = U32(random() % 4);
        draw([&](CPhazon& m) { m.SelectLayer(window); });
        if (random() % 7 == 0) {
            const U32 p = U32(random());
            draw([&](CPhazon& m) { m.SetExtraParams(p, p >> 3, 0x40, 0x80); });
        } else if (random() % 7 == 0) {
            draw([](CPhazon& m) { m.ClearExtraParams(); });
        }
        const U32 op = random() % 4 == 0 ? 145u : 2u;
        switch (random() % 3) {
        case 0:
            draw([&](CPhazon& m) { m.RectFill(FullPlane, screen, x, y, x + 3, y + 2, colour, 1, 0); });
            break;
        case 1:
            draw([&](CPhazon& m) { m.DrawBitmap(FullPlane, screen, sprite, x, y, 0, op, ReadTarget, k & 1); });
            break;
        default:
            draw([&](CPhazon& m) { m.Line(FullPlane, screen, x, y, x + 30, y + 5, colour, 1, 0); });
            break;
        }
    }
    if (random() % 3 == 0) {
        const S32 x = S32(random() % W), y = S32(random() % H);
        draw([&](CPhazon& m) { m.ExcludeRect(x, y, x + 40, y + 10); });
    }
}
} // namespace

TEST(CPhazonLayout, ListsLaidOutAsFramesNeedKeepEveryFrameAndList)
{
    const std::vector<U32> pixels = SpritePixels();
    BitmapPtr sprite = MakeBitmap32(5, 3, pixels.data());
    BitmapPtr fixed = MakeBitmap32(W, H), sized = MakeBitmap32(W, H);
    CPhazon wide, fitted;
    wide.SetTrimPeriod(0);
    wide.SetSlotStrideFloor(CPhazon::InitialListStride);
    fitted.SetTrimPeriod(3);
    for (CPhazon* m : {&wide, &fitted})
        SetUpMode(*m, W, H, GW, GH, 2, 40, 6, true);
    ASSERT_EQ(wide.SlotStride(), CPhazon::InitialListStride);
    ASSERT_EQ(fitted.SlotStride(), CPhazon::MinSlotStride);

    std::mt19937 random(8701);
    S32 busiest = 0;
    for (S32 frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        // Busy stretches, then quiet ones long enough for several trims.
        const BIT busy = frame % 20 < 5;
        DrawFrame(random, busy, wide, fitted, sprite.get());
        wide.Compose(fixed.get());
        fitted.Compose(sized.get());
        for (S32 y = 0; y < H; ++y)
            ASSERT_EQ(0, std::memcmp(fixed->line[y], sized->line[y], sizeof(U32) * W)) << "row " << y;
        for (S32 row = 0; row < H; ++row) {
            const std::vector<Decoded> a = DecodeList(wide, 0, row), b = DecodeList(fitted, 0, row);
            ASSERT_EQ(a.size(), b.size()) << "row " << row;
            for (size_t k = 0; k < a.size(); ++k)
                ASSERT_TRUE(a[k].kind == b[k].kind && a[k].x == b[k].x && a[k].length == b[k].length &&
                            a[k].op == b[k].op && a[k].parameter == b[k].parameter && a[k].source == b[k].source)
                    << "row " << row << " slot " << k;
        }
        ASSERT_EQ(wide.CommandCount(), fitted.CommandCount());
        busiest = std::max(busiest, fitted.SlotStride());
    }
    EXPECT_EQ(wide.Overflowed(), fitted.Overflowed());
    EXPECT_EQ(wide.SlotStride(), CPhazon::InitialListStride);
    // The busy frames moved the lists apart; the quiet ones after them brought them back.
    EXPECT_GE(busiest, 1024);
    EXPECT_LE(fitted.SlotStride(), 256);
    EXPECT_LT(fitted.Commands().size() * 4, wide.Commands().size());
}

// The frame loop sets the viewport once per tick: however many ticks a frame runs, the lists,
// their layout and their trims follow the frames alone.
TEST(CPhazonLayout, ViewportSetEveryTickKeepsTheLayoutOfFrames)
{
    const std::vector<U32> pixels = SpritePixels();
    BitmapPtr sprite = MakeBitmap32(5, 3, pixels.data());
    BitmapPtr once = MakeBitmap32(W, H), ticked = MakeBitmap32(W, H);
    CPhazon a, b;
    for (CPhazon* m : {&a, &b}) {
        m->SetTrimPeriod(3);
        SetUpMode(*m, W, H, GW, GH, 2, 40, 6, true);
    }
    const auto setViewport = [](CPhazon& m) { m.SetViewport(GW, GH, 40, 6, GW * 2, GH * 2, W, H, 0); };
    std::mt19937 random(5113);
    for (S32 frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        setViewport(a);
        for (S32 tick = 0; tick < 1 + frame % 4; ++tick)
            setViewport(b);
        DrawFrame(random, frame % 20 < 5, a, b, sprite.get());
        a.Compose(once.get());
        b.Compose(ticked.get());
        for (S32 y = 0; y < H; ++y)
            ASSERT_EQ(0, std::memcmp(once->line[y], ticked->line[y], sizeof(U32) * W)) << "row " << y;
        ASSERT_EQ(a.SlotStride(), b.SlotStride());
        ASSERT_EQ(a.CommandCount(), b.CommandCount());
    }
}

TEST(CPhazonLayout, UnusedTablesTakeNoMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's tables come from its heap";
#endif
    CPhazon mode;
    SetUpMode(mode, 1920, 1080);
    BitmapPtr target = MakeBitmap32(1920, 1080);
    mode.BeginFrame();
    mode.RectFill(FullPlane, 1, 0, 0, 1919, 1079, 0xFF102030, 1, 0);
    mode.Compose(target.get());
    // One command and the row's end on each row: the lists lie MinSlotStride apart, the window
    // blocks that nobody marked are not in memory.
    EXPECT_EQ(mode.SlotStride(), CPhazon::MinSlotStride);
    EXPECT_LE(mode.Commands().size(), U64(1080) * (CPhazon::MinSlotStride + CPhazon::RowPadding));
    EXPECT_EQ(ResidentPages(mode.Occluders()), 0u);
}
