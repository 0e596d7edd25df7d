// Multi-column lists and trees built from inline markup: their attributes, the templates a clone
// takes from its items and the places the layout gives the rows (here the markup's own children,
// standing in for the rows the list binding copies from the templates).
#include "RGUI/TQtmlTags.h"

#include "ListTagFixture.h"
#include "RGUI/CRavenGUI.h"
#include "TagTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// ---- Trees -------------------------------------------------------------------------------------

TEST_F(ListTagTest, TreeAttributes)
{
    // Five trees differ in one attribute or two. indent takes an expression: 3*4 gives 12 and 0-5
    // gives -5, which is refused in favour of the default 16, while an explicit 0 is kept. The
    // value of special is matched with its case, so "Music" leaves music mode off.
    const Sx<IQtmlTag> win = Build("<win=w>\n<tree=plain>\n</tree>\n<tree=flat indent=0>\n</tree>\n"
                                   "<tree=neg indent=0-5>\n</tree>\n<tree=sum indent=3*4 bgcolor=list.bg2 special=music>\n"
                                   "</tree>\n<tree=other bgcolor=no.such special=Music>\n</tree>\n</win>\n");
    ASSERT_TRUE(win);
    struct Row
    {
        const char* id;
        S32 indent;
        BIT music;
    };
    for (const Row& row : {Row{"plain", 16, false}, Row{"flat", 0, false}, Row{"neg", 16, false},
                           Row{"sum", 12, true}, Row{"other", 16, false}}) {
        Ttree& tree = As<Ttree>(Find(*win, row.id));
        EXPECT_TRUE(tree.IsTtree()) << row.id;
        EXPECT_EQ(tree.indent, row.indent) << row.id;
        EXPECT_EQ(tree.music, row.music) << row.id;
        // No layout has run on this tree yet, so both content sizes still hold their starting
        // value of 1 and the search for its scroll bars is still pending.
        EXPECT_EQ(tree.contentWidth, 1);
        EXPECT_EQ(tree.contentHeight, 1);
        EXPECT_TRUE(tree.barsPending);
    }
    EXPECT_EQ(As<Ttree>(Find(*win, "sum")).markerEraseColour, ListBg);
    // Without the attribute, or with an unknown name, the default entry's first background.
    const std::vector<U32>& fallback = CRavenGUI::GetThemeEntry(U32(CRavenGUI::GetDefaultColourIndex())).backColours;
    // A theme entry may come without backgrounds, so the expected colour needs its own fallback
    // before element 0 is read.
    const U32 expected = fallback.empty() ? 0xFF202020 : fallback[0];
    EXPECT_EQ(As<Ttree>(Find(*win, "plain")).markerEraseColour, expected);
    EXPECT_EQ(As<Ttree>(Find(*win, "other")).markerEraseColour, expected);
}

TEST_F(ListTagTest, TreeTemplates)
{
    // The order of the items decides their role. "columns" and then "folder" are taken as special
    // templates when they lead the list; in "late" the folder follows the ordinary item "a" and so
    // counts as one more row template. The $ prefix makes no difference here: $folder in "all" and
    // folder in "nocols" are both recognised.
    const Sx<IQtmlTag> win = Build(
        "<win=w>\n"
        "<tree=all>\n<item=columns>\n</item>\n<item=$folder h=18>\n</item>\n<item=a>\n</item>\n<item=b>\n</item>\n"
        "</tree>\n"
        "<tree=nocols>\n<item=folder>\n</item>\n<item=a>\n</item>\n</tree>\n"
        "<tree=late>\n<item=a>\n</item>\n<item=folder>\n</item>\n</tree>\n"
        "<tree=empty>\n</tree>\n</win>\n");
    ASSERT_TRUE(win);
    // The markup-built tree keeps its items as children.
    EXPECT_EQ(Find(*win, "all")->children.Size(), 4u);
    // Cloning is the step that sorts the items into templates. The clone ends with no children,
    // which leaves its child list free for rows, while the markup-built source still has its four.
    const Sx<IQtmlTag> live = win->Clone(nullptr);

    Ttree& all = As<Ttree>(Find(*live, "all"));
    EXPECT_EQ(all.children.Size(), 0u);
    ASSERT_TRUE(all.columnTemplate);
    EXPECT_EQ(all.columnTemplate->tagId, "columns");
    ASSERT_TRUE(all.folderTemplate);
    EXPECT_TRUE(all.folderTemplate->IsTitem());
    EXPECT_EQ(Ids(all.rowTemplates), (std::vector<std::string>{"a", "b"}));

    Ttree& nocols = As<Ttree>(Find(*live, "nocols"));
    EXPECT_FALSE(nocols.columnTemplate);
    EXPECT_TRUE(nocols.folderTemplate);
    EXPECT_EQ(Ids(nocols.rowTemplates), (std::vector<std::string>{"a"}));

    Ttree& late = As<Ttree>(Find(*live, "late"));
    EXPECT_FALSE(late.folderTemplate);
    EXPECT_EQ(Ids(late.rowTemplates), (std::vector<std::string>{"a", "folder"}));

    Ttree& empty = As<Ttree>(Find(*live, "empty"));
    EXPECT_TRUE(empty.rowTemplates.empty());
    EXPECT_FALSE(empty.folderTemplate);

    // A snapshot holds none of them.
    all.Snapshot();
    // The cast to a reference throws if the snapshot is not a Ttree, so a snapshot of the wrong
    // class fails the test here.
    const Ttree& shot = dynamic_cast<const Ttree&>(*all.snapshot);
    EXPECT_TRUE(shot.rowTemplates.empty());
    EXPECT_FALSE(shot.folderTemplate);
    EXPECT_FALSE(shot.columnTemplate);
}

TEST_F(ListTagTest, TreeRowsWithGapsAndIndent)
{
    // Each row takes a one-pixel gap before it plus its height. With the tree's top at 100, r1
    // spans 101 to 119, the hidden r2 adds just its gap and sits at 120, and r3 starts at 121.
    const Sx<IQtmlTag> win = Build(
        "<win=w>\n"
        "<tree=t x=10 y=100 w=200 h=300 indent=0>\n<item=r1 l=0 r=0 y=0 h=18>\n</item>\n"
        "<item=r2 l=0 r=0 y=0 h=18 visible=0>\n</item>\n<item=r3 l=0 r=0 y=0 h=20>\n</item>\n</tree>\n"
        "<track=bar/>\n</win>\n");
    ASSERT_TRUE(win);
    Lay(*win);
    EXPECT_EQ(Span(*win, "r1"), "10..210 101..119");
    // Hidden: no height, but its gap; the next row starts two pixels below the one before.
    EXPECT_EQ(Find(*win, "r2")->rect.top, 120);
    EXPECT_EQ(Span(*win, "r3"), "10..210 121..141");
    Ttree& tree = As<Ttree>(Find(*win, "t"));
    // The terms are the three rows in order, each with its gap: 1 + 18, 1 + 0 and 1 + 20, so 41 in
    // total.
    EXPECT_EQ(tree.contentHeight, 19 + 1 + 21);
    EXPECT_EQ(tree.contentWidth, 200);

    // Each row keeps the offset of its depth; a live bar scrolls every row.
    Find(*win, "r3")->rowIndent = 2 * 16;
    // The bar is attached by hand and its "pos" is read at the next layout. Position 20 moves r1
    // from 101 to 81 and r3 from 121 to 101. The indent of 32 shifts just the left edge of r3,
    // from 10 to 42; its right edge stays at 210.
    tree.yBar = Sx<IQtmlTag>(Find(*win, "bar"));
    (void)tree.yBar->SetIntProperty("pos", 20);
    Lay(*win);
    EXPECT_EQ(tree.scrollY, 20);
    EXPECT_EQ(Span(*win, "r1"), "10..210 81..99");
    EXPECT_EQ(Span(*win, "r3"), "42..210 101..121");
    // Without a bar the offsets stay.
    tree.yBar.Release();
    // scrollY is rewritten from a bar when there is one, so after the release the last value, 20,
    // still applies and r1 does not jump back to 101.
    Lay(*win);
    EXPECT_EQ(Span(*win, "r1"), "10..210 81..99");
}

TEST_F(ListTagTest, TreeRowsInsideNestedInsertionPoints)
{
    // The rows reach the tree through two insertion points, the one in "outer" and the one in
    // "box". The tree's direct child is therefore a sub tag, and the layout has to descend through
    // it to find the rows and stack them as if they were direct children.
    const Sx<IQtmlTag> win = Build("<tag=box>\n<tree=t x=0 y=0 w=100 h=100>\n<sub/>\n</tree>\n</tag>\n"
                                   "<tag=outer>\n<box>\n<sub/>\n</box>\n</tag>\n"
                                   "<win=w>\n<outer>\n<item=r1 l=0 r=0 y=0 h=10>\n</item>\n"
                                   "<item=r2 l=0 r=0 y=0 h=10>\n</item>\n</outer>\n</win>\n");
    ASSERT_TRUE(win);
    Ttree& tree = As<Ttree>(Find(*win, "t"));
    ASSERT_EQ(tree.children.Size(), 1u);
    ASSERT_TRUE(tree.children.At(0)->IsTsub());
    Lay(*win);
    EXPECT_EQ(Span(*win, "r1"), "0..100 1..11");
    EXPECT_EQ(Span(*win, "r2"), "0..100 12..22");
    // Two rows of 10 pixels with a gap each: 2 * 11. The insertion points in between add no height
    // of their own.
    EXPECT_EQ(tree.contentHeight, 22);
}

// ---- Multi-column lists ------------------------------------------------------------------------

TEST_F(ListTagTest, MultiModes)
{
    // "edit" is multiple selection with editing on top, so it reports mode 1 and sets the edit
    // flag as well. A missing mode and the wrongly cased "Multi" both end as mode 0.
    const Sx<IQtmlTag> win = Build("<win=w>\n<multi=a>\n</multi>\n<multi=b mode=select>\n</multi>\n"
                                   "<multi=c mode=multi>\n</multi>\n<multi=d mode=edit>\n</multi>\n"
                                   "<multi=e mode=toggle>\n</multi>\n<multi=f mode=Multi>\n</multi>\n</win>\n");
    ASSERT_TRUE(win);
    struct Row
    {
        const char* id;
        S32 mode;
        BIT edit;
    };
    for (const Row& row : {Row{"a", 0, false}, Row{"b", 0, false}, Row{"c", 1, false}, Row{"d", 1, true},
                           Row{"e", 2, false}, Row{"f", 0, false}}) {
        Tmulti& list = As<Tmulti>(Find(*win, row.id));
        EXPECT_TRUE(list.IsTmulti());
        EXPECT_EQ(list.mode, row.mode) << row.id;
        EXPECT_EQ(list.edit, row.edit) << row.id;
        EXPECT_EQ(list.templateIndex, 0);
        EXPECT_EQ(list.lastTemplateIndex, -1);
    }
}

TEST_F(ListTagTest, MultiTemplatesOfTheFileList)
{
    // The header is recognised by the exact name "columns", with or without the $. "columns2" in
    // the second list shares the beginning of that name and must stay an ordinary item template.
    const Sx<IQtmlTag> win = Build("<win=w>\n<multi=files>\n<item=$columns mode=lines>\n</item>\n"
                                   "<item=details mode=columns>\n</item>\n<item=tiles mode=tiles>\n</item>\n"
                                   "<item=thumbs mode=tiles>\n</item>\n</multi>\n"
                                   "<multi=plain>\n<item=columns2>\n</item>\n</multi>\n</win>\n");
    ASSERT_TRUE(win);
    const Sx<IQtmlTag> live = win->Clone(nullptr);
    Tmulti& files = As<Tmulti>(Find(*live, "files"));
    EXPECT_EQ(files.children.Size(), 0u);
    ASSERT_TRUE(files.headerTemplate);
    EXPECT_EQ(Ids(files.itemTemplates), (std::vector<std::string>{"details", "tiles", "thumbs"}));
    Tmulti& plain = As<Tmulti>(Find(*live, "plain"));
    EXPECT_FALSE(plain.headerTemplate);
    EXPECT_EQ(Ids(plain.itemTemplates), (std::vector<std::string>{"columns2"}));
}

TEST_F(ListTagTest, MultiTabs)
{
    // TABS is a placeholder that each round replaces by the mode under test. It stands on the
    // first item alone, and that item's mode governs the placement of its siblings too.
    const std::string three = "<item=p1 mode=TABS>\n</item>\n<item=p2>\n</item>\n<item=p3>\n</item>\n";
    struct Row
    {
        const char* mode;
        S32 width;
        S32 tab;
    };
    // Three tabs share the width: 700 / 3 is 233 and 100 / 3 is 33, both rounded down. In "tabs"
    // mode the wide list stops at 222 per tab, while "tabs_ex" uses the full 233.
    for (const Row& row : {Row{"tabs", 700, 222}, Row{"tabs_ex", 700, 233}, Row{"tabs", 100, 33}}) {
        std::string items = three;
        items.replace(items.find("TABS"), 4, row.mode);
        {
            // The inner block ends the life of win before the markup it was built from is reset.
            // Each round reuses the names w and m, so the reset and the new registration of the
            // tag classes must come before the next build.
            const Sx<IQtmlTag> win = Build("<win=w>\n<multi=m x=5 y=0 w=" + std::to_string(row.width) + " h=20>\n" +
                                           items + "</multi>\n</win>\n");
            ASSERT_TRUE(win);
            Lay(*win);
            // The third tab starts two tab widths after the list's left edge at 5. For a width of
            // 222 that is 449, and the tab ends at 671.
            const S32 l = 5 + 2 * row.tab;
            EXPECT_EQ(Span(*win, "p3"), std::to_string(l) + ".." + std::to_string(l + row.tab) + " 0..20") << row.mode;
        }
        ResetQtmlMarkup();
        RegisterQtmlTagClasses();
    }
}

TEST_F(ListTagTest, MultiTilesWrap)
{
    const std::string tiles = "<item=t1 mode=tiles x=0 y=0 w=100 h=30>\n</item>\n"
                              "<item=t2 x=0 y=0 w=100 h=30>\n</item>\n<item=t3 x=0 y=0 w=100 h=30>\n</item>\n";
    // As with tabs, the first item's mode sets the layout for the whole list, so t2, t3 and g2
    // carry none.
    const Sx<IQtmlTag> win = Build("<win=w>\n<multi=plain x=0 y=0 w=250 h=200>\n" + tiles + "</multi>\n" +
                                   "<multi=gap mode=edit x=0 y=300 w=250 h=200>\n" +
                                   "<item=g1 mode=tiles x=0 y=0 w=100 h=30>\n</item>\n"
                                   "<item=g2 x=0 y=0 w=100 h=30>\n</item>\n</multi>\n</win>\n");
    ASSERT_TRUE(win);
    Lay(*win);
    EXPECT_EQ(Span(*win, "t1"), "0..100 0..30");
    EXPECT_EQ(Span(*win, "t2"), "100..200 0..30"); // 200 + 100 >= 250: the row wraps after it
    EXPECT_EQ(Span(*win, "t3"), "0..100 30..60");
    Tmulti& plain = As<Tmulti>(Find(*win, "plain"));
    // The content is as wide as its widest row, here two tiles of 100, and not as wide as the
    // list's 250. The height counts both rows, including the last one that is not full.
    EXPECT_EQ(plain.contentWidth, 200);
    EXPECT_EQ(plain.contentHeight, 30 + 30);
    // Edit mode: a 1-pixel gap before every tile.
    EXPECT_EQ(Span(*win, "g1"), "1..101 300..330");
    // g1 ends at 101 and the gap puts g2 at 102. The gap is horizontal: the tops stay at the
    // list's own 300.
    EXPECT_EQ(Span(*win, "g2"), "102..202 300..330");
}

TEST_F(ListTagTest, MultiLinesUnderAPinnedHeader)
{
    const Sx<IQtmlTag> win = Build("<win=w>\n<multi=m x=0 y=50 w=300 h=200>\n"
                                   "<item=r1 mode=columns l=0 r=0 y=0 h=16>\n</item>\n"
                                   "<item=r2 l=0 r=0 y=0 h=16 visible=0>\n</item>\n"
                                   "<item=r3 l=0 r=0 y=0 h=16>\n</item>\n"
                                   "<item=hdr l=0 r=0 y=0 h=20>\n</item>\n</multi>\n"
                                   "<track=xs/>\n<track=ys/>\n</win>\n");
    ASSERT_TRUE(win);
    Tmulti& list = As<Tmulti>(Find(*win, "m"));
    // Without a header template the last row is an ordinary line.
    Lay(*win);
    // Lines have no gap between them, unlike tree rows: 50 + 16 + 0 + 16 gives 82. The content
    // height is the same sum with the last row's 20 added, 52.
    EXPECT_EQ(Span(*win, "hdr"), "0..300 82..102");
    EXPECT_EQ(list.contentHeight, 52);

    // Once a header template is set, the last child is placed as the header at the list's top, and
    // the other lines start below its 20 pixels, at 70. The test uses the row itself as the
    // template, since its presence is what switches the layout.
    list.headerTemplate = Sx<IQtmlTag>(Find(*win, "hdr"));
    list.xBar = Sx<IQtmlTag>(Find(*win, "xs"));
    list.yBar = Sx<IQtmlTag>(Find(*win, "ys"));
    (void)list.xBar->SetIntProperty("pos", 0);
    (void)list.yBar->SetIntProperty("pos", 0);
    Lay(*win);
    EXPECT_EQ(Span(*win, "r1"), "0..300 70..86");
    EXPECT_EQ(Find(*win, "r2")->rect.top, 86); // hidden: no height
    EXPECT_EQ(Span(*win, "r3"), "0..300 86..102");
    EXPECT_EQ(Span(*win, "hdr"), "0..300 50..70");
    // Down: the header stays; sideways: it moves with the rows.
    (void)list.xBar->SetIntProperty("pos", 7);
    (void)list.yBar->SetIntProperty("pos", 10);
    Lay(*win);
    // The horizontal position 7 takes both edges from 0..300 to -7..293, and the vertical position
    // 10 lifts the row from 70 to 60. The header gets the first shift but not the second.
    EXPECT_EQ(Span(*win, "r1"), "-7..293 60..76");
    EXPECT_EQ(Span(*win, "hdr"), "-7..293 50..70");
    // These three fields refer to tags that are also children of win, so they are let go before
    // win itself is destroyed.
    list.headerTemplate.Release();
    list.xBar.Release();
    list.yBar.Release();
}

TEST_F(ListTagTest, FactoryRowsAndLeaks)
{
    const Sx<IQtmlTag> win = Build("<win=w>\n<multi=m>\n<item=columns>\n</item>\n</multi>\n"
                                   "<tree=t>\n<item=folder>\n</item>\n</tree>\n</win>\n");
    ASSERT_TRUE(win);
    EXPECT_TRUE(win->children.At(0)->IsTmulti());
    EXPECT_TRUE(win->children.At(1)->IsTtree());
    // The two list kinds must not answer for each other, because callers cast to the concrete
    // class on the strength of these queries.
    EXPECT_FALSE(win->children.At(1)->IsTmulti());
    // Both kinds must lead through their factory row to a built-in maker; a null here would mean
    // that the markup has no way to create the tag from the table.
    EXPECT_NE(QtmlBuiltInMaker(QtmlFactoryRowOf(QtmlClassKind::Ttree)), nullptr);
    EXPECT_NE(QtmlBuiltInMaker(QtmlFactoryRowOf(QtmlClassKind::Tmulti)), nullptr);
}
} // namespace
