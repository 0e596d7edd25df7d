#include "_FileTypeClasses/FileTypes/CQlvHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_FileTypeClasses/FileTypes/GameFileReader.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "Fwk/LoadingFrames.h"
#include "Platform/PlatWindow.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPhysMap.h"

namespace {

constexpr U32 HeaderChunk = 1;
constexpr U32 SettingsChunk = 16;
constexpr U32 ObjectChunk = 8;
constexpr U32 TileMapChunk = 9;
constexpr U32 BackgroundChunk = 10;
constexpr U32 BaseBackingChunk = 11;
constexpr U32 PhysMapChunk = 12;
constexpr U32 CompositionChunk = 13;

U32 ReadU32(CFileIO& io) { return U32(io.ReadUBE(4)); }

// Header values 1 and 2, width, height, then the paths: each is appended before it reads its
// record.
void ReadHeader(CFileIO& io, BLevel& level)
{
    level.SetHeaderField1(ReadU32(io));
    level.SetHeaderField2(ReadU32(io));
    level.SetWidth(ReadU32(io));
    level.SetHeight(ReadU32(io));
    const U32 count = ReadCount(io, 4);
    level.paths.reserve(level.paths.size() + count);
    for (U32 i = 0; i < count; ++i)
        (void)level.AddPath().Load(io);
}

void ReadSettings(CFileIO& io, BLevel& level)
{
    level.secondaryLevel = io.ReadLUCID();
    (void)ReadWords(io, level.entryScript.words);
    (void)ReadWords(io, level.entryScript.data);
    (void)ReadWords(io, level.exitScript.words);
    (void)ReadWords(io, level.exitScript.data);
    (void)ReadSpeedRules(io, level.physicsParameters);
    level.musicNumber = S32(ReadU32(io));
    level.musicPlayMode = ReadU32(io);
    level.levelValueA = io.ReadF64();
    level.levelValueB = io.ReadF64();
    level.cameraSmoothing = io.ReadF64();
    (void)ReadEventNames(io, level.flagNames, level.flagBits);
    (void)ReadU32(io);
    (void)ReadVariables(io, level.variables);
}

// The layer is in the level before it reads its payload, so that a failing read leaves it to
// the level's release.
template <class Layer>
void ReadLayer(CFileIO& io, BLevel& level, INT table, can_throw_t (*read)(CFileIO&, const Sx<Layer>&, INT))
{
    Sx<Layer> layer(SITE_NEW Layer());
    level.AddLayer(Sx<ILevelLayer>(layer.Get()));
    (void)read(io, layer, table);
}

void ReadLayerChunk(CFileIO& io, BLevel& level, U32 id, INT table)
{
    switch (id) {
    case ObjectChunk:
        return ReadLayer<BLevelObject>(io, level, table, &SerializeChunk::ReadObjects);
    case TileMapChunk:
        return ReadLayer<BLevelTileMap>(io, level, table, &SerializeChunk::ReadTileMap);
    case BackgroundChunk:
        return ReadLayer<BLevelBackground>(io, level, table, &SerializeChunk::ReadBackground);
    case BaseBackingChunk:
        return ReadLayer<BLevelBaseBacking>(io, level, table, &SerializeChunk::ReadBaseBacking);
    case CompositionChunk:
        return ReadLayer<BLevelComposition>(io, level, table, &SerializeChunk::ReadComposition);
    case PhysMapChunk:
        return ReadLayer<BLevelPhysMap>(io, level, table, &SerializeChunk::ReadPhysMap);
    default:
        (void)io.SkipChunk();
    }
}

void ReadLevel(CFileIO& io, BLevel& level, INT table)
{
    BIT header = false;
    while (const U32 id = io.ReadChunkHeader()) {
        if (id == HeaderChunk) {
            ReadHeader(io, level);
            header = true;
        } else if (id == SettingsChunk) {
            ReadSettings(io, level);
        } else {
            (void)io.SkipChunk();
        }
    }
    // Without a header the rest of the file is not read.
    if (!header)
        return;
    // Every plane (a layer that is not an object) is drawn over the view at every frame: a level
    // of more planes than the bound is refused before it holds the program's frames. A load the
    // program's close overtakes ends too.
    U32 planes = 0;
    while (io.ChunksRemain())
        while (const U32 id = io.ReadChunkHeader()) {
            if (!LoadingFrames::Pulse() || PlatWindow::CloseRequested())
                throw exception("The program is closing.");
            if (id >= TileMapChunk && id <= CompositionChunk && ++planes > MaxLevelPlanes)
                throw exception("The level holds more than " + std::to_string(MaxLevelPlanes) +
                                " layers that are not objects.");
            ReadLayerChunk(io, level, id, table);
        }
}

} // namespace

Sx<IGameData> CQlvHandler::Load(const Sx<CFileInfo>& info, INT table)
{
    if (table == 1 || table == 2)
        table = 1;
    return ReadGameFile<BLevel>("virtual Sx<IGameData> CQlvHandler::Load(Sx<CFileInfo>, INT)", info,
                                [table](CFileIO& io, BLevel& level) { ReadLevel(io, level, table); });
}

QUILM_FILE_TYPE_READER(CQlvHandler)
