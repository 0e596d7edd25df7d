#include "GuiFixture.h"

#include "Fwk/SystemUtils.h"
#include "Platform/PlatRegion.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"

#include <gtest/gtest.h>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
using Input = Gui;
using Tree = Gui;

// The live copy of a path raises an event, as a class's input handling does.
void Raise(const std::string& path, const char* event = "click")
{
    const Sx<IQtmlTag> tag = FindTag(path);
    ASSERT_TRUE(tag) << path;
    tag->lastEvent = event;
    tag->eventRaised = 1;
}
} // namespace

TEST_F(Tree, PassTwoBuildsOneTemplateAndOneCopyPerWindow)
{
    ASSERT_TRUE(Load(Theme + Caption + Windows + "<tag=table>\n</tag>\n"));
    ASSERT_EQ(QtmlRootTags().size(), 5u);
    ASSERT_EQ(QtmlRootClones().size(), 5u);
    const char* names[] = {"main", "dlg", "two", "gamedebug", "tooltip"};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(QtmlRootTags()[k]->path, names[k]);
        EXPECT_EQ(QtmlRootClones()[k]->cloneSource, QtmlRootTags()[k].Get());
        EXPECT_EQ(QtmlRootClones()[k]->parent, nullptr);
    }
    // FindTag answers the live copy of the registered template.
    const Sx<IQtmlTag> minimize = FindTag("main.caption.minimize");
    ASSERT_TRUE(minimize);
    EXPECT_NE(minimize->cloneSource, minimize.Get());
    EXPECT_EQ(minimize->cloneSource, PathMapPeek("main.caption.minimize"));
    EXPECT_EQ(minimize->parent, FindTag("main.caption").Get());
    // The custom tag's region registers under each window that uses it.
    EXPECT_TRUE(FindTag("dlg.caption.close"));
    EXPECT_FALSE(FindTag("main.window"));
    EXPECT_FALSE(FindTag(""));
    // Built roots are passed over by a second run.
    EXPECT_EQ(BuildRootTags(), 0);
    EXPECT_EQ(QtmlRootTags().size(), 5u);
}

TEST_F(Tree, PathsOfUnnamedAndRepeatedTags)
{
    ASSERT_TRUE(Load("<win=$w dw=10 dh=10>\n<div>\n<div=a>\n</div>\n</div>\n<div=b>\n</div>\n<div=b>\n</div>\n</win>\n"));
    // A tag without a name shares its parent's path and is not registered; its named child is.
    const Sx<IQtmlTag> a = FindTag("w.a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->parent->path, "w");
    // Of two siblings with one name only the later is found.
    const IQtmlTag& root = *QtmlRootClones()[0];
    ASSERT_EQ(root.children.Size(), 3u);
    EXPECT_EQ(FindTag("w.b").Get(), root.children.At(2).Get());
    // An unnamed div added no entry: w, w.a and w.b.
    EXPECT_EQ(PathMapSize(), 3u);
}

TEST_F(Tree, PathMapInsertReplacesAndFindsExactly)
{
    ASSERT_TRUE(Load("<win=$w dw=10 dh=10>\n</win>\n"));
    const Sx<IQtmlTag> first = QtmlRootTags()[0];
    EXPECT_EQ(PathMapInsert("", first), 0);
    EXPECT_EQ(PathMapFind("").Get(), first.Get());
    EXPECT_FALSE(PathMapFind("W"));
    EXPECT_FALSE(PathMapFind("w."));
    const Sx<IQtmlTag> other = QtmlRootClones()[0];
    (void)PathMapInsert("w", other);
    EXPECT_EQ(PathMapFind("w").Get(), other.Get());
    EXPECT_EQ(PathMapSize(), 2u);
}

// Thousands of paths stay found as the index grows; a rolled-back batch leaves the earlier entries
// and their replacements as they were before it.
TEST_F(Tree, PathMapGrowsAndRollsBack)
{
    ASSERT_TRUE(Load("<win=$w dw=10 dh=10>\n</win>\n"));
    const Sx<IQtmlTag> a = QtmlRootTags()[0], b = QtmlRootClones()[0];
    const std::size_t before = PathMapSize();
    for (U32 k = 0; k < 5000; ++k)
        (void)PathMapInsert("w.p" + std::to_string(k), k % 2 ? a : b);
    EXPECT_EQ(PathMapSize(), before + 5000);
    const std::size_t mark = PathMapOpenJournal();
    (void)PathMapInsert("w.p7", b);
    for (U32 k = 5000; k < 5100; ++k)
        (void)PathMapInsert("w.p" + std::to_string(k), a);
    EXPECT_EQ(PathMapPeek("w.p5099"), a.Get());
    PathMapRollBack(mark);
    PathMapCloseJournal();
    EXPECT_EQ(PathMapSize(), before + 5000);
    for (U32 k = 0; k < 5100; ++k)
        ASSERT_EQ(PathMapPeek("w.p" + std::to_string(k)), k >= 5000 ? nullptr : k % 2 ? a.Get() : b.Get()) << k;
    EXPECT_EQ(PathMapPeek("w.p"), nullptr);
    EXPECT_EQ(PathMapPeek(std::string_view("w\0", 2)), nullptr);
}

TEST_F(Tree, FailingPassesAndDumps)
{
    {
        QtmlBoxes shown;
        EXPECT_FALSE(Load("<win=$w dw=10 dh=10>\n<div>\n</win>\n"));
        EXPECT_NE(shown.Take().find("Closing tag does not match"), std::string::npos);
    }
    EXPECT_TRUE(QtmlRootTags().empty());
    Reset();
    testing::internal::CaptureStderr();
    DumpGuiControls();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "START CONTROL DEBUG.\n");
    ASSERT_TRUE(Load("<win=$w dw=10 dh=10>\n<div=a>\n</div>\n</win>\n"));
    testing::internal::CaptureStderr();
    DumpGuiControls();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "START CONTROL DEBUG.\nwin:  w\ndiv:  w.a\n");
}

TEST_F(Input, ZonesOfAWindowWithTheShippedValues)
{
    StartMain(100, 100, 500, 300);
    ASSERT_EQ(RectOf(0), (QtmlRect{100, 100, 600, 400}));
    struct Row
    {
        S32 x, y;
        U32 flags;
    };
    const Row rows[] = {
        {100, 100, 16}, {531, 123, 16}, {532, 110, 0}, {100, 124, 8}, {103, 395, 8}, {596, 124, 2},
        {599, 395, 2},  {300, 396, 1},  {103, 399, 9}, {597, 398, 3}, {300, 200, 0}, {600, 200, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        Press(r.x, r.y);
        HandleWindowInput();
        EXPECT_EQ(GetDragTracker().IsActive(), r.flags != 0);
        if (r.flags != 0) {
            EXPECT_EQ(GetDragTracker().Flags(), r.flags);
            EXPECT_EQ(GetDragWindowIndex(), 0);
        }
        Release();
        HandleWindowInput();
        EXPECT_FALSE(GetDragTracker().IsActive());
        EXPECT_EQ(RectOf(0), (QtmlRect{100, 100, 600, 400}));
    }
}

TEST_F(Input, ACaptionDragMovesAndSavesTheWindow)
{
    StartMain(100, 100, 500, 300);
    Press(150, 110);
    Pass();
    ASSERT_TRUE(GetDragTracker().IsActive());
    Tick(180, 100, 0);
    Pass();
    EXPECT_EQ(RectOf(0), (QtmlRect{130, 90, 630, 390}));
    EXPECT_EQ(GetRefreshCountdown(), 3);
    // The release tick still applies the last movement.
    Tick(190, 95, 0x2);
    Pass();
    EXPECT_FALSE(GetDragTracker().IsActive());
    EXPECT_EQ(RectOf(0), (QtmlRect{140, 85, 640, 385}));
    EXPECT_EQ(CMain::Settings().GetPlacementX("$Windows", 0, 0), 140);
    EXPECT_EQ(CMain::Settings().GetPlacementY("$Windows", 0, 0), 85);
    EXPECT_EQ(PlatWindow::LastRegion().front().y1, 85);
}

TEST_F(Input, EdgesStopAtTheLeastSize)
{
    StartMain(100, 100, 500, 300);
    Press(101, 200);
    Pass();
    Tick(900, 900, 0);
    Pass();
    // Side frames with the caption buttons: 4 + 68.
    EXPECT_EQ(RectOf(0), (QtmlRect{528, 100, 600, 400}));
    Tick(900, 900, 0x2);
    Pass();
    Press(560, 398);
    Pass();
    Tick(560, -500, 0x2);
    Pass();
    EXPECT_EQ(RectOf(0), (QtmlRect{528, 100, 600, 128}));

    // Why: a window whose edges met or crossed would have no area, so it would drop out of the
    // main window's shape and input region (nothing of it could be seen or grabbed again), and
    // its stored placement would bring it back so at the next start.
    const QtmlRect r = RectOf(0);
    const PlatRegion shape = GetMainWindowRegion();
    EXPECT_TRUE(shape.Contains(r.left + 1, r.top + 10)); // the left frame
    EXPECT_TRUE(shape.Contains(r.left + 10, r.top + 5)); // the caption
    EXPECT_GT(CMain::Settings().GetPlacementWidth("$Windows", 0, 0), 0);
    EXPECT_GT(CMain::Settings().GetPlacementHeight("$Windows", 0, 0), 0);
    // The left edge grabbed again moves back out.
    Press(r.left + 1, r.top + 10);
    Pass();
    Tick(r.left - 200, r.top + 10, 0x2);
    Pass();
    EXPECT_EQ(RectOf(0).left, r.left - 201);
}

TEST_F(Input, MaximisedWindowsAndMenusInTheWalk)
{
    StartMain(100, 100, 500, 300);
    const auto pressDragsMain = [&] {
        Press(150, 110);
        Pass();
        EXPECT_TRUE(GetDragTracker().IsActive());
        EXPECT_EQ(GetDragWindowIndex(), 0);
        Release();
        Pass();
    };
    // A menu over the caption does not stop the drag of the window below it, nor does the tooltip.
    (void)AddWindowEntry(0x798E5D00, 140, 100, 100, 50, true, 0, false);
    pressDragsMain();
    const U32 tip = AddWindowEntry(0, 140, 100, 100, 50, false, 0, true);
    pressDragsMain();
    CloseWindowAt(tip);
    // A maximised window above ends the walk: nothing below it is dragged.
    OpenWindow(5, "dlg");
    ToggleMaximizeWindow(2);
    Press(150, 110);
    Pass();
    EXPECT_FALSE(GetDragTracker().IsActive());
    Release();
}

TEST_F(Input, TheDebugWindowDragsOverItsWholeCaption)
{
    StartMain(100, 100, 500, 300);
    OpenWindow(5, "gamedebug");
    const QtmlRect r = RectOf(1);
    Press(r.right - 10, r.top + 5);
    Pass();
    EXPECT_TRUE(GetDragTracker().IsActive());
    EXPECT_EQ(GetDragWindowIndex(), 1);
    Release();
    Pass();
}

TEST_F(Input, AWindowClosedDuringADragLeavesNothingStale)
{
    StartMain(0, 0, 300, 300);
    OpenWindow(5, "dlg");
    const QtmlRect r = RectOf(1);
    Press(r.left + 20, r.top + 5);
    Pass();
    ASSERT_TRUE(GetDragTracker().IsActive());
    CloseWindow("dlg");
    EXPECT_FALSE(GetDragTracker().IsActive());
    Tick(r.left + 60, r.top + 40, 0);
    Pass();
    EXPECT_EQ(RectOf(0), (QtmlRect{0, 0, 300, 300}));
    Release();
    Pass();
}

TEST_F(Input, TheCloseButtonQuitsAndIsConsumedOnce)
{
    StartMain(100, 100, 500, 300);
    (void)TakeQuitFlag();
    Raise("main.caption.close");
    Pass();
    EXPECT_TRUE(TakeQuitFlag());
    EXPECT_FALSE(IsGuiEvent("main.caption.close", "dclick"));
    EXPECT_FALSE(IsGuiEvent("main.caption", "click"));
    Sx<IQtmlTag> tag;
    EXPECT_TRUE(IsGuiEvent("main.caption.close", "click", tag));
    EXPECT_EQ(tag.Get(), FindTag("main.caption.close").Get());
    EXPECT_FALSE(IsGuiEvent("main.caption.close", "click"));
    // In a dialog it only reaches the dialog's poller; an unpolled event stays pending.
    OpenWindow(5, "dlg");
    Raise("dlg.caption.close");
    Pass();
    EXPECT_FALSE(TakeQuitFlag());
    Pass();
    EXPECT_TRUE(IsGuiEvent("dlg.caption.close", "click"));
    // Minimise outside window 0 is only an event.
    Raise("dlg.caption.minimize");
    Pass();
    EXPECT_EQ(GetPendingEvent().Get(), FindTag("dlg.caption.minimize").Get());
}

TEST_F(Input, TheHigherAnsweringWindowWins)
{
    StartMain(100, 100, 500, 300);
    OpenWindow(5, "dlg");
    Raise("dlg.caption.minimize");
    Raise("main.caption.minimize", "rclick");
    Pass();
    EXPECT_TRUE(IsGuiEvent("dlg.caption.minimize", "click"));
    // The lower one's event was taken in the pass and is gone.
    Pass();
    EXPECT_FALSE(GetPendingEvent());
}

TEST_F(Input, CaptionButtonsFollowTheMaximisedState)
{
    StartMain(100, 100, 500, 300);
    Pass();
    EXPECT_TRUE(FindTag("main.caption.maximize")->Visible());
    EXPECT_FALSE(FindTag("main.caption.restore")->Visible());
    Raise("main.caption.maximize");
    Pass();
    EXPECT_TRUE(GetWindow(0).maximised);
    EXPECT_FALSE(FindTag("main.caption.maximize")->Visible());
    EXPECT_TRUE(FindTag("main.caption.restore")->Visible());
    Raise("main.caption.restore");
    Pass();
    EXPECT_FALSE(GetWindow(0).maximised);
    EXPECT_EQ(RectOf(0), (QtmlRect{100, 100, 600, 400}));
}

TEST_F(Input, FindTagInWindowAndBinding)
{
    StartMain(100, 100, 500, 300);
    EXPECT_EQ(FindTagInWindow(0, "caption.close").Get(), FindTag("main.caption.close").Get());
    EXPECT_FALSE(FindTagInWindow(1, "caption.close"));
    EXPECT_FALSE(FindTagInWindow(-1, "caption.close"));
    EXPECT_EQ(FindTag(std::string("main")).Get(), GetWindowTag(0).Get());
    EXPECT_EQ(GetWindowTag(0)->windowIndex, 0);
}

TEST(DragTracker, CursorShapesForEdgeFlags)
{
    const std::pair<U32, S32> rows[] = {{12, 8}, {3, 8}, {6, 7}, {9, 7}, {8, 6}, {4, 5}, {2, 6}, {1, 5}, {10, 6}};
    for (const auto& [flags, shape] : rows) {
        (void)SetCursorShape(0);
        CDragTracker::ShowCursorForFlags(flags);
        EXPECT_EQ(SetCursorShape(-1), shape) << flags;
    }
    (void)SetCursorShape(0);
    CDragTracker::ShowCursorForFlags(16);
    CDragTracker::ShowCursorForFlags(0);
    EXPECT_EQ(SetCursorShape(-1), 0);
}

TEST_F(Input, TrackerBeginsOnlyOnAPress)
{
    CDragTracker tracker;
    S32 l = 10, t = 20, r = 110, b = 70;
    Press(50, 50);
    EXPECT_FALSE(tracker.Begin(&l, &t, &r, &b, 0));
    Tick(50, 50, 0);
    // Held, not pressed this tick: the cursor shows, nothing starts.
    (void)SetCursorShape(0);
    EXPECT_FALSE(tracker.Begin(&l, &t, &r, &b, 9));
    EXPECT_EQ(SetCursorShape(-1), 7);
    Release();
    Press(50, 50);
    EXPECT_TRUE(tracker.Begin(&l, &t, &r, &b, 9));
    Tick(80, 40, 0);
    EXPECT_TRUE(tracker.Update());
    EXPECT_EQ((QtmlRect{l, t, r, b}), (QtmlRect{40, 20, 110, 60}));
    Tick(80, 40, 0x2);
    EXPECT_TRUE(tracker.Update());
    EXPECT_FALSE(tracker.Update());
    // Crossed edges are allowed without a least size.
    Press(80, 40);
    EXPECT_TRUE(tracker.Begin(&l, &t, &r, &b, 8));
    Tick(300, 40, 0x2);
    EXPECT_TRUE(tracker.Update());
    EXPECT_EQ(l, 260);
}

// The main window's close box clicks once, in the tick that first shows its press when its
// release was read in the same input; a press and release read tick by tick click on the
// release's tick as every button does. Other buttons, and the close box of a window not on top,
// keep their press-then-release.
TEST_F(Input, TheMainCloseBoxClicksOnceEvenWhenItsReleaseIsReadAhead)
{
    // The caption buttons placed as the shipped window frame places them.
    std::string placed;
    for (const char* at : {"minimize r=-44", "maximize r=-23", "restore r=-23", "close r=-2"})
        placed += std::string("<state=") + at + " w=20 y=2 h=20>\n</state>\n";
    ASSERT_TRUE(Load(Theme + "<tag=window>\n<$caption>\n" + placed + "</$caption>\n</tag>\n" + Windows));
    (void)InitGuiWindowing(100, 100, 500, 300);
    BindWindowTag(FindTag("main"), 0);
    Pass();
    const auto centre = [](const char* path) {
        const QtmlRect r = FindTag(path)->rect;
        return std::pair<S32, S32>{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The events of each of three ticks after the input: "q" a quit, else the pending event's
    // path and name, "-" for none.
    const auto ticks = [&](const char* path, BIT oneRead) {
        const auto [x, y] = centre(path);
        std::string seen;
        for (int tick = 0; tick < 3; ++tick) {
            if (tick == 0 && oneRead) {
                source.SetCursor(x, y);
                (void)source.PushRecord(InputTest::MouseRecord(mouse, 0x1));
                (void)source.PushRecord(InputTest::MouseRecord(mouse, 0x2));
                CInput::Update();
            } else if (tick == 0) {
                Press(x, y);
            } else if (tick == 1 && !oneRead) {
                Release();
            } else {
                Tick(x, y);
            }
            Pass();
            std::string now = TakeQuitFlag() ? "q" : "";
            if (const Sx<IQtmlTag> e = GetPendingEvent()) {
                now += e->path + ":" + e->lastEvent;
                (void)IsGuiEvent(e->path, e->lastEvent);
            }
            seen += (now.empty() ? "-" : now) + " ";
        }
        return seen;
    };
    (void)TakeQuitFlag();
    EXPECT_EQ(ticks("main.caption.close", true), "qmain.caption.close:click - - ");
    // Once more: the first click's release left nothing armed.
    EXPECT_EQ(ticks("main.caption.close", true), "qmain.caption.close:click - - ");
    EXPECT_EQ(ticks("main.caption.close", false), "- qmain.caption.close:click - ");
    EXPECT_EQ(ticks("main.caption.maximize", true), "- main.caption.maximize:click - ");
    EXPECT_TRUE(GetWindow(0).maximised);
    EXPECT_EQ(ticks("main.caption.restore", true), "- main.caption.restore:click - ");
    OpenWindow(5, "dlg");
    Pass();
    EXPECT_EQ(ticks("main.caption.close", true), "- - - ");
    EXPECT_EQ(ticks("dlg.caption.close", true), "- dlg.caption.close:click - ");
}
