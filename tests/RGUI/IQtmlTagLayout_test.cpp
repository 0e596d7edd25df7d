/*
 * Checks how a tag turns its axis equations into a rectangle, and how it keeps its state and
 * selection bits. The layout tests parse short equation strings into a tag's expressions, classify
 * them into one mode per axis, then run a layout pass and compare the edges. One test calls the
 * axis resolver directly, so each mode's arithmetic is checked without parsing. The order matters:
 * classification has to follow the parsing, and a pass may keep the previous rectangle when
 * nothing forces it to recompute.
 */
#include "RGUI/IQtmlTag.h"

#include "RGUI/TestTag.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Gives the named axis equations ("x=10 w=50") and classifies the modes.
void Give(IQtmlTag& tag, const std::string& equations)
{
    // Items are separated by exactly one space, since an empty item would make substr(2) throw.
    // The letter has to be one of the cases below, or node stays null.
    std::size_t at = 0;
    while (at < equations.size()) {
        // find gives npos for the last item; capping it at the size makes the item end with the
        // string, and at = end + 1 then ends the loop.
        const std::size_t end = std::min(equations.find(' ', at), equations.size());
        const std::string item = equations.substr(at, end - at);
        const std::string value = item.substr(2);
        QtmlExprNode* node = nullptr;
        switch (item[0]) {
        case 'x': node = &tag.exprX; break;
        case 'y': node = &tag.exprY; break;
        case 'w': node = &tag.exprW; break;
        case 'h': node = &tag.exprH; break;
        case 'l': node = &tag.exprL; break;
        case 't': node = &tag.exprT; break;
        case 'r': node = &tag.exprR; break;
        case 'b': node = &tag.exprB; break;
        case 'c': node = &tag.exprC; break;
        case 'd': node = &tag.exprD; break;
        }
        // A false result means that the value was parsed.
        EXPECT_FALSE(node->ParseValueEquation(value)) << item;
        at = end + 1;
    }
    // The mode depends on which expressions are set together, so this runs after the last one. A
    // later call replaces only the axes it names.
    tag.ClassifyLayoutModes();
}

// c decides the mode even beside x, w and l. A set that matches no mode, such as x with l, falls
// back to 0, which fills the parent.
TEST(TagLayout, ModesFromTheGivenEquations)
{
    const struct
    {
        const char* given;
        S32 mode;
    } rows[] = {
        {"", 0},         {"l=1 r=1", 1},     {"x=1", 2},         {"l=1", 3},         {"r=1", 4},
        {"x=1 w=1", 5},  {"l=1 w=1", 6},     {"r=1 w=1", 7},     {"w=1", 8},         {"c=1", 9},
        {"c=1 x=1 w=1 l=1", 9}, {"l=1 r=1 w=1", 10}, {"x=1 l=1 r=1 w=1", 10}, {"x=1 l=1", 0},
        {"x=1 r=1", 0}, {"x=1 l=1 r=1", 0}, {"x=1 w=1 r=1", 0},
    };
    for (const auto& row : rows) {
        TestTag tag;
        Give(tag, row.given);
        EXPECT_EQ(tag.layoutModeX, row.mode) << row.given;
    }
}

// Bit 0 of flags adds the extra to the size. In mode 7 the far edge is fixed at 300 - 20 = 280, so
// the near edge moves instead: 280 - 50 - 7 = 223. In mode 9, c offsets the near edge from the
// middle: 200 - 20 = 180, and the far edge is 180 + 50 + 7 = 237.
TEST(TagLayout, PlacementOfEveryMode)
{
    // Parent 100..300; x 10, w 50, l 5, r -20, c -20; auto-size extra 7.
    const struct
    {
        S32 mode;
        U32 flags;
        S32 nearEdge, farEdge;
    } rows[] = {
        {0, 1, 100, 307},  {0, 0, 100, 300}, {1, 1, 105, 287}, {1, 0, 105, 280}, {2, 1, 110, 307},
        {2, 0, 110, 300},  {3, 1, 105, 307}, {3, 0, 105, 300}, {4, 1, 100, 287}, {4, 0, 100, 280},
        {5, 1, 110, 167},  {5, 0, 110, 160}, {6, 1, 105, 162}, {6, 0, 105, 155}, {7, 1, 223, 280},
        {7, 0, 230, 280},  {8, 1, 100, 157}, {8, 0, 100, 150}, {9, 1, 180, 237}, {9, 0, 180, 230},
        {10, 1, 105, 280}, {10, 0, 100, 150}, {11, 1, -1, -2},
    };
    for (const auto& row : rows) {
        // The starting edges -1 and -2 lie outside every other expected result, so the row for
        // mode 11 shows that an unknown mode writes neither.
        S32 nearEdge = -1, farEdge = -2, extra = 7;
        IQtmlTag::ResolveAxis(row.mode, nearEdge, farEdge, 10, 50, 5, -20, -20, 100, 300, row.flags, extra);
        EXPECT_EQ(nearEdge, row.nearEdge) << row.mode << " " << row.flags;
        EXPECT_EQ(farEdge, row.farEdge) << row.mode << " " << row.flags;
        // The extra is passed by reference and is cleared when bit 0 is off.
        EXPECT_EQ(extra, row.flags & 1 ? 7 : 0);
    }
}

TEST(TagLayout, CentringPercentagesAndExtents)
{
    const struct
    {
        const char* given;
        S32 parentNear, parentFar;
        S32 left, right;
    } rows[] = {
        {"c=-20 w=40", 0, 100, 30, 70},
        {"c=0 w=10", 0, 101, 50, 60},
        {"c=0 w=10", -101, 0, -51, -41}, // the middle is taken towards minus infinity
        {"c=5", 0, 100, 55, 55},         // no w: a zero extent
        {"x=0 w=50%", 300, 100, 300, 400}, // a negative parent extent is taken absolute
        {"r=-10", 0, 100, 0, 90},
        {"x=30", 0, 100, 30, 100},
        {"x=30 l=20", 0, 100, 0, 100},
    };
    for (const auto& row : rows) {
        TestTag tag;
        Give(tag, row.given);
        // No row gives a vertical equation, so that axis is in mode 0 and takes the parent's 0 to
        // 10.
        tag.Layout(row.parentNear, 0, row.parentFar, 10, 1, false, {});
        EXPECT_EQ(tag.rect.left, row.left) << row.given;
        EXPECT_EQ(tag.rect.right, row.right) << row.given;
        EXPECT_EQ(tag.rect.top, 0);
        EXPECT_EQ(tag.rect.bottom, 10);
    }
}

BIT transientWindow = false;
BIT IsTransient(S32) { return transientWindow; }

// Each row lays the tag out at 10, changes its equation to 15 and lays it out again within the
// same parent rectangle. A left edge still at 10 shows that the second pass returned early.
TEST(TagLayout, EarlyOutOnlyInAnOpenOrdinaryWindow)
{
    TestTag window("main");
    window.window = true;
    window.windowIndex = 0;
    TestTag& tag = window.Add("t");
    TestTag& child = tag.Add("c");
    Give(tag, "x=10 w=20");
    // The query is shared by the whole process, so it is set back to null after the rows.
    SetWindowTransientQuery(IsTransient);

    const struct
    {
        BIT transient;
        S32 windowIndex;
        BIT force;
        S32 expectedLeft;
    } rows[] = {
        {false, 0, false, 10},  // unchanged: nothing recomputed
        {true, 0, false, 15},   // a transient window evaluates every pass
        {false, -1, false, 15}, // so does a closed one
        {false, 0, true, 15},   // and every forced pass
    };
    for (const auto& row : rows) {
        Give(tag, "x=10 w=20");
        transientWindow = false;
        window.windowIndex = 0;
        tag.Layout(0, 0, 100, 100, 1, false, {});
        ASSERT_EQ(tag.rect.left, 10);
        EXPECT_EQ(child.rect.left, 10);
        Give(tag, "x=15 w=20");
        transientWindow = row.transient;
        window.windowIndex = row.windowIndex;
        tag.Layout(0, 0, 100, 100, 1, row.force, {});
        EXPECT_EQ(tag.rect.left, row.expectedLeft) << row.transient << " " << row.windowIndex << " " << row.force;
        // The child has no equations and fills its parent, so its left edge shows whether the pass
        // went on to the children.
        EXPECT_EQ(child.rect.left, row.expectedLeft);
        // Makes the next row's first pass see a changed parent rectangle. Otherwise, after a row
        // that ended at 15, that unforced pass would return early and the check for 10 would fail.
        tag.cachedParentRect = {-2, -2, -2, -2};
    }
    SetWindowTransientQuery(nullptr);

    // Outside every window the main window answers.
    TestTag loose;
    EXPECT_EQ(loose.GetWindowIndex(), 0);
    EXPECT_EQ(child.GetWindowIndex(), 0);
    window.windowIndex = 3;
    // The index is looked up through the parents at each call, so a changed window index shows at
    // once.
    EXPECT_EQ(child.GetWindowIndex(), 3);
}

TEST(TagLayout, AutoSizeExtrasAndInnerExtent)
{
    TestTag tag;
    Give(tag, "x=0 w=40 y=0 h=20");
    tag.extraWidth = 5;
    tag.extraHeight = 3;
    tag.Layout(0, 0, 100, 100, 1, true, {});
    EXPECT_EQ(tag.rect, (QtmlRect{0, 0, 45, 23}));
    tag.Layout(0, 0, 100, 100, 0, true, {}); // a measuring pass clears the extras
    EXPECT_EQ(tag.rect, (QtmlRect{0, 0, 40, 20}));
    // The extras stay at zero after the measuring pass, so a pass that would add them still gives
    // 40 by 20.
    tag.Layout(0, 0, 100, 100, 1, true, {});
    EXPECT_EQ(tag.rect, (QtmlRect{0, 0, 40, 20}));

    // The first sized tag down the first-child chain.
    TestTag outer;
    TestTag& inner = outer.Add();
    Give(inner, "w=30 h=12");
    // outer has no size of its own and fills 200 by 100, yet its inner extent is the child's 30 by
    // 12.
    outer.Layout(0, 0, 200, 100, 1, true, {});
    EXPECT_EQ(outer.GetInnerWidth(), 30);
    EXPECT_EQ(outer.GetInnerHeight(), 12);
}

TEST(TagValues, StatesAndSelectionBits)
{
    TestTag tag;
    EXPECT_EQ(tag.GetState(), -1);
    EXPECT_EQ(tag.GetAuxState(), -1);
    tag.SetState(4);
    tag.SetAuxState(2);
    EXPECT_EQ(tag.GetState(), 4);
    EXPECT_EQ(tag.GetAuxState(), 2);

    EXPECT_EQ(tag.TestSelBit(0), 0u);
    EXPECT_EQ(tag.TestSelBit(-1), 0u);
    // Bits 0 to 8191 are valid. Setting one beyond them is ignored and allocates nothing, and
    // testing one that is not stored gives 0.
    tag.SetSelBit(8192, 1);
    EXPECT_TRUE(tag.selectionBits.empty());
    tag.SetSelBit(8191, 1);
    // Storage grows to the word that holds the bit: 8191 / 32 = 255, hence 256 words.
    EXPECT_EQ(tag.selectionBits.size(), 256u);
    EXPECT_EQ(tag.TestSelBit(8191), 1u);
    tag.SetSelBit(8191, 2); // only the lowest bit counts
    EXPECT_EQ(tag.TestSelBit(8191), 0u);

    TestTag other;
    other.SetSelBit(32, 1);
    // 33 bits need two words of 32. Smaller requests do not shrink the storage, so bit 32 in the
    // second word survives them.
    EXPECT_EQ(other.ResizeSelBits(33).size(), 2u);
    EXPECT_EQ(other.ResizeSelBits(1).size(), 2u);
    EXPECT_EQ(other.ResizeSelBits(0).size(), 2u);
    EXPECT_EQ(other.TestSelBit(32), 1u);
    EXPECT_EQ(TestTag().ResizeSelBits(33).size(), 2u);
    other.SetSelBits({5});
    EXPECT_EQ(other.selectionBits, (std::vector<U32>{5}));
}
} // namespace
