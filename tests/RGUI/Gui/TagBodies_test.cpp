// The class bodies that differ from the base: layouts of windows, buttons and conditionals,
// auto-size and extent scans, the update and dirty tests, icon and marker drawing, image input,
// item reports and insertion, and the scroll geometry.
#include "GuiFixture.h"

#include "Main/Engine/Render/CRender.h"
#include "RGUI/QtmlThemeEntry.h"
#include "RGUI/UList.h"
#include "RGUI/TagTree.h"
#include "RGUI/TestTag.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GuiTest;

namespace
{
// A child with a content extent and a dirty answer of the test's choosing.
struct Probe : TestTag
{
    // The two sizes are fixed at construction, while `dirty` starts false and can be flipped
    // between calls, so a test can tell whether an answer came from the child.
    Probe(S32 w, S32 h) : width(w), height(h) {}
    S32 ContentWidth() override { return width; }
    S32 ContentHeight() override { return height; }
    // Records the `deep` value of each call before answering, so a test can check both that the
    // child was asked and with which depth. An empty `asked` proves that the parent never
    // consulted it.
    BIT IsDirty(U32 deep) override
    {
        asked.push_back(deep);
        return dirty;
    }
    S32 width, height;
    BIT dirty = false;
    std::vector<U32> asked;
};

// Fixture that loads markup into a window, hangs probes into its tag tree and reads back what
// drawing queued in CRender. It owns the bitmaps made by `Bitmap()` and keeps the window alive
// through `main_`, so references from `Build` and `At` hold until the next `Reset` or `Build`.
class Bodies : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        CRender::Init();
    }
    void TearDown() override
    {
        // The GUI is reset before the bitmaps are destroyed, because theme entries inserted by a
        // test hold plain pointers to them. The renderer and the base fixture go last, in the
        // reverse of the order in `SetUp`.
        Reset();
        for (BITMAP* bitmap : bitmaps_)
            destroy_bitmap(bitmap);
        // The full redraw switch is not a member of the fixture, so it is put back here; otherwise
        // a test that turned it on would change how later ones draw.
        SetQtmlFullRedraw(false);
        CRender::Exit();
        Gui::TearDown();
    }
    // The markup's tags under the window "main".
    IQtmlTag& Build(const std::string& inner, const std::string& defs = "")
    {
        // `defs` goes ahead of the window, so a tag defined there is known by the time `inner`
        // uses it.
        EXPECT_TRUE(Load(Theme + defs + "<win=$main dw=512 dh=512>\n" + inner + "</win>\n"));
        main_ = CRavenGUI::FindTag("main");
        EXPECT_TRUE(main_);
        return *main_;
    }
    static IQtmlTag& At(IQtmlTag& root, const std::string& id)
    {
        IQtmlTag* tag = Find(root, id);
        EXPECT_NE(tag, nullptr) << id;
        return *tag;
    }
    // The parent's child list takes over the new probe, and the returned reference is good as long
    // as that list keeps it. The parent link is set by hand because appending is done directly on
    // the list. A probe added after `Lay` has not been laid out, which does not matter for its
    // fixed extents.
    Probe& AddProbe(IQtmlTag& to, S32 w, S32 h)
    {
        Probe* probe = new Probe(w, h);
        probe->parent = &to;
        to.children.Append(Sx<IQtmlTag>(probe));
        return *probe;
    }
    // Passes one rectangle twice, as four separate edges and as the closing rectangle argument. By
    // default the layout is forced; tests that want the tag to notice a change by itself pass
    // false.
    static void Lay(IQtmlTag& tag, QtmlRect r, U32 flags = 1, BIT force = true)
    {
        tag.Layout(r.left, r.top, r.right, r.bottom, flags, force, r);
    }
    // Makes a 32-bit bitmap of 4 by 4 pixels. The fixture keeps the pointer and destroys it in
    // `TearDown`, so callers must not.
    BITMAP* Bitmap()
    {
        bitmaps_.push_back(create_bitmap_ex(32, 4, 4));
        return bitmaps_.back();
    }
    struct Request
    {
        S32 kind, x1, y1, x2, y2;
        U32 colour;
        const BITMAP* bitmap;
        BIT operator==(const Request&) const = default;
    };
    // Copies the queued requests of one kind in queue order. The bitmap pointer is read only from
    // bitmap requests; other kinds get null in that place.
    static std::vector<Request> Requests(S32 kind)
    {
        std::vector<Request> out;
        for (U64 i = 0; i < CRender::RequestCount(); ++i)
            if (const RenderRequest& r = CRender::Requests()[i]; S32(r.kind) == kind)
                out.push_back({kind, r.x1, r.y1, r.x2, r.y2, r.colour, r.kind == CRender::KindBitmap ? r.bitmap : nullptr});
        return out;
    }

    Sx<IQtmlTag> main_;
    std::vector<BITMAP*> bitmaps_;
};
} // namespace

// ---- Layout and extents ----------------------------------------------------------------------

TEST_F(Bodies, WindowsTakeTheirRectangleAndSizeByTheirExpanders)
{
    IQtmlTag& win = Build("<exp=a x=0 y=0 w=200 h=20>\n</exp>\n<exp=b x=0 y=0 w=250 h=40>\n</exp>\n"
                          "<exp=c x=0 y=0 w=10 h=10 yonly>\n</exp>\n");
    Lay(win, {10, 20, 310, 120}, 1);
    EXPECT_EQ(win.rect, (QtmlRect{10, 20, 310, 120}));
    // No expander has a child yet, so there is nothing to measure and the result is 0.
    EXPECT_EQ(win.AutoSizeX(), 0);
    // The window is 300 by 100 here. The probe in "c" is far wider than the others, so a width
    // scan that wrongly counted it would give 900 + 300 - 10 = 1190 instead of 200.
    AddProbe(At(win, "a"), 100, 30);
    AddProbe(At(win, "b"), 120, 50);
    AddProbe(At(win, "c"), 900, 900);
    // 100 + 300 - 200 and 120 + 300 - 250: the larger; the "yonly" one takes no part.
    EXPECT_EQ(win.AutoSizeX(), 200);
    // 30 + 100 - 20, 50 + 100 - 40 and 900 + 100 - 10.
    EXPECT_EQ(win.AutoSizeY(), 990);
    // An invisible expander is not asked.
    At(win, "c").Visible() = false;
    // With "c" hidden, the other two agree: 30 + 100 - 20 and 50 + 100 - 40 are both 110.
    EXPECT_EQ(win.AutoSizeY(), 110);
}

// Runs the same two extents, 40 and 30, through several values of `xrule`. Rules 0 and 1 give the
// larger, rule 2 the smaller, rules 3 and 4 the sum of 70, and 9, which is no known rule, leaves
// the earlier extra untouched.
TEST_F(Bodies, ResizersFoldTheirExpandersByTheirRules)
{
    struct Row
    {
        S32 rule, extra;
    };
    // Expanders of 40 and 30 in a resizer 50 wide whose extra was 7.
    const Row rows[] = {{0, 40}, {1, 40}, {2, 30}, {3, 70}, {4, 70}, {9, 7}};
    for (const Row& row : rows) {
        // Every round loads a window with the same name, so the previous one has to be gone first.
        Reset();
        IQtmlTag& win = Build("<rsz=r x=0 y=0 w=50 h=10 xrule=" + std::to_string(row.rule) +
                              ">\n<exp=a>\n</exp>\n<exp=b>\n</exp>\n</rsz>\n");
        IQtmlTag& rsz = At(win, "r");
        // The type is asserted before the static_cast on the next line, which does no check of its
        // own.
        ASSERT_TRUE(rsz.IsTrsz());
        ASSERT_EQ(static_cast<Trsz&>(rsz).xrule, row.rule);
        Lay(win, {0, 0, 500, 500});
        AddProbe(At(win, "a"), 40, 1);
        AddProbe(At(win, "b"), 30, 1);
        // A start value that no rule produces from 40 and 30 shows whether the scan wrote the
        // field at all.
        rsz.extraWidth = 7;
        // The return value stays 0 even though the scan worked: a resizer hands over its result
        // through `extraWidth`.
        EXPECT_EQ(rsz.AutoSizeX(), 0);
        EXPECT_EQ(rsz.extraWidth, row.extra) << row.rule;
    }
    // A resizer answers no scan itself: a window holding one finds nothing.
    Reset();
    IQtmlTag& holder = Build("<rsz=r x=0 y=0 w=50 h=10>\n<exp=a>\n</exp>\n</rsz>\n");
    Lay(holder, {0, 0, 500, 500});
    AddProbe(At(holder, "a"), 40, 1);
    EXPECT_EQ(holder.AutoSizeX(), 0);
    // Rule 4 never goes below the own width.
    Reset();
    IQtmlTag& win = Build("<rsz=r x=0 y=0 w=50 h=10 xrule=4>\n<exp=a>\n</exp>\n</rsz>\n");
    Lay(win, {0, 0, 500, 500});
    // An extent of 20 is below the resizer's width of 50, so rule 4 must lift it to 50. In the
    // table above the sum of 70 was already past that limit, so it did not show there.
    AddProbe(At(win, "a"), 20, 1);
    (void)At(win, "r").AutoSizeX();
    EXPECT_EQ(At(win, "r").extraWidth, 50);
    // The 100 equals the resizer's own width of 50 plus the extra of 50.
    EXPECT_EQ(At(win, "r").ContentWidth(), 100);
}

TEST_F(Bodies, ExpandersAnswerOnlyForTheirFirstChild)
{
    IQtmlTag& win = Build("<exp=a x=0 y=0 w=10 h=10>\n</exp>\n<exp=b xonly>\n</exp>\n");
    Lay(win, {0, 0, 100, 100});
    S32 extent = 5;
    BIT found = false;
    // No child: nothing.
    At(win, "a").ScanExtentX(1, extent, found, false, 0);
    // `found` is what tells a caller whether `extent` means anything; here it stays false and the
    // starting 5 is no result.
    EXPECT_FALSE(found);
    AddProbe(At(win, "a"), 40, 8);
    AddProbe(At(win, "a"), 99, 99);
    // The second probe, 99 wide, must not count, so the answer is the first one's 40.
    At(win, "a").ScanExtentX(1, extent, found, false, 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(extent, 40);
    // Relative, a negative result is 0.
    extent = 0, found = false;
    // The first child is 8 high, so an offset of -50 takes the relative result below zero, where
    // it is cut off.
    At(win, "a").ScanExtentY(0, extent, found, true, -50);
    EXPECT_EQ(extent, 0);
    // "xonly" takes no part in height scans.
    AddProbe(At(win, "b"), 1, 1);
    // `found` is cleared again, and "b" now has a child, so a false answer can come only from
    // "xonly" and not from an empty expander.
    found = false;
    At(win, "b").ScanExtentY(1, extent, found, false, 0);
    EXPECT_FALSE(found);
}

TEST_F(Bodies, ButtonChildrenReachToTheParentsEdges)
{
    // The same rule is checked for a check box and a radio button, each with its own offset. A
    // child starts at its button's left and top edge, but its right and bottom come from the
    // window: "in" spans 10 to 200, although its button ends at 30.
    IQtmlTag& win = Build("<check=c x=10 y=10 w=20 h=20>\n<div=in>\n</div>\n</check>\n"
                          "<radio=r x=5 y=6 w=7 h=8>\n<div=in2>\n</div>\n</radio>\n");
    Lay(win, {0, 0, 200, 100});
    EXPECT_EQ(At(win, "c").rect, (QtmlRect{10, 10, 30, 30}));
    EXPECT_EQ(At(win, "in").rect, (QtmlRect{10, 10, 200, 100}));
    EXPECT_EQ(At(win, "in2").rect, (QtmlRect{5, 6, 200, 100}));
}

TEST_F(Bodies, ConditionalsMoveTheirChildrenAway)
{
    // The markup's "7,3" is a register number and the value it must hold for the children to be
    // shown.
    IQtmlTag& win = Build("<if=f x=0 y=0 w=50 h=50 state=7,3>\n<div=in>\n</div>\n</if>\n");
    Tif& tif = As<Tif>(&At(win, "f"));
    ASSERT_EQ(tif.stateRegister, 7);
    ASSERT_EQ(tif.stateValue, 3);
    // Flags 0 only clears the forced flag.
    tif.layoutForced = true;
    Lay(tif, {0, 0, 100, 100}, 0);
    EXPECT_FALSE(tif.layoutForced);
    // With flags 0 the child was not laid out at all, so its edge still holds the "not set" mark.
    EXPECT_EQ(At(win, "in").rect.left, QtmlExprNotSet);

    (void)CRavenGUI::SetGuiState(7, 3);
    // This layout is not forced. The tag sees that register 7 holds 3 and places the child in its
    // 50 by 50 area.
    Lay(win, {0, 0, 100, 100}, 1, false);
    EXPECT_EQ(At(win, "in").rect, (QtmlRect{0, 0, 50, 50}));
    EXPECT_FALSE(tif.layoutMismatch);
    (void)CRavenGUI::SetGuiState(7, 4);
    // The rectangle is the same as before and nothing is forced, so the changed register alone
    // must trigger the move. All four edges get the same far-off coordinate, which leaves the
    // child with no area.
    Lay(win, {0, 0, 100, 100}, 1, false);
    EXPECT_EQ(At(win, "in").rect, (QtmlRect{-32768, -32768, -32768, -32768}));
    EXPECT_TRUE(tif.layoutMismatch);
    (void)CRavenGUI::SetGuiState(7, 0);
}

// ---- Update and dirty tests ------------------------------------------------------------------

TEST_F(Bodies, TheFirstConditionalUpdateIsAChange)
{
    // The tag matches while register 7 holds 0, which is why tests that change this register set
    // it back at their end.
    IQtmlTag& win = Build("<if=f state=7,0>\n</if>\n");
    Tif& tif = As<Tif>(&At(win, "f"));
    tif.Update(true);
    // A match is stored as 0 or 1, so -4 differs from either and the next comparison has to see a
    // change.
    tif.lastMatch = -4;
    tif.redrawCountdown = 0;
    EXPECT_TRUE(tif.IsDirty(0));
    EXPECT_EQ(tif.lastMatch, -4); // the dirty test stores nothing
    // Unlike the dirty test, the update stores the new match, 1, and restarts the countdown at 3.
    // The second update below then finds nothing new and leaves the countdown at 0.
    tif.Update(false);
    EXPECT_EQ(tif.redrawCountdown, 3);
    EXPECT_EQ(tif.lastMatch, 1);
    tif.redrawCountdown = 0;
    tif.Update(false);
    EXPECT_EQ(tif.redrawCountdown, 0);
    EXPECT_FALSE(tif.IsDirty(0));
    (void)CRavenGUI::SetGuiState(7, 5);
    // The register now holds 5 instead of 0, so the match goes from 1 to 0. Losing the match
    // counts as a change just as gaining it does.
    EXPECT_TRUE(tif.IsDirty(0));
    tif.Update(false);
    EXPECT_EQ(tif.lastMatch, 0);
    (void)CRavenGUI::SetGuiState(7, 0);
}

TEST_F(Bodies, WhoAnswersTheDirtyTest)
{
    // The "next" tag becomes a child of the table beside the cell, not a parent of what follows
    // it. The asserts below pin this, as the later steps reach it by index 1.
    IQtmlTag& win = Build("<table=t tw=10 th=10,10>\n<div=cell>\n</div>\n<next/>\n</table>\n<item=i>\n</item>\n"
                          "<box=c>\n</box>\n",
                          "<tag=box>\n<div>\n</div>\n</tag>\n");
    IQtmlTag& table = At(win, "t");
    ASSERT_EQ(table.children.Size(), 2u);
    ASSERT_TRUE(table.children.At(1)->IsTnext());
    ASSERT_TRUE(At(win, "c").IsTcustom());
    // A custom tag's use redraws when a child would, and is never dirty itself.
    IQtmlTag& custom = At(win, "c");
    Probe& inCustom = AddProbe(custom, 0, 0);
    custom.Update(true);
    custom.redrawCountdown = 0;
    inCustom.dirty = true;
    custom.changed = true;
    EXPECT_FALSE(custom.IsDirty(0));
    // Also shows that the forced update above did not ask the child.
    EXPECT_TRUE(inCustom.asked.empty());
    // An unforced update asks the child with a shallow 0, and its answer restarts the countdown.
    custom.Update(false);
    EXPECT_EQ(custom.redrawCountdown, 3);
    EXPECT_EQ(inCustom.asked, (std::vector<U32>{0}));
    // Neither a change nor a dirty child makes an item dirty.
    Probe& inItem = AddProbe(At(win, "i"), 0, 0);
    inItem.dirty = true;
    At(win, "i").changed = true;
    EXPECT_FALSE(At(win, "i").IsDirty(1));
    EXPECT_TRUE(inItem.asked.empty());
    // A next tag answers nothing to a shallow test, even when it changed itself.
    IQtmlTag& next = *table.children.At(1);
    next.changed = true;
    Probe& one = AddProbe(next, 0, 0);
    EXPECT_FALSE(next.IsDirty(0));
    EXPECT_TRUE(one.asked.empty());
    // The true comes from the tag's own change, since the probe is still clean. The child is asked
    // all the same, and with 0 rather than the 1 that was passed in.
    EXPECT_TRUE(next.IsDirty(1));
    EXPECT_EQ(one.asked, (std::vector<U32>{0}));
    next.changed = false;
    next.Update(true);
    EXPECT_FALSE(next.IsDirty(1));
    // Its update redraws when a child would.
    one.dirty = true;
    next.redrawCountdown = 0;
    // Here `changed` is clear, so the dirty child is the reason for the restart.
    next.Update(false);
    EXPECT_EQ(next.redrawCountdown, 3);

    // A table passes the deep value down.
    Probe& cell = AddProbe(table, 0, 0);
    table.Update(true);
    // The probe under "next" is cleaned first; otherwise the deep test of the table would reach it
    // and answer true.
    one.dirty = false;
    EXPECT_FALSE(table.IsDirty(1));
    EXPECT_EQ(cell.asked, (std::vector<U32>{1}));
    // An item standing for no entry redraws at every update.
    Titem& item = As<Titem>(&At(win, "i"));
    item.Update(true);
    item.redrawCountdown = 0;
    item.Update(false);
    // The probe under the item is still dirty, so a countdown of 0 shows that an item's update
    // takes no notice of its child.
    EXPECT_EQ(item.redrawCountdown, 0);
    item.itemIndex = -2;
    item.Update(false);
    EXPECT_EQ(item.redrawCountdown, 3);
}

TEST_F(Bodies, ListsRedrawWhenTheirLayoutValuesMove)
{
    IQtmlTag& win = Build("<multi=m x=0 y=0 w=100 h=100>\n</multi>\n<tree=t x=0 y=0 w=100 h=100>\n</tree>\n");
    Tmulti& multi = As<Tmulti>(&At(win, "m"));
    multi.Update(true);
    // The forced update has brought the copies up to date, so from here a dirty answer can come
    // only from a value the test moves.
    multi.redrawCountdown = 0;
    EXPECT_FALSE(multi.IsDirty(0));
    multi.templateIndex = 3;
    EXPECT_TRUE(multi.IsDirty(0));
    EXPECT_EQ(multi.lastTemplateIndex, 0); // the dirty test does not refresh the copies
    multi.Update(false);
    EXPECT_EQ(multi.redrawCountdown, 3);
    EXPECT_EQ(multi.lastTemplateIndex, 3);
    EXPECT_FALSE(multi.IsDirty(0));
    // A passive list answers clean although `scrollY` has moved away from its copy.
    multi.passive = true;
    multi.scrollY = 9;
    EXPECT_FALSE(multi.IsDirty(0));
    // The copies follow on every update, forced or passive.
    multi.Update(true);
    EXPECT_EQ(multi.lastScrollY, 9);
    multi.passive = false;

    Ttree& tree = As<Ttree>(&At(win, "t"));
    tree.Update(true);
    // The tree's content height is compared in the same way, against the copy taken by the update
    // just before.
    tree.contentHeight = 500;
    EXPECT_TRUE(tree.IsDirty(0));
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST_F(Bodies, IconsPickTheirCellsFrame)
{
    // The index "2,1" picks column 2 of row 1. With 8 columns that is cell 1 * 8 + 2 = 10, and the
    // expected frames fit four to a cell: 10 * 4 = 40 plus the state.
    IQtmlTag& win = Build("<icon=i x=3 y=4 w=16 h=16 index=2,1/>\n<icon=e x=0 y=0 w=16 h=16/>\n");
    QtmlThemeEntry image;
    image.kind = QtmlEntryImage;
    image.number = 8; // columns
    for (int k = 0; k < 64; ++k)
        image.stateImages.push_back(Bitmap());
    QtmlThemeEntry colours;
    colours.kind = QtmlEntryColour;
    colours.backColours = {0xFF000010, 0xFF000011};
    colours.foreColours = {0xFF000020, 0xFF000021, 0xFF000022};
    QtmlThemeEntry empty;
    empty.kind = QtmlEntryColour;
    (void)(CRavenGUI::InsertThemeEntry("icons", 0, image, false, CRavenGUI::QtmlDefault::None));
    (void)(CRavenGUI::InsertThemeEntry("cols", 0, colours, false, CRavenGUI::QtmlDefault::None));
    (void)(CRavenGUI::InsertThemeEntry("none", 0, empty, false, CRavenGUI::QtmlDefault::None));
    Ticon& icon = As<Ticon>(&At(win, "i"));
    (void)icon.id.Parse("icons", QtmlRefImage);
    (void)icon.color.Parse("cols", QtmlRefColour);
    Lay(win, {0, 0, 100, 100});
    struct Row
    {
        S32 state, visual;
        U32 frame, fore, back;
    };
    // A `state` of -1 leaves the choice to `visualState`, and if that is -1 too, state 0 is used.
    // In the last row `state` 2 wins over a visual state of 1, giving frame 42. There are just two
    // back colours, so state 2 gets the first of them.
    const Row rows[] = {
        {-1, 1, 41, 0xFF000021, 0xFF000011},
        {-1, -1, 40, 0xFF000020, 0xFF000010},
        {2, 1, 42, 0xFF000022, 0xFF000010},
    };
    for (const Row& row : rows) {
        // A new frame starts with an empty queue, so the counts below belong to this row alone.
        CRender::BeginFrame();
        icon.state = row.state;
        icon.visualState = row.visual;
        // The icon draws only while its countdown runs, so it is set anew for each row.
        icon.redrawCountdown = 3;
        icon.Draw({0, 0, 100, 100}, true);
        const std::vector<Request> drawn = Requests(CRender::KindBitmap);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].bitmap, image.stateImages[row.frame]);
        EXPECT_EQ(drawn[0].colour, row.fore);
        EXPECT_EQ(drawn[0].x1, 3);
        EXPECT_EQ(drawn[0].y1, 4);
        EXPECT_EQ(Requests(CRender::KindSetDrawColor).front().colour, row.back);
    }
    // Out of countdown nothing is queued, unless everything is redrawn.
    CRender::BeginFrame();
    icon.redrawCountdown = 0;
    icon.Draw({0, 0, 100, 100}, true);
    EXPECT_TRUE(Requests(CRender::KindBitmap).empty());
    // The switch stays on to the end of the test, so the empty results further down come from
    // missing colours, missing frames or the clip, and not from a countdown of 0.
    SetQtmlFullRedraw(true);
    icon.Draw({0, 0, 100, 100}, true);
    EXPECT_EQ(Requests(CRender::KindBitmap).size(), 1u);
    // Empty colour lists or no frames draw nothing, and do not fail.
    CRender::BeginFrame();
    Ticon& bare = As<Ticon>(&At(win, "e"));
    (void)bare.color.Parse("none", QtmlRefColour);
    bare.Draw({0, 0, 100, 100}, true);
    (void)bare.color.Parse("cols", QtmlRefColour);
    (void)bare.id.Parse("cols", QtmlRefImage);
    bare.Draw({0, 0, 100, 100}, true);
    EXPECT_TRUE(Requests(CRender::KindBitmap).empty());
    // An empty clip ends the draw.
    CRender::BeginFrame();
    // Left and right are both 10, so the clip has height but no width.
    icon.Draw({10, 10, 10, 20}, true);
    EXPECT_TRUE(Requests(CRender::KindBitmap).empty());
}

// A tree remembers the last two heights at which it drew its marker. Each draw first paints over
// those places in the erase colour, the latest first, and then draws the new line.
TEST_F(Bodies, MarkersEraseTheirTwoEarlierPlaces)
{
    IQtmlTag& win = Build("<tree=t x=0 y=0 w=100 h=200>\n</tree>\n<multi=m x=0 y=0 w=100 h=200>\n</multi>\n");
    Lay(win, {0, 0, 300, 300});
    Ttree& tree = As<Ttree>(&At(win, "t"));
    // A colour used nowhere else tells erasing lines from marker lines.
    tree.markerEraseColour = 0xFF112233;
    using Line = std::array<S32, 5>;
    const auto lines = [] {
        std::vector<Line> out;
        // The colour is cast to S32 so that it fits the array with the coordinates; the expected
        // values use the same cast.
        for (const Request& r : Requests(CRender::KindLine))
            out.push_back({r.x1, r.y1, r.x2, r.y2, S32(r.colour)});
        return out;
    };
    // Starts a new frame for each draw, so the lines returned are from that draw alone.
    const auto draw = [&](IQtmlTag& tag) {
        CRender::BeginFrame();
        tag.Draw({0, 0, 300, 300}, true);
        return lines();
    };
    EXPECT_TRUE(draw(tree).empty());
    tree.markerX = 4, tree.markerY = 10;
    // Nothing was drawn before, so nothing is erased. The line runs from the marker's x to 99, the
    // last column of a tree 100 wide.
    EXPECT_EQ(draw(tree), (std::vector<Line>{{4, 10, 99, 10, S32(0xFF000000)}}));
    tree.markerY = 30;
    tree.markerFlags = 8;
    // The old place at 10 is erased before the new line at 30 is drawn. With flag 8 the marker is
    // white instead of black.
    EXPECT_EQ(draw(tree), (std::vector<Line>{{4, 10, 99, 10, S32(0xFF112233)}, {4, 30, 99, 30, S32(0xFFFFFFFF)}}));
    tree.markerY = 50;
    tree.markerFlags = 0;
    EXPECT_EQ(draw(tree), (std::vector<Line>{{4, 30, 99, 30, S32(0xFF112233)},
                                             {4, 10, 99, 10, S32(0xFF112233)},
                                             {4, 50, 99, 50, S32(0xFF000000)}}));
    // Without a marker the history stays and nothing is erased.
    tree.markerX = -1;
    EXPECT_TRUE(draw(tree).empty());
    // The newest height comes first: 50, then 30. The 10 has dropped out after its second erasing.
    EXPECT_EQ(tree.drawnMarkerY, (std::array<S32, 2>{50, 30}));

    // A list's marker is vertical, 16 high without rows.
    Tmulti& multi = As<Tmulti>(&At(win, "m"));
    multi.markerX = 20, multi.markerY = 5;
    // Both ends count, so 16 pixels from 5 end at 5 + 16 - 1 = 20.
    EXPECT_EQ(draw(multi), (std::vector<Line>{{20, 5, 20, 20, S32(0xFF000000)}}));
}

// ---- Input -----------------------------------------------------------------------------------

TEST_F(Bodies, ImagesTakeTheStateWithoutNarrowingTheClip)
{
    IQtmlTag& win = Build("<img=g x=10 y=10 w=5 h=5/>\n<bmp=b x=0 y=0 w=5 h=5/>\n");
    Lay(win, {0, 0, 100, 100});
    IQtmlTag& img = At(win, "g");
    QtmlRect clip{0, 0, 100, 100};
    (void)img.HandleInput(true, clip, 2, nullptr);
    EXPECT_EQ(clip, (QtmlRect{0, 0, 100, 100}));
    EXPECT_EQ(img.visualState, 2);
    EXPECT_TRUE(img.hovered);
    // A forced state takes precedence: the call passes 2 and the image ends up with 1.
    img.forcedVisualState = 1;
    (void)img.HandleInput(false, clip, 2, nullptr);
    EXPECT_EQ(img.visualState, 1);
    EXPECT_FALSE(img.hovered);
    // An empty clip: nothing, and never passive.
    QtmlRect none{5, 5, 5, 9};
    // Set to 0 so that the 3 passed with the empty clip would show if it were stored.
    img.visualState = 0;
    EXPECT_FALSE(img.HandleInput(true, none, 3, nullptr));
    EXPECT_EQ(img.visualState, 0);
    EXPECT_FALSE(img.passive);

    // A bitmap with a live sprite keeps redrawing.
    Tbmp& bmp = As<Tbmp>(&At(win, "b"));
    bmp.bitmapChanged = false;
    (void)bmp.HandleInput(true, clip, 0, nullptr);
    // Handling input does not raise the flag, and without it the unforced update below leaves the
    // countdown at 0. Setting it makes the next update restart the count.
    EXPECT_FALSE(bmp.bitmapChanged);
    bmp.Update(true);
    bmp.redrawCountdown = 0;
    bmp.Update(false);
    EXPECT_EQ(bmp.redrawCountdown, 0);
    bmp.bitmapChanged = true;
    bmp.Update(false);
    EXPECT_EQ(bmp.redrawCountdown, 3);
}

// ---- Lists -----------------------------------------------------------------------------------

namespace
{
// The callback is a plain function with no room for a test's own data, so it collects here. The
// vector outlives a test and has to be cleared before each count.
std::vector<U32> reported;
void Report(Sx<UList>&, U32 index) { reported.push_back(index); }
} // namespace

TEST_F(Bodies, ItemReportsSkipBranches)
{
    IQtmlTag& win = Build("<multi=m>\n</multi>\n<tree=t>\n</tree>\n");
    Tmulti& multi = As<Tmulti>(&At(win, "m"));
    Sx<UList> list(new UList());
    Sx<UList> branch(new UList());
    Sx<UList> a(new UList()), b(new UList());
    // The second argument makes this entry a branch, the kind that `ReportItems` passes over.
    list->AddChild(branch, true);
    list->AddChild(a);
    list->AddChild(b);
    reported.clear();
    multi.ReportItems({branch, a, b});
    EXPECT_TRUE(reported.empty()); // no callback
    // Slot 1 is the callback that item reports go to. Of the three entries given, the branch is
    // left out and two reports remain.
    multi.listCallbacks[1] = &Report;
    multi.ReportItems({branch, a, b});
    EXPECT_EQ(reported.size(), 2u);

    // Insertion at a position, then reported when asked; beyond the list it appends.
    Ttree& tree = As<Ttree>(&At(win, "t"));
    tree.listCallbacks[1] = &Report;
    Sx<UList> c(new UList()), d(new UList());
    reported.clear();
    // Both items go in at position 1 in their given order, making branch, c, d, a, b. The callback
    // is set, so the lack of reports is due to the final false.
    tree.InsertItems({c, d}, list, 1, false);
    EXPECT_TRUE(reported.empty());
    ASSERT_EQ(list->CountEntries(), 5u);
    EXPECT_EQ(list->GetEntry(1).Get(), c.Get());
    EXPECT_EQ(list->GetEntry(2).Get(), d.Get());
    Sx<UList> e(new UList());
    // Position 99 is past the five entries, so the item lands at index 5.
    tree.InsertItems({e}, list, 99, true);
    EXPECT_EQ(list->GetEntry(5).Get(), e.Get());
    EXPECT_EQ(reported.size(), 1u);
    list->Clear();
}

// ---- Scrolling -------------------------------------------------------------------------------

TEST(ScrollGeometry, SmoothScrollStep)
{
    S32 target = 0;
    F64 speed = 4.0;
    EXPECT_EQ(SmoothScrollStep(0, target, speed), 1);
    EXPECT_EQ(target, 4);
    EXPECT_EQ(speed, 4.5);
    // A target reached gives the current value.
    target = 10, speed = 0.0;
    EXPECT_EQ(SmoothScrollStep(10, target, speed), 10);
    EXPECT_EQ(speed, 0.5);
    // The remainder adds one more step downwards: 100 - 6 - 1 = 93.
    target = 0, speed = -4.0;
    // (-4 - 100) / 16: quotient -6, remainder -8.
    EXPECT_EQ(SmoothScrollStep(100, target, speed), 93);
    EXPECT_EQ(speed, -4.5);
}

// In the first case the thumb's centre can travel from 5 to 94, which is 89 pixels. Value 50 of
// 100 lies at 44.5, cut to 44.
TEST(ScrollGeometry, ThumbsAndFills)
{
    // lo = 0 + 5, hi = 100 - 5 - 1.
    EXPECT_EQ(ScrollThumbCentre(0, 100, 50, 0, 100, 10), 5 + 44);
    // The inverse mapping: the ends of that travel, 5 and 94, give the ends of the range, and
    // positions outside it are clamped.
    EXPECT_EQ(ScrollValueAt(0, 100, 0, 100, 10, 5), 0);
    EXPECT_EQ(ScrollValueAt(0, 100, 0, 100, 10, 94), 100);
    EXPECT_EQ(ScrollValueAt(0, 100, 0, 100, 10, 500), 100);
    EXPECT_EQ(ScrollValueAt(0, 100, 0, 100, 10, -50), 0);
    // Near the end the thumb is pulled back to end at the track end.
    EXPECT_EQ(ScrollThumbSpan(0, 100, 95, 20, 10, 110), (ScrollSpan{10, 90, 110, 110, 1}));
    // A range of 1000 on 100 pixels makes 10 values a pixel, the last number of the result, so a
    // page of 100 gives a thumb of 10 pixels.
    EXPECT_EQ(ScrollThumbSpan(0, 1000, 0, 100, 0, 100), (ScrollSpan{0, 0, 10, 100, 10}));
    // 50 of 200 is a quarter of the 100 pixels, so the boundary lies at 10 + 25 = 35. With the
    // flag set the boundary stays there, but the span runs from it to the end. A value above the
    // maximum fills the whole bar.
    EXPECT_EQ(BarFillSpan(50, 200, 10, 110, false), (BarFillExtent{10, 10, 35, 110}));
    EXPECT_EQ(BarFillSpan(50, 200, 10, 110, true), (BarFillExtent{10, 35, 110, 110}));
    EXPECT_EQ(BarFillSpan(900, 200, 10, 110, false), (BarFillExtent{10, 10, 110, 110}));
    // Zero ranges, spans, tracks and maxima give a value, never a fault.
    EXPECT_EQ(ScrollThumbCentre(5, 5, 5, 0, 100, 10), 5);
    // Here lo is 0 + 5 and hi is 11 - 5 - 1 = 5, so the thumb has no travel to divide by and the
    // result is the minimum.
    EXPECT_EQ(ScrollValueAt(0, 100, 0, 11, 10, 3), 0);
    // With an empty range the thumb covers the whole track, and the values per pixel are 0.
    EXPECT_EQ(ScrollThumbSpan(5, 5, 5, 1, 0, 100), (ScrollSpan{0, 0, 100, 100, 0}));
    EXPECT_EQ(ScrollThumbSpan(0, 100, 5, 1, 7, 7), (ScrollSpan{7, 7, 7, 7, 0}));
    EXPECT_EQ(BarFillSpan(5, 0, 0, 100, false), (BarFillExtent{0, 0, 0, 100}));
    EXPECT_EQ(ScrollThumbCentre(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, -1),
              ScrollThumbCentre(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, -1));
}

TEST_F(Bodies, CellSetters)
{
    IQtmlTag& win = Build("<rect=r/>\n<rectfill=f/>\n<text=t/>\n");
    Trect& rect = As<Trect>(&At(win, "r"));
    // A new tag carries the "no override" mark until a colour is set.
    EXPECT_EQ(rect.colorOverride, QtmlNoColourOverride);
    rect.SetColor(0xFF123456);
    EXPECT_EQ(rect.colorOverride, 0xFF123456u);
    Trectfill& fill = As<Trectfill>(&At(win, "f"));
    fill.SetColor(0xFF654321);
    // The colour and the 64-bit value are kept apart; the checks come after both calls to show
    // that the second leaves the first alone.
    fill.SetColorValue(0x1122334455667788ULL);
    EXPECT_EQ(fill.colorOverride, 0xFF654321u);
    EXPECT_EQ(fill.colorValue, 0x1122334455667788ULL);
    Ttext& text = As<Ttext>(&At(win, "t"));
    EXPECT_EQ(text.contrastColour, 0xFF000000u);
    text.SetContrastColor(0xFFFFFFFF);
    EXPECT_EQ(text.contrastColour, 0xFFFFFFFFu);
}
