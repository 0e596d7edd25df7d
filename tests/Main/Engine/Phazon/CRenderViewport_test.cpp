/*
 * Pins down how the game picture is placed in the window and how the render settings behave. The
 * first two tests call GameView's pure functions with hand-worked rectangles: ViewFor gives the
 * area left for the picture, and ToGame maps a screen point into game pixels. The last one drives
 * the static CRender through a whole life, from stored settings through Init, setters and cursor
 * mapping to Exit. Its steps share that state, so their order matters.
 */
#include "Fwk/Config/CConfigManager.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/Render/GameView.h"

#include <gtest/gtest.h>

namespace
{
using Rect = std::array<S32, 4>;

TEST(GameView, ViewLeavesMenuStatusAndBorders)
{
    struct Row
    {
        const char* what;
        BIT maximised, fullscreen, cover;
        Rect view;
    };
    // The window is given by its edges, the view by corner and size. Windowed, 800 x 600 loses 4 +
    // 4 columns and 44 + 20 rows, giving 792 x 536.
    const Rect window{0, 0, 800, 600};
    const Row rows[] = {
        {"windowed", false, false, false, {4, 44, 792, 536}},
        {"windowed, cover ignored", false, false, true, {4, 44, 792, 536}},
        {"maximised", true, false, false, {0, 44, 800, 540}},
        {"full screen", false, true, false, {0, 44, 800, 540}},
        {"full screen covering", false, true, true, {0, 0, 800, 600}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(GameView::ViewFor(window, r.maximised, r.fullscreen, r.cover), r.view);
    }
    // Sizes are not clamped: a window 4 wide and 10 high gives 4 - 8 = -4 and 10 - 64 = -54, so
    // users of the view must cope with negative sizes.
    EXPECT_EQ(GameView::ViewFor({100, 50, 104, 60}, false, false, false), (Rect{104, 94, -4, -54}));
}

TEST(GameView, ScreenPointsTruncateTowardZero)
{
    const Rect picture{100, 50, 740, 530}; // a 320 x 240 game at scale 2
    struct Row
    {
        S32 cx, cy, x, y;
    };
    // At scale 2, x = 99 is half a game pixel left of the picture and truncates to 0, while 98 is
    // a whole one and gives -1.
    const Row rows[] = {
        {100, 50, 0, 0}, {740, 530, 320, 240}, {99, 49, 0, 0}, {98, 48, -1, -1}, {96, 46, -2, -2}, {420, 290, 160, 120},
        {0, 0, -50, -25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.cx << "," << r.cy);
        EXPECT_EQ(GameView::ToGame(picture, r.cx, r.cy, 320, 240), (std::array<S32, 2>{r.x, r.y}));
    }
    // An empty picture has no scale to divide by, and the answer is (0, 0).
    EXPECT_EQ(GameView::ToGame({5, 5, 5, 5}, 9, 9, 320, 240), (std::array<S32, 2>{0, 0}));
}

TEST(CRenderViewport, SettingsAreNormalisedAndWrittenBack)
{
    CConfigManager& settings = CMain::Settings();
    settings.SetValue("Video", "ScaleMode", 5);
    settings.SetValue("Video", "CoverMenu", 2);
    CRender::Init();
    EXPECT_EQ(CRender::GetScaleMode(), 2);
    EXPECT_EQ(settings.GetValue("Video", "ScaleMode", -1), 2);
    EXPECT_FALSE(CRender::GetCoverMenu());
    EXPECT_EQ(settings.GetValue("Video", "CoverMenu", -1), 0);
    EXPECT_FALSE(CRender::GetViewportActive());
    ASSERT_NE(CRender::CurrentMode(), nullptr);

    struct Step
    {
        S32 value, mode;
    };
    // Each step starts from the mode the one before left: -1 moves on and wraps from 2 to 0, and 4
    // becomes 1, as 5 became 2 above. -2 is kept with its sign.
    for (const Step& s : {Step{-1, 0}, Step{-1, 1}, Step{4, 1}, Step{-2, -2}, Step{2, 2}, Step{-1, 0}}) {
        CRender::SetScaleMode(s.value);
        EXPECT_EQ(CRender::GetScaleMode(), s.mode) << s.value;
        EXPECT_EQ(settings.GetValue("Video", "ScaleMode", 99), s.mode);
    }
    CRender::SetCoverMenu(-1);
    EXPECT_TRUE(CRender::GetCoverMenu());
    EXPECT_EQ(settings.GetValue("Video", "CoverMenu", -1), 1);
    CRender::SetCoverMenu(0);
    EXPECT_FALSE(CRender::GetCoverMenu());

    CRender::SetViewportActive(7);
    EXPECT_TRUE(CRender::GetViewportActive());
    CRender::SetViewportActive(-1);
    // Two toggles in a row end where they began, on.
    CRender::SetViewportActive(-1);
    EXPECT_TRUE(CRender::GetViewportActive());

    CRender::SetGameResolution(320, 240);
    S32 w = 0, h = 0;
    CRender::GetGameResolution(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    CRender::RefreshViewport();
    S32 game[2] = {-1, -1};
    CRender::ScreenToGame(game); // the cursor reads (0, 0) without input
    EXPECT_EQ((std::array<S32, 2>{game[0], game[1]}),
              GameView::ToGame(CRender::CurrentMode()->GetViewRect(), 0, 0, 320, 240));

    CRender::Exit();
    EXPECT_EQ(CRender::CurrentMode(), nullptr);
    EXPECT_FALSE(CRender::IsInitialised());
    CRender::RefreshViewport(); // does nothing once the renderer is gone
}
} // namespace
