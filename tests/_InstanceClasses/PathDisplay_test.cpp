// The editing display of level paths: segments and markers drawn into memory bitmaps, what the
// marking pass puts in the dirt pile as waypoints move and stand still, and the waypoint list
// operations with the preview.
#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "Support/PileRects.h"
#include "_InstanceClasses/CLevelPath.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Bitmap = std::unique_ptr<BITMAP, decltype(&destroy_bitmap)>;
constexpr U32 Pink = 0xFF00FF;

class PathDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CRender::Init();
        CRender::BeginFrame();
        CRender::ResetImmediateClip();
    }
    void TearDown() override { CRender::Exit(); }

    static Bitmap Canvas(S32 w, S32 h)
    {
        Bitmap b(create_bitmap_ex(32, w, h), &destroy_bitmap);
        clear_to_color(b.get(), 0);
        return b;
    }
    // White, or the marker's alpha-blended white (0xFE in each channel).
    static BIT White(BITMAP* b, S32 x, S32 y)
    {
        const U32 c = U32(getpixel(b, x, y));
        return (c & 0xFF) >= 0xFE && (c >> 8 & 0xFF) >= 0xFE && (c >> 16 & 0xFF) >= 0xFE;
    }

    // A path of waypoints {kind, x, y} sharing one pile.
    static void Fill(BLevelPath& path, std::initializer_list<std::array<F64, 3>> points, const Sx<DirtPile>& pile)
    {
        for (const auto& p : points)
            path.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(U32(p[0]), p[1], p[2])));
        path.SetDirtPile(pile);
    }
    // Whether the pile holds a box wider than a marker: a segment was marked.
    static BIT SegmentMarked(DirtPile& pile)
    {
        for (const auto& box : PileRects(pile))
            if (box[2] - box[0] > 20 || box[3] - box[1] > 20)
                return true;
        return false;
    }
};

TEST_F(PathDisplay, SegmentsByKindAndMarkers)
{
    Sx<DirtPile> pile(SITE_NEW DirtPile());
    {
        // A single waypoint: its marker only, 8 x 8 around the position.
        BLevelPath path;
        Fill(path, {{0, 50, 50}}, pile);
        Bitmap canvas = Canvas(100, 100);
        path.Draw(canvas.get(), 0, 0, 1.0);
        EXPECT_TRUE(White(canvas.get(), 47, 47));
        EXPECT_FALSE(White(canvas.get(), 40, 50));
    }
    {
        // A circle of radius 50 around the kind-2 waypoint, less the offset.
        BLevelPath path;
        Fill(path, {{0, 70, 10}, {2, 100, 50}}, pile);
        Bitmap canvas = Canvas(300, 200);
        path.Draw(canvas.get(), -20, -30, 1.0);
        EXPECT_TRUE(White(canvas.get(), 120 + 50, 80));
        EXPECT_TRUE(White(canvas.get(), 120, 80 - 50));
        EXPECT_FALSE(White(canvas.get(), 120 + 30, 80));
    }
    {
        // Kind 6 after a centre at (0, 0) and a start at (10, 0): the quarter from the start
        // clockwise on the screen to (0, 10).
        BLevelPath path;
        Fill(path, {{0, 10, 0}, {4, 0, 0}, {6, 0, 10}}, pile);
        Bitmap canvas = Canvas(60, 60);
        path.Draw(canvas.get(), -30, -30, 1.0);
        EXPECT_TRUE(White(canvas.get(), 30 + 7, 30 + 7));  // down and right
        EXPECT_FALSE(White(canvas.get(), 30 + 7, 30 - 7)); // the other way round
        EXPECT_FALSE(White(canvas.get(), 30 - 7, 30 - 7));
        // Kind 5 runs counter-clockwise: the other three quarters.
        path.GetPoints()[2]->SetKind(5);
        Bitmap other = Canvas(60, 60);
        path.Draw(other.get(), -30, -30, 1.0);
        EXPECT_FALSE(White(other.get(), 30 + 7, 30 + 7));
        EXPECT_TRUE(White(other.get(), 30 - 7, 30 - 7));
    }
    {
        // An arc end without a centre before it, and kinds above 7, show their markers only.
        BLevelPath path;
        Fill(path, {{0, 10, 30}, {6, 50, 30}, {9, 90, 30}}, pile);
        Bitmap canvas = Canvas(100, 60);
        path.Draw(canvas.get(), 0, 0, 1.0);
        EXPECT_FALSE(White(canvas.get(), 30, 30));
        EXPECT_FALSE(White(canvas.get(), 70, 30));
        EXPECT_TRUE(White(canvas.get(), 50, 30));
        EXPECT_TRUE(White(canvas.get(), 90, 30));
    }
}

TEST_F(PathDisplay, MarkingSkipsSegmentsThatStandStill)
{
    Sx<DirtPile> pile(SITE_NEW DirtPile());
    BLevelPath path;
    // The first segment is too short to tell from the markers; the second is long.
    Fill(path, {{0, 10, 10}, {0, 12, 10}, {0, 200, 10}}, pile);
    // Waypoints made with a position start as not moved: the long segment is marked while the
    // still count of its end is at most 2, and skipped from then on.
    std::vector<BIT> marked;
    for (int pass = 0; pass < 5; ++pass) {
        path.MarkDirty(1.0);
        marked.push_back(SegmentMarked(*pile));
    }
    EXPECT_EQ(marked, (std::vector<BIT>{true, true, false, false, false}));

    // Moving only the predecessor re-marks the segment in the same pass.
    path.GetPoints()[1]->SetX(13);
    path.MarkDirty(1.0);
    EXPECT_TRUE(SegmentMarked(*pile));
    EXPECT_EQ(path.GetPoints()[1]->GetStillCount(), 0u);
    path.MarkDirty(1.0);
    EXPECT_FALSE(SegmentMarked(*pile));

    // The second waypoint has no predecessor pair: its segment is marked on every pass.
    BLevelPath two;
    Fill(two, {{0, 10, 10}, {0, 100, 10}}, pile);
    for (int pass = 0; pass < 6; ++pass) {
        two.MarkDirty(1.0);
        EXPECT_TRUE(SegmentMarked(*pile)) << pass;
    }
    // Without a pile nothing is marked, and the still count goes on.
    BLevelPath bare;
    bare.GetPoints().push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 1, 2)));
    bare.MarkDirty(1.0);
    EXPECT_EQ(bare.GetPoints()[0]->GetStillCount(), 1u);
}

TEST_F(PathDisplay, ListOperationsAndPreview)
{
    std::vector<Sx<BLevelPathPoint>> points;
    {
        BITMAP* preview = MakePathPreview(points);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->w, 32);
        EXPECT_EQ(preview->h, 32);
        EXPECT_EQ(U32(getpixel(preview, 0, 0)) & 0xFFFFFF, Pink);
        EXPECT_EQ(U32(getpixel(preview, 31, 31)) & 0xFFFFFF, Pink);
        destroy_bitmap(preview);
    }
    EXPECT_TRUE(TakeSelectedPathPoints(points).empty());
    EXPECT_TRUE(CopySelectedPathPoints(points).empty());

    // One waypoint at (10.4, 20.6): handle (7, 18)-(13, 24), bounds (6, 17)-(14, 25), an 8 x 8
    // preview. The marker's 6 x 6 box covers pixels 1 to 6 and, when highlighted, its frame the
    // whole preview from 0 to 7.
    points.push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 10.4, 20.6)));
    EXPECT_EQ(points[0]->GetHandleRect(), (LayerRect{7, 18, 13, 24}));
    for (BIT highlighted : {false, true}) {
        points[0]->SetHighlighted(highlighted);
        BITMAP* preview = MakePathPreview(points);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->w, 8);
        EXPECT_EQ(preview->h, 8);
        EXPECT_TRUE(White(preview, 1, 1));
        EXPECT_TRUE(White(preview, 6, 6));
        for (const auto& [x, y] : {std::pair{0, 0}, {7, 7}, {0, 7}, {3, 0}})
            EXPECT_EQ(U32(getpixel(preview, x, y)) != Pink, highlighted) << x << "," << y;
        destroy_bitmap(preview);
    }

    // Waypoints too far apart for a bitmap give none.
    points.push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, 1e9, 0)));
    EXPECT_EQ(MakePathPreview(points), nullptr);

    points.clear();
    for (int i = 0; i < 5; ++i) {
        points.push_back(Sx<BLevelPathPoint>(SITE_NEW BLevelPathPoint(0, i, 0)));
        points.back()->SetSelected(i % 2 == 0);
    }
    const std::vector<Sx<BLevelPathPoint>> copied = CopySelectedPathPoints(points);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0].Get(), points[0].Get());
    EXPECT_EQ(copied[2].Get(), points[4].Get());
    EXPECT_EQ(points.size(), 5u);
    const std::vector<Sx<BLevelPathPoint>> taken = TakeSelectedPathPoints(points);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0]->GetX(), 4.0); // last first
    EXPECT_EQ(taken[2]->GetX(), 0.0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->GetX(), 1.0);
    EXPECT_EQ(points[1]->GetX(), 3.0);
    for (auto& p : points)
        p->SetSelected(1);
    EXPECT_EQ(TakeSelectedPathPoints(points).size(), 2u);
    EXPECT_TRUE(points.empty());
}

} // namespace
