/*
 * Turns layer ids into layers of the current level and reads or changes their tile cells and
 * animation speed. Each call looks its layer up afresh, through TileMap for tile work and through
 * SetSpeed for animation, so no pointer is kept between calls. Readers use Cell, which leaves an
 * empty slot empty; the two slot writers take the map's own slot from GetCell and put a record
 * there on the first write.
 */
#include "___Game/EngineFunctions_Layer.h"

#include "___Game/EngineFunctionLevel.h"
#include "___Game/EngineFunctions_Program.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelTileMap.h"
#include "_InstanceClasses/CLevelTileSet.h"

namespace {

constexpr U32 NoLayer = 0xFFFFFFFFu;

BLevelTileMap* TileMap(U32 id)
{
    ILevelLayer* layer = EngineLevel::Layer(id);
    if (!layer || layer->GetLayerType() != LayerTypeTileMap)
        return nullptr;
    return dynamic_cast<BLevelTileMap*>(layer);
}

// The record of a cell, for reading: a packed cell gets no record of its own; null for a slot
// that holds none.
const TileCell* Cell(U32 layer, S32 x, S32 y)
{
    const BLevelTileMap* map = TileMap(layer);
    return map ? map->PeekCell(x, y) : nullptr;
}

// a / b truncated toward zero; 0 for b = 0, and -2^63 / -1 wraps.
S64 Divide(S64 a, S64 b)
{
    if (b == 0)
        return 0;
    // Without this branch -2^63 / -1 would overflow S64, which is undefined; negating as unsigned
    // gives -2^63 back.
    if (b == -1)
        return static_cast<S64>(0 - static_cast<U64>(a));
    return a / b;
}

void SetSpeed(U32 id, F64 speed)
{
    if (ILevelLayer* layer = EngineLevel::Layer(id))
        layer->SetAnimationSpeed(speed);
}

} // namespace

U32 layer_get_id(const std::string& name)
{
    // The map-layer list the level built when it was entered; the last match wins.
    const BLevel* level = EngineLevel::Level();
    if (!level)
        return NoLayer;
    const LayerList& maps = level->otherLayers;
    // Walking backward makes the first hit the last match. With "bg" at places 2 and 5 of this
    // list, the order key stored in the layer at place 5 is returned.
    for (auto it = maps.rbegin(); it != maps.rend(); ++it) {
        const ILevelLayer* layer = it->Get();
        if (layer && layer->GetName() == name)
            return U32(layer->GetOrderKey());
    }
    return NoLayer;
}

std::array<S64, 2> layer_get_tile_size(U32 layer)
{
    const BLevelTileMap* map = TileMap(layer);
    if (!map)
        return {0, 0};
    return {map->GetTileWidth(), map->GetTileHeight()};
}

void layer_animation_set_speed(U32 layer, F64 speed) { SetSpeed(layer, speed); }
void layer_animation_start(U32 layer) { SetSpeed(layer, 1.0); }
// Stopping overwrites the speed, so a later start runs at 1.0 and not at the speed set before.
void layer_animation_stop(U32 layer) { SetSpeed(layer, 0.0); }

void layer_set_slot_tile(U32 layer, S32 TX, S32 TY, S64 tile_num)
{
    BLevelTileMap* map = TileMap(layer);
    if (!map || !map->GetTileSet() || tile_num < 0)
        return;
    const auto& entries = map->GetTileSet()->Entries;
    if (static_cast<U64>(tile_num) >= entries.size())
        return;
    // A reference, so that a new record lands in the map itself.
    TileCellRef& slot = *map->GetCell(TX, TY);
    // An existing record has only its tile replaced and keeps its slot flags.
    if (!slot)
        slot = std::make_shared<TileCell>(entries[size_t(tile_num)], 0, 0);
    else
        slot->Tile = entries[size_t(tile_num)];
}

S64 layer_get_slot_tile(U32 layer, S32 TX, S32 TY)
{
    const TileCell* cell = Cell(layer, TX, TY);
    return cell && cell->Tile ? cell->Tile->Index : 0;
}

void layer_set_slot_flags(U32 layer, S32 TX, S32 TY, S64 flags)
{
    BLevelTileMap* map = TileMap(layer);
    if (!map)
        return;
    TileCellRef& slot = *map->GetCell(TX, TY);
    if (!slot)
        slot = std::make_shared<TileCell>();
    slot->SlotFlags = static_cast<U64>(flags);
}

S64 layer_get_slot_flags(U32 layer, S32 TX, S32 TY)
{
    const TileCell* cell = Cell(layer, TX, TY);
    return cell ? static_cast<S64>(cell->SlotFlags) : 0;
}

std::array<S64, 2> layer_get_tile_coords(U32 layer, F64 X, F64 Y)
{
    const BLevelTileMap* map = TileMap(layer);
    if (!map)
        return {0, 0};
    // The map's position is not subtracted. With 16-pixel tiles, X = 40.9 becomes 40 and gives 2,
    // while X = -5.0 gives 0.
    return {Divide(TruncateToS64(X), map->GetTileWidth()), Divide(TruncateToS64(Y), map->GetTileHeight())};
}
