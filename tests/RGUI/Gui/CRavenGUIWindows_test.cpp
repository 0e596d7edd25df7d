/*
 * Drives the window list through opening, closing, resizing, maximising and screen mode changes,
 * and checks the resulting rectangles, the placements stored in the settings and the region handed
 * to the platform window. The fixture tests start the main window first, so it holds index 0 and
 * later windows append behind it. Expected numbers follow from a 1024 by 768 screen whose task bar
 * takes the lowest 40 rows, leaving 728, unless a test changes Screen. Right and bottom edges are
 * exclusive. The last two tests need no window: they check region arithmetic and the growth of the
 * GUI registers.
 */
#include "GuiFixture.h"

#include "Platform/PlatRegion.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
class Windows : public Gui
{
protected:
    // Tells whether a placement is stored by reading it with -7 as every default: if any of the
    // four numbers comes back different, something was stored. The maximised flag is read but does
    // not count, and a stored placement of four -7 values would look absent.
    static BIT HasKey(U32 owner)
    {
        S16 x = -7, y = -7, w = -7, h = -7;
        BIT maximised = false;
        CMain::Settings().GetPlacement("$Windows", owner, x, y, w, h, maximised);
        return !(x == -7 && y == -7 && w == -7 && h == -7);
    }
    static std::vector<PlatRect> Rects(std::initializer_list<std::array<INT, 4>> list)
    {
        std::vector<PlatRect> rects;
        for (const auto& r : list)
            rects.push_back({r[0], r[1], r[2], r[3]});
        return rects;
    }
    // Turns rectangles into arrays, whose element-wise comparison and printing gtest already
    // handles. Order matters, so two lists match only if their bands come in the same sequence.
    static std::vector<std::array<INT, 4>> Plain(const std::vector<PlatRect>& rects)
    {
        std::vector<std::array<INT, 4>> out;
        for (const PlatRect& r : rects)
            out.push_back({r.x1, r.y1, r.x2, r.y2});
        return out;
    }
};
} // namespace

TEST_F(Windows, SavedPlacementCentringAndLifting)
{
    StartMain(-1, -1, 512, 512);
    // Centred on the screen, then lifted above the task bar.
    EXPECT_EQ(RectOf(0), (QtmlRect{256, 128, 768, 640}));
    OpenWindow(5, "dlg");
    ASSERT_EQ(CountWindows(), 2u);
    // A 200 by 100 window centres at (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. Centring
    // uses the full screen height, not the 728 above the task bar.
    EXPECT_EQ(RectOf(1), (QtmlRect{412, 334, 612, 434}));
    EXPECT_EQ(FindTag("dlg")->windowIndex, 1);
    // Opening alone stores the placement; no move or close is needed first.
    EXPECT_TRUE(HasKey(5));
    // A second open of an open window changes nothing.
    OpenWindow(5, "dlg");
    EXPECT_EQ(CountWindows(), 2u);
    // A saved placement is taken as it is, even partly off the screen.
    CMain::Settings().SetPlacement("$Windows", 7, -50, 700, 300, 120, false);
    OpenWindow(7, "two");
    EXPECT_EQ(RectOf(2), (QtmlRect{-50, 700, 250, 820}));
    // Without one, a window whose bottom would lie below the task bar's top is lifted.
    const U32 tall = AddWindowEntry(9, -1, -1, 200, 760, false, 0, false);
    // Centring gives a top of (768 - 760) / 2 = 4 and a bottom of 764, which is 36 below 728.
    // Lifting by 36 puts the top at -32: the bottom edge wins even when the top leaves the screen.
    EXPECT_EQ(RectOf(tall), (QtmlRect{412, -32, 612, 728}));
    // Names that lead to no window tag open nothing.
    OpenWindow(11, "nothing");
    // This path does lead to a tag, but to one inside a window, so finding a tag is not enough to
    // open it.
    OpenWindow(11, "main.caption");
    EXPECT_EQ(CountWindows(), 4u);
}

TEST_F(Windows, MaximisedSaveAndRestore)
{
    StartMain(-1, -1, 512, 512);
    OpenWindow(5, "dlg");
    ToggleMaximizeWindow(1);
    EXPECT_EQ(RectOf(1), (QtmlRect{0, 0, 1024, 728}));
    EXPECT_EQ(GetRefreshCountdown(), 3);
    // The default passed is the opposite of the expected answer, here and after the restore below,
    // so a missing entry cannot pass for a stored one.
    EXPECT_TRUE(CMain::Settings().GetPlacementMaximised("$Windows", 5, false));
    // While maximised, the settings keep the normal position and size next to the flag. Storing 0
    // and 1024 instead would leave nothing to restore after a reopen.
    EXPECT_EQ(CMain::Settings().GetPlacementX("$Windows", 5, 0), 412);
    EXPECT_EQ(CMain::Settings().GetPlacementWidth("$Windows", 5, 0), 200);
    CloseWindow("dlg");
    EXPECT_EQ(FindTag("dlg")->windowIndex, -1);
    OpenWindow(5, "dlg");
    const SGuiWindow& again = GetWindow(1);
    EXPECT_TRUE(again.maximised);
    EXPECT_EQ(RectOf(1), (QtmlRect{0, 0, 1024, 728}));
    // The reopened window has never been shown at its normal size, so these edges can only come
    // from the stored placement.
    EXPECT_EQ((QtmlRect{again.restoreLeft, again.restoreTop, again.restoreRight, again.restoreBottom}),
              (QtmlRect{412, 334, 612, 434}));
    ToggleMaximizeWindow(1);
    EXPECT_EQ(RectOf(1), (QtmlRect{412, 334, 612, 434}));
    EXPECT_FALSE(CMain::Settings().GetPlacementMaximised("$Windows", 5, true));
}

TEST_F(Windows, MenusAndTheTooltipSaveNothing)
{
    StartMain(-1, -1, 512, 512);
    (void)AddWindowEntry(0x798E5D00, 10, 10, 100, 50, true, 0, false);
    OpenTooltipWindow(0x1234, 300, 300);
    EXPECT_EQ(CountWindows(), 3u);
    EXPECT_FALSE(HasKey(0x798E5D00));
    EXPECT_FALSE(HasKey(0x1234));
    // Shows that the probe does find a stored placement, so the two negative answers above mean
    // something.
    EXPECT_TRUE(HasKey(0));
    // A second tooltip is not opened while one is.
    OpenTooltipWindow(0x1234, 10, 10);
    EXPECT_EQ(CountWindows(), 3u);
    CloseTransientWindows();
    EXPECT_EQ(CountWindows(), 2u);
    // The menu at index 1 is gone and the tooltip has moved down into its place; closing transient
    // windows leaves the tooltip open.
    EXPECT_TRUE(GetWindow(1).tooltip);
    EXPECT_TRUE(IsCloseCooldown());
    CloseTooltipWindow();
    EXPECT_EQ(CountWindows(), 1u);
    // The cooldown starts even when nothing was closed, and two input passes end it.
    CloseTransientWindows();
    HandleGuiInput();
    EXPECT_TRUE(IsCloseCooldown());
    HandleGuiInput();
    EXPECT_FALSE(IsCloseCooldown());
}

TEST_F(Windows, TheTooltipStaysOnTheScreen)
{
    Screen.taskbar = 0;
    StartMain(-1, -1, 512, 512);
    // The usual offset of 16 would give a left edge of 1036 and a top of 776, both off the screen.
    // The 16 by 16 window is therefore pushed left to 1008 and placed above the point, at 760 - 16
    // = 744.
    OpenTooltipWindow(1, 1020, 760);
    // Its right edge at the screen's, its top 16 pixels above the point.
    EXPECT_EQ(RectOf(1), (QtmlRect{1008, 744, 1024, 760}));
    // Needed before each new position, because opening a tooltip while one is open does nothing.
    CloseTooltipWindow();
    OpenTooltipWindow(1, 100, 100);
    EXPECT_EQ(RectOf(1), (QtmlRect{116, 116, 132, 132}));
    // A task bar still lifts it.
    CloseTooltipWindow();
    Screen.taskbar = 40;
    OpenTooltipWindow(1, 1020, 760);
    // The earlier bottom of 760 would lie 32 below the task bar's top at 728, so the window ends
    // 32 higher than before.
    EXPECT_EQ(RectOf(1), (QtmlRect{1008, 712, 1024, 728}));
}

TEST_F(Windows, ClosingRenumbersTheLaterWindows)
{
    StartMain(-1, -1, 512, 512);
    OpenWindow(1, "dlg");
    OpenWindow(2, "two");
    OpenWindow(3, "gamedebug");
    // Taken before the close, since index 1 belongs to the next window afterwards.
    const QtmlRect closed = RectOf(1);
    CloseWindowAt(1);
    ASSERT_EQ(CountWindows(), 3u);
    EXPECT_EQ(FindTag("dlg")->windowIndex, -1);
    // The index kept in each tag and the list must change together: a tag left with its old number
    // would point at another window or past the end.
    EXPECT_EQ(FindTag("two")->windowIndex, 1);
    EXPECT_EQ(FindTag("gamedebug")->windowIndex, 2);
    EXPECT_EQ(GetWindowTag(2).Get(), FindTag("gamedebug").Get());
    ASSERT_EQ(GetVacatedRects().size(), 1u);
    const SVacatedRect& v = GetVacatedRects()[0];
    EXPECT_EQ((QtmlRect{v.left, v.top, v.right, v.bottom}), closed);
    EXPECT_EQ(v.framesLeft, 4);
    // Closing what is not open, or an index beyond the list, does nothing.
    CloseWindow("dlg");
    CloseWindowAt(17);
    EXPECT_EQ(CountWindows(), 3u);
    EXPECT_FALSE(GetWindowTag(-1));
    EXPECT_FALSE(GetWindowTag(3));
}

TEST_F(Windows, ResizeKeepsTheWindowOnTheScreen)
{
    StartMain(-1, -1, 512, 512);
    const U32 right = AddWindowEntry(0x798E5D01, 500, 100, 100, 50, true, GuiAnchorRight, false);
    ResizeWindow(right, 150, 60);
    // With the right anchor the edge at 600 stays put and the left one moves, to 600 - 150 = 450.
    // The height still grows downwards from the top.
    EXPECT_EQ(RectOf(right), (QtmlRect{450, 100, 600, 160}));
    OpenWindow(5, "dlg");
    SGuiWindow& dlg = GetWindow(2);
    // Moves the window to a top of -66, so that resizing it to its present size shows the
    // correction back to 0 by itself.
    dlg.top -= 400, dlg.bottom -= 400;
    ResizeWindow(2, 200, 100);
    EXPECT_EQ(RectOf(2), (QtmlRect{412, 0, 612, 100}));
    // Growing past the right edge moves it left.
    ResizeWindow(2, 700, 100);
    // Keeping the left edge at 412 would put the right one at 1112, so the window moves left by
    // the 88 pixels in excess.
    EXPECT_EQ(RectOf(2), (QtmlRect{324, 0, 1024, 100}));
    // An index beyond the list is ignored.
    ResizeWindow(9, 10, 10);
    CentreWindow(9, 10, 10);
    // A width of -1 keeps the current 700, giving a left edge of (1024 - 700) / 2 = 162. The new
    // height of 200 gives a top of 284.
    CentreWindow(2, -1, 200);
    EXPECT_EQ(RectOf(2), (QtmlRect{162, 284, 862, 484}));
}

TEST_F(Windows, ScreenModeChangesFollowTheMainWindow)
{
    StartMain(100, 100, 512, 512);
    Screen.fullScreen = true;
    OnScreenModeChanged(true);
    const SGuiWindow& main = GetWindow(0);
    EXPECT_TRUE(main.maximised && main.fullScreen);
    // Full screen covers the task bar's rows too, whereas a merely maximised window ends at 728.
    EXPECT_EQ(RectOf(0), (QtmlRect{0, 0, 1024, 768}));
    // In full screen the region is the whole screen, whatever windows are open.
    OpenWindow(5, "dlg");
    EXPECT_EQ(Plain(GetMainWindowRegion().Rects()), Plain(Rects({{0, 0, 1024, 768}})));
    Screen.fullScreen = false;
    OnScreenModeChanged(false);
    EXPECT_FALSE(main.fullScreen);
    EXPECT_TRUE(main.maximised);
    EXPECT_EQ(RectOf(0), (QtmlRect{0, 0, 1024, 728}));
    ToggleMaximizeWindow(0);
    // The rectangle from before the full screen change must survive both switches, or leaving the
    // maximised state would have no normal size to return to.
    EXPECT_EQ(RectOf(0), (QtmlRect{100, 100, 612, 612}));
}

TEST_F(Windows, RegionsOfNormalAndPlainWindows)
{
    StartMain(100, 100, 200, 100);
    // The corners are cut in steps: the top row loses 4 pixels at each side, the second 2, the
    // next two rows 1, and the bottom row 1.
    const auto normal = Rects({{104, 100, 296, 101},
                               {102, 101, 298, 102},
                               {101, 102, 299, 104},
                               {100, 104, 300, 199},
                               {101, 199, 299, 200}});
    EXPECT_EQ(Plain(GetMainWindowRegion().Rects()), Plain(normal));
    // The same list went to the platform window, placed over the screen above the task bar.
    EXPECT_EQ(Plain(PlatWindow::LastRegion()), Plain(normal));
    PlatRect placed;
    ASSERT_TRUE(PlatWindow::LastPlacement(placed));
    EXPECT_EQ(Plain({placed}), Plain(Rects({{0, 0, 1024, 728}})));
    // Transient windows and the tooltip are plain; one off the screen adds nothing.
    (void)AddWindowEntry(0x798E5D00, 500, 100, 50, 20, true, 0, false);
    (void)AddWindowEntry(0x798E5D01, -200, 100, 50, 20, true, 0, false);
    OpenTooltipWindow(1, 584, 84);
    // Bands run from top to bottom and, within one, from left to right. A band ends at every row
    // where some window's outline changes, so the tooltip's bottom at 116 and the menu's at 120
    // also split the main window's rectangle.
    const auto withMenus = Rects({{104, 100, 296, 101},
                                  {500, 100, 550, 101},
                                  {600, 100, 616, 101},
                                  {102, 101, 298, 102},
                                  {500, 101, 550, 102},
                                  {600, 101, 616, 102},
                                  {101, 102, 299, 104},
                                  {500, 102, 550, 104},
                                  {600, 102, 616, 104},
                                  {100, 104, 300, 116},
                                  {500, 104, 550, 116},
                                  {600, 104, 616, 116},
                                  {100, 116, 300, 120},
                                  {500, 116, 550, 120},
                                  {100, 120, 300, 199},
                                  {101, 199, 299, 200}});
    EXPECT_EQ(Plain(GetMainWindowRegion().Rects()), Plain(withMenus));
    // A maximised window is plain too.
    ToggleMaximizeWindow(0);
    EXPECT_TRUE(GetMainWindowRegion().Contains(0, 0));
    EXPECT_TRUE(GetMainWindowRegion().Contains(1023, 727));
    EXPECT_FALSE(GetMainWindowRegion().Contains(0, 728));
}

TEST(PlatRegionTest, UnionXorAndSubtractKeepTheBandedForm)
{
    PlatRegion r = PlatRegion::Rect(0, 0, 10, 10);
    r.Unite(PlatRegion::Rect(5, 5, 15, 15));
    const std::vector<PlatRect> rects = r.Rects();
    // Three bands remain: rows 0 to 5 span 0 to 10, rows 5 to 10 span 0 to 15, and rows 10 to 15
    // span 5 to 15.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].x2, 10);
    EXPECT_EQ(rects[1].x1, 0);
    EXPECT_EQ(rects[1].x2, 15);
    EXPECT_EQ(rects[2].x1, 5);
    // Toggling a piece out and in again restores the region.
    PlatRegion t = PlatRegion::Rect(0, 0, 10, 10);
    t.Xor(PlatRegion::Rect(0, 0, 4, 1)).Xor(PlatRegion::Rect(0, 0, 4, 1));
    // A single rectangle is left only if equal neighbouring bands are merged again after the
    // second toggle.
    EXPECT_EQ(t.Rects().size(), 1u);
    PlatRegion s = PlatRegion::Rect(0, 0, 10, 10);
    s.Subtract(PlatRegion::Rect(-5, -5, 20, 20));
    EXPECT_TRUE(s.Empty());
    EXPECT_TRUE(PlatRegion::Rect(3, 3, 3, 9).Empty());
}

TEST(GuiRegisters, RangesAndGrowth)
{
    // The registers outlive a single test, so the counts below hold only from an empty start.
    ReleaseGuiRegisters();
    EXPECT_EQ(GetGuiState(5), 0);
    // Even a read grows the list up to the index asked for, here 0 to 5.
    EXPECT_EQ(CountGuiStateRegisters(), 6u);
    EXPECT_EQ(SetGuiState(256, 7), 0);
    EXPECT_EQ(GetGuiState(256), 0);
    EXPECT_EQ(SetGuiState(-1, 7), 0);
    EXPECT_EQ(CountGuiStateRegisters(), 6u);
    EXPECT_EQ(SetGuiState(255, 9), 0);
    // Setting returns the previous value, which proves that 255, the last valid index, was really
    // stored.
    EXPECT_EQ(SetGuiState(255, 10), 9);

    ReleaseGuiRegisters();
    EXPECT_EQ(SetGuiBit(3, 40, 1), 0);
    EXPECT_EQ(CountGuiBitRegisters(), 4u);
    // Bit 40 lies in word 40 / 32 = 1 at position 8, hence 0x100.
    EXPECT_EQ(GetGuiBitRegister(3), (std::vector<U32>{0, 0x100}));
    EXPECT_EQ(SetGuiBit(3, 40, 2), 1);
    // A value of 2 leaves the bit clear, so callers cannot pass just any non-zero number to set
    // it.
    EXPECT_EQ(GetGuiBit(3, 40), 0);
    EXPECT_EQ(GetGuiBit(0, 8192), 0);
    EXPECT_EQ(GetGuiBit(0, -1), 0);
    EXPECT_TRUE(GetGuiBitRegister(0).empty());
    EXPECT_EQ(GetGuiBit(0, 8191), 0);
    // Reading the last valid bit, 8191, grows the register to 8191 / 32 + 1 = 256 words, while the
    // out-of-range reads before it left it empty.
    EXPECT_EQ(GetGuiBitRegister(0).size(), 256u);
    EXPECT_EQ(GetGuiBit(3, 100), 0);
    EXPECT_EQ(GetGuiBitRegister(3).size(), 4u);
    SetGuiBitRegister(3, {0x0, 0x2});
    EXPECT_EQ(GetGuiBit(3, 33), 1);
    EXPECT_EQ(GetGuiBitWord(3, 1), 0x2u);
    EXPECT_EQ(GetGuiBitWord(3, 256), 0u);
    EXPECT_EQ(GetGuiBitWord(-3, 0), 0u);
    // Out of range: a scratch register, nothing grows.
    SetGuiBitRegister(1000, {1, 2, 3});
    EXPECT_TRUE(GetGuiBitRegister(1000).empty());
    EXPECT_EQ(SetGuiBit(-1, 0, 1), 0);
    EXPECT_EQ(CountGuiBitRegisters(), 4u);
    ReleaseGuiRegisters();
    EXPECT_EQ(GetGuiBit(3, 33), 0);
    // The read just above grew the registers again, so they are released once more to leave
    // nothing for later tests.
    ReleaseGuiRegisters();
}
