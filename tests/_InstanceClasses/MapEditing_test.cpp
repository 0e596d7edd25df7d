// The editor's map operations: cell look-ups by level tile and pixel, selecting a rectangle,
// crops, merges of floating maps into tile and physics maps, the raw tile file, and the level's
// lift and commit of floating blocks.
#include "Fwk/FilePaths.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "Support/AllegroTest.h"
#include "Support/TestPhysics.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Builds small tile and physics maps whose cells are filled with one known entry, so that a test
// can follow single cells through selection, crop, merge and lift. Positions are level pixels,
// while GetCell takes grid coordinates. GetCell(-1, -1) gives the map's default cell, which the
// look-ups also return for places off the grid; tests compare against its address.
class MapEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
        CRender::Init();
        CRavenGUI::ReleaseGuiRegisters();
    }
    void TearDown() override
    {
        CRavenGUI::ReleaseGuiRegisters();
        CRender::Exit();
        CGameDataMaster::Exit();
    }

    // Eight 16 x 16 tiles.
    static QGEID Tiles()
    {
        std::vector<Sx<DAnimation>> animations;
        // The colour carries the index i, so each of the eight tiles differs from the others.
        for (U32 i = 0; i < 8; ++i)
            animations.push_back(testsprites::Animation({testsprites::Frame(16, 16, 0xFF000000 | i, 8, 8)}));
        return testsprites::Register(testsprites::Sprite(animations));
    }
    // A w x h tile map with `tile` everywhere at level pixel (x, y).
    static Sx<BLevelTileMap> TileMap(S32 w, S32 h, QGEID tiles, U32 tile = 1, F64 x = 0, F64 y = 0)
    {
        Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
        // The tile set comes first because the cells below take their tile from its entries, and
        // the grid must be allocated before cells can be put in it.
        map->SetTileSet(tiles);
        map->AllocateGrid(w, h);
        // Each cell gets a TileCell of its own. Were one shared, selecting a single cell would
        // select the whole map.
        for (S32 cy = 0; cy < h; ++cy)
            for (S32 cx = 0; cx < w; ++cx)
                *map->GetCell(cx, cy) = std::make_shared<TileCell>(map->GetTileSet()->Entries[tile], 0, 0);
        map->SetX(x);
        map->SetY(y);
        return map;
    }
    // Gives the tile's index within its set. Index 0 is the empty tile, which crops and merges
    // treat as no content.
    static U32 TileAt(BLevelTileMap& map, INT x, INT y) { return (*map.GetCell(x, y))->Tile->Index; }

    // Three shapes on 16 x 32 cells.
    static QGEID Shapes()
    {
        std::vector<Sx<DPhysicsSet>> shapes;
        for (F64 k = 0; k < 3; ++k)
            shapes.push_back(testphysics::Shape(16, 32, {{k + 1, 0, k + 1, 31, 1}}));
        // Cells are twice as high as wide, so mixing up the two sizes would show in the expected
        // positions.
        return testphysics::Register(testphysics::Physics(16, 32, shapes));
    }
    // The physics twin of TileMap: shape 0 is the empty one, and again no two cells share a
    // PhysCell.
    static Sx<BLevelPhysMap> PhysMap(S32 w, S32 h, QGEID shapes, U32 shape = 1, F64 x = 0, F64 y = 0)
    {
        Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
        map->MakePhysSet(shapes);
        map->AllocateGrid(w, h);
        for (S32 cy = 0; cy < h; ++cy)
            for (S32 cx = 0; cx < w; ++cx)
                *map->GetCell(cx, cy) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[shape], 0, 0);
        map->SetX(x);
        map->SetY(y);
        return map;
    }
    static U32 ShapeAt(BLevelPhysMap& map, INT x, INT y) { return (*map.GetCell(x, y))->Shape->Index; }
};

TEST_F(MapEditing, CellsByLevelTileAndPixel)
{
    const QGEID tiles = Tiles();
    Sx<BLevelTileMap> map = TileMap(4, 2, tiles, 1, 32, 0);
    EXPECT_EQ(map->GetCellAtTile(1, 0), map->GetCell(-1, -1)); // px 16 lies left of the map
    EXPECT_EQ(map->GetCellAtTile(2, 0), map->GetCell(0, 0));
    // Tile 5 starts at pixel 80, and (80 - 32) / 16 = 3; row 1 is 16 / 16 = 1.
    EXPECT_EQ(map->GetCellAtTile(5, 1), map->GetCell(3, 1));
    EXPECT_EQ(map->GetCellAtTile(6, 0), map->GetCell(-1, -1)); // beyond the grid
    // Pixel 47 is 15 pixels into the map and still in column 0; pixel 48 in the next check is the
    // first of column 1.
    EXPECT_EQ(map->GetCellAtPoint(47, 15), map->GetCell(0, 0));
    EXPECT_EQ(map->GetCellAtPoint(48, 16), map->GetCell(1, 1));
    map->SetX(40);
    EXPECT_EQ(map->GetCellAtTile(2, 0), map->GetCell(-1, -1)); // px 32 < 40
    EXPECT_EQ(map->GetCellAtTile(3, 0), map->GetCell(0, 0));   // (48 - 40) / 16 = 0
    // This tile number times 16 does not fit in 32 bits, and the look-up must still end at the
    // default cell instead of wrapping onto the grid.
    EXPECT_EQ(map->GetCellAtTile(0x7FFFFFFF, 0), map->GetCell(-1, -1));

    // Snapping goes to a multiple of the 16 pixel tile: 37.9 becomes 32, and -20 becomes -16,
    // where rounding down would give -32.
    map->SnapPosition(37.9, -20);
    EXPECT_EQ(map->GetX(), 32.0);
    EXPECT_EQ(map->GetY(), -16.0); // toward zero

    BLevelTileMap bare; // no tile set: no tile size
    EXPECT_EQ(bare.GetCellAtTile(0, 0), bare.GetCell(-1, -1));
}

TEST_F(MapEditing, SelectingARectangleMarksCellsAndOutlines)
{
    const QGEID tiles = Tiles();
    Sx<BLevelTileMap> map = TileMap(4, 4, tiles);
    // The right and bottom edges are exclusive: 16 ends the rectangle before column 1 and row 1.
    S32 one[4] = {0, 0, 16, 16};
    map->SelectRect(one);
    EXPECT_EQ((*map->GetCell(0, 0))->Selected, 1);
    EXPECT_EQ((*map->GetCell(1, 0))->Selected, 0);
    // A selected cell with no selected neighbour has all eight edge bits set.
    EXPECT_EQ((*map->GetCell(0, 0))->SelectionEdges, 0xFFu);
    EXPECT_EQ((*map->GetCell(-1, -1))->SelectionEdges, 0u);

    // One pixel more reaches into column 1, and a cell touched by a single pixel is selected
    // whole.
    S32 two[4] = {0, 0, 17, 16};
    map->SelectRect(two);
    EXPECT_EQ((*map->GetCell(1, 0))->Selected, 1);
    EXPECT_EQ((*map->GetCell(0, 1))->Selected, 0);
    EXPECT_EQ((*map->GetCell(0, 0))->SelectionEdges & 4, 0u); // its right neighbour joined

    // The rectangle comes back in map pixels; dragging marks Selecting and clears the default's.
    map->SetX(32);
    (*map->GetCell(-1, -1))->Selecting = 1;
    // With the map at x 32, the level range 48 to 64 becomes 16 to 32, which is column 1. The call
    // writes the shifted values back into the array.
    S32 drag[4] = {48, 16, 64, 32};
    map->MarkSelecting(drag, true);
    EXPECT_EQ(drag[0], 16);
    EXPECT_EQ(drag[2], 32);
    EXPECT_EQ((*map->GetCell(1, 1))->Selecting, 1);
    EXPECT_EQ((*map->GetCell(1, 1))->Selected, 0);
    EXPECT_EQ((*map->GetCell(-1, -1))->Selecting, 0);
    // A new array is needed because the first call has shifted drag, and passing that again would
    // shift it twice.
    S32 again[4] = {48, 16, 64, 32};
    map->MarkSelecting(again, false);
    EXPECT_EQ((*map->GetCell(1, 1))->Selecting, 0);

    // A rectangle far beyond the grid touches nothing and returns at once.
    S32 far[4] = {-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    // Shifting the left edge by the map's x of 32 would leave the 32-bit range, and visiting every
    // cell the rectangle spans would take far too long, so the range has to be limited to the
    // grid.
    map->SelectRect(far);
    EXPECT_EQ((*map->GetCell(3, 3))->Selected, 1);
}

TEST_F(MapEditing, CropsKeepTheBoxAtItsLevelPosition)
{
    const QGEID tiles = Tiles();
    // The tiles are all empty here, so only the selection can decide the box. The map's x of 8 is
    // no multiple of 16 and must be carried through the crop: 8 + 48 = 56.
    Sx<BLevelTileMap> map = TileMap(10, 10, tiles, 0, 8, 0);
    (*map->GetCell(3, 4))->Selected = 1;
    map->CropToSelection();
    EXPECT_EQ(map->GetWidth(), 1);
    EXPECT_EQ(map->GetHeight(), 1);
    EXPECT_EQ(map->GetX(), 8.0 + 3 * 16);
    EXPECT_EQ(map->GetY(), 4.0 * 16);
    EXPECT_EQ((*map->GetCell(0, 0))->Selected, 1); // the marks travel

    // Nothing counts: the map stays as it was.
    Sx<BLevelTileMap> empty = TileMap(3, 3, tiles, 0);
    const TileCellRef before = *empty->GetCell(1, 1);
    empty->CropToTiles();
    empty->CropToSelection();
    EXPECT_EQ(empty->GetWidth(), 3);
    // Comparing the shared pointers shows that the cell itself was kept, not replaced by an equal
    // one.
    EXPECT_EQ(*empty->GetCell(1, 1), before);

    const QGEID shapes = Shapes();
    Sx<BLevelPhysMap> phys = PhysMap(8, 6, shapes, 0);
    *phys->GetCell(2, 1) = std::make_shared<PhysCell>(phys->GetPhysSet()->Entries[2], 0, 0);
    *phys->GetCell(5, 3) = std::make_shared<PhysCell>(phys->GetPhysSet()->Entries[1], 0, 0);
    // The two filled cells (2, 1) and (5, 3) span the box: 5 - 2 + 1 = 4 wide and 3 - 1 + 1 = 3
    // high. The second one ends up at (3, 2).
    phys->CropToShapes();
    EXPECT_EQ(phys->GetWidth(), 4);
    EXPECT_EQ(phys->GetHeight(), 3);
    EXPECT_EQ(phys->GetX(), 2.0 * 16);
    EXPECT_EQ(phys->GetY(), 1.0 * 32);
    EXPECT_EQ(ShapeAt(*phys, 0, 0), 2u);
    EXPECT_EQ(ShapeAt(*phys, 3, 2), 1u);
    EXPECT_EQ(ShapeAt(*phys, 1, 1), 0u); // empty cells inside the box stay
}

TEST_F(MapEditing, MergeGrowsToTheUnionAndTakesSelectedCells)
{
    const QGEID tiles = Tiles();
    Sx<BLevelTileMap> target = TileMap(4, 4, tiles, 1);
    // Pixel 80 is column and row 5, so the floating map covers cells 5 and 6, and the union with
    // the 4 x 4 target is 7 x 7.
    Sx<BLevelTileMap> floating = TileMap(2, 2, tiles, 2, 5 * 16, 5 * 16);
    (*floating->GetCell(0, 0))->Selected = 1;
    (*target->GetCell(1, 1))->Selected = 1;
    target->MergeFrom(floating);
    ASSERT_EQ(target->GetWidth(), 7);
    ASSERT_EQ(target->GetHeight(), 7);
    EXPECT_EQ(target->GetX(), 0.0);
    EXPECT_EQ(TileAt(*target, 3, 3), 1u);
    EXPECT_EQ(TileAt(*target, 4, 4), 0u); // outside both maps
    EXPECT_EQ(TileAt(*target, 5, 5), 2u); // the floating map's selected cell
    EXPECT_EQ(TileAt(*target, 6, 6), 0u); // its unselected cell
    for (INT y = 0; y < 7; ++y)
        for (INT x = 0; x < 7; ++x) {
            // The merge clears the marks everywhere, including the target's own selection at (1,
            // 1) and the one that came with the floating cell.
            const TileCell& cell = **target->GetCell(x, y);
            EXPECT_FALSE(cell.Selected || cell.Selecting || cell.Marked || cell.IsOutside) << x << "," << y;
        }
    EXPECT_EQ(TileAt(*floating, 0, 0), 2u); // the floating map is read only
    EXPECT_EQ((*floating->GetCell(0, 0))->Selected, 1);

    // Unselected floating cells over the target leave its tiles.
    Sx<BLevelTileMap> over = TileMap(2, 2, tiles, 3, 16, 16);
    target->MergeFrom(over);
    EXPECT_EQ(TileAt(*target, 1, 1), 1u);

    // A union too large to hold leaves the map unchanged.
    Sx<BLevelTileMap> distant = TileMap(1, 1, tiles, 3, 16.0 * 100000, 16.0 * 100000);
    // The union would be 100001 cells in each direction, about ten billion in all.
    target->MergeFrom(distant);
    EXPECT_EQ(target->GetWidth(), 7);
    // A null map is accepted and changes nothing.
    target->MergeFrom(Sx<BLevelTileMap>());
    EXPECT_EQ(target->GetWidth(), 7);

    // Physics: a floating map left of the target moves its X left; one right of it widens it.
    const QGEID shapes = Shapes();
    Sx<BLevelPhysMap> phys = PhysMap(4, 4, shapes, 1, 64, 0);
    Sx<BLevelPhysMap> left = PhysMap(2, 1, shapes, 2, 16, 0);
    (*left->GetCell(0, 0))->Selected = 1;
    // The union runs from pixel 16 to 128, which is 112 / 16 = 7 columns. The target's old column
    // 0 moves to (64 - 16) / 16 = 3.
    phys->MergeFrom(left);
    EXPECT_EQ(phys->GetX(), 16.0);
    EXPECT_EQ(phys->GetWidth(), 7);
    EXPECT_EQ(ShapeAt(*phys, 0, 0), 2u);
    EXPECT_EQ(ShapeAt(*phys, 1, 0), 0u);
    EXPECT_EQ(ShapeAt(*phys, 3, 0), 1u);
    Sx<BLevelPhysMap> right = PhysMap(1, 1, shapes, 2, 16 * 10, 0);
    // Nothing in this map is selected, yet the target still widens: the size follows the extents
    // of both maps, the selection only decides which cells are taken. The right edge is 176, and
    // (176 - 16) / 16 = 10.
    phys->MergeFrom(right);
    EXPECT_EQ(phys->GetX(), 16.0);
    EXPECT_EQ(phys->GetWidth(), 10);
}

TEST_F(MapEditing, RawTileFileFillsSixteenRows)
{
    const QGEID tiles = Tiles();
    const std::string path = GetModuleFolder() + BLevelTileMap::RawTileFileName;
    // Two bytes per cell and sixteen rows make 32 bytes a column, so 64 bytes give two columns.
    std::vector<U08> bytes(64, 0);
    // Cells are stored column by column, low byte first. In 0xC005 the low part is tile 5 and the
    // top two bits are the flags, 3.
    bytes[32 + 2 * 3] = 0x05, bytes[32 + 2 * 3 + 1] = 0xC0; // column 1, row 3: 0xC005
    bytes[2 * 15] = 0x07;                                   // column 0, row 15: tile 7
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the map reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 64);
    }
    {
        BLevelTileMap map(tiles);
        EXPECT_EQ(map.GetWidth(), 2);
        EXPECT_EQ(map.GetHeight(), 16);
        EXPECT_EQ(map.GetTileSetId(), NoQGEID);
        EXPECT_EQ(TileAt(map, 1, 3), 5u);
        EXPECT_EQ((*map.GetCell(1, 3))->Flags, 3u);
        EXPECT_EQ(TileAt(map, 0, 15), 7u);
        EXPECT_EQ(TileAt(map, 0, 0), 0u);
        EXPECT_EQ((*map.GetCell(-1, -1))->IsOutside, 1);
    }
    // Valid indices run from 0 to 7, so 8 is the first one that must be refused.
    bytes[0] = 8; // the set has eight tiles
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 64);
    }
    EXPECT_THROW(BLevelTileMap map(tiles), exception);
    // The constructor would read a file left behind, so it is removed before the case without one,
    // which gives an empty grid and no exception.
    std::filesystem::remove(path);
    BLevelTileMap missing(tiles);
    EXPECT_EQ(missing.GetWidth(), 0);
    EXPECT_EQ(missing.GetHeight(), 0);
}

TEST_F(MapEditing, LevelLiftsAndCommitsFloatingBlocks)
{
    const QGEID tiles = Tiles();
    const Sx<BLevel> level(SITE_NEW BLevel());
    level->editedTileMap = TileMap(10, 10, tiles, 3, 0, 0);
    EXPECT_FALSE(level->LiftTileSelection()); // nothing selected
    EXPECT_FALSE(level->tileBlock);
    EXPECT_EQ(level->editedTileMap->GetWidth(), 10);

    (*level->editedTileMap->GetCell(2, 3))->Selected = 1;
    (*level->editedTileMap->GetCell(4, 5))->Selected = 1;
    // Cells (2, 3) and (4, 5) span a 3 x 3 box, so the block starts at pixel (32, 48). Only the
    // two selected cells bring their tiles along; the rest of the box is empty but still counts as
    // inside.
    ASSERT_TRUE(level->LiftTileSelection());
    BLevelTileMap& block = *level->tileBlock;
    EXPECT_EQ(block.GetWidth(), 3);
    EXPECT_EQ(block.GetHeight(), 3);
    EXPECT_EQ(block.GetX(), 2.0 * 16);
    EXPECT_EQ(block.GetY(), 3.0 * 16);
    EXPECT_EQ(block.GetHighlight(), 1);
    EXPECT_EQ(block.GetOverlayColour(), 0x7F0000FFu);
    EXPECT_EQ(TileAt(block, 0, 0), 3u);
    EXPECT_EQ((*block.GetCell(0, 0))->Selected, 1);
    EXPECT_EQ(TileAt(block, 2, 2), 3u);
    EXPECT_EQ(TileAt(block, 1, 1), 0u);
    EXPECT_EQ((*block.GetCell(1, 1))->IsOutside, 0);
    EXPECT_EQ((*block.GetCell(-1, -1))->IsOutside, 1);
    // Lift and commit change this map in place, so the reference stays usable throughout. The one
    // to the block must not be used after the commit that drops it.
    BLevelTileMap& map = *level->editedTileMap;
    EXPECT_EQ(map.GetWidth(), 10); // tiles remain on every border
    EXPECT_EQ(TileAt(map, 2, 3), 0u);
    EXPECT_FALSE((*map.GetCell(2, 3))->Selected || (*map.GetCell(2, 3))->Selecting);

    // With false the block is merged but stays afloat; with true it is merged and dropped.
    level->CommitTileBlock(false);
    EXPECT_TRUE(level->tileBlock);
    EXPECT_EQ(TileAt(map, 2, 3), 3u);
    EXPECT_EQ(TileAt(map, 3, 3), 3u); // the block's unselected cells left the map's tiles
    level->CommitTileBlock(true);
    EXPECT_FALSE(level->tileBlock);

    // A lift that finds nothing drops the block there was.
    (*map.GetCell(0, 0))->Selected = 1;
    ASSERT_TRUE(level->LiftTileSelection());
    // The first lift took the only selected cell out of the map, so the second finds no selection.
    EXPECT_FALSE(level->LiftTileSelection());
    EXPECT_FALSE(level->tileBlock);

    // The physics twin; the map's only content was the lifted cell, so it shrinks away.
    const QGEID shapes = Shapes();
    level->editedPhysMap = PhysMap(3, 3, shapes, 0);
    *level->editedPhysMap->GetCell(0, 0) = std::make_shared<PhysCell>(level->editedPhysMap->GetPhysSet()->Entries[2], 0, 0);
    *level->editedPhysMap->GetCell(2, 2) = std::make_shared<PhysCell>(level->editedPhysMap->GetPhysSet()->Entries[1], 0, 0);
    (*level->editedPhysMap->GetCell(0, 0))->Selected = 1;
    level->editedPhysMap->SetOverlayColour(0x12345678);
    // Shape 1 at (2, 2) remains, so the map is cropped to that one cell at x 2 * 16. The block
    // gets its own overlay colour, not the one just set on the map.
    ASSERT_TRUE(level->LiftPhysicsSelection());
    EXPECT_EQ(level->physBlock->GetOverlayColour(), 0x7F003D21u);
    EXPECT_EQ(level->physBlock->GetWidth(), 1);
    EXPECT_EQ(ShapeAt(*level->physBlock, 0, 0), 2u);
    EXPECT_EQ(level->editedPhysMap->GetWidth(), 1);
    EXPECT_EQ(level->editedPhysMap->GetX(), 2.0 * 16);
    // The merge grows the map back over the block's place: columns 0 to 2 make the width 3 again,
    // and x returns to 0.
    level->CommitPhysicsBlock(true);
    EXPECT_FALSE(level->physBlock);
    EXPECT_EQ(level->editedPhysMap->GetWidth(), 3);
    EXPECT_EQ(level->editedPhysMap->GetX(), 0.0);
    EXPECT_EQ(ShapeAt(*level->editedPhysMap, 0, 0), 2u);
    EXPECT_EQ(ShapeAt(*level->editedPhysMap, 2, 2), 1u);
}

} // namespace
