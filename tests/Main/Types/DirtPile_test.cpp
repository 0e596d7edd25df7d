/*
 * Pins down how DirtPile turns queued rectangles and shapes into its list of boxes. Each test
 * queues areas, calls Flush, then reads the linked list through First and next or checks Count.
 * List order matters, since the boxes are compared as vectors. The right and bottom edges are
 * exclusive throughout.
 */
#include "Main/Types/DirtPile.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using Box = std::array<S32, 4>;

std::vector<Box> List(const DirtPile& pile)
{
    std::vector<Box> boxes;
    for (const DirtRect* r = pile.First(); r; r = r->next)
        boxes.push_back({r->x1, r->y1, r->x2, r->y2});
    return boxes;
}

// Queues all the boxes in a fresh pile before a single Flush, so no earlier frame can add to the
// result.
std::vector<Box> Flushed(std::initializer_list<Box> boxes)
{
    DirtPile pile;
    for (const Box& b : boxes)
        pile.AddRect(b[0], b[1], b[2], b[3]);
    pile.Flush();
    return List(pile);
}
} // namespace

TEST(DirtPile, MergeRule)
{
    struct Case
    {
        Box a, b;
        std::vector<Box> expected;
    };
    // The area sums count an overlap twice: in the third row the 12 x 12 box (144) is compared
    // with 100 + 100, not with the true union of 136. In the first row box and sum are both 200,
    // and the pair still merges.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {{0, 0, 20, 10}}},                  // touching, box = union
        {{0, 0, 10, 10}, {10, 5, 20, 15}, {{0, 0, 10, 10}, {10, 5, 20, 15}}}, // touching, box larger
        {{0, 0, 10, 10}, {2, 2, 12, 12}, {{0, 0, 12, 12}}},                   // box 144 < 200
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {{0, 0, 10, 10}, {5, 5, 15, 15}}},   // box 225 >= 200
        {{0, 0, 10, 10}, {2, 0, 12, 10}, {{0, 0, 12, 10}}},                   // box = union
        {{0, 0, 10, 10}, {9, 9, 30, 30}, {{0, 0, 10, 10}, {9, 9, 30, 30}}},   // box 900 >= 541
        {{0, 0, 10, 10}, {20, 0, 30, 10}, {{0, 0, 10, 10}, {20, 0, 30, 10}}}, // gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.b[0] << "," << c.b[1] << "," << c.b[2] << "," << c.b[3]);
        EXPECT_EQ(Flushed({c.a, c.b}), c.expected);
    }
}

// Merging the bridge with either neighbour gives a 20 x 10 box that shares a full edge with the
// other one, so only a further comparison reaches 30 x 10.
TEST(DirtPile, MergeRestartsSoAChainCollapses)
{
    // The third rectangle bridges the first two; after merging with one the walk starts again.
    EXPECT_EQ(Flushed({{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}}), (std::vector<Box>{{0, 0, 30, 10}}));
}

TEST(DirtPile, EmptyRectanglesAreIgnored)
{
    DirtPile pile;
    pile.AddRect(5, 5, 5, 10);
    pile.AddRect(5, 10, 6, 10);
    pile.Flush();
    EXPECT_EQ(pile.Count(), 0);
    // Here x2 lies left of x1; an inverted rectangle counts as empty too, and Insert_ answers
    // null.
    EXPECT_EQ(pile.Insert_(1, 1, 0, 2), nullptr);
}

TEST(DirtPile, RingKeepsFourFrames)
{
    DirtPile pile;
    pile.AddRect(0, 0, 4, 4);
    // Nothing new is queued in this loop, yet the rectangle stays listed after flushes 1 to 4; the
    // fifth flush drops it.
    for (int flush = 1; flush <= 4; ++flush) {
        pile.Flush();
        EXPECT_EQ(pile.Count(), 1) << flush;
    }
    pile.Flush();
    EXPECT_EQ(pile.Count(), 0);
}

TEST(DirtPile, HugeAreasDoNotOverflow)
{
    // AddAll's box is 16.7 million wide: its area needs 64 bits.
    DirtPile pile;
    pile.AddAll();
    pile.AddRect(0, 0, 10, 10);
    pile.Flush();
    EXPECT_EQ(List(pile), (std::vector<Box>{{-8388607, -8388607, 8388607, 8388607}}));
}

TEST(DirtPile, UnflushedQueueStaysBoundedAndCovering)
{
    DirtPile pile;
    const S32 added = S32(3 * DirtPile::QueueLimit);
    // Neighbours are one pixel wide with gaps of two: a pair's box covers 4 pixels against a sum
    // of 2, so the merge rule alone would not shrink this list.
    for (S32 i = 0; i < added; ++i)
        pile.AddRect(i * 3, 0, i * 3 + 1, 1);
    pile.Flush();
    ASSERT_GE(pile.Count(), 1);
    S32 left = 1 << 30, right = -(1 << 30);
    for (const Box& b : List(pile)) {
        left = std::min(left, b[0]);
        right = std::max(right, b[2]);
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 3 * (added - 1) + 1);
    EXPECT_LE(pile.Count(), S32(DirtPile::QueueLimit + 1));
}

TEST(DirtPile, ShapeBounds)
{
    struct Case
    {
        int shape; // 0 line, 1 circle, 2 arc
        // A line reads four of these, a circle three and an arc five; the rest are padding. End
        // pixels are included, so a line from (3, 4) to itself yields a 1 x 1 box, and radius 3
        // around 10 spans 7 to 14.
        std::array<S32, 5> args;
        Box expected;
    };
    const Case cases[] = {
        {0, {3, 4, 3, 4, 0}, {3, 4, 4, 5}},
        {0, {10, 2, 0, 5, 0}, {0, 2, 11, 6}},
        {1, {10, 10, 3, 0, 0}, {7, 7, 14, 14}},
        {0, {-2000000000, 0, 2000000000, 1, 0}, {-2000000000, 0, 2000000001, 2}}, // no four-billion-pixel walk
        {1, {0, 0, 1 << 30, 0, 0}, {-(1 << 30), -(1 << 30), (1 << 30) + 1, (1 << 30) + 1}},
        {2, {0, 0, 0, 64 << 16, 5}, {0, -5, 6, 1}}, // first quarter turn: up from the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        DirtPile pile;
        const auto& a = c.args;
        if (c.shape == 0)
            pile.AddLine(a[0], a[1], a[2], a[3]);
        else if (c.shape == 1)
            pile.AddCircle(a[0], a[1], a[2]);
        else
            pile.AddArc(a[0], a[1], a[2], a[3], a[4]);
        pile.Flush();
        EXPECT_EQ(List(pile), std::vector<Box>{c.expected});
    }
}

TEST(DirtPile, ListOperations)
{
    DirtPile pile;
    pile.AddRect(0, 0, 10, 10);
    pile.AddRect(50, 50, 60, 60);
    pile.Flush();
    pile.Offset(5, -5);
    EXPECT_EQ(List(pile), (std::vector<Box>{{5, -5, 15, 5}, {55, 45, 65, 55}}));
    // The first box loses its rows above 0; the second starts at 55, beyond the clip, and leaves
    // the list.
    pile.ClipTo(0, 0, 40, 40);
    EXPECT_EQ(List(pile), (std::vector<Box>{{5, 0, 15, 5}}));

    DirtPile other;
    other.AddRect(0, 0, 1, 1);
    other.Flush();
    // Null comes back both for another pile's node and, further down, for the pile's sole node, so
    // Count has to tell a refusal from a removal.
    EXPECT_EQ(pile.Remove_(other.First()), nullptr);
    EXPECT_EQ(pile.Count(), 1);

    DirtPile copy = pile;
    pile.Clear();
    EXPECT_EQ(pile.Count(), 0);
    ASSERT_EQ(copy.Count(), 1);
    // Nodes point back to their pile, so copying and moving must set owner to the new one.
    EXPECT_EQ(copy.First()->owner, &copy);
    DirtPile moved = std::move(copy);
    EXPECT_EQ(moved.First()->owner, &moved);
    EXPECT_EQ(moved.Remove_(moved.First()), nullptr);
    EXPECT_EQ(moved.Count(), 0);
}
