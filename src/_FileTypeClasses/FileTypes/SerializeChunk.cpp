#include "Fwk/FileTypeIds.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"

#include "Fwk/CFileIO.h"
#include "Fwk/GameMemoryBudget.h"
#include "Fwk/LoadingFrames.h"
#include "Fwk/Log.h"
#include "Platform/PlatWindow.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"
#include "_InstanceClasses/CollisionSegment.h"

#include <algorithm>

namespace {

constexpr INT EngineTable = 0;
constexpr U64 SkippedRecordSize = 36;
constexpr U64 SegmentRecordSize = 56;

BIT IsZero(const LUCID& id)
{
    return std::all_of(id.bytes.begin(), id.bytes.end(), [](U08 b) { return b == 0; });
}

Sx<BLevelObjectEngine> LoadEngine(const LUCID& id)
{
    return CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(id, FileType::Qlo, EngineTable));
}

// A counted list of U64 words appended to the vector; the count checked against the bytes left.
void ReadWords(CFileIO& file, std::vector<U64>& words)
{
    const U32 count = U32(file.ReadUBE(4));
    (void)file.CheckReadable(count, 8);
    words.reserve(words.size() + count);
    for (U32 i = 0; i < count; ++i)
        words.push_back(file.ReadUBE(8));
}

U32 ReadU32(CFileIO& file) { return U32(file.ReadUBE(4)); }

// The grid of a map chunk: W and H, then a check that the chunk holds W x H cells of four bytes
// (none unless both are positive as S32) before anything is allocated for them.
std::pair<S32, S32> ReadGridSize(CFileIO& file)
{
    const S32 w = S32(ReadU32(file));
    const S32 h = S32(ReadU32(file));
    const U64 cells = w > 0 && h > 0 ? U64(w) * U64(h) : 0;
    (void)file.CheckReadable(cells, 4);
    return {w, h};
}

// One cell record: the 24-bit index of an entry of the set and the flags byte.
struct CellRecord
{
    U64 index;
    U32 flags;
};
CellRecord ReadCellRecord(CFileIO& file)
{
    const U64 index = file.ReadUBE(3);
    return {index, U32(file.ReadUBE(1))};
}

// The most cells a map layer may have.
constexpr U64 MaxMapCells = U64(1) << 26;

// The loader's failure for a map whose cells pass the bound.
void CheckMapBounds(const char* kind, U64 cells)
{
    if (cells > MaxMapCells)
        throw exception(std::string("A ") + kind + " layer of " + std::to_string(cells) +
                        " cells passes the bound of " + std::to_string(MaxMapCells) + " cells.");
}

// What a map holds of the game's memory: four bytes a packed cell; for a physics map, besides,
// each segment its entry places, as a map of solid squares holds it (measured: about 600 B a
// segment all told): the segment's record and handle in its build's store, its junctions there
// (up to eight, about seven and a half on average), and a quarter of its cell's record and its
// slot in the map's index of records. Segments that touch nothing hold less (no junctions).
constexpr U64 PackedCellBytes = 4;
constexpr U64 JunctionsPerSegment = 8;
constexpr U64 SegmentBytes = sizeof(CollisionSegment) + sizeof(Sx<CollisionSegment>) +
                             JunctionsPerSegment * sizeof(SegmentJunction) +
                             (GameMemoryBudget::BlockCost(sizeof(PhysCell) + 16) + sizeof(PhysCellRef)) / 4;

// Takes the map's bytes from the game's memory budget, or fails the load.
void TakeMapMemory(GameMemoryBudget::Reservation& memory, const char* kind, U64 bytes)
{
    if (!memory.TakeQuietly(bytes))
        throw exception(std::string("A ") + kind + " layer would take more than the " +
                        std::to_string(GameMemoryBudget::Limit() >> 20) +
                        " MiB of the game's memory budget ([Limits] GameMemoryMiB).");
}

// How many cells are read between two looks at whether the program is closing.
constexpr U64 CellsBetweenCloseChecks = U64(1) << 16;

// What a map layer's messages call it, its set and the set's entries.
struct MapNames
{
    const char* kind;
    const char* set;
    const char* entry;
};
constexpr MapNames TileMapNames{"tile map", "tile set", "tile"};
constexpr MapNames PhysMapNames{"physics map", "physics set", "shape"};

// The cells of a map chunk, packed as the map keeps them (the entry index in bits 8-31, the
// flags in bits 0-7), each index checked against the set's `entries`; `count(index)` is called
// for each cell. A close request during the read ends it with the loader's failure.
template <class Count>
std::vector<U32> ReadPackedCells(CFileIO& file, S32 w, S32 h, size_t entries, const MapNames& names,
                                 GameMemoryBudget::Reservation& memory, Count&& count)
{
    const char* kind = names.kind;
    const U64 cells = w > 0 && h > 0 ? U64(w) * U64(h) : 0;
    CheckMapBounds(kind, cells);
    TakeMapMemory(memory, kind, cells * PackedCellBytes);
    std::vector<U32> packed(cells);
    for (U64 i = 0; i < cells; ++i) {
        if (i % CellsBetweenCloseChecks == 0 && (!LoadingFrames::Pulse() || PlatWindow::CloseRequested()))
            throw exception(std::string("The ") + kind + " layer was not read: the program is closing.");
        const auto [index, flags] = ReadCellRecord(file);
        if (index >= entries)
            throw exception(std::string("A ") + kind + " cell names " + names.entry + " " + std::to_string(index) +
                            " of a " + names.set + " of " + std::to_string(entries) + " " + names.entry + "s.");
        count(index);
        packed[i] = U32(index) << 8 | flags;
    }
    return packed;
}

// Shapes drawn at a size other than the cell size: the level places their segments by their own
// size while the queries step by the cell size.
void LogShapeSizes(const DPhysics& data)
{
    U32 differing = 0;
    for (U32 i = 0; i < data.GetSetCount(); ++i)
        if (const Sx<DPhysicsSet> set = data.GetSet(i))
            differing += set->cellWidth != data.GetCellWidth() || set->cellHeight != data.GetCellHeight();
    if (differing != 0)
        LogLine("A physics map layer uses " + std::to_string(differing) + " shape(s) whose size differs from its " +
                std::to_string(data.GetCellWidth()) + " x " + std::to_string(data.GetCellHeight()) + " cells.");
}

// The base backing and the composition: the layer fields, the position and the four grid values
// in the order pixel width, pixel height, columns, rows.
template <class Layer>
void ReadGridLayer(CFileIO& file, Layer& layer)
{
    (void)SerializeChunk::ReadLayerFields(file, layer);
    (void)SerializeChunk::ReadLayerPosition(file, layer);
    LayerGrid& grid = layer.Grid();
    grid.pixelWidth = S32(ReadU32(file));
    grid.pixelHeight = S32(ReadU32(file));
    grid.columns = S32(ReadU32(file));
    grid.rows = S32(ReadU32(file));
}

} // namespace

namespace SerializeChunk
{

can_throw_t ReadLayerFields(CFileIO& file, ILevelLayer& layer)
{
    layer.SetOrderKey(S32(ReadU32(file)));
    layer.SetName(file.ReadString());
    layer.SetDrawParamHigh(S32(ReadU32(file)));
    layer.SetDrawParam1(S32(ReadU32(file)));
    layer.SetDrawParamLow(S32(ReadU32(file)));
    layer.SetDrawColour(ReadU32(file));
    layer.SetUserFlags(ReadU32(file));
    (void)layer.SetGroup(S32(ReadU32(file)));
    const U64 first = file.ReadUBE(8);
    const U64 second = file.ReadUBE(8);
    layer.SetClipRect(S32(U32(first)), S32(U32(first >> 32)), S32(U32(second)), S32(U32(second >> 32)));
    return {};
}

can_throw_t ReadLayerPosition(CFileIO& file, ILevelLayer& layer)
{
    layer.SetX(F64(S32(file.ReadSBE(4))));
    layer.SetY(F64(S32(file.ReadSBE(4))));
    return {};
}

can_throw_t ReadBackground(CFileIO& file, const Sx<BLevelBackground>& layer, INT table)
{
    (void)ReadLayerFields(file, *layer);
    (void)ReadLayerPosition(file, *layer);
    layer->SetFirstRate(file.ReadF64());
    layer->SetSecondRate(file.ReadF64());
    const LUCID image = file.ReadLUCID();
    layer->SetImage(CGameDataMaster::Load(image, FileType::Qbg, table));
    return {};
}

can_throw_t ReadBaseBacking(CFileIO& file, const Sx<BLevelBaseBacking>& layer, INT)
{
    ReadGridLayer(file, *layer);
    return {};
}

can_throw_t ReadComposition(CFileIO& file, const Sx<BLevelComposition>& layer, INT)
{
    ReadGridLayer(file, *layer);
    return {};
}

can_throw_t ReadObjects(CFileIO& file, const Sx<BLevelObject>& object, INT table)
{
    BLevelObject& o = *object;
    (void)ReadLayerFields(file, o);
    o.SetVisible(file.ReadUBE(1) != 0);
    o.SetEnabled(file.ReadUBE(1) != 0);
    o.SetAlwaysEnabled(file.ReadUBE(1) != 0);
    o.SetIsPayload(file.ReadUBE(1) != 0);
    for (U32 i = 0; i < BLevelObject::ValueCount; ++i)
        o.SetInt(S64(file.ReadUBE(8)), i);
    for (U32 i = 0; i < BLevelObject::ValueCount; ++i)
        o.SetFlo(file.ReadF64(), i);
    for (U32 i = 0; i < BLevelObject::ValueCount; ++i)
        o.SetStartInt(S64(file.ReadUBE(8)), i);
    for (U32 i = 0; i < BLevelObject::ValueCount; ++i)
        o.SetStartFlo(file.ReadF64(), i);
    o.SetText(file.ReadString());

    const LUCID spriteId = file.ReadLUCID();
    const Sx<DSprite> sprite = CGameDataMaster::Get<DSprite>(CGameDataMaster::Load(spriteId, FileType::Qpx, table));
    o.SetSprite(sprite);
    const U32 animation = U32(file.ReadUBE(4));
    // A number past the sprite's animations, or no sprite, leaves no animation; the number stays.
    o.SetAnimation(sprite && animation < sprite->GetAnimationCount() ? sprite->GetAnimation(animation)
                                                                     : Sx<DAnimation>());
    o.SetAnimationNumber(animation);

    o.SetFirstEngine(LoadEngine(file.ReadLUCID()));
    o.SetSecondEngine(LoadEngine(file.ReadLUCID()));
    o.SetThirdEngine(LoadEngine(file.ReadLUCID()));
    for (U32 i = 0; i < BLevelObject::InheritedCount; ++i) {
        const LUCID id = file.ReadLUCID();
        o.SetInheritedEngine(IsZero(id) ? Sx<BLevelObjectEngine>() : LoadEngine(id), i);
    }
    o.SetPayload(S32(ReadU32(file)));
    for (U32 i = 0; i < BLevelObject::EventCount; ++i)
        o.SetEvent(ReadU32(file), i);

    const U32 skipped = ReadU32(file);
    (void)file.CheckReadable(skipped, SkippedRecordSize);
    (void)file.Skip(U32(skipped * SkippedRecordSize));
    o.SetGroupIndex(ReadU32(file));
    o.SetSecondGroupIndex(ReadU32(file));

    const U32 segments = ReadU32(file);
    (void)file.CheckReadable(segments, SegmentRecordSize);
    o.SetSegmentCount(std::min(segments, BLevelObject::SegmentSlots));
    for (U32 i = 0; i < segments; ++i) {
        const U64 axis = file.ReadUBE(8);
        const F64 x1 = file.ReadF64(), y1 = file.ReadF64(), x2 = file.ReadF64(), y2 = file.ReadF64();
        std::array<U32, 4> props;
        for (U32& p : props)
            p = ReadU32(file);
        o.SetSegment(CollisionSegment(x1, y1, x2, y2, props[0], props[1], props[2], props[3], axis), i);
    }
    ReadWords(file, o.ScriptWords());
    ReadWords(file, o.ScriptData());
    o.SetPropertyWord(o.GetPropertyWord() | BLevelObject::PhysicsBit);
    return {};
}

void WriteObjects(CFileIO&, const Sx<BLevelObject>&) {}

can_throw_t ReadTileMap(CFileIO& file, const Sx<BLevelTileMap>& layer, INT table)
{
    (void)ReadLayerFields(file, *layer);
    (void)ReadLayerPosition(file, *layer);
    layer->SetScrollFactorX(file.ReadF64());
    layer->SetScrollFactorY(file.ReadF64());
    layer->SetScrollOffsetX(layer->GetX());
    layer->SetScrollOffsetY(layer->GetY());
    const LUCID set = file.ReadLUCID();
    layer->SetTileSet(CGameDataMaster::Load(set, FileType::Qts, table));
    const auto [w, h] = ReadGridSize(file);
    const auto& tiles = layer->GetTileSet()->Entries;
    if (tiles.empty())
        throw exception("The tile set of a tile map layer has no tiles.");
    std::vector<U32> cells = ReadPackedCells(file, w, h, tiles.size(), TileMapNames, layer->Memory(), [](U64) {});
    if (cells.empty())
        layer->NewCellRecord_(w, h);
    else
        layer->SetPackedCells(w, h, std::move(cells));
    (*layer->GetCell(-1, -1))->SelectionEdges = 0;
    return {};
}

can_throw_t ReadPhysMap(CFileIO& file, const Sx<BLevelPhysMap>& layer, INT table)
{
    (void)ReadLayerFields(file, *layer);
    (void)ReadLayerPosition(file, *layer);
    layer->SetScrollOffsetX(layer->GetX());
    layer->SetScrollOffsetY(layer->GetY());
    const LUCID set = file.ReadLUCID();
    layer->MakePhysSet(CGameDataMaster::Load(set, FileType::Qpt, table));
    const auto [w, h] = ReadGridSize(file);
    const BLevelPhysSet& physics = *layer->GetPhysSet();
    const auto& shapes = physics.Entries;
    if (shapes.empty())
        throw exception("The physics set of a physics map layer has no shapes.");
    // Every query divides by the cell size.
    if (layer->GetCellWidth() <= 0 || layer->GetCellHeight() <= 0)
        throw exception("The physics set of a physics map layer has cells of " +
                        std::to_string(physics.Data->GetCellWidth()) + " x " +
                        std::to_string(physics.Data->GetCellHeight()) + " pixels.");
    LogShapeSizes(*physics.Data);
    U64 segments = 0;
    std::vector<U32> cells = ReadPackedCells(file, w, h, shapes.size(), PhysMapNames, layer->Memory(), [&](U64 index) {
        const Sx<DPhysicsSet>& set = shapes[size_t(index)]->Set;
        segments += set ? set->items.size() : 0;
    });
    // The segments are placed when the level is entered; they are counted now, so that a level
    // whose map would pass the budget is refused before it is entered.
    TakeMapMemory(layer->Memory(), PhysMapNames.kind, segments * SegmentBytes);
    if (cells.empty())
        layer->NewCellRecord_(w, h);
    else
        layer->SetPackedCells(w, h, std::move(cells));
    // The default record the reader leaves is not marked outside, unlike the grid's.
    *layer->GetCell(-1, -1) = std::make_shared<PhysCell>(shapes[0], 0, 0);
    return {};
}

void WriteBackground(CFileIO&, const Sx<BLevelBackground>&) {}
void WriteBaseBacking(CFileIO&, const Sx<BLevelBaseBacking>&) {}
void WriteComposition(CFileIO&, const Sx<BLevelComposition>&) {}
void WriteTileMap(CFileIO&, const Sx<BLevelTileMap>&) {}
void WritePhysMap(CFileIO&, const Sx<BLevelPhysMap>&) {}

} // namespace SerializeChunk
