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
} // namespace
