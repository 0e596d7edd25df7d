/*
 * Checks that DirtyRows widens the dirty span of a row as rectangles overlap and reports
 * neighbouring rows with equal spans as one rectangle, top to bottom.
 */
#include "Main/Types/DirtyRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<DirtyRect> Rects(const DirtyRows& rows)
{
    std::vector<DirtyRect> out;
    rows.ForEachRect([&](const DirtyRect& r) { out.push_back(r); });
    return out;
}

TEST(DirtyRows, RectanglesMergeByRowAndComeBackAsRunsOfEqualRows)
{
    DirtyRows rows;
    rows.Resize(100, 20);
    EXPECT_TRUE(rows.Empty());
    rows.Add(10, 2, 30, 5);
    rows.Add(20, 4, 50, 6);   // widens rows 4 and 5
    rows.Add(-5, 18, 10, 40); // clipped to the picture
    rows.Add(5, 8, 5, 9);     // empty
    // Row 4 joins 10..30 with 20..50 into 10..50, while rows 3 and 5 keep their own spans, hence
    // three runs from two rectangles.
    EXPECT_EQ(Rects(rows), (std::vector<DirtyRect>{{10, 2, 30, 4}, {10, 4, 50, 5}, {20, 5, 50, 6}, {0, 18, 10, 20}}));
    EXPECT_EQ(rows.DirtyRowCount(), 6);
    EXPECT_EQ(rows.DirtyPixelCount(), 2u * 20 + 40 + 30 + 2 * 10);
    EXPECT_TRUE(rows.RowDirty(19));
    EXPECT_FALSE(rows.RowDirty(7));

    DirtyRows other;
    other.Resize(100, 20);
    other.AddRows(3, 4);
    // Row 3 is already full width and stays so, which splits the run of rows 2 and 3.
    other.Add(rows);
    EXPECT_EQ(Rects(other), (std::vector<DirtyRect>{{10, 2, 30, 3}, {0, 3, 100, 4}, {10, 4, 50, 5}, {20, 5, 50, 6},
                                                   {0, 18, 10, 20}}));
    rows.Clear();
    EXPECT_TRUE(rows.Empty());
    EXPECT_TRUE(Rects(rows).empty());
    rows.AddAll();
    EXPECT_EQ(Rects(rows), (std::vector<DirtyRect>{{0, 0, 100, 20}}));
}
} // namespace
