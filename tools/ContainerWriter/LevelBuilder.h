#pragma once
// Writes level files and the files their layers name (tile sets, sprites, background images,
// object engines) through CFileIO's own writes, as the engine's writers would: every chunk
// payload field by field, and the chunk lists laid out for the container writer. Fixtures of the
// level reader's tests and seeds of its fuzz target.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "ContainerWriter/ContainerWriter.h"
#include "_DataClasses/SpeedRule.h"
#include "_DataClasses/VariableDeclaration.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace levelbuilder
{
using Bytes = std::vector<U08>;

// A count field written as the list's length.
inline constexpr U64 ListLength = ~U64{0};

struct PathPoint
{
    F64 x = 0, y = 0;
    U32 kind = 0;
};

struct Path
{
    std::vector<PathPoint> points;
    U64 count = ListLength; // 0xFFFFFFFF: no records follow
};

// Chunk 1: header values 1 and 2, width, height, the path count and the path records.
struct Header
{
    U32 field1 = 0, field2 = 0, width = 512, height = 512;
    std::vector<Path> paths;
    U64 pathCount = ListLength;
};

// Chunk 16: the pause level, the two scripts, the speed rules, the music, three F64, the event
// names, a spare word and the declared variables.
struct Settings
{
    LUCID pauseLevel{};
    std::vector<U64> entryWords, entryData, exitWords, exitData;
    std::vector<SpeedRule> rules;
    U32 music = 0xFFFFFFFF;
    U32 musicFlags = 1;
    F64 spare1 = 0, spare2 = 0, smoothing = 11.11;
    std::vector<std::string> events;
    U64 eventCount = ListLength;
    U32 spareWord = 0;
    std::vector<VariableDeclaration> variables;
};

// The fields every layer chunk begins with.
struct LayerFields
{
    U32 orderKey = 0;
    std::string name = "Layer";
    U32 high = 9, op = 2, low = 0, colour = 0xFFFFFFFF, flags = 0, group = 0;
    U64 extra1 = 0, extra2 = 0;
};

// Chunks 10, 11 and 13.
struct Background
{
    LayerFields fields;
    S32 x = 0, y = 0;
    F64 rateX = 1, rateY = 1;
    LUCID image{};
};
struct Grid
{
    LayerFields fields;
    S32 x = 0, y = 0;
    std::array<U32, 4> grid{512, 512, 16, 16}; // pixel width, pixel height, columns, rows
};

// Chunk 9: W x H cells of a 24-bit tile index and a flags byte.
struct TileMap
{
    LayerFields fields;
    S32 x = 0, y = 0;
    F64 factorX = 1, factorY = 1;
    LUCID tileSet{};
    U32 w = 0, h = 0;
    std::vector<std::pair<U32, U08>> cells;
};

// Chunk 12: W x H cells of a 24-bit shape index and a flags byte.
struct PhysMap
{
    LayerFields fields;
    S32 x = 0, y = 0;
    LUCID physics{};
    U32 w = 0, h = 0;
    std::vector<std::pair<U32, U08>> cells;
};

struct Segment
{
    U64 vertical = 0;
    F64 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::array<U32, 4> props{};
};

// Chunk 8: the layer fields, four flag bytes, the four value banks, the text, the sprite and its
// animation, the nineteen engines, payload, events, skipped records, groups, segments, scripts.
// The reader stores the flag bytes before the banks, so the property word of ints (value 102)
// decides the object's flags; only `isPayload` keeps its byte.
struct Object
{
    LayerFields fields;
    U08 visible = 1, enabled = 1, alwaysEnabled = 0, isPayload = 0;
    std::map<U32, S64> ints;   // the rest 0
    std::map<U32, F64> flos;
    std::map<U32, S64> startInts;
    std::map<U32, F64> startFlos;
    std::string text;
    LUCID sprite{};
    U32 animation = 0;
    std::array<LUCID, 3> engines{};
    std::array<LUCID, 16> inherited{};
    S32 payload = -1;
    std::array<U32, 8> events{};
    U32 skipped = 0;
    U32 group = 0, secondGroup = 0;
    std::vector<Segment> segments;
    std::vector<U64> words, data;
};

Bytes HeaderPayload(const Header& header);
Bytes SettingsPayload(const Settings& settings);
Bytes ObjectPayload(const Object& object);
Bytes TileMapPayload(const TileMap& map);
Bytes PhysMapPayload(const PhysMap& map);
Bytes BackgroundPayload(const Background& background);
Bytes GridPayload(const Grid& grid);

SChunkSpec Chunk(U32 id, Bytes payload);
// The end mark of a chunk list, written where the stream's lists need it.
SChunkSpec EndOfList();

// A level container: the first list and then the layer lists, each ended by its end mark; the
// writer's own last end mark closes the file.
SContainerSpec LevelSpec(U32 type, const LUCID& id, const std::vector<SChunkSpec>& first,
                         const std::vector<std::vector<SChunkSpec>>& layerLists);

// One picture of a sprite-family file: w x h pixels (0xAARRGGBB, row by row) and its hotspot.
struct Image
{
    S32 w = 0, h = 0;
    std::vector<U32> pixels;
    S32 hotX = 0, hotY = 0;
};

// A sprite-family file (qpx 4, qts 12, qbg 13): one animation per list of frames, each frame
// shown for one tick.
SContainerSpec AnimatedSpriteSpec(U32 type, const LUCID& id, const std::vector<std::vector<Image>>& animations);
// One animation whose frames are the given image blobs as they are (each a U32 length, then a
// PNG file), with the hotspot (0, 0).
SContainerSpec EncodedSpriteSpec(U32 type, const LUCID& id, const std::vector<Bytes>& blobs);
// The same with one animation of one frame per image.
SContainerSpec SpriteSpec(U32 type, const LUCID& id, const std::vector<Image>& images);
// The same with `animations` animations of `frames` w x h frames each, frame f of animation a
// filled with colour + a + (f << 8) and its hotspot in the middle.
SContainerSpec SpriteSpec(U32 type, const LUCID& id, U32 animations, S32 w, S32 h, U32 colour, U32 frames = 1);

// One template segment of a physics shape; bit 0 of `value` declares it vertical.
struct ShapeLine
{
    F64 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    U64 value = 0;
    std::array<U32, 4> props{1, 2, 3, 4};
};
// A physics set file (qpt 8) of cw x ch cells and one shape of that size per list of lines.
SContainerSpec PhysicsSpec(const LUCID& id, U32 cw, U32 ch, const std::vector<std::vector<ShapeLine>>& shapes);
// The same with `shapes` shapes, shape n holding one floor segment n pixels below the cell's top.
SContainerSpec PhysicsSpec(const LUCID& id, U32 cw, U32 ch, U32 shapes);
// A byte-image file (an object engine, qlo 9; embedded audio, qas 10) holding the bytes.
SContainerSpec ByteImageSpec(U32 type, const LUCID& id, const Bytes& image);
// An object-engine file (qlo 9) holding the image bytes.
SContainerSpec EngineSpec(const LUCID& id, const Bytes& image);
} // namespace levelbuilder
