/*
 * Checks the scaling from its arithmetic up to composed pixels. Place chooses a variant, table
 * size and position for a game in a view; the Build functions fill row, column and game-row tables
 * for such a size; CPhazon holds those tables and composes with them. The tests follow that path:
 * placement, table contents, when tables are rebuilt, odd views, and last a solid fill through
 * each variant from 0 to 5.
 */
#include "PhazonFixture.h"

#include "Main/Engine/Render/ViewportScaling.h"

#include <gtest/gtest.h>

namespace
{
using ViewportScaling::Tables;

TEST(ViewportScaling, PlacementFollowsTheScaleMode)
{
    struct Row
    {
        S32 gw, gh, vw, vh, mode;
        S32 variant, tableW, tableH, x, width, top;
    };
    // The view's corner is (10, 20) throughout.
    const Row rows[] = {
        {320, 240, 800, 600, 0, 0, 640, 480, 90, 640, 80},   // integer multiple 2
        {320, 240, 800, 600, -2, 0, 640, 480, 90, 640, 80},  // other modes count as 0
        {320, 240, 200, 150, 0, 3, 160, 120, 30, 160, 35},   // one half
        {320, 240, 20, 10, 0, 3, 64, 48, -12, 64, 1},        // nothing fits: one fifth
        {256, 128, 1000, 400, 1, 1, 800, 400, 110, 800, 20}, // aspect kept, no integer match
        {256, 128, 1000, 256, 1, 0, 512, 256, 254, 512, 20}, // aspect kept, 2 x 128 rows
        {320, 240, 40, 30, 1, 3, 64, 48, -2, 64, 11},        // below one fifth
        {320, 240, 300, 400, 2, 4, 300, 400, 10, 300, 20},   // narrower, higher
        {320, 240, 40, 400, 2, 4, 64, 400, 10, 40, 20},      // table one fifth, picture 40
        {320, 240, 400, 200, 2, 5, 400, 200, 10, 400, 20},   // wider, lower
        {320, 240, 800, 600, 2, 2, 800, 600, 10, 800, 20},   // stretched larger
        {320, 240, 100, 100, 2, 3, 100, 100, 10, 100, 20},   // stretched smaller
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gw << "x" << r.gh << " in " << r.vw << "x" << r.vh << " mode " << r.mode);
        const auto p = ViewportScaling::Place(r.gw, r.gh, 10, 20, r.vw, r.vh, r.mode);
        EXPECT_EQ(p.variant, r.variant);
        EXPECT_EQ(p.tableWidth, r.tableW);
        EXPECT_EQ(p.tableHeight, r.tableH);
        EXPECT_EQ(p.pictureX, r.x);
        EXPECT_EQ(p.pictureWidth, r.width);
        EXPECT_EQ(p.top, r.top);
    }
    // A game without width, or a view without a positive size, yields empty tables rather than a
    // division by zero or a negative size.
    EXPECT_EQ(ViewportScaling::Place(0, 240, 0, 0, 800, 600, 0).tableWidth, 0);
    for (S32 mode = 0; mode < 3; ++mode)
        EXPECT_EQ(ViewportScaling::Place(320, 240, 4, 44, -8, 0, mode).tableHeight, 0);
}

TEST(ViewportScaling, IntegerTablesMatchTheIndependentBuilder)
{
    Tables t;
    ASSERT_TRUE(ViewportScaling::BuildNearest(4, 2, 12, 6, t, true));
    // Two game rows at scale 3. Rows 0 to 2 show game row 0 with weight 255, rows 3 to 5 game row
    // 1 with weight 0. Row 2 carries bit 17 because row 3 changes the game row, and rows 4 and 5
    // carry bit 16 as repeats.
    EXPECT_EQ(t.rowTable, (std::vector<U32>{0x2FFFF, 0xFFFF, 0x2FFFF, 0, 0x10000, 0x10000}));
    // Game row 1 is entered at output row 2, one before the first row that shows it, and the last
    // entry is the end of the picture.
    EXPECT_EQ(t.gameRowMap, (std::vector<U32>{0, 2, 6}));
    EXPECT_EQ(t.columnTable, (std::vector<U32>{0, 0, 0, 1 << 18, 1 << 18, 1 << 18, 2 << 18, 2 << 18, 2 << 18,
                                               3 << 18, 3 << 18, 3 << 18}));
    for (const auto& [gw, gh, k] : {std::array<S32, 3>{320, 240, 2}, {7, 5, 3}, {3, 9, 4}, {256, 224, 1}}) {
        SCOPED_TRACE(testing::Message() << gw << "x" << gh << " k " << k);
        Tables built;
        ViewportScaling::BuildNearest(gw, gh, k * gw, k * gh, built, true);
        const Tables expected = IntegerScaling(gw, gh, k, 0);
        EXPECT_EQ(built.rowTable, expected.rowTable);
        EXPECT_EQ(built.gameRowMap, expected.gameRowMap);
        EXPECT_EQ(built.columnTable.size() % 2, 0u); // the interpreter reads columns in pairs
        // Compared over the expected length only: 7 columns at scale 3 make 21 entries, and the
        // built table is padded to an even count.
        EXPECT_TRUE(std::equal(expected.columnTable.begin(), expected.columnTable.end(), built.columnTable.begin()));
    }
}

TEST(ViewportScaling, CoverageAndBoxWeights)
{
    // Game 2 wide into 3 columns: column 1 straddles both game columns half and half.
    Tables cover;
    ViewportScaling::BuildCoverage(2, 2, 3, 3, cover, true);
    EXPECT_EQ(cover.columnTable[0], 127u);
    // Half of 127 truncates to 63 and the other game column takes the remaining 64, so the two
    // weights still add up to 127.
    EXPECT_EQ(cover.columnTable[1], (127u - 63) | (63u << 8));
    EXPECT_EQ(cover.columnTable[2], 127u | (1u << 18));
    EXPECT_EQ(cover.layers, 1);

    // Game 5 rows into 2: row 0 takes 1, 1 and a half rows, row 1 the rest and a last row of
    // weight 0 (the end entry), which still counts for the layers.
    Tables box;
    ViewportScaling::BuildBox(5, 5, 2, 2, box, true);
    const U32 third = 102, fifth = 51; // 1 / 2.5 and 0.5 / 2.5 of 255, rounded
    // One entry for each game row that feeds an output row; 0xFF0000 marks those after the first.
    // Both output rows add up to 255: 102 + 102 + 51, then 51 + 102 + 102 + 0.
    EXPECT_EQ(std::vector<U32>(box.rowTable.begin(), box.rowTable.begin() + 8),
              (std::vector<U32>{third | third << 8, 0xFF0000 | third | third << 8, 0xFF0000 | fifth | fifth << 8,
                                fifth | fifth << 8, 0xFF0000 | third | third << 8, 0xFF0000 | third | third << 8,
                                0xFF0000, 0}));
    // The low half is the output row, the high half the layer within it. Game row 2 is split
    // between both output rows but is listed once, as layer 2 of row 0, so game row 3 starts at
    // layer 1 of row 1.
    EXPECT_EQ(box.gameRowMap, (std::vector<U32>{0, 1u << 16, 2u << 16, 1u << 16 | 1, 2u << 16 | 1, 2}));
    EXPECT_EQ(box.layers, 4);
    EXPECT_EQ(box.columnTable.size(), 32u);
    // Three weights packed a byte each: game columns 0 and 1 whole, and half of column 2.
    EXPECT_EQ(box.columnTable[0], third | third << 8 | fifth << 16);
    EXPECT_EQ(box.columnTable[3], 2u << 18);

    // A later build with fewer contributing rows keeps the layer count; a single-layer build resets it.
    ViewportScaling::BuildBox(4, 4, 2, 2, box, true);
    EXPECT_EQ(box.layers, 4);
    ViewportScaling::BuildCoverage(4, 4, 8, 8, box, true);
    EXPECT_EQ(box.layers, 1);
}

TEST(ViewportScaling, UnchangedGeometryRebuildsNothing)
{
    Tables t;
    ASSERT_TRUE(ViewportScaling::BuildBoxRows(8, 8, 10, 4, t, true));
    const Tables before = t;
    // The result tells whether the tables were built. The last argument forces a build even when
    // the sizes are the same.
    EXPECT_FALSE(ViewportScaling::BuildBoxRows(8, 8, 10, 4, t, false));
    EXPECT_TRUE(ViewportScaling::BuildBoxRows(8, 8, 10, 4, t, true));
    // A forced build must replace the old entries, not append to them.
    EXPECT_EQ(t.gameRowMap, before.gameRowMap);

    CPhazon mode;
    mode.SetViewport(320, 240, 0, 0, 800, 600, 800, 600, 0);
    const U32* first = mode.Scaling().rowTable.data();
    const std::vector<U32> map = mode.Scaling().gameRowMap;
    EXPECT_EQ(map.front(), 60u); // the picture's top row is added once
    mode.SetViewport(320, 240, 0, 0, 800, 600, 800, 600, 0);
    // The same address shows that the row table was not allocated anew. The map is compared as
    // well, because adding the top row a second time would turn its first entry from 60 into 120.
    EXPECT_EQ(mode.Scaling().rowTable.data(), first);
    EXPECT_EQ(mode.Scaling().gameRowMap, map);

    // Same view, same table sizes, another variant: the weights differ, so the tables are rebuilt.
    mode.SetViewport(320, 240, 0, 0, 640, 480, 800, 600, 0);
    EXPECT_EQ(mode.Scaling().rowTable[0] & 0xFF, 255u);
    // 640 x 480 is exactly twice the game, yet mode 2 takes the coverage weights, whose full value
    // is 127 instead of 255. Table sizes alone therefore cannot decide whether to rebuild.
    mode.SetViewport(320, 240, 0, 0, 640, 480, 800, 600, 2);
    EXPECT_EQ(mode.ScaleVariant(), 2);
    EXPECT_EQ(mode.Scaling().rowTable[0] & 0xFF, 127u);
}

TEST(ViewportScaling, DegenerateViewsComposeInsideTheTarget)
{
    struct Row
    {
        S32 gw, gh, x, y, w, h, mode;
    };
    // Views of negative size, games without width or height, views hanging over the top left or
    // the bottom right corner of the 64 x 48 screen, and a view of a single pixel.
    const Row rows[] = {
        {320, 240, 4, 44, -8, -60, 0}, {320, 240, 4, 44, -8, -60, 1}, {320, 240, 4, 44, -8, -60, 2},
        {0, 240, 0, 0, 64, 48, 0},     {320, 0, 0, 0, 64, 48, 1},     {8, 8, -20, -30, 32, 32, 0},
        {8, 8, 50, 40, 32, 32, 2},     {320, 240, 0, 0, 1, 1, 2},     {4, 4, 0, 0, 64, 48, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gw << "x" << r.gh << " view " << r.x << "," << r.y << " " << r.w << "x"
                                        << r.h << " mode " << r.mode);
        CPhazon mode;
        mode.SetViewport(r.gw, r.gh, r.x, r.y, r.w, r.h, 64, 48, r.mode);
        mode.SetViewportActive(true);
        mode.BeginFrame();
        mode.RectFill(FullPlane, 0, 0, 0, 400, 400, 0xFF204060, 1, 0);
        auto target = MakeBitmap32(64, 48);
        mode.Compose(target.get());
        // The high half of an entry is a layer number and must stay within the layers of the mode.
        // A negative row stored in the unsigned entry would show up here as 65535.
        for (U32 e : mode.Scaling().gameRowMap)
            EXPECT_LE(e >> 16, U32(mode.Layers()));
        const ClipRect view = mode.GetViewRect();
        // The view at row -30 must still report a top edge on the screen.
        EXPECT_GE(view[1], 0);
    }
}
} // namespace

namespace
{
// A solid game picture stays solid through every variant, inside its rectangle only.
TEST(ViewportScaling, SolidGameFillComposesIntoThePictureOnly)
{
    struct Row
    {
        S32 gw, gh, w, h, mode, variant;
    };
    // One row for each variant. Mode 1 fits 16 x 12 into 40 x 27 at 2.25, giving 36 x 27; mode 0
    // shows 32 x 24 in 20 x 16 at one half, giving 16 x 12. The mode 2 rows fill their view.
    const Row rows[] = {
        {16, 12, 48, 36, 0, 0}, {16, 12, 40, 27, 1, 1}, {16, 12, 40, 30, 2, 2}, {32, 24, 20, 16, 0, 3},
        {32, 24, 20, 30, 2, 4}, {16, 24, 40, 12, 2, 5},
    };
    constexpr U32 Fill = 0xFF8040C0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "variant " << r.variant);
        CPhazon mode;
        mode.SetViewport(r.gw, r.gh, 8, 6, r.w, r.h, 64, 48, r.mode);
        // Checked first, since a row that fell into another variant would leave its own untested.
        ASSERT_EQ(mode.ScaleVariant(), r.variant);
        mode.SetViewportActive(true);
        mode.BeginFrame();
        mode.RectFill(FullPlane, 0, 0, 0, r.gw - 1, r.gh - 1, Fill, 1, 0);
        // The target starts as all zeros, so a pixel written outside the picture is noticed.
        const std::vector<U32> black(64 * 48, 0);
        auto target = MakeBitmap32(64, 48, black.data());
        mode.Compose(target.get());
        // The picture can be smaller than the view that was set, so its bounds come from the mode.
        // The right and bottom edges are exclusive.
        const ClipRect pic = mode.GetViewRect();
        const auto at = [&](S32 x, S32 y) { return reinterpret_cast<const U32*>(target->line[y])[x]; };
        for (S32 y = 0; y < 48; ++y)
            for (S32 x = 0; x < 64; ++x) {
                const BIT inside = x >= pic[0] && x < pic[2] && y >= pic[1] && y < pic[3];
                const U32 p = at(x, y);
                if (!inside) {
                    ASSERT_EQ(p, 0u) << x << "," << y;
                    continue;
                }
                // Mixing copies of one colour with rounded weights can shift a channel slightly,
                // hence the tolerance of 4. Alpha is not compared.
                for (U32 k = 0; k < 24; k += 8)
                    ASSERT_NEAR(S32((p >> k) & 0xFF), S32((Fill >> k) & 0xFF), 4) << x << "," << y;
            }
    }
}
} // namespace
