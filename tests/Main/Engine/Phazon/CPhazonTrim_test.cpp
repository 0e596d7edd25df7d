// The render mode's tables take memory only where frames write them: random busy and quiet
// frames, with windows over each other and the game picture, compose the same pixels and lists
// whether the list pages no frame needs are given back or kept; and they are given back.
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
        switch (random() % 3) {
        case 0:
            draw([&](CPhazon& m) { m.RectFill(FullPlane, screen, x, y, x + 3, y + 2, colour, 1, 0); });
            break;
        case 1:
            draw([&](CPhazon& m) { m.DrawBitmap(FullPlane, screen, sprite, x, y, 0, 2, ReadTarget, k & 1); });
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

TEST(CPhazonTrim, GivingPagesBackKeepsEveryFrameAndList)
{
    const std::vector<U32> pixels = SpritePixels();
    BitmapPtr sprite = MakeBitmap32(5, 3, pixels.data());
    BitmapPtr kept = MakeBitmap32(W, H), trimmed = MakeBitmap32(W, H);
    CPhazon keeping, trimming;
    keeping.SetTrimPeriod(0);
    trimming.SetTrimPeriod(3);
    for (CPhazon* m : {&keeping, &trimming})
        SetUpMode(*m, W, H, GW, GH, 2, 40, 6, true);

    std::mt19937 random(8701);
    U64 busyPages = 0;
    for (S32 frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        // Busy stretches, then quiet ones long enough for several trims.
        const BIT busy = frame % 20 < 5;
        DrawFrame(random, busy, keeping, trimming, sprite.get());
        keeping.Compose(kept.get());
        trimming.Compose(trimmed.get());
        for (S32 y = 0; y < H; ++y)
            ASSERT_EQ(0, std::memcmp(kept->line[y], trimmed->line[y], sizeof(U32) * W)) << "row " << y;
        for (S32 row = 0; row < H; ++row) {
            const std::vector<Decoded> a = DecodeList(keeping, 0, row), b = DecodeList(trimming, 0, row);
            ASSERT_EQ(a.size(), b.size()) << "row " << row;
            for (size_t k = 0; k < a.size(); ++k)
                ASSERT_TRUE(a[k].kind == b[k].kind && a[k].x == b[k].x && a[k].length == b[k].length &&
                            a[k].op == b[k].op && a[k].parameter == b[k].parameter && a[k].source == b[k].source)
                    << "row " << row << " slot " << k;
        }
        if (frame % 20 == 4)
            busyPages = std::max(busyPages, ResidentPages(trimming.Commands()));
    }
    EXPECT_EQ(keeping.Overflowed(), trimming.Overflowed());
#if !defined(__SANITIZE_ADDRESS__)
    // After the quiet frames the busy rows' pages are back with the system; the keeping mode
    // still holds them.
    // (the six busy rows held three pages or more of commands each).
    EXPECT_LE(ResidentPages(trimming.Commands()) + 6 * 3, busyPages);
    EXPECT_GE(ResidentPages(keeping.Commands()), busyPages);
    EXPECT_LT(ResidentPages(trimming.Sources()), ResidentPages(keeping.Sources()));
#endif
}

TEST(CPhazonTrim, UnusedTablesTakeNoMemory)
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
    // One command and the row's end on each row: a page or two of each row's list of 2048.
    const U64 listPages = mode.Commands().size() * sizeof(DrawCommand) / PlatSparsePageSize;
    EXPECT_LE(ResidentPages(mode.Commands()), 2u * 1080);
    EXPECT_GT(listPages, 8u * 1080);
    EXPECT_EQ(ResidentPages(mode.Sources()), 0u);
}
