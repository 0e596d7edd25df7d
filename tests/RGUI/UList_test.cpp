/*
 * Checks a tree of list nodes: numbering, sorting by cell text, removal by mark, walking, data
 * slots, deep copies, reuse of old nodes, and the tags bound to rows and cells. Trees are put
 * together by hand from Node and AddChild, and many checks compare the children's first cells,
 * joined by Firsts, with an expected text. Callbacks go to Record, which writes to two global
 * vectors that the fixture empties before each test. The ownership tests count live blocks, build
 * and drop everything in an inner scope, and expect the same count again, so a leak or a cycle of
 * references fails them.
 */
#include "RGUI/UList.h"

#include "Fwk/LUCID.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/TestTag.h"
#include "Support/AllegroTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
Sx<UList> Node(std::vector<std::string> cells = {})
{
    // The node has no parent yet. Its cells are moved in through the reference that GetCells
    // returns, so the list passed by value is not copied again.
    Sx<UList> node(new UList());
    node->GetCells() = std::move(cells);
    return node;
}

// The first cell of every child, in order.
std::string Firsts(UList& list)
{
    std::string out;
    // A child without cells shows as - and so keeps its place in the text: one without cells and
    // one with a give -,a. An empty entry, as Resize leaves it, must not be in the list here,
    // since each child is dereferenced.
    for (const Sx<UList>& child : list.GetChildren())
        out += (out.empty() ? "" : ",") + (child->GetCells().empty() ? std::string("-") : child->GetCells()[0]);
    return out;
}

// Global because Record is a plain function with no captures and has nowhere else to leave its
// results.
std::vector<std::string> seen;
std::vector<U32> seenIndex;
// Serves RemoveMarked, Walk and SetChangeCallback alike. A node without cells is written as root,
// so the other nodes in these tests need a cell to be told apart from it.
void Record(Sx<UList>& node, U32 index)
{
    seen.push_back(node->GetCells().empty() ? "root" : node->GetCells()[0]);
    seenIndex.push_back(index);
}

// Live blocks of the counted allocator, less the address registry's nodes (kept for good).
S32 LiveBlocks() { return DebugNewLiveBlocks() - SxRegistryNodeCount(); }

class UListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        seen.clear();
        seenIndex.clear();
        // Takes room for 64 entries up front, so that recording inside a counted scope does not
        // grow the vectors and disturb the live block count. Clearing keeps that room from test to
        // test.
        seen.reserve(64);
        seenIndex.reserve(64);
    }
};

// Starts from the defaults of a new node, then inserts and removes at both ends and checks that a
// child's index follows its position.
TEST_F(UListTest, NewNodesAndNumbering)
{
    const Sx<UList> root = Node();
    EXPECT_EQ(root->CountEntries(), 0u);
    EXPECT_TRUE(root->IsExpanded());
    EXPECT_TRUE(root->IsShown());
    EXPECT_FALSE(root->IsBranch());
    EXPECT_FALSE(root->IsMarkedForRemoval());
    EXPECT_EQ(root->GetChoice(), -1);
    EXPECT_EQ(root->GetFillColor(), 0xFF00FFu);
    EXPECT_EQ(root->GetLineColor(), 0xFF00FFu);
    EXPECT_EQ(root->GetColorValue(), 0xFF00FFu);
    EXPECT_EQ(root->GetState(), 0u);
    EXPECT_FALSE(root->Resort());

    for (const char* text : {"a", "b", "c"})
        root->AddChild(Node({text}));
    EXPECT_TRUE(root->IsBranch());
    for (U32 i = 0; i < 3; ++i) {
        EXPECT_EQ(root->GetEntry(i)->GetIndex(), i);
        EXPECT_EQ(root->GetEntry(i)->GetParent().Get(), root.Get());
    }
    // An insert at 0 moves the others up by one, so all four indexes are checked and not just the
    // new one.
    root->InsertChild(Node({"z"}), 0);
    EXPECT_EQ(Firsts(*root), "z,a,b,c");
    for (U32 i = 0; i < 4; ++i)
        EXPECT_EQ(root->GetEntry(i)->GetIndex(), i);
    // 5 - 1 is 4, the current count and so the highest position an insert accepts; it appends.
    root->InsertChild(Node({"end"}), 5 - 1);
    EXPECT_EQ(Firsts(*root), "z,a,b,c,end");
    EXPECT_THROW(root->InsertChild(Node({"x"}), 9), std::out_of_range);
    // Five children have positions 0 to 4, so 5 is the first bad one for removing and reading,
    // although an insert could still use it.
    EXPECT_THROW(root->RemoveAt(5), std::out_of_range);
    EXPECT_THROW((void)root->GetEntry(5), std::out_of_range);

    root->RemoveAt(0);
    // Takes the node and not its position: after the removal above, entry 3 is end.
    root->Remove(root->GetEntry(3));
    EXPECT_EQ(Firsts(*root), "a,b,c");
    EXPECT_EQ(root->GetEntry(2)->GetIndex(), 2u);
    while (root->CountEntries() > 0)
        root->RemoveAt(0);
    // A node that has had children stays a branch after the last one is gone, unlike the new node
    // at the top.
    EXPECT_TRUE(root->IsBranch());
}

TEST_F(UListTest, StableSortByUnsignedBytes)
{
    // One sort: the children given by their cells, the column to sort on, and the resulting order
    // in the form of Firsts.
    struct Case
    {
        std::vector<std::vector<std::string>> items;
        // May lie past the end of a row. Column 5 with rows of three and two cells falls back to
        // column 1, the last that both have, where 1 comes before 2 and puts p ahead of q.
        U32 column;
        const char* expected;
    };
    // Bytes compare by value and without letter rules: B is 0x42 and comes before a, 0x61. The
    // byte 0x80 comes after zz, where a signed char would put it first. A text that begins another
    // one comes before it.
    const Case cases[] = {
        {{{"b"}, {"a"}, {"c"}}, 0, "a,b,c"},
        {{{"a"}, {"B"}}, 0, "B,a"},
        {{{"abc"}, {"ab"}}, 0, "ab,abc"},
        {{{"\x80x"}, {"zz"}, {"A"}}, 0, "A,zz,\x80x"},
        // Items with fewer cells compare on the last cell both have.
        {{{"q", "2", "z"}, {"p", "1"}}, 5, "p,q"},
        // Without cells, neither comes first: order kept.
        {{{}, {"a"}}, 0, "-,a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const Sx<UList> root = Node();
        for (const auto& cells : c.items)
            root->AddChild(Node(cells));
        root->Sort(c.column, 1);
        EXPECT_EQ(Firsts(*root), c.expected);
    }

    // Two passes: by column 1, ties in column-0 order; indexes keep their numbers.
    const Sx<UList> root = Node();
    for (const auto& cells : std::vector<std::vector<std::string>>{{"d", "2"}, {"c", "1"}, {"b", "2"}, {"a", "1"}})
        root->AddChild(Node(cells));
    // The minor column goes first. This pass gives a, b, c, d; the next one, on column 1, gives a
    // and c, which hold 1, and then b and d, which hold 2. Only a stable second pass keeps the
    // order of the first inside each group.
    root->Sort(0, 1);
    root->Sort(1, 1);
    EXPECT_EQ(Firsts(*root), "a,c,b,d");
    // Sorting moves the children but not their numbers: a was added fourth and still says 3 while
    // it stands at 0.
    EXPECT_EQ(root->GetEntry(0)->GetIndex(), 3u);

    // A persistent order sorts every insertion.
    root->SetSortOrder(0, 1);
    // The older children are in the new order as well: a,c,b,d ends as a,b,c,d, with the added 0
    // in front by its byte value.
    root->AddChild(Node({"0"}));
    EXPECT_EQ(Firsts(*root), "0,a,b,c,d");
}

// A one-pass sort on keys gives exactly the order of its stable passes: ties, texts that begin
// one another, bytes past the keys' first 16 and 24, bytes above 0x7F and zero bytes; with few
// distinct texts in the first column (ranked) and with many.
TEST_F(UListTest, OnePassSortsGiveTheOrderOfTheirPasses)
{
    // Thirty equal bytes, so texts cut from it or built on it agree past byte 16 or 24 and differ
    // only after that.
    const std::string longText(30, 'k');
    // The text with a zero byte is given with its length, because a plain literal would end at
    // that byte and become a second "a".
    const std::vector<std::string> pieces = {"",
                                             "a",
                                             std::string("a\0", 2),
                                             "ab",
                                             "B",
                                             "\x80",
                                             "\xFFz",
                                             longText,
                                             longText + "a",
                                             longText.substr(0, 16),
                                             longText.substr(0, 16) + "b",
                                             longText.substr(0, 24) + "c",
                                             longText.substr(0, 24) + "b",
                                             "2026/12/17 20:05:09",
                                             "2026/12/17 20:05:10"};
    // A fixed seed and a generator written out here give the same rows on every run, so a failure
    // can be repeated. The unsigned arithmetic may wrap freely.
    U32 seed = 12345;
    const auto next = [&seed](U32 below) {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits, as the lower ones of such a generator repeat after short periods.
        // The result lies in 0 to below - 1, so below must not be 0.
        return (seed >> 16) % below;
    };
    // The number applies to cell 1, the major column of the two-column sort: 600 rows share three
    // texts in one round and up to 200 in the other.
    for (const U32 distinctFirsts : {3u, 200u}) {
        SCOPED_TRACE(distinctFirsts);
        std::vector<std::vector<std::string>> rows;
        for (U32 i = 0; i < 600; ++i) {
            const U32 first = next(distinctFirsts);
            // Numbers below 15 take a piece as it is; larger ones reuse a piece and append the
            // number. So 17 gives piece 2 followed by 17, which keeps it apart from 2 and 32 while
            // the beginnings stay equal.
            std::string firstText = first < pieces.size() ? pieces[first] : pieces[first % pieces.size()] + std::to_string(first);
            rows.push_back({pieces[next(U32(pieces.size()))], std::move(firstText), std::to_string(i)});
        }
        // Sort rearranges a tree in place, so each sort gets a new tree with the rows in the same
        // starting order.
        const auto build = [&rows] {
            const Sx<UList> root = Node();
            for (const auto& cells : rows)
                root->AddChild(Node(cells));
            return root;
        };
        // Reads the row number in cell 2, which no sort looks at. Two rows with equal texts in the
        // wrong order would not show in the texts themselves.
        const auto order = [](const Sx<UList>& root) {
            std::vector<std::string> ids;
            for (const Sx<UList>& child : root->GetChildren())
                ids.push_back(child->GetCells()[2]);
            return ids;
        };

        const Sx<UList> twoPasses = build(), onePass = build();
        twoPasses->Sort(0, 1);
        twoPasses->Sort(1, 1);
        // Names the major column first: column 1, with ties settled by column 0. That is the
        // result of a pass on 0 followed by a pass on 1.
        onePass->Sort(1, 0, 1);
        EXPECT_EQ(order(onePass), order(twoPasses));

        // One column against the standard library's stable sort.
        const Sx<UList> single = build();
        single->Sort(0, 1);
        std::vector<std::vector<std::string>> expected = rows;
        // std::string compares bytes as unsigned and includes zero bytes, so its order can stand
        // as the model for the list's.
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
        std::vector<std::string> expectedIds;
        for (const auto& cells : expected)
            expectedIds.push_back(cells[2]);
        EXPECT_EQ(order(single), expectedIds);
    }

    // A child without the second column: the two passes as they are.
    const auto uneven = [] {
        const Sx<UList> root = Node();
        // c has a single cell, so the major column 1 gives no key for it, and the combined sort
        // still has to match the two passes.
        for (const auto& cells : std::vector<std::vector<std::string>>{{"d", "2"}, {"c"}, {"b", "2"}, {"a", "1"}})
            root->AddChild(Node(cells));
        return root;
    };
    const Sx<UList> twoPasses = uneven(), onePass = uneven();
    twoPasses->Sort(0, 1);
    twoPasses->Sort(1, 1);
    onePass->Sort(1, 0, 1);
    EXPECT_EQ(Firsts(*onePass), Firsts(*twoPasses));
}

// Covers what acts on a whole tree: removal by mark with and without a callback, the order of a
// walk, and the search for a node at any depth.
TEST_F(UListTest, RemovalByMarkWalksAndContains)
{
    // root: a (a1, a2 marked), b marked, c, d marked
    const auto build = [] {
        const Sx<UList> root = Node();
        const Sx<UList> a = Node({"a"});
        a->AddChild(Node({"a1"}));
        a->AddChild(Node({"a2"}));
        // A mark one level down, to show that removal goes below the list's own children.
        a->GetEntry(1)->MarkForRemoval();
        root->AddChild(a);
        for (const char* text : {"b", "c", "d"})
            root->AddChild(Node({text}));
        root->GetEntry(1)->MarkForRemoval();
        root->GetEntry(3)->MarkForRemoval();
        return root;
    };
    const Sx<UList> kept = build();
    // With a callback, the marked children of the list itself are reported and stay, the later one
    // first. The marked a2 one level down is removed without a report.
    kept->RemoveMarked(Record);
    EXPECT_EQ(seen, (std::vector<std::string>{"d", "b"}));
    // The index is the position with the top bit set: d at 3 gives 0x80000003 and b at 1 gives
    // 0x80000001.
    EXPECT_EQ(seenIndex, (std::vector<U32>{3 | 0x80000000u, 1 | 0x80000000u}));
    EXPECT_EQ(Firsts(*kept), "a,b,c,d");
    EXPECT_EQ(Firsts(*kept->GetEntry(0)), "a1");

    // Needs a new tree, as the first call has already taken a2 out of the other one. Without a
    // callback the marked children are removed, and c moves from 2 to 1 with its index.
    const Sx<UList> cut = build();
    cut->RemoveMarked(nullptr);
    EXPECT_EQ(Firsts(*cut), "a,c");
    EXPECT_EQ(cut->GetEntry(1)->GetIndex(), 1u);

    // Walk: later siblings first, children before parents.
    const Sx<UList> root = Node();
    const Sx<UList> a = Node({"A"});
    a->AddChild(Node({"A1"}));
    a->AddChild(Node({"A2"}));
    root->AddChild(a);
    root->AddChild(Node({"B"}));
    root->Resize(3); // an empty entry left for SetChild
    seen.clear();
    root->Walk(Record);
    // B stands after A and is visited first; then come A2 and A1, then A itself, and the root
    // last. The empty entry at 2 is passed over without a call.
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "A2", "A1", "A", "root"}));
    // Nothing is marked, so this only has to get past the empty entry, which SetChild then fills.
    root->RemoveMarked(nullptr);
    root->SetChild(Node({"C"}), 2);

    // A node contains itself and its descendants at any depth, but not its parent. The search goes
    // by object and not by text: a new node with the cell A is not found.
    EXPECT_TRUE(root->Contains(root));
    EXPECT_TRUE(root->Contains(a->GetEntry(1)));
    EXPECT_FALSE(a->Contains(root));
    EXPECT_FALSE(root->Contains(Node({"A"})));
}

// Checks which setters notify, how slots come into being and keep their type, and what a deep copy
// shares with its source.
TEST_F(UListTest, NotificationDataSlotsAndDeepCopy)
{
    const S32 blocks = LiveBlocks();
    {
    const Sx<UList> node = Node({"x"});
    node->SetChangeCallback(Record);
    // 0 and -1 are the values a new node already has, and setting the same state or choice again
    // is silent.
    node->SetState(0);
    node->SetChoice(-1);
    EXPECT_TRUE(seen.empty());
    // SetCells and SetColorValue do notify for an unchanged value: x is already the cell and
    // 0xFF00FF the default colour, yet four calls leave four records.
    node->SetCells({"x"});
    node->SetState(5);
    node->SetChoice(2);
    node->SetColorValue(0xFF00FF);
    EXPECT_EQ(seen.size(), 4u);

    // Slot 3 on a fresh node: four slots, only the fourth filled.
    EXPECT_EQ(node->Get<U32>(3), 0u);
    // The read alone made the slot: asking for slot 3 extended the list to four and put a U32 of 0
    // there.
    EXPECT_EQ(node->CountSlots(), 4u);
    EXPECT_FALSE(node->HasSlot(0));
    EXPECT_TRUE(node->HasSlot(3));
    LUCID id{};
    id.bytes[0] = 0x42;
    node->Set(0, id);
    node->Set(1, Sx<UList>(new UList()));
    {
        // The error is also written to stderr, so the output is captured around the call and
        // compared as text.
        testing::internal::CaptureStderr();
        // The slot was made as U32, and asking for S32 is refused although both have 32 bits: the
        // type has to match exactly.
        EXPECT_THROW((void)node->Get<S32>(3), exception);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Message box: Type Manipulation Error!!\nINVALID TYPE REQUESTED.\n");
    }

    // Two levels deep; parent links into the copy; slots copied by their own types.
    const Sx<UList> root = Node({"r"});
    root->AddChild(node);
    node->AddChild(Node({"leaf"}));
    // Building a node from a handle to another copies the whole tree below it, so the nodes are
    // new objects while their values are the same.
    const Sx<UList> copy(new UList(root));
    ASSERT_EQ(copy->CountEntries(), 1u);
    const Sx<UList> copied = copy->GetEntry(0);
    EXPECT_NE(copied.Get(), node.Get());
    EXPECT_EQ(copied->GetParent().Get(), copy.Get());
    EXPECT_EQ(copied->GetEntry(0)->GetParent().Get(), copied.Get());
    EXPECT_EQ(copied->Get<LUCID>(0).bytes[0], 0x42);
    // A slot that holds a handle is copied as a handle, so both nodes refer to one UList; the copy
    // goes deep through children, not through slots.
    EXPECT_EQ(copied->Get<Sx<UList>>(1).Get(), node->Get<Sx<UList>>(1).Get());
    EXPECT_EQ(node->Get<Sx<UList>>(1).Count(), 3); // both slots and this read
    }
    // Parents and children refer to each other, so a parent link that kept its parent alive would
    // leave blocks here.
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A list made again in its old nodes: TakeChildren hands them over unlinked; Renew leaves a node
// as a new one (every value, no children or slots, nothing leaked) but for its cells' storage.
TEST_F(UListTest, NodesTakenAndRenewedAreAsNew)
{
    const S32 blocks = LiveBlocks();
    {
        const Sx<UList> list = Node({"list"});
        // Long enough that the text gets a block of its own, whose address can be followed; a
        // short one may be stored inside the string object.
        const Sx<UList> used = Node({"a long text of more than fifteen bytes", "b"});
        list->AddChild(used);
        used->AddChild(Node({"child"}));
        // From here on the values are moved off their defaults, so one that Renew forgets differs
        // from the new node below.
        used->SetState(7);
        used->SetChoice(3);
        used->SetFillColor(0x123456);
        used->SetLineColor(0x654321);
        used->SetColorValue(0xABCDEF);
        used->SetExpanded(false);
        used->SetShown(false);
        used->MarkForRemoval();
        used->SetRowNumber(9);
        used->SetChangeCallback(Record);
        used->SetSortOrder(1, 1);
        used->SetImages({nullptr});
        used->Set(2, Sx<UList>(new UList()));

        std::vector<Sx<UList>> taken = list->TakeChildren();
        EXPECT_EQ(list->CountEntries(), 0u);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].Get(), used.Get());
        EXPECT_FALSE(used->GetParent());

        // Only the address is kept, to see after Renew whether the string still uses the same
        // block.
        const char* storage = used->GetCells()[0].data();
        used->Renew();
        // Compares with a new node and not with written numbers, so the test follows when a
        // default changes.
        const UList fresh;
        EXPECT_EQ(used->CountEntries(), 0u);
        EXPECT_EQ(used->CountSlots(), 0u);
        EXPECT_EQ(used->GetState(), fresh.GetState());
        EXPECT_EQ(used->GetChoice(), fresh.GetChoice());
        EXPECT_EQ(used->GetFillColor(), fresh.GetFillColor());
        EXPECT_EQ(used->GetLineColor(), fresh.GetLineColor());
        EXPECT_EQ(used->GetColorValue(), fresh.GetColorValue());
        EXPECT_EQ(used->IsBranch(), fresh.IsBranch());
        EXPECT_EQ(used->IsExpanded(), fresh.IsExpanded());
        EXPECT_EQ(used->IsShown(), fresh.IsShown());
        EXPECT_EQ(used->IsMarkedForRemoval(), fresh.IsMarkedForRemoval());
        EXPECT_EQ(used->GetRowNumber(), fresh.GetRowNumber());
        EXPECT_EQ(used->GetIndex(), fresh.GetIndex());
        EXPECT_TRUE(used->GetImages().empty());
        EXPECT_EQ(used->changeCallback, nullptr);
        EXPECT_FALSE(used->Resort());
        // The cells keep their texts' storage: a text written there needs no new block.
        ASSERT_EQ(used->GetCells().size(), 2u);
        // These 28 bytes fit in the block that held the 38 of the first text, so the string has no
        // reason to allocate.
        used->GetCells()[0].assign("another text of over fifteen");
        EXPECT_EQ(used->GetCells()[0].data(), storage);
        // The renewed node is a child like any other.
        list->AddChild(used);
        EXPECT_EQ(used->GetParent().Get(), list.Get());
    }
    EXPECT_EQ(LiveBlocks(), blocks);
}

// Nodes keep their row and cell tags while the tags refer back to node and root. The test binds a
// full tree this way and shows that nothing stays alive once the list and the root are dropped.
TEST_F(UListTest, CellTagsAndRowsAreReleasedWithTheTree)
{
    // Allegro has to be up before the renderer starts, the same order as in the tag fixture.
    EnsureAllegro();
    CRender::Init();
    (void)TestTag().GetTextProperty("text"); // the class's tables are made once
    // Both counts are taken after the line above has made the class's tables, which stay and would
    // otherwise look like a leak.
    const int tags = TestTag::live;
    const S32 blocks = LiveBlocks();
    {
        // A three-level tree bound to a list tag: one row per node, two cells per row.
        Sx<IQtmlTag> list(new TestTag("list"));
        Sx<UList> root = Node();
        for (int i = 0; i < 3; ++i) {
            const Sx<UList> branch = Node({"b" + std::to_string(i), "x"});
            for (int j = 0; j < 2; ++j) {
                const Sx<UList> leaf = Node({"l" + std::to_string(j), "y"});
                leaf->AddChild(Node({"deep", "z"}));
                branch->AddChild(leaf);
            }
            root->AddChild(branch);
        }
        list->listBinding = root;
        std::vector<Sx<UList>> nodes;
        // Puts a parent before its children: b0, l0, deep, l1, deep, then b1 and so on. That is 3
        // + 6 + 6 = 15 nodes, the root left out, and so 15 rows and 30 cell tags.
        std::function<void(const Sx<UList>&)> collect = [&](const Sx<UList>& n) {
            for (const Sx<UList>& c : n->GetChildren()) {
                nodes.push_back(c);
                collect(c);
            }
        };
        collect(root);
        for (const Sx<UList>& node : nodes) {
            TestTag& row = static_cast<TestTag&>(*list).Add("row");
            row.listEntry = node;
            row.rowNode = node;
            row.rowRoot = root;
            // The handle is made from a plain pointer to a tag that the list's children already
            // hold, so both have to share one count for the row to be freed once.
            node->SetRowTag(Sx<IQtmlTag>(&row));
            for (int cell = 0; cell < 2; ++cell) {
                // The first cell is a text tag and the second is not, which decides whether the
                // cell is read back below as a text or as a string.
                TestTag& tag = row.Add("", cell == 0);
                tag.listEntry = node;
                // Appended in cell order, because RefreshCellTag uses the cell's number as the
                // position in this list.
                node->cellTags.push_back(&tag);
            }
        }
        list->Update(true);
        // Cloned while the rows are bound, so the copied tags and their links are part of what has
        // to be released.
        const Sx<IQtmlTag> clone = list->Clone(nullptr);

        // The cell tags show the cells: a text tag's text, an edit tag's string.
        UList& first = *nodes[0];
        first.GetCells()[0] = "B0";
        // The cell was written straight through GetCells, and this call carries its text over to
        // the tag.
        first.RefreshCellTag(0);
        first.RefreshCellTag(1);
        EXPECT_EQ(first.cellTags[0]->GetTextProperty("text").GetString(), "B0");
        EXPECT_EQ(first.cellTags[1]->GetStringProperty("text"), "x");
        EXPECT_EQ(first.cellTags[0]->redrawCountdown, 3);
        first.RefreshCellTag(2); // no such cell: nothing
        // nodes[0] is b0, the first node collected and the first to get a row, so its row is the
        // list's child 0.
        EXPECT_EQ(first.GetRowTag().Get(), list->children.At(0).Get());
    }
    // Tags have a counter of their own, so a failure here points to a tag, while the block count
    // also catches nodes and values.
    EXPECT_EQ(TestTag::live, tags);
    EXPECT_EQ(LiveBlocks(), blocks) << "a tag, a node or a value outlived the tree";
    // Shut down after both counts, as the renderer was already up when the first ones were taken.
    CRender::Exit();
}
} // namespace
