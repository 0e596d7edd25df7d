// The physics map layer on maps built in memory: its set and cell records, grid access and
// snapping, copies, mirrors and start states, what Draw, DrawRegion, DrawToBitmap and the
// previews visit, and the teardown of the segments its cells carry.
#include "_InstanceClasses/CLevelPhysMap.h"

#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "Support/AllegroTest.h"
#include "Support/PileRects.h"
#include "Support/TestPhysics.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/LayerDrawing.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Box = std::array<S32, 4>;

std::vector<RenderRequest> Queued() { return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()}; }

std::vector<Box> Dirt(DirtPile& pile) { return PileRects(pile); }

class PhysMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
        CRender::Init();
        CRender::BeginFrame();
        CRender::SetGameResolution(320, 240);
        CRavenGUI::ReleaseGuiRegisters();
    }
    void TearDown() override
    {
        CRavenGUI::ReleaseGuiRegisters();
        CRender::Exit();
        CGameDataMaster::Exit();
    }

    // Three 16 x 32 shapes on 16 x 32 cells; shape k holds one vertical line at x = k + 1, so the
    // x of a queued line tells the shape and the column.
    static QGEID Shapes()
    {
        std::vector<Sx<DPhysicsSet>> shapes;
        for (F64 k = 0; k < 3; ++k)
            shapes.push_back(testphysics::Shape(16, 32, {{k + 1, 0, k + 1, 31, 1}}));
        return testphysics::Register(testphysics::Physics(16, 32, shapes));
    }
    // A w x h map on the shapes with shape 1 everywhere.
    static Sx<BLevelPhysMap> Map(S32 w, S32 h, QGEID shapes)
    {
        Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
        map->MakePhysSet(shapes);
        map->AllocateGrid(w, h);
        for (S32 y = 0; y < h; ++y)
            for (S32 x = 0; x < w; ++x)
                *map->GetCell(x, y) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[1], 0, 0);
        return map;
    }
};

TEST_F(PhysMap, DefaultsScrollAndClock)
{
    BLevelPhysMap map;
    EXPECT_EQ(map.GetName(), "Physics Map");
    EXPECT_EQ(map.GetLayerType(), LayerTypePhysMap);
    EXPECT_EQ(map.GetSortKey(0), LargestSortKey);
    EXPECT_EQ(map.GetSortKeyByte(2, 5), 0xFF);
    EXPECT_EQ(map.GetDrawColour(), 0xFF00FF90u);
    EXPECT_EQ(map.GetOverlayColour(), 0x9F007F46u);
    EXPECT_EQ(map.GetPhysicsId(), NoQGEID);
    EXPECT_EQ(map.GetWidth(), 0);
    EXPECT_EQ(map.GetAnimSpeed(), 1.0);
    EXPECT_FALSE(*map.GetCell(0, 0)); // no grid and no default record yet
    EXPECT_EQ(map.GetCellWidth(), 0);
    map.SnapPosition(40, 40); // no cell size: stays
    EXPECT_EQ(map.GetX(), 0.0);
    map.RestoreStartState(0); // never saved: nothing happens
    EXPECT_FALSE(map.IsChanged());

    map.Advance({});
    map.Advance({});
    EXPECT_EQ(map.GetAnimClock(), 2.0);
    EXPECT_EQ(map.GetAnimFrameTime(), 1.0);
    EXPECT_EQ(map.GetFrameCount(), 2u);

    // The offset is the position at camera 0; factor 0 keeps it there, factor 1 follows.
    map.SetScrollOffsetX(64);
    map.SetScrollOffsetY(32);
    map.UpdatePass1(500, -300);
    EXPECT_EQ(map.GetX(), 64.0);
    EXPECT_EQ(map.GetY(), 32.0);
    map.SetScrollFactorX(1);
    map.UpdatePass1(10, 0);
    EXPECT_EQ(map.GetX(), 74.0);
}

TEST_F(PhysMap, SetsAndCellRecords)
{
    const Sx<DPhysicsSet> a = testphysics::Shape(16, 32), b = testphysics::Shape(16, 32);
    const QGEID id = testphysics::Register(testphysics::Physics(16, 32, {a, b}));
    EXPECT_TRUE(BLevelPhysSet(NoQGEID).Entries.empty());
    EXPECT_TRUE(BLevelPhysSet(testphysics::Register(testphysics::Physics(16, 32, {}))).Entries.empty());
    const S32 before = a.Count();
    {
        BLevelPhysSet first(id), second(id);
        ASSERT_EQ(first.Entries.size(), 2u);
        EXPECT_EQ(first.Entries[1]->Index, 1u);
        EXPECT_EQ(first.Entries[1]->Set.Get(), b.Get());
        EXPECT_NE(first.Entries[0], second.Entries[0]);
        EXPECT_EQ(first.Entries[0]->Set.Get(), second.Entries[0]->Set.Get());
        EXPECT_EQ(a.Count(), before + 2); // one count per entry
    }
    EXPECT_EQ(a.Count(), before);

    // A selected cell with a 16 x 32 shape at (10, 20) dirties (10, 20) to (27, 53); a cell
    // neither selected nor marked dirties nothing.
    const BLevelPhysSet set(id);
    PhysCell cell(set.Entries[0], 0, 0);
    Sx<DirtPile> pile(SITE_NEW DirtPile());
    cell.MarkDirty(0.5, 10, 20, pile);
    EXPECT_TRUE(Dirt(*pile).empty());
    for (auto mark : {&PhysCell::Selected, &PhysCell::Selecting, &PhysCell::Marked}) {
        PhysCell marked(set.Entries[0], 0, 0);
        marked.*mark = 1;
        marked.MarkDirty(0.5, 10, 20, pile);
        EXPECT_EQ(Dirt(*pile), (std::vector<Box>{{10, 20, 27, 53}}));
    }
    // The outline mask goes to the drawers only while the cell is selected.
    cell.Selected = 1;
    cell.SelectionEdges = 0x0F;
    EXPECT_EQ(cell.OutlineMask(), 0x0F);
    cell.Selected = 0;
    EXPECT_EQ(cell.OutlineMask(), 0);
    cell.Selecting = 1;
    EXPECT_EQ(cell.OutlineMask(), 0x0F);
}

TEST_F(PhysMap, GridAccessAndSnapping)
{
    const Sx<BLevelPhysMap> map = Map(3, 2, Shapes());
    const PhysCellRef* outside = map->GetCell(-1, 0);
    ASSERT_TRUE(*outside);
    for (auto [x, y] : {std::pair{0, -1}, {3, 0}, {0, 2}, {-1, -1}})
        EXPECT_EQ(map->GetCell(x, y), outside) << x << "," << y;
    EXPECT_EQ((*outside)->IsOutside, 1);
    EXPECT_EQ((*outside)->Shape, map->GetPhysSet()->Entries[0]);
    EXPECT_EQ(map->GetCellByIndex(5), map->GetCell(2, 1));
    EXPECT_EQ(map->GetCellByIndex(6), outside);
    EXPECT_EQ(map->GetCellByIndex(-1), outside);
    EXPECT_EQ(map->GetBounds(), (LayerRect{0, 0, 48, 64}));

    struct Row
    {
        F64 mapX;
        S32 px, py;
        S32 column, row; // -1: the default record
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0},   {0, 15, 31, 0, 0},  {0, 16, 32, 1, 1}, {0, 47, 63, 2, 1}, {0, 48, 0, -1, -1},
        {10, 10, 0, 0, 0}, {10.5, 10, 0, -1, -1}, // 10 lies left of 10.5 though trunc(-0.5) / 16 is 0
        {10.5, 11, 0, 0, 0}, {0, -1, 0, -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.mapX << " " << r.px << "," << r.py);
        map->SetX(r.mapX);
        EXPECT_EQ(map->GetCellAtPoint(r.px, r.py), r.column < 0 ? outside : map->GetCell(r.column, r.row));
    }

    for (auto [x, y, snappedX, snappedY] : {std::array<F64, 4>{-5, -5, 0, 0}, {37.9, 70, 32, 64}, {-17, -33, -16, -32}}) {
        map->SnapPosition(x, y);
        EXPECT_EQ(map->GetX(), snappedX) << x;
        EXPECT_EQ(map->GetY(), snappedY) << y;
    }

    map->AllocateGrid(0, 5);
    EXPECT_EQ(map->GetHeight(), 5);
    EXPECT_EQ(map->GetCell(0, 0), map->GetCell(-1, 0));
    EXPECT_EQ((*map->GetCell(0, 0))->IsOutside, 1);
}

TEST_F(PhysMap, SelectionMirrorsStartStateAndClone)
{
    const QGEID shapes = Shapes();
    const Sx<BLevelPhysMap> map = Map(3, 1, shapes);
    std::vector<PhysCell*> records;
    for (S32 x = 0; x < 3; ++x) {
        records.push_back(map->GetCell(x, 0)->get());
        records.back()->Flags = U32(x);
    }
    map->MirrorHorizontally();
    for (S32 x = 0; x < 3; ++x) {
        EXPECT_EQ(map->GetCell(x, 0)->get(), records[size_t(2 - x)]);
        EXPECT_EQ(records[size_t(x)]->Flags, U32(x) ^ 1u);
    }
    map->MirrorHorizontally();
    map->MirrorVertically();
    map->MirrorVertically();
    for (S32 x = 0; x < 3; ++x) {
        EXPECT_EQ(map->GetCell(x, 0)->get(), records[size_t(x)]);
        EXPECT_EQ(records[size_t(x)]->Flags, U32(x));
    }

    (*map->GetCell(1, 0))->Selected = 1;
    map->UpdateSelectionEdges(1, 0);
    EXPECT_EQ((*map->GetCell(1, 0))->SelectionEdges, 0xFFu);
    map->SelectAll();
    EXPECT_EQ((*map->GetCell(1, 0))->SelectionEdges, 2u | 8u | 0xF0u); // the border rows face outside
    (*map->GetCell(0, 0))->Shape = map->GetPhysSet()->Entries[0];
    map->SelectNonEmpty();
    EXPECT_EQ((*map->GetCell(0, 0))->Selected, 0);
    EXPECT_EQ((*map->GetCell(2, 0))->Selected, 1);
    map->ClearSelection();
    EXPECT_EQ((*map->GetCell(2, 0))->Selected, 0);

    // The start state shares the records: the position comes back, a shape changed meanwhile
    // inside a record stays changed; a second save reuses the saved map.
    map->SetX(7);
    map->SaveStartState();
    map->SetX(99);
    map->AllocateGrid(1, 1);
    (*map->GetCell(-1, 0))->Flags = 3;
    records[1]->Shape = map->GetPhysSet()->Entries[2];
    map->ClearChanged();
    map->RestoreStartState(0);
    EXPECT_EQ(map->GetX(), 7.0);
    EXPECT_TRUE(map->IsChanged());
    EXPECT_EQ(map->GetWidth(), 3);
    EXPECT_EQ(map->GetCell(1, 0)->get(), records[1]);
    EXPECT_EQ((*map->GetCell(1, 0))->Shape->Index, 2u);
    EXPECT_EQ((*map->GetCell(-1, 0))->Flags, 0u); // the saved default record

    // A clone has records of its own with the same contents and a default record marked outside
    // whatever the source's flags; the set stays shared.
    (*map->GetCell(-1, 0))->Flags = 2;
    (*map->GetCell(-1, 0))->IsOutside = 0;
    const Sx<ILevelLayer> held = map->Clone();
    auto* clone = static_cast<BLevelPhysMap*>(held.Get());
    EXPECT_EQ(clone->GetPhysSet(), map->GetPhysSet());
    for (S32 x = 0; x < 3; ++x) {
        EXPECT_NE(clone->GetCell(x, 0)->get(), map->GetCell(x, 0)->get());
        EXPECT_EQ((*clone->GetCell(x, 0))->Shape, (*map->GetCell(x, 0))->Shape);
        EXPECT_EQ((*clone->GetCell(x, 0))->Flags, (*map->GetCell(x, 0))->Flags);
    }
    const PhysCell& cloneDefault = **clone->GetCell(-1, 0);
    EXPECT_NE(&cloneDefault, map->GetCell(-1, 0)->get());
    EXPECT_EQ(cloneDefault.IsOutside, 1);
    EXPECT_EQ(cloneDefault.Flags, 0u);
    (*clone->GetCell(0, 0))->Flags = 3;
    EXPECT_EQ((*map->GetCell(0, 0))->Flags, 0u);
    EXPECT_NE(clone->GetPreview(), map->GetPreview());
}

TEST_F(PhysMap, SecondConstructorAndNewSets)
{
    const QGEID shapes = Shapes();
    BLevelPhysMap map(shapes);
    EXPECT_EQ(map.GetWidth(), 256);
    EXPECT_EQ(map.GetHeight(), 16);
    EXPECT_EQ(map.GetPhysicsId(), NoQGEID);
    EXPECT_EQ(map.GetOverlayColour(), 0x9F0094FFu);
    EXPECT_EQ((*map.GetCell(255, 15))->Shape, map.GetPhysSet()->Entries[0]);
    EXPECT_EQ((*map.GetCell(255, 15))->IsOutside, 0);
    EXPECT_EQ((*map.GetCell(256, 0))->IsOutside, 1);

    const QGEID none = testphysics::Register(testphysics::Physics(16, 32, {}));
    const BLevelPhysMap empty(none);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_FALSE(*empty.GetCell(0, 0));

    (*map.GetCell(3, 3))->Shape = map.GetPhysSet()->Entries[2];
    (*map.GetCell(3, 3))->Flags = 1;
    const PhysCell* outside = map.GetCell(-1, 0)->get();
    EXPECT_TRUE(map.SetPhysSet(shapes));
    EXPECT_EQ(map.GetPhysicsId(), shapes);
    EXPECT_EQ((*map.GetCell(3, 3))->Shape, map.GetPhysSet()->Entries[0]);
    EXPECT_EQ((*map.GetCell(3, 3))->Flags, 1u);
    EXPECT_NE(map.GetCell(-1, 0)->get(), outside);
    // A set without shapes has no shape 0 to show: the map stays as it was.
    const auto set = map.GetPhysSet();
    EXPECT_FALSE(map.SetPhysSet(none));
    EXPECT_EQ(map.GetPhysSet(), set);
    EXPECT_EQ(map.GetPhysicsId(), shapes);
}

TEST_F(PhysMap, DrawStartsOneCellEarly)
{
    const Sx<BLevelPhysMap> map = Map(40, 40, Shapes());
    map->Draw(nullptr, 5, 0, 1);
    EXPECT_EQ(CRender::RequestCount(), 0u); // the debug view is off
    (void)CRavenGUI::SetGuiBit(8, 4, 1);
    struct Row
    {
        F64 cameraX;
        S32 firstX; // screen x of the first cell drawn
        U32 shape;  // 0: the default record left of the grid
        size_t count;
    };
    // Camera 5 right of the map: column -1 at -21; 20 left: column -2 at -12; 16 right: column 0
    // at -16. Columns left of the grid draw the default record, shape 0.
    for (const Row& r : {Row{5, -21, 0, 22 * 9}, Row{-20, -12, 0, 21 * 9}, Row{16, -16, 1, 21 * 9}}) {
        SCOPED_TRACE(r.cameraX);
        CRender::BeginFrame();
        map->Draw(nullptr, r.cameraX, 32, 0.25); // row 0 first, at -32
        const std::vector<RenderRequest> queued = Queued();
        ASSERT_EQ(queued.size(), r.count);
        EXPECT_EQ(queued[0].kind, CRender::KindLine);
        EXPECT_EQ(queued[0].x1, r.firstX + S32(r.shape) + 1);
        EXPECT_EQ(queued[0].y1, -32);
        EXPECT_EQ(queued[0].colour, 0xFF00FF90u);
    }
    CRender::BeginFrame();
    BLevelPhysMap().Draw(nullptr, 0, 0, 0); // no set
    EXPECT_EQ(CRender::RequestCount(), 0u);
}

TEST_F(PhysMap, RegionsAndBitmaps)
{
    const Sx<BLevelPhysMap> map = Map(4, 2, Shapes());
    map->SetX(100);
    map->SetY(50);
    Sx<DirtPile> pile(SITE_NEW DirtPile());
    map->SetDirtPile(pile);
    (*map->GetCell(1, 0))->Selected = 1;
    (*map->GetCell(3, 1))->Marked = 1;
    map->DrawRegion(0, 100, 50, 0, 0, 20, 10); // columns 0 and 1 of row 0
    EXPECT_EQ(Dirt(*pile), (std::vector<Box>{{116, 50, 133, 83}}));
    map->DrawRegion(0, 0, 0, 0, 0, 1e9, 1e9); // the whole grid and far beyond
    EXPECT_EQ(Dirt(*pile).size(), 2u);
    map->SetDrawColour(0xFF0000FF); // a new colour redraws the layer
    EXPECT_FALSE(Dirt(*pile).empty());

    // Five pixels left of the map: the empty default record first, the grid from x 5.
    BitmapPtr target = MakeBitmap32(40, 40);
    const S32 nothing[4] = {0, 0, 0, 0};
    map->DrawToBitmap(target.get(), 95, 50, 1, nothing);
    EXPECT_EQ(Pixel32(target.get(), 7, 10), 0u);
    const S32 rect[4] = {0, 0, 40, 40};
    map->DrawToBitmap(target.get(), 95, 50, 1, rect);
    EXPECT_EQ(Pixel32(target.get(), 4, 10), 0u);             // column -1 ends at 4, its line at -10
    EXPECT_EQ(Pixel32(target.get(), 5 + 2, 10), 0xFF0000FFu); // shape 1's line at x 2
    EXPECT_EQ(Pixel32(target.get(), 21 + 2, 10), 0xFF0000FFu);

    BitmapPtr whole = MakeBitmap32(4 * 16 + 1, 2 * 32 + 1);
    map->DrawAllCells(whole.get(), 1);
    EXPECT_EQ(Pixel32(whole.get(), 48 + 2, 40), 0xFF0000FFu);
    EXPECT_EQ(Pixel32(whole.get(), 48 + 3, 40), 0u);
}

TEST_F(PhysMap, Previews)
{
    // 64 x 32 pixels into 128 x 96: the drawn part is the left 42 x 32, columns 0 to 2.
    EXPECT_EQ(BLevelPhysMap::PreviewWindow(64, 32, 128, 96), (std::array<S32, 2>{42, 32}));
    EXPECT_EQ(BLevelPhysMap::PreviewWindow(32, 64, 128, 96), (std::array<S32, 2>{32, 24}));
    const Sx<BLevelPhysMap> map = Map(4, 1, Shapes());
    map->SetDrawColour(0xFF00FF00);
    BITMAP* preview = map->RenderPreview(nullptr);
    ASSERT_EQ(preview, map->GetPreview());
    EXPECT_EQ(Pixel32(preview, 0, 48), 0xFF101010u);
    BIT line = false; // shape 1's line of column 0 at x 2 of 42, scaled to about x 6 of 128
    for (S32 x = 0; x < 12; ++x)
        line = line || (Pixel32(preview, x, 48) & 0xFF00) > 0x8000;
    EXPECT_TRUE(line);

    BitmapPtr untouched = MakeBitmap32(8, 8);
    Map(0, 0, Shapes())->RenderPreview(untouched.get());
    BLevelPhysMap().RenderPreview(untouched.get());
    EXPECT_EQ(Pixel32(untouched.get(), 3, 3), 0u);
    // A map far larger than any work bitmap (4800 x 4800 pixels) is drawn scaled down.
    EXPECT_EQ(Map(300, 150, Shapes())->RenderPreview(untouched.get()), untouched.get());
    EXPECT_EQ(Pixel32(untouched.get(), 3, 3), 0xFF101010u);
}

TEST_F(PhysMap, TeardownReleasesLinkedSegments)
{
    // Two cells whose segments join each other both ways, as the level links them at entry.
    const Sx<BLevelPhysMap> map = Map(2, 1, Shapes());
    std::vector<Sx<CollisionSegment>> placed;
    for (S32 x = 0; x < 2; ++x) {
        PhysCell* cell = map->GetCell(x, 0)->get();
        Sx<CollisionSegment> s(SITE_NEW CollisionSegment(cell, cell->Shape->Set->GetItem(0), 16.0 * x, 0, 16, 32, 0));
        cell->Segments.push_back(s);
        placed.push_back(s);
    }
    const SSegmentHit hit{};
    placed[0]->EndJunctions.emplace_back(placed[1].Get(), hit, SegmentJunction::Join);
    placed[1]->StartJunctions.emplace_back(placed[0].Get(), hit, SegmentJunction::Join);
    placed[0]->FirstLink = SegmentJunction(placed[1].Get(), hit, SegmentJunction::Touch);

    // A clone shares the segments; the start state shares the records. Neither unlinks them.
    Sx<ILevelLayer> clone = map->Clone();
    map->SaveStartState();
    clone.Release();
    EXPECT_EQ(placed[1]->StartJunctions.size(), 1u);
    EXPECT_EQ(placed[0].Count(), 2); // this handle and its cell: a junction does not own

    // The last holder of the records unlinks the segments they placed, so nothing is left.
    map->AllocateGrid(0, 0);
    map->RestoreStartState(0);
    EXPECT_EQ(placed[0].Count(), 2);
    map->AllocateGrid(0, 0);
    map->SaveStartState();
    EXPECT_EQ(placed[0].Count(), 1);
    EXPECT_EQ(placed[1].Count(), 1);
    EXPECT_TRUE(placed[0]->EndJunctions.empty());
    EXPECT_FALSE(placed[0]->FirstLink.Other);
}

} // namespace
