// The tile map layer on maps built in memory: scrolling and the clock, grid access, selection
// edges, mirrors, copies and start states, and what Draw, DrawToBitmap and the previews visit.
#include "_InstanceClasses/CLevelTileMap.h"

#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Main/Engine/Render/SpanFused.h"
#include "Support/AllegroTest.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<RenderRequest> Queued() { return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()}; }

constexpr U32 Colours[] = {0xFF101080, 0xFF20A020, 0xFFC03030};

class TileMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
        CRender::Init();
        CRender::BeginFrame();
        CRender::SetGameResolution(320, 240);
    }
    void TearDown() override
    {
        CRender::Exit();
        CGameDataMaster::Exit();
    }

    // A tile set of three one-frame tiles of size x size in the colours above, hotspot at the
    // centre, registered in table 0.
    static QGEID Tiles(S32 size = 16)
    {
        std::vector<Sx<DAnimation>> animations;
        for (U32 colour : Colours)
            animations.push_back(testsprites::Animation({testsprites::Frame(size, size, colour, size / 2, size / 2)}));
        return testsprites::Register(testsprites::Sprite(animations));
    }
    // A w x h map on the tile set with tile 1 everywhere.
    static Sx<BLevelTileMap> Map(S32 w, S32 h, QGEID tiles)
    {
        Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
        map->SetTileSet(tiles);
        map->AllocateGrid(w, h);
        for (S32 y = 0; y < h; ++y)
            for (S32 x = 0; x < w; ++x)
                *map->GetCell(x, y) = std::make_shared<TileCell>(map->GetTileSet()->Entries[1], 0, 0);
        return map;
    }
};

TEST_F(TileMap, DefaultsScrollAndClock)
{
    BLevelTileMap map;
    EXPECT_EQ(map.GetName(), "Tile Map Layer");
    EXPECT_EQ(map.GetLayerType(), LayerTypeTileMap);
    EXPECT_EQ(map.GetSortKey(1), LargestSortKey);
    EXPECT_EQ(map.GetSortKeyByte(0, 3), 0xFF);
    EXPECT_EQ(map.GetOverlayColour(), 0x9F0094FFu);
    EXPECT_EQ(map.GetTileSetId(), NoQGEID);
    EXPECT_EQ(map.GetTileWidth(), 0); // no tile set

    map.SetScrollFactorX(0.5);
    map.SetScrollOffsetX(100);
    map.SetScrollFactorY(2);
    map.SetScrollOffsetY(-3);
    map.UpdatePass1(400, 10);
    EXPECT_EQ(map.GetX(), 100.0);
    EXPECT_EQ(map.GetY(), 23.0);
    map.UpdatePass1(400, 10);
    EXPECT_EQ(map.GetAnimFrameTime(), 1.0);
    EXPECT_EQ(map.GetAnimClock(), 2.0);
    map.Advance({});
    EXPECT_EQ(map.GetFrameCount(), 1u);
    EXPECT_EQ(map.GetAnimClock(), 3.0);
}

TEST_F(TileMap, CellsOutsideTheGridAnswerTheDefaultRecord)
{
    const Sx<BLevelTileMap> map = Map(3, 2, Tiles());
    const TileCellRef* outside = map->GetCell(-1, 0);
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, -1}, {0x7FFFFFFF, 0}})
        EXPECT_EQ(map->GetCell(x, y), outside) << x << "," << y;
    EXPECT_EQ((*outside)->IsOutside, 1);
    EXPECT_EQ((*outside)->Tile, map->GetTileSet()->Entries[0]);
    EXPECT_NE(map->GetCell(2, 1), outside);
    EXPECT_EQ((*map->GetCell(2, 1))->IsOutside, 0);
    EXPECT_EQ(map->GetBounds(), (LayerRect{0, 0, 48, 32}));
    map->SetX(-2.5);
    map->AllocateGrid(0, 5);
    EXPECT_EQ(map->GetCell(0, 0), map->GetCell(-1, 0));
    EXPECT_EQ(map->GetBounds(), (LayerRect{-2, 0, -2, 0}));
}

TEST_F(TileMap, SelectionEdges)
{
    const Sx<BLevelTileMap> map = Map(5, 5, Tiles());
    (*map->GetCell(2, 2))->Selected = 1;
    map->UpdateSelectionEdges(2, 2);
    EXPECT_EQ((*map->GetCell(2, 2))->SelectionEdges, 255u);
    map->SelectAll();
    EXPECT_EQ((*map->GetCell(2, 2))->SelectionEdges, 0u);
    // Outside counts as unselected: the left border cell has its left edge and both left corners.
    EXPECT_EQ((*map->GetCell(0, 2))->SelectionEdges, 1u | 16u | 128u);
    EXPECT_EQ((*map->GetCell(-1, 2))->SelectionEdges, 0u);
    // A cell being dragged over counts as selected.
    map->ClearSelection();
    (*map->GetCell(1, 1))->Selecting = 1;
    (*map->GetCell(2, 1))->Selected = 1;
    map->UpdateSelectionEdges(1, 1);
    EXPECT_EQ((*map->GetCell(1, 1))->SelectionEdges, 255u & ~4u);
    map->SelectNonEmpty();
    EXPECT_EQ((*map->GetCell(4, 4))->Selected, 1);
}

TEST_F(TileMap, MirrorsStartStateAndClone)
{
    const QGEID tiles = Tiles();
    const Sx<BLevelTileMap> map = Map(3, 2, tiles);
    (*map->GetCell(0, 0))->Flags = 2;
    const TileCell* corner = map->GetCell(0, 0)->get();
    map->MirrorHorizontally();
    EXPECT_EQ(map->GetCell(2, 0)->get(), corner);
    EXPECT_EQ(corner->Flags, 3u);
    map->MirrorHorizontally();
    EXPECT_EQ(map->GetCell(0, 0)->get(), corner);
    EXPECT_EQ(corner->Flags, 2u);
    map->MirrorVertically();
    EXPECT_EQ(map->GetCell(0, 1)->get(), corner);
    EXPECT_EQ(corner->Flags, 0u);
    map->MirrorVertically();

    // The start state shares the records: the position comes back, a tile changed meanwhile stays.
    map->SetX(7);
    map->SaveStartState();
    map->SetX(99);
    (*map->GetCell(1, 1))->Tile = map->GetTileSet()->Entries[2];
    map->ClearChanged();
    map->RestoreStartState(0);
    EXPECT_EQ(map->GetX(), 7.0);
    EXPECT_TRUE(map->IsChanged());
    EXPECT_EQ((*map->GetCell(1, 1))->Tile->Index, 2u);

    // A clone has records of its own with the same contents; the set stays shared.
    const Sx<ILevelLayer> held = map->Clone();
    auto* clone = static_cast<BLevelTileMap*>(held.Get());
    EXPECT_NE(clone->GetCell(0, 0)->get(), map->GetCell(0, 0)->get());
    EXPECT_NE(clone->GetCell(-1, 0)->get(), map->GetCell(-1, 0)->get());
    EXPECT_EQ((*clone->GetCell(-1, 0))->IsOutside, 1);
    EXPECT_EQ((*clone->GetCell(1, 1))->Tile->Index, 2u);
    EXPECT_EQ(clone->GetTileSet(), map->GetTileSet());
    (*clone->GetCell(1, 1))->Flags = 1;
    EXPECT_EQ((*map->GetCell(1, 1))->Flags, 0u);
    EXPECT_NE(clone->GetPreview(), map->GetPreview());

    EXPECT_TRUE(map->ChangeTileSet(tiles));
    EXPECT_EQ((*map->GetCell(1, 1))->Tile, map->GetTileSet()->Entries[0]);
    EXPECT_EQ((*clone->GetCell(1, 1))->Tile->Index, 2u);
}

TEST_F(TileMap, DrawVisitsTheCellsOnScreen)
{
    const Sx<BLevelTileMap> map = Map(40, 40, Tiles());
    struct Row
    {
        F64 px;        // the map-local pixel at the screen's left edge
        S32 firstX;    // screen x of the first column queued
        size_t count;  // cells queued
    };
    for (const Row& r : {Row{0, 0, 20 * 15}, Row{-5, -11, 21 * 15}, Row{20.5, -4, 21 * 15}}) {
        SCOPED_TRACE(r.px);
        CRender::BeginFrame();
        map->Draw(nullptr, r.px, 0, 1.0);
        const std::vector<RenderRequest> queued = Queued();
        ASSERT_FALSE(queued.empty());
        size_t cells = 0;
        for (const RenderRequest& q : queued)
            cells += q.bitmap != nullptr;
        EXPECT_EQ(cells, r.count);
        EXPECT_EQ(BLevelTileMap::FirstCell(r.px, 16).index, std::floor(r.px / 16));
        const RenderRequest* first = nullptr;
        for (const RenderRequest& q : queued)
            if (q.bitmap && !first)
                first = &q;
        EXPECT_EQ(first->x1, r.firstX);
        EXPECT_EQ(first->y1, 0);
    }
    // Fraction 0 draws at the previous scroll position, 1 at the current one.
    map->SetX(0);
    map->SavePrevious();
    map->SetX(8);
    for (auto [t, x] : {std::pair{0.0, 0}, {1.0, -8}}) {
        CRender::BeginFrame();
        map->Draw(nullptr, 0, 0, t);
        for (const RenderRequest& q : Queued())
            if (q.bitmap) {
                EXPECT_EQ(q.x1, x) << t;
                break;
            }
    }
    // A camera that is huge or not a number still walks at most one screen of cells.
    for (F64 camera : {1e300, -1e18, std::numeric_limits<F64>::quiet_NaN(), std::numeric_limits<F64>::infinity()}) {
        CRender::BeginFrame();
        map->Draw(nullptr, camera, camera, 0.5);
        EXPECT_LE(CRender::RequestCount(), 3u * 22 * 17) << camera;
    }
}

TEST_F(TileMap, TileSizesThatCannotBeWalkedDrawNothing)
{
    // A set whose animation 0 has no frames has an empty, negative tile size.
    const QGEID empty = testsprites::Register(testsprites::Sprite({testsprites::Animation({})}));
    Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
    map->SetTileSet(empty);
    map->AllocateGrid(4, 4);
    CRender::BeginFrame();
    map->Draw(nullptr, 0, 0, 1);
    EXPECT_EQ(CRender::RequestCount(), 0u);
    BitmapPtr target = MakeBitmap32(32, 32);
    map->DrawToBitmap(target.get(), 0, 0, 1, nullptr);
    map->DrawRegion(1, 0, 0, 0, 0, 32, 32);
    EXPECT_EQ(map->RenderPreview(target.get()), target.get());
    EXPECT_EQ(Pixel32(target.get(), 0, 0), 0u);
    // Without a tile set nothing is drawn either.
    BLevelTileMap bare;
    bare.Draw(nullptr, 0, 0, 1);
    bare.DrawToBitmap(target.get(), 0, 0, 1, nullptr);
    EXPECT_EQ(CRender::RequestCount(), 0u);
}

TEST_F(TileMap, DrawToBitmapAndPreviews)
{
    const Sx<BLevelTileMap> map = Map(4, 4, Tiles());
    // Five pixels left of the map: the default record's tile 0 ends at x 4, the grid starts at 5.
    BitmapPtr target = MakeBitmap32(40, 20);
    const S32 rect[4] = {0, 0, 40, 20};
    map->DrawToBitmap(target.get(), -5, 0, 1, rect);
    EXPECT_EQ(Pixel32(target.get(), 4, 3), Colours[0]);
    EXPECT_EQ(Pixel32(target.get(), 5, 3), Colours[1]);
    EXPECT_EQ(Pixel32(target.get(), 20, 3), Colours[1]);
    EXPECT_EQ(Pixel32(target.get(), 21, 3), Colours[1]);

    // The preview window has the target's proportions and covers the smaller dimension.
    EXPECT_EQ(BLevelTileMap::PreviewWindow(1600, 32, 128, 96), (std::array<S32, 2>{42, 32}));
    EXPECT_EQ(BLevelTileMap::PreviewWindow(32, 1600, 128, 96), (std::array<S32, 2>{32, 24}));
    EXPECT_EQ(BLevelTileMap::PreviewWindow(0, 0, 128, 96), (std::array<S32, 2>{0, 0}));
    BITMAP* preview = map->RenderPreview(nullptr);
    ASSERT_EQ(preview, map->GetPreview());
    EXPECT_EQ(Pixel32(preview, 64, 48), Colours[1]);
    // A map without cells leaves the target as it was.
    const Sx<BLevelTileMap> none = Map(0, 0, Tiles());
    BitmapPtr untouched = MakeBitmap32(8, 8);
    none->RenderPreview(untouched.get());
    EXPECT_EQ(Pixel32(untouched.get(), 3, 3), 0u);

    BitmapPtr whole = MakeBitmap32(64, 64);
    (*map->GetCell(3, 3))->Tile = map->GetTileSet()->Entries[2];
    map->RenderWhole(whole.get(), 1);
    EXPECT_EQ(Pixel32(whole.get(), 0, 0), Colours[1]);
    EXPECT_EQ(Pixel32(whole.get(), 63, 63), Colours[2]);
}

TEST_F(TileMap, FilePositionIsAShiftAgainstTheCamera)
{
    // A map placed at x = 32 with factor 0 stands at X = -32 and is drawn with its first column
    // 32 pixels right of the screen's left edge (the default tile fills the two columns before).
    const Sx<BLevelTileMap> map = Map(4, 1, Tiles());
    map->SetX(32);
    map->SetScrollOffsetX(map->GetX());
    map->SavePrevious();
    map->UpdatePass1(0, 0);
    map->SavePrevious();
    EXPECT_EQ(map->GetX(), -32.0);
    CRender::BeginFrame();
    map->Draw(nullptr, 0, 0, 1);
    std::vector<S32> gridColumns;
    for (const RenderRequest& q : Queued())
        if (q.bitmap && q.y1 == 0 && Pixel32(q.bitmap, 0, 0) == Colours[1])
            gridColumns.push_back(q.x1);
    EXPECT_EQ(gridColumns, (std::vector<S32>{32, 48, 64, 80}));
}

// Whole frames of random maps (noise tiles with magic-pink and clear pixels, mirrored cells, the
// copies and the alpha blend, over a noise back buffer, at fractional scroll positions) hash to
// what the renderer composed before the copies over the backdrop colour took the fused loop, in
// every loop form the CPU has.
TEST_F(TileMap, RandomMapsComposeTheFramesTheyComposedBefore)
{
    std::mt19937 random(111);
    const auto pixel = [&random]() -> U32 {
        switch (random() % 6) {
        case 0: return 0x00FF00FFu | (random() & 0xFF000000u);
        case 1: return U32(random()) & 0x00FFFFFFu;
        default: return U32(random());
        }
    };
    std::vector<Sx<DAnimation>> animations;
    for (U32 k = 0; k < 4; ++k) {
        Sx<DGraphic> frame = testsprites::Frame(16, 16, 0, 8, 8);
        BITMAP* bitmap = frame->GetBitmap();
        for (S32 y = 0; y < 16; ++y)
            for (S32 x = 0; x < 16; ++x)
                reinterpret_cast<U32*>(bitmap->line[y])[x] = k == 0 ? 0xFF000000u | U32(random()) : pixel();
        animations.push_back(testsprites::Animation({frame}));
    }
    const QGEID tiles = testsprites::Register(testsprites::Sprite(animations));
    Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
    map->SetTileSet(tiles);
    map->AllocateGrid(64, 64);
    for (S32 y = 0; y < 64; ++y)
        for (S32 x = 0; x < 64; ++x) {
            const U32 tile = random() % 4, mirror = random() % 4;
            *map->GetCell(x, y) = std::make_shared<TileCell>(map->GetTileSet()->Entries[tile], mirror, 0);
        }
    BITMAP* back = create_bitmap_ex(32, 320, 240);
    const U32 ops[] = {2, 2, 1, 3, 4};
    const U64 before[] = {0xF96F1F0C0FA71C8C, 0xD525280A1DE3A968, 0xC827412A2D56B6AB, 0xBC987F8CBC1B83CC,
                          0xD7BECB7E1B5CC758, 0x38BD58AFACE406E2, 0x49C648DC9AA33924, 0x481C1D159FADFAAE,
                          0x496DE94355F2CB28, 0xB9F5CA80B63D33D7, 0xBD8B652266C0C156, 0xDFBC1E952A005122};
    for (U32 frame = 0; frame < 12; ++frame) {
        map->SetDrawParam1(S32(ops[frame % std::size(ops)]));
        const F64 x = F64(random() % 4000) / 8 - 100, y = F64(random() % 4000) / 8 - 100;
        for (S32 row = 0; row < 240; ++row)
            for (S32 column = 0; column < 320; ++column)
                reinterpret_cast<U32*>(back->line[row])[column] = pixel();
        U64 hash = 0xCBF29CE484222325;
        for (const SpanFused::Form form : {SpanFused::Form::Sse2, SpanFused::Form::Avx2, SpanFused::Form::Avx512}) {
            if (!SpanFused::Supported(form))
                continue;
            SpanFused::UseForms(form);
            BITMAP* copy = create_bitmap_ex(32, 320, 240);
            blit(back, copy, 0, 0, 0, 0, 320, 240);
            // A fresh render mode for each picture, as the game view's (its picture carries over)
            // or as the screen's, over the back buffer.
            const BIT gameView = frame % 3 == 0;
            CRender::Init();
            CPhazon& mode = *CRender::CurrentMode();
            mode.SetViewport(320, 240, 0, 0, 320, 240, 320, 240, 0);
            mode.SetViewportActive(gameView);
            CRender::SetScreenSpace(U08(!gameView));
            CRender::BeginFrame();
            map->Draw(nullptr, x, y, 0.5);
            CRender::Flush(copy);
            U64 formHash = 0xCBF29CE484222325;
            for (S32 row = 0; row < 240; ++row)
                for (S32 column = 0; column < 320; ++column)
                    formHash = (formHash ^ reinterpret_cast<U32*>(copy->line[row])[column]) * 0x100000001B3;
            destroy_bitmap(copy);
            if (form == SpanFused::Form::Sse2)
                hash = formHash;
            EXPECT_EQ(formHash, hash) << "frame " << frame << " form " << int(form);
        }
        EXPECT_EQ(hash, before[frame]) << "frame " << frame;
    }
    SpanFused::UseForms(SpanFused::Form::Avx512);
    destroy_bitmap(back);
}

} // namespace
