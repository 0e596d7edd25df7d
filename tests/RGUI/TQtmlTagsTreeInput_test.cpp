// Tree input: a tree from markup bound to an item tree, its rows built directly as probes that
// report what the test tells them (a press, a drag, a folder's double press) as a row's input
// does; the hover geometry, drops, autoscroll, refusals, delete, music mode, the clipboard and
// the caller's flags word.
#include "Gui/GuiFixture.h"

#include "Platform/PlatDesktop.h"
#include "RGUI/UList.h"
#include "TestTag.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
constexpr S32 RowH = 18;

// The flags word each row saw, by row name (kept past the rows, which a refresh replaces).
std::map<std::string, U32> Seen;

// A row that reports the flags it is given into the pass's flags word.
class ProbeRow : public TestTag
{
public:
    using TestTag::TestTag;
    Sx<IQtmlTag> HandleInput(BIT, QtmlRect&, S32, U32* flags) override
    {
        if (flags) {
            *flags |= report;
            Seen[tagId] = *flags;
        }
        return {};
    }
    U32 report = 0;
};

std::string Markup(const char* special)
{
    return std::string("<win=$main dw=512 dh=512>\n<div=box x=20 y=100 w=200 h=100>\n<tree=files l=0 r=0 t=0 b=0 ") +
           special +
           ">\n<item=$folder l=0 r=0 y=0 h=18>\n</item>\n<item=$leaf l=0 r=0 y=0 h=18>\n</item>\n</tree>\n"
           "<div=scroll>\n<bar=ys mode=y l=0 w=8 t=0 b=0 visible=0/>\n</div>\n</div>\n</win>\n";
}

std::vector<std::string> Calls;
void Record(const char* what, Sx<UList>& node, U32 index)
{
    Calls.push_back(std::string(what) + " " + (node->GetCells().empty() ? "?" : node->GetCells()[0]) + " " +
                    std::to_string(index));
}
void Changed(Sx<UList>& node, U32 index) { Record("change", node, index); }
void Pasted(Sx<UList>& node, U32 index) { Record("paste", node, index); }
void Deleted(Sx<UList>& node, U32 index) { Record("delete", node, index); }


class TreeInput : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        keyboard = AddDevice(1, "\\\\?\\HID#VID_0003&PID_0003#3&3&0000#{linux}");
        Key(keyboard, 0x70, true);
        Key(keyboard, 0x70, false);
        Tick(0, 0);
        Calls.clear();
        Seen.clear();
        bells = PlatBellCount();
    }
    U32 Bells() const { return PlatBellCount() - bells; }
    void Start(const char* special = "")
    {
        ASSERT_TRUE(Load(Markup(special)));
        (void)InitGuiWindowing(0, 0, 1024, 768);
        BindWindowTag(FindTag("main"), 0);
        Pass();
        tree = FindTag("main.box.files");
        ASSERT_TRUE(tree && tree->IsTtree());
    }
    Ttree& T() { return static_cast<Ttree&>(*tree); }

    // The bound root: a folder "a" holding "a1" and "a2", a collapsed folder "b" holding "b1",
    // and "c", shown as probe rows 18 pixels high with a one-pixel gap.
    void Bind(BIT collapseB = true)
    {
        root = Sx<UList>(new UList(true));
        a = Node(root, "a", true);
        (void)Node(a, "a1");
        (void)Node(a, "a2");
        b = Node(root, "b", true);
        (void)Node(b, "b1");
        b->SetExpanded(!collapseB);
        c = Node(root, "c");
        // What binding the list stores: the root and the callbacks (change, paste, -, delete).
        T().listBinding = root;
        T().listCallbacks = {&Changed, &Pasted, nullptr, &Deleted, nullptr, nullptr, nullptr};
        Probe();
    }
    static Sx<UList> Node(const Sx<UList>& parent, const std::string& name, BIT folder = false)
    {
        Sx<UList> node(new UList(folder));
        node->SetCells({name});
        parent->AddChild(node, folder);
        return node;
    }
    // Replaces the rows by probes over the shown entries, depth first, laid out under the tree.
    void Probe()
    {
        T().children.ReleaseOwned();
        T().children = QtmlTagVec();
        probes.clear();
        S32 top = T().rect.top + 1 - T().scrollY;
        const auto add = [&](const auto& self, const Sx<UList>& node, S32 depth) -> void {
            for (const Sx<UList>& child : node->GetChildren()) {
                Sx<IQtmlTag> row(new ProbeRow(child->GetCells()[0]));
                row->parent = tree.Get();
                row->listEntry = child;
                row->rowDepth = depth;
                row->rect = {T().rect.left + depth * 12, top, T().rect.right, top + RowH};
                top += RowH + 1;
                T().children.Append(row);
                probes.push_back(static_cast<ProbeRow*>(row.Get()));
                if (!child->IsBranch() || child->IsExpanded())
                    self(self, child, depth + 1);
            }
        };
        add(add, root, 0);
        T().contentHeight = top - (T().rect.top + 1 - T().scrollY);
    }
    ProbeRow& Row(const std::string& id)
    {
        for (ProbeRow* p : probes)
            if (p->tagId == id)
                return *p;
        ADD_FAILURE() << id;
        return *probes[0];
    }
    std::string Names(const Sx<UList>& node) const
    {
        std::string out;
        for (const Sx<UList>& child : node->GetChildren()) {
            out += (out.empty() ? "" : " ") + child->GetCells()[0];
            if (child->CountEntries() != 0)
                out += "(" + Names(child) + ")";
        }
        return out;
    }
    void Select(std::initializer_list<U32> rows)
    {
        T().ResizeSelBits(S32(T().children.Size()));
        std::fill(T().selectionBits.begin(), T().selectionBits.end(), 0u);
        for (const U32 r : rows)
            T().SetSelBit(r, 1);
    }
    // One pass with the tree's own input, the cursor at (x, y) of the tree.
    void TreePass(S32 x, S32 y, U16 buttons = 0, U32* flags = nullptr)
    {
        Tick(T().rect.left + x, T().rect.top + y, buttons);
        QtmlRect clip{0, 0, 1024, 768};
        U32 none = 0x123;
        (void)tree->HandleInput(true, clip, 1, flags ? flags : &none);
        if (!flags) {
            EXPECT_EQ(none, 0x123u);
        }
    }
    // A press inside the tree away from the rows (which clears the selection) and its release.
    void PressAside()
    {
        for (int i = 0; i < 31; ++i)
            Tick(0, 0); // no double press
        TreePass(150, 95, 0x1);
        TreePass(150, 95, 0x2);
    }
    // The row pressed (taking the press) and dragged to y, then released there: the drop.
    void DragTo(const std::string& id, S32 y)
    {
        for (int i = 0; i < 31; ++i)
            Tick(0, 0); // no double press
        ProbeRow& row = Row(id);
        row.report = 0x40000 | 0x4000;
        TreePass(10, row.rect.top - T().rect.top + 2, 0x1);
        row.report = 0x4000;
        TreePass(10, y);
        TreePass(10, y, 0x2);
    }
    U32 keyboard = 0;
    U32 bells = 0;
    Sx<IQtmlTag> tree;
    Sx<UList> root, a, b, c;
    std::vector<ProbeRow*> probes;
};

TEST_F(TreeInput, HoverRowsOfEighteenPixels)
{
    Start();
    Bind();
    T().copyPending = true; // an insertion point follows the cursor
    struct Hover
    {
        S32 y;
        std::string row;
        BIT after;
    } rows[] = {{5, "a", false}, {12, "a", true}, {20, "a1", false}};
    for (const Hover& r : rows) {
        SCOPED_TRACE(r.y);
        TreePass(10, r.y);
        const IQtmlTag& hovered = Row(r.row);
        EXPECT_EQ(T().markerX, hovered.rect.left);
        EXPECT_EQ(T().markerY, hovered.rect.top + (r.after ? RowH : -1));
        EXPECT_TRUE(T().dropShown);
    }
    // After "a", an expanded folder: into it at 0. Before "a1": into "a" at its index.
    EXPECT_EQ(T().dropParent.Get(), a.Get());
    EXPECT_EQ(T().dropIndex, 0);
    // Past the last row: after it.
    TreePass(10, 95);
    EXPECT_EQ(T().markerY, Row("c").rect.top + RowH);
    EXPECT_EQ(T().dropParent.Get(), root.Get());
    EXPECT_EQ(T().dropIndex, 3);
}

TEST_F(TreeInput, DropsIntoExpandedAndAfterCollapsedFolders)
{
    Start();
    Bind();
    // Rows a a1 a2 b c. "c" dropped on the lower half of the expanded "a": its first child.
    Select({4});
    DragTo("c", 12);
    EXPECT_EQ(Names(root), "a(c a1 a2) b(b1)");
    EXPECT_EQ(Calls, (std::vector<std::string>{"change ? 0"}));
    // Rows a c a1 a2 b. "a2" dropped on the lower half of the collapsed "b": after "b".
    Probe();
    Calls.clear();
    Select({3});
    DragTo("a2", Row("b").rect.top - T().rect.top + 12);
    EXPECT_EQ(Names(root), "a(c a1) b(b1) a2");
    EXPECT_EQ(Bells(), 0u);
}

TEST_F(TreeInput, ARefusedDropBellsOnceAndChangesNothing)
{
    Start();
    Bind(false);
    // "a" dropped after its own row, an expanded folder: into itself.
    Select({0});
    DragTo("a", 12);
    EXPECT_EQ(Names(root), "a(a1 a2) b(b1) c");
    EXPECT_EQ(Bells(), 1u);
    EXPECT_TRUE(Calls.empty());
    // Before its own row it moves to where it was: the same order, copies in place.
    Probe();
    Select({0});
    const Sx<UList> before = root->GetEntry(0);
    DragTo("a", 2);
    EXPECT_EQ(Names(root), "a(a1 a2) b(b1) c");
    EXPECT_NE(root->GetEntry(0).Get(), before.Get());
    EXPECT_EQ(Calls, (std::vector<std::string>{"change ? 0"}));
}

TEST_F(TreeInput, AutoscrollAtBothEdges)
{
    Start();
    Bind(false);
    T().contentHeight = 300;
    T().scrollY = 20;
    T().copyPending = true;
    TreePass(10, 2);
    EXPECT_EQ(T().scrollY, 12);
    TreePass(10, -40);
    TreePass(10, 0);
    EXPECT_EQ(T().scrollY, 0);
    for (int i = 0; i < 40; ++i)
        TreePass(10, 99);
    EXPECT_EQ(T().scrollY, 300 - 100);
}

TEST_F(TreeInput, DeleteCallsRowsDeepestFirstFromTheLast)
{
    Start();
    Bind(false);
    // Rows a a1 a2 b b1 c: rows 2 and 3 selected, row 3 with its child.
    PressAside();
    Select({2, 3});
    Key(keyboard, 0x2E, true, true);
    TreePass(150, 95);
    EXPECT_EQ(Calls, (std::vector<std::string>{"delete b1 0", "delete b 1", "delete a2 1"}));
    EXPECT_EQ(Names(root), "a(a1 a2) b(b1) c"); // the callback removes, the tree does not
}

S32 Rereads = 0;
BIT Reread(UList&)
{
    ++Rereads;
    return true;
}

TEST_F(TreeInput, ARenameRereadsTheFolderListingOnlyWithAHook)
{
    Start();
    Bind(false);
    Row("a1").report = 0x10000; // its edit cell wrote the new name back
    TreePass(150, 50);
    EXPECT_EQ(T().markerX, -1);
    a->rereadHook = &Reread;
    Rereads = 0;
    TreePass(150, 50);
    EXPECT_EQ(Rereads, 1);
    EXPECT_EQ(T().markerX, -2);
    // The reread rebuilt the rows: probe the new ones.
    Probe();
    // A row of the root: no folder above it to read.
    Row("a1").report = 0;
    Row("c").report = 0x10000;
    TreePass(150, 50);
    EXPECT_EQ(Rereads, 1);
}

TEST_F(TreeInput, APressBesideTheRowsClearsTheSelection)
{
    Start();
    Bind();
    Select({1, 3});
    PressAside();
    EXPECT_EQ(T().TestSelBit(1), 0u);
    EXPECT_EQ(T().TestSelBit(3), 0u);
}

TEST_F(TreeInput, MusicModeKeepsDragsButNoClipboardOrToggle)
{
    Start("special=music");
    ASSERT_TRUE(T().music);
    Bind();
    PressAside();
    Select({0});
    Key(keyboard, 0x11, true);
    TreePass(150, 95);
    Key(keyboard, 'C', true);
    TreePass(150, 95);
    EXPECT_FALSE(T().copyPending);
    Key(keyboard, 'C', false);
    Key(keyboard, 0x11, false);
    TreePass(150, 95);
    Row("b").report = 0x20000;
    TreePass(150, 95);
    EXPECT_FALSE(b->IsExpanded());
    Row("b").report = 0;
    Select({0});
    DragTo("a", 95);
    EXPECT_EQ(Names(root), "b(b1) c a(a1 a2)");
}

TEST_F(TreeInput, ToggleThenCopyAndPasteKeepTheCallersFlags)
{
    Start();
    Bind();
    // A double press released on "b" opens it; the rows saw multiple selection only.
    Row("b").report = 0x20000;
    U32 flags = 0x55;
    TreePass(150, 95, 0, &flags);
    EXPECT_EQ(flags, 0x55u);
    EXPECT_TRUE(b->IsExpanded());
    EXPECT_EQ(T().markerX, -2);
    EXPECT_EQ(Seen["a"], 0x400u);

    // Ctrl+C with "a" selected, then Ctrl+V before "b1": a copy of "a" as b's first child. The
    // cursor stays away from the edges, where the tree would scroll.
    Probe();
    PressAside();
    Select({0});
    Key(keyboard, 0x11, true);
    TreePass(150, 50);
    Key(keyboard, 'C', true);
    TreePass(150, 50);
    EXPECT_TRUE(T().copyPending);
    Key(keyboard, 'C', false);
    TreePass(150, 50);
    EXPECT_TRUE(Seen["c"] & 0x8000u); // the insertion point shows
    const S32 b1 = Row("b1").rect.top - T().rect.top + 2;
    Key(keyboard, 'V', true);
    TreePass(150, b1);
    EXPECT_EQ(Names(root), "a(a1 a2) b(a(a1 a2) b1) c");
    EXPECT_FALSE(T().copyPending);
    EXPECT_EQ(Calls, (std::vector<std::string>{"paste a1 0", "paste a2 1"}));
    // Ctrl+V again: nothing is pending.
    Key(keyboard, 'V', false);
    TreePass(150, b1);
    Key(keyboard, 'V', true);
    TreePass(150, b1);
    EXPECT_EQ(Names(root), "a(a1 a2) b(a(a1 a2) b1) c");
}
} // namespace
