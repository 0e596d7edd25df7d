#pragma once
// A tile map's tiles: one entry per animation of a tile-set sprite (entry i is tile number i,
// entry 0 the blank tile), and the cell record a map keeps per grid cell with its three drawers.
// Sets, entries and records are shared between a map and its copies by shared ownership; main
// thread only.

#include "Main/Types/DirtPile.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/ILevelLayer.h"
#include "_InstanceClasses/LayerCellGrid.h"

#include <memory>
#include <vector>

struct BITMAP;

struct TileSetEntry
{
    TileSetEntry(U32 index, Sx<DAnimation> animation) : Index(index), Animation(std::move(animation)) {}

    U32 Index;
    Sx<DAnimation> Animation;
};

class BLevelTileSet : public BLevelEntrySet<TileSetEntry>
{
public:
    // One entry per animation of the sprite in the data slot; none when the slot holds no sprite.
    explicit BLevelTileSet(QGEID id);
    ~BLevelTileSet();

    QGEID SpriteId = NoQGEID;
    Sx<DSprite> Sprite;
};

struct TileCell : GridCellMarks
{
    TileCell() = default;
    TileCell(std::shared_ptr<TileSetEntry> tile, U32 flags, U08 isOutside)
        : GridCellMarks(flags, isOutside), Tile(std::move(tile))
    {
    }

    static std::shared_ptr<TileSetEntry>& EntryOf(TileCell& cell) { return cell.Tile; }
    static const std::shared_ptr<TileSetEntry>& EntryOf(const TileCell& cell) { return cell.Tile; }

    // Queues the tile at the screen position for this frame; the selection is not drawn.
    void Draw(F64 x, F64 y, const LayerDrawWords& words, F64 fraction) const;
    // Adds the cell's rectangle at the level position when it is animated, marked or selected.
    void MarkDirty(F64 fraction, INT x, INT y, const Sx<DirtPile>& pile) const;
    // Draws the tile into the bitmap at once, with the selection overlay and outline.
    void DrawTo(BITMAP* target, INT x, INT y, const LayerDrawWords& words, F64 fraction, U32 phase,
                U32 overlayColour) const;

    std::shared_ptr<TileSetEntry> Tile;
    U64 SlotFlags = 0;
};

using TileCellRef = std::shared_ptr<TileCell>;
