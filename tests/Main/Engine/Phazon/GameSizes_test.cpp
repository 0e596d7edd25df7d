// Game screens far from square, taken by video_set_game_resolution, come out as pictures: a game
// 16384 pixels wide and one 9000 high, each drawn in two colours side by side (the first eighth
// and the rest) and composed into a 640 x 480 screen at the smallest reduction, show both colours
// in a row of the picture, in that order. The frames are kept in test-artifacts.
#include "PhazonFixture.h"

#include "Fwk/PngImages.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Types/BitmapLifetime.h"
#include "___Game/EngineFunctions_Video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
TEST(GameSizes, AWideAndATallGameAreTakenAndDrawn)
{
    constexpr S32 W = 640, H = 480;
    constexpr U32 Left = 0xFF2060C0, Right = 0xFFE0A020, Back = 0xFF101010;
    for (const auto& [gw, gh] : {std::pair<S32, S32>{16384, 240}, {320, 9000}}) {
        SCOPED_TRACE(std::to_string(gw) + " x " + std::to_string(gh));
        ASSERT_EQ(video_set_game_resolution(gw, gh), 0);
        S32 w = 0, h = 0;
        CRender::GetGameResolution(&w, &h);
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(gw, gh));
        CRender::Init();
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(gw, gh, 0, 0, W, H, W, H, 0);
        mode.SetViewportActive(true);
        CRender::SetScreenSpace(0);
        BitmapPtr target = MakeBitmap32(W, H);
        // The game picture shows the drawing of the flush before: the requests are flushed twice.
        for (int pass = 0; pass < 2; ++pass) {
            CRender::BeginFrame();
            CRender::SetClip(0, 0, 65536, 65536);
            CRender::RectFill(0, 0, gw / 8 - 1, gh - 1, Left, 1, 0);
            CRender::RectFill(gw / 8, 0, gw - 1, gh - 1, Right, 1, 0);
            clear_to_color(target.get(), S32(Back));
            CRender::Flush(target.get());
            mode.ForgetComposedRows();
        }
        // A reduced picture mixes neighbouring pixels: a colour is taken within a few steps.
        const auto near = [](U32 a, U32 b) {
            for (U32 c = 0; c < 24; c += 8)
                if (std::abs(S32((a >> c) & 0xFF) - S32((b >> c) & 0xFF)) > 12)
                    return false;
            return true;
        };
        const S32 y = std::max(mode.GetViewRect()[1], 0) + 2;
        S32 firstLeft = -1, firstRight = -1;
        for (S32 x = 0; x < W; ++x) {
            const U32 p = Pixel32(target.get(), x, y);
            if (firstLeft < 0 && near(p, Left))
                firstLeft = x;
            if (firstRight < 0 && near(p, Right))
                firstRight = x;
        }
        EXPECT_GE(firstLeft, 0);
        EXPECT_GT(firstRight, firstLeft);
        std::filesystem::create_directories(QUILM_TEST_ARTIFACTS);
        CanThrowScope scope;
        (void)SavePNG(target.get(), std::string(QUILM_TEST_ARTIFACTS) + "/game-size-" + std::to_string(gw) + "x" +
                                        std::to_string(gh) + ".png");
    }
    CRender::SetScreenSpace(1);
    CRender::SetGameResolution(256, 224);
}

// The same games shown whole: the wide one at a fifth on a screen wide enough for that, the tall
// one stretched into a 640 x 480 view. Drawn in three colours along the long side (the first
// eighth, the middle, the last eighth), a line through the picture shows all three in order, the
// last up to the picture's far edge, well past game column or row 4096.
TEST(GameSizes, TheFarEndsOfAWideAndATallGameShow)
{
    struct Case
    {
        S32 gw, gh, screenW, screenH, scaleMode;
    };
    constexpr U32 First = 0xFF2060C0, Middle = 0xFFE0A020, Last = 0xFF20C040, Back = 0xFF101010;
    for (const Case& c : {Case{16384, 240, 3300, 480, 0}, Case{320, 9000, 640, 480, 2}}) {
        SCOPED_TRACE(std::to_string(c.gw) + " x " + std::to_string(c.gh));
        ASSERT_EQ(video_set_game_resolution(c.gw, c.gh), 0);
        CRender::Init();
        CPhazon& mode = *CRender::CurrentMode();
        mode.SetViewport(c.gw, c.gh, 0, 0, c.screenW, c.screenH, c.screenW, c.screenH, c.scaleMode);
        mode.SetViewportActive(true);
        BitmapPtr target = MakeBitmap32(c.screenW, c.screenH);
        const BIT wide = c.gw > c.gh;
        const S32 along = wide ? c.gw : c.gh;
        const auto band = [&](S32 from, S32 to, U32 colour) {
            if (wide)
                CRender::RectFill(from, 0, to - 1, c.gh - 1, colour, 1, 0);
            else
                CRender::RectFill(0, from, c.gw - 1, to - 1, colour, 1, 0);
        };
        for (int pass = 0; pass < 2; ++pass) {
            CRender::BeginFrame();
            CRender::SetScreenSpace(0);
            CRender::SetClip(0, 0, 65536, 65536);
            band(0, along / 8, First);
            band(along / 8, along - along / 8, Middle);
            band(along - along / 8, along, Last);
            CRender::SetScreenSpace(1);
            clear_to_color(target.get(), S32(Back));
            CRender::Flush(target.get());
            mode.ForgetComposedRows();
        }
        const ClipRect view = mode.GetViewRect();
        ASSERT_LT(view[0], view[2]);
        ASSERT_LT(view[1], view[3]);
        // Along the middle of the picture: where each colour first and last shows.
        const S32 start = wide ? view[0] : view[1], end = wide ? view[2] : view[3];
        std::vector<U32> line;
        for (S32 k = start; k < end; ++k)
            line.push_back(wide ? Pixel32(target.get(), k, (view[1] + view[3]) / 2)
                                : Pixel32(target.get(), (view[0] + view[2]) / 2, k));
        // A reduced picture mixes neighbouring pixels, and the truncated sum of some 19 rounded
        // weights of each picture row of the tall game comes out up to 13 steps darker.
        const auto near = [](U32 colour) {
            return [colour](U32 p) {
                for (U32 k = 0; k < 24; k += 8)
                    if (std::abs(S32((p >> k) & 0xFF) - S32((colour >> k) & 0xFF)) > 20)
                        return false;
                return true;
            };
        };
        const auto first = [&](U32 colour) { return std::find_if(line.begin(), line.end(), near(colour)) - line.begin(); };
        const auto last = [&](U32 colour) {
            return line.rend() - std::find_if(line.rbegin(), line.rend(), near(colour)) - 1;
        };
        const S64 n = S64(line.size());
        EXPECT_LT(first(First), 2);
        EXPECT_LT(last(First), first(Middle));
        EXPECT_LT(last(Middle), first(Last));
        // The bands' borders lie where the game's do, a step or two apart for the reduction.
        EXPECT_NEAR(first(Middle), n / 8, 3);
        EXPECT_NEAR(first(Last), n - n / 8, 3);
        EXPECT_GE(last(Last), n - 2);
        std::filesystem::create_directories(QUILM_TEST_ARTIFACTS);
        CanThrowScope scope;
        (void)SavePNG(target.get(), std::string(QUILM_TEST_ARTIFACTS) + "/game-size-whole-" + std::to_string(c.gw) +
                                        "x" + std::to_string(c.gh) + ".png");
    }
    CRender::SetScreenSpace(1);
    CRender::SetGameResolution(256, 224);
}
} // namespace
