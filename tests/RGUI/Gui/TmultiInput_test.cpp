// The input of multi-column lists as scripted ticks of a mouse and a keyboard: the bars' ranges,
// the rubber band, the insertion marker over tiles, drops, the clipboard keys and Delete, on a
// bound UList. Rows that report presses and drags stand in for the item rows.
#include "GuiFixture.h"

#include "Fwk/SystemUtils.h"
#include "Platform/PlatDesktop.h"
#include "RGUI/UList.h"
#include "RGUI/TestTag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A row that reports the flag bits it is given in every input pass.
class ReportingRow : public TestTag
{
public:
    using TestTag::TestTag;
    Sx<IQtmlTag> HandleInput(BIT, QtmlRect&, S32, U32* inputFlags) override
    {
        seen = inputFlags ? *inputFlags : 0;
        if (inputFlags)
            *inputFlags |= report;
        return {};
    }
    U32 report = 0;
    U32 seen = 0;
};

U32 BellsAtStart = 0; // the display's bell count at the set-up
U32 Changes = 0;
void CountChange(Sx<UList>&, U32) { ++Changes; }
std::vector<std::string> Told;
void Tell(Sx<UList>& node, U32) { Told.push_back(node->GetCells().empty() ? "?" : node->GetCells()[0]); }

Sx<UList> Add(const Sx<UList>& parent, const std::string& name, BIT folder = false)
{
    Sx<UList> node(new UList(folder));
    node->SetCells({name});
    parent->AddChild(node, folder);
    return node;
}

// The names of the tree, a node's children in brackets.
std::string Shape(UList& node)
{
    std::string text;
    for (const Sx<UList>& child : node.GetChildren()) {
        if (!text.empty())
            text += ",";
        text += child->GetCells()[0];
        if (child->CountEntries() > 0)
            text += "(" + Shape(*child) + ")";
    }
    return text;
}

const std::string Markup = "<win=w dw=400 dh=400>\n"
                           "<multi=m mode=edit x=0 y=0 w=200 h=200>\n<item=t mode=tiles x=0 y=0 w=50 h=50>\n"
                           "</item>\n</multi>\n"
                           "<multi=band mode=multi x=0 y=0 w=200 h=200>\n<item=r x=0 y=0 w=50 h=50>\n</item>\n"
                           "</multi>\n"
                           "<multi=lines mode=edit x=0 y=0 w=200 h=100>\n<item=l mode=lines l=0 r=0 y=0 h=30>\n"
                           "</item>\n</multi>\n"
                           "<div=scroll>\n<bar=xs mode=x/>\n<bar=ys mode=y/>\n</div>\n</win>\n";

class MultiInputTest : public GuiTest::Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        keyboard = AddDevice(1, "kbd");
        ASSERT_TRUE(Load(GuiTest::Theme + Markup));
        win = CRavenGUI::FindTag("w");
        ASSERT_TRUE(win);
        win->Layout(0, 0, 400, 400, 1, true, {0, 0, 400, 400});
        list = CRavenGUI::FindTag("w.m");
        root = Sx<UList>(new UList(true));
        a = Add(root, "A");
        f = Add(root, "F", true);
        (void)Add(f, "f1");
        b = Add(root, "B");
        Changes = 0;
        BellsAtStart = PlatBellCount();
        Told.clear();
    }
    void TearDown() override
    {
        rows.clear();
        if (list)
            CRavenGUI::ReleaseListView(list);
        list.Release();
        win.Release();
        Gui::TearDown();
    }
    Tmulti& Multi() { return static_cast<Tmulti&>(*list); }

    // Rows standing in for those of the binding, as tiles of 50 with the 1-pixel gap, three a
    // line: one per entry row.
    void FakeRows()
    {
        rows.clear();
        list->children.ReleaseOwned();
        std::vector<Sx<UList>> entries = {a, f};
        for (const Sx<UList>& child : f->GetChildren())
            entries.push_back(child);
        entries.push_back(b);
        if (!f->IsExpanded())
            entries = {a, f, b};
        for (std::size_t k = 0; k < entries.size(); ++k) {
            Sx<IQtmlTag> row(new ReportingRow("row" + std::to_string(k)));
            row->parent = list.Get();
            row->listEntry = entries[k];
            const S32 left = 1 + 51 * S32(k % 3), top = 50 * S32(k / 3);
            row->rect = {left, top, left + 50, top + 50};
            list->children.Append(row);
            rows.push_back(&static_cast<ReportingRow&>(*row));
        }
        (void)list->ResizeSelBits(S32(entries.size()));
    }
    // One input pass of the list after a tick of the mouse.
    void Step(S32 x, S32 y, U16 buttons = 0)
    {
        Tick(x, y, buttons);
        QtmlRect clip{0, 0, 400, 400};
        U32 flags = 0x7;
        (void)list->HandleInput(true, clip, -1, &flags);
        EXPECT_EQ(flags, 0x7u); // the rows' reports stay inside
    }
    void Keys(std::initializer_list<U16> keys, BIT down)
    {
        for (const U16 vk : keys)
            Key(keyboard, vk, down, vk == Delete);
    }
    static constexpr U16 Delete = 0x2E; // with E0: not the numeric pad's

    U32 keyboard = 0;
    Sx<IQtmlTag> win;
    Sx<IQtmlTag> list;
    Sx<UList> root, a, f, b;
    std::vector<ReportingRow*> rows;
};

TEST_F(MultiInputTest, BarsTakeTheRangesOfTheContent)
{
    CRavenGUI::RegisterListView(list, root, {}, -1);
    const Sx<IQtmlTag> xs = CRavenGUI::FindTag("w.scroll.xs"), ys = CRavenGUI::FindTag("w.scroll.ys");
    (void)xs->SetIntProperty("pos", 9);
    win->Layout(0, 0, 400, 400, 1, true, {0, 0, 400, 400});
    EXPECT_EQ(Multi().contentWidth, 153);
    Step(300, 300);
    EXPECT_EQ(Multi().xBar.Get(), xs.Get());
    // Two lines of tiles: 100 high in a view of 200, 154 wide.
    EXPECT_EQ(xs->GetIntProperty("pos"), 0);
    EXPECT_EQ(xs->GetIntProperty("end"), 200);
    EXPECT_EQ(xs->GetIntProperty("range"), 200);
    EXPECT_EQ(Multi().contentWidth, 200);
    EXPECT_EQ(ys->GetIntProperty("end"), 200);
    EXPECT_EQ(ys->GetIntProperty("beg"), 0);
}

TEST_F(MultiInputTest, RubberBandFromTwoPixels)
{
    list = CRavenGUI::FindTag("w.band");
    CRavenGUI::RegisterListView(list, root, {}, -1);
    FakeRows();
    list->SetSelBit(3, 1);
    // A press on empty space clears the selection; on a row it does not.
    Step(170, 170, 0x1);
    EXPECT_EQ(list->TestSelBit(3), 0u);
    Step(170, 170, 0x2);
    list->SetSelBit(3, 1);
    rows[1]->report = 0x40000;
    Step(70, 20, 0x1);
    EXPECT_EQ(list->TestSelBit(3), 1u);
    Step(70, 20, 0x2);
    rows[1]->report = 0;
    EXPECT_EQ(rows[1]->seen & 0xC00, 1024u); // the list's mode for its rows

    Step(170, 170, 0x1);
    list->SetSelBit(0, 1);
    Step(169, 170); // 1 pixel: no band
    EXPECT_EQ(list->TestSelBit(0), 1u);
    Step(168, 170); // 2 pixels: a band that meets no row
    EXPECT_EQ(list->TestSelBit(0), 0u);
    Step(120, 40); // over the third tile only
    EXPECT_EQ(list->selectionBits[0], 0x4u);
    Step(120, 40, 0x2);
}

TEST_F(MultiInputTest, MarkerBeforeAndAfterTheThirdTile)
{
    CRavenGUI::RegisterListView(list, root, {}, -1);
    Tmulti& m = Multi();
    ASSERT_EQ(list->children.Size(), 4u);
    EXPECT_EQ(list->children.At(2)->rect.left, 103);
    m.copyPending = true;
    Step(2 * 51 + 30, 10);
    EXPECT_EQ(m.markerX, 103 + 50);
    EXPECT_EQ(m.markerY, 0);
    EXPECT_TRUE(m.dropShown);
    Step(2 * 51 + 20, 10);
    EXPECT_EQ(m.markerX, 102);
    // Below the last tile: after it.
    Step(10, 190);
    EXPECT_EQ(m.markerX, list->children.At(3)->rect.left + 50);
    EXPECT_EQ(m.markerY, 50);
    EXPECT_GE(m.markerTicks, 3);
    // Nothing pending: no marker, no drop target.
    m.copyPending = false;
    Step(10, 190);
    EXPECT_EQ(m.markerX, -1);
    EXPECT_FALSE(m.dropShown);

    // An empty list has no row to stand on.
    CRavenGUI::RegisterListView(list, Sx<UList>(new UList(true)), {}, -1);
    m.copyPending = true;
    Step(10, 10);
    EXPECT_EQ(m.markerX, -1);
    m.copyPending = false;
}

TEST_F(MultiInputTest, InsertionRowsOfLinesAndOfEmptyCells)
{
    CRavenGUI::RegisterListView(list, root, {}, -1);
    Tmulti& m = Multi();
    FakeRows();
    // Rows as wide as the view are one a line.
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k]->rect = {0, S32(k) * 21, 200, S32(k) * 21 + 20};
    m.copyPending = true;
    Step(50, 2 * 21 + 5);
    EXPECT_EQ(m.markerY, 2 * 21);
    EXPECT_EQ(m.dropParent.Get(), f.Get()); // before f1, inside the open folder
    EXPECT_EQ(m.dropIndex, 0);
    // A first row of width and height -1: cells of no size, no division by zero.
    rows[0]->rect = {10, 10, 9, 9};
    Step(150, 150);
    EXPECT_EQ(m.markerX, rows[3]->rect.left - 1);
    m.copyPending = false;
}

struct DropCase
{
    const char* what;
    S32 selected;
    BIT open;
    S32 x, y;
    const char* shape;
    U32 bells;
};

class MultiDropTest : public MultiInputTest, public testing::WithParamInterface<DropCase>
{
};

TEST_P(MultiDropTest, MovesTheSelectionOrRefuses)
{
    const DropCase& c = GetParam();
    f->SetExpanded(c.open);
    CRavenGUI::RegisterListView(list, root, {&CountChange}, -1);
    FakeRows();
    rows[0]->report = 0x40000;
    Step(25, 25, 0x1);
    list->SetSelBit(U32(c.selected), 1);
    rows[0]->report = 0x4000;
    Step(c.x, c.y);
    EXPECT_EQ(rows[0]->seen & 0x8000, 0u);
    Step(c.x, c.y);
    EXPECT_EQ(rows[0]->seen & 0x8000, 0x8000u); // the drop target shows from the pass after
    Step(c.x, c.y, 0x2);
    EXPECT_EQ(Shape(*root), c.shape);
    EXPECT_EQ(PlatBellCount() - BellsAtStart, c.bells);
    EXPECT_EQ(Changes, 1 - c.bells);
    // A move rebuilt the rows from the list.
    EXPECT_EQ(list->children.At(0)->IsTitem(), c.bells == 0);
}

// Tiles: A 1..51, F 52..102, f1 103..153 on the first line, B below A (F closed: B beside F).
INSTANTIATE_TEST_SUITE_P(Cases, MultiDropTest,
                         testing::Values(DropCase{"IntoTheOpenFolder", 0, true, 52 + 30, 10, "F(A,f1),B", 0},
                                         DropCase{"BeforeB", 0, true, 11, 60, "F(f1),A,B", 0},
                                         DropCase{"AfterA", 3, true, 1 + 30, 10, "A,B,F(f1)", 0},
                                         DropCase{"AfterTheClosedFolder", 0, false, 52 + 30, 10, "F(f1),A,B", 0},
                                         DropCase{"IntoItsOwnChild", 1, true, 103 + 30, 10, "A,F(f1),B", 1}),
                         [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.what); });

class MultiPasteTest : public MultiInputTest, public testing::WithParamInterface<BIT>
{
};

TEST_P(MultiPasteTest, InsertsBeforeTheRowUnderTheCursor)
{
    const BIT cut = GetParam();
    CRavenGUI::RegisterListView(list, root, {&CountChange, &Tell}, -1);
    Step(150, 150, 0x1); // inside, on empty space
    Step(150, 150, 0x2);
    list->SetSelBit(0, 1);
    Keys({0x11, U16(cut ? 'X' : 'C')}, true);
    Step(150, 150);
    Keys({U16(cut ? 'X' : 'C')}, false);
    EXPECT_EQ(Multi().cutPending, cut);
    EXPECT_EQ(Multi().copyPending, !cut);
    EXPECT_TRUE(Multi().clipboardTaken);
    ASSERT_EQ(Multi().clipboard.size(), 1u);
    Keys({'V'}, true);
    Step(11, 60); // before B
    Keys({'V', 0x11}, false);
    EXPECT_EQ(Shape(*root), cut ? "F(f1),A,B" : "A,F(f1),A,B");
    EXPECT_EQ(Told, cut ? std::vector<std::string>{} : std::vector<std::string>{"A"});
    EXPECT_EQ(Changes, cut ? 1u : 0u);
    EXPECT_FALSE(Multi().copyPending || Multi().cutPending || Multi().clipboardTaken);
    EXPECT_FALSE(Multi().clipboardSource);
}

INSTANTIATE_TEST_SUITE_P(CopyOrCut, MultiPasteTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<BIT>& info) { return info.param ? "Cut" : "Copy"; });

TEST_F(MultiInputTest, DeleteTellsTheFourthCallback)
{
    CRavenGUI::RegisterListView(list, root, {}, -1);
    Step(150, 150, 0x1);
    Step(150, 150, 0x2);
    list->SetSelBit(0, 1);
    list->SetSelBit(1, 1);
    Keys({Delete}, true);
    Step(150, 150); // without the callback nothing happens
    Keys({Delete}, false);
    Step(150, 150);
    EXPECT_EQ(Shape(*root), "A,F(f1),B");
    list->listCallbacks[3] = &Tell;
    Keys({Delete}, true);
    Step(150, 150);
    Keys({Delete}, false);
    // Rows from last to first, each item's children first; the list removes nothing.
    EXPECT_EQ(Told, (std::vector<std::string>{"f1", "F", "A"}));
    EXPECT_EQ(Shape(*root), "A,F(f1),B");
}

// The rows the binding makes: a press on the row the view cuts off, held while the pointer goes
// past the view's edge onto the row's hidden part, drags it; the list shows its insertion marker
// and the release there drops the selection.
TEST_F(MultiInputTest, ARowDraggedPastTheViewsEdgeDropsTheSelection)
{
    list = CRavenGUI::FindTag("w.lines");
    CRavenGUI::RegisterListView(list, root, {&CountChange}, -1);
    ASSERT_EQ(list->children.Size(), 4u);
    ASSERT_TRUE(list->children.At(3)->IsTitem());
    const QtmlRect last = list->children.At(3)->rect; // B
    const S32 edge = list->rect.bottom;
    ASSERT_LT(last.top + 2, edge);
    ASSERT_LT(edge + 2, last.bottom);
    const auto idle = [&] {
        for (int i = 0; i < 31; ++i)
            Tick(0, 0); // no double press
    };
    idle();
    Step(20, 5, 0x1); // A selected by its click
    Step(20, 5, 0x2);
    EXPECT_EQ(list->selectionBits[0], 0x1u);
    idle();
    Step(20, last.top + 2, 0x1);
    Step(20, last.top + 4); // held over B inside the view: no drag
    EXPECT_EQ(Multi().markerX, -1);
    Step(20, edge + 2); // past the edge, on B's hidden part
    EXPECT_TRUE(Multi().dropShown);
    EXPECT_EQ(Multi().markerY, last.top);
    EXPECT_EQ(list->selectionBits[0], 0x1u);
    Step(20, edge + 2, 0x2);
    EXPECT_EQ(Shape(*root), "F(f1),A,B"); // A before B
    EXPECT_EQ(Changes, 1u);
}
} // namespace
