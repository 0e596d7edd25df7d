/*
 * Builds the payloads and chunk lists of levels, sprites, physics sets and byte images as
 * container descriptions; nothing is serialised to a file here. Payload functions write their
 * fields in order through a Writer, and Chunk wraps the result with its id. The lists are kept
 * flat: the Spec functions place EndOfList marks among the chunks instead of nesting children, and
 * WriteChunks adds the last mark. The sprite functions all end in SpriteOfFrames, which lays out
 * frames that are already encoded.
 */
#include "ContainerWriter/LevelBuilder.h"
#include "ContainerWriter/PayloadWriter.h"

#include "Fwk/CFileIO.h"

namespace levelbuilder
{
namespace
{
constexpr U32 LevelHeaderChunk = 1, LevelSettingsChunk = 16;
constexpr U32 SpriteHeaderChunk = 1, AnimationHeaderChunk = 2, FrameImageChunk = 3, PaletteVariantsChunk = 8;
constexpr U32 ByteImageChunk = 1;
constexpr U32 PhysicsHeaderChunk = 1, ShapeHeaderChunk = 2, ShapeItemChunk = 3;
} // namespace

// The counts are passed beside the real list sizes, so a fixture can state a count that disagrees
// with its records. The loops write whatever the lists hold, so a path with count 0xFFFFFFFF needs
// an empty point list to be consistent.
Bytes HeaderPayload(const Header& header)
{
    Writer w;
    w.U32s({header.field1, header.field2, header.width, header.height}).Count(header.pathCount, header.paths.size());
    for (const Path& path : header.paths) {
        w.Count(path.count, path.points.size());
        for (const PathPoint& p : path.points)
            w.F64s({p.x, p.y}).U32s({p.kind});
    }
    return w.Done();
}

Bytes SettingsPayload(const Settings& s)
{
    Writer w;
    w.Id(s.pauseLevel).Words(s.entryWords).Words(s.entryData).Words(s.exitWords).Words(s.exitData);
    w.SpeedRules(s.rules);
    w.U32s({s.music, s.musicFlags}).F64s({s.spare1, s.spare2, s.smoothing});
    w.Count(s.eventCount, s.events.size());
    for (const std::string& name : s.events)
        w.Text(name);
    return w.U32s({s.spareWord}).Variables(s.variables).Done();
}

// The order of the writes is the layout: the four banks must come as ints, flos, startInts,
// startFlos, between the flag bytes and the text.
Bytes ObjectPayload(const Object& o)
{
    Writer w;
    w.Fields(o.fields).Word(o.visible, 1).Word(o.enabled, 1).Word(o.alwaysEnabled, 1).Word(o.isPayload, 1);
    // Expands a sparse map to all 256 slots of 8 bytes, 2048 bytes in total. With only key 102
    // set, the other 255 slots are 0; a key of 256 or more is not written.
    const auto ints = [&](const std::map<U32, S64>& bank) {
        for (U32 i = 0; i < 256; ++i)
            w.Word(U64(bank.count(i) ? bank.at(i) : 0), 8);
    };
    const auto flos = [&](const std::map<U32, F64>& bank) {
        for (U32 i = 0; i < 256; ++i)
            w.F64s({bank.count(i) ? bank.at(i) : 0.0});
    };
    ints(o.ints);
    flos(o.flos);
    ints(o.startInts);
    flos(o.startFlos);
    w.Text(o.text).Id(o.sprite).U32s({o.animation});
    for (const LUCID& id : o.engines)
        w.Id(id);
    for (const LUCID& id : o.inherited)
        w.Id(id);
    w.U32s({U32(o.payload)});
    for (U32 e : o.events)
        w.U32s({e});
    w.U32s({o.skipped});
    // Filler records, an index and four fixed numbers each, as many as the count just written.
    for (U32 i = 0; i < o.skipped; ++i)
        w.U32s({i}).F64s({1, 2, 3, 4});
    w.U32s({o.group, o.secondGroup, o.segments.size()});
    for (const Segment& s : o.segments)
        w.Word(s.vertical, 8).F64s({s.x1, s.y1, s.x2, s.y2}).U32s({s.props[0], s.props[1], s.props[2], s.props[3]});
    return w.Words(o.words).Words(o.data).Done();
}

// Nothing compares the cells with w and h: a 2 x 2 map needs four cells, at 4 bytes each, to match
// its stated size.
Bytes TileMapPayload(const TileMap& m)
{
    Writer w;
    w.Fields(m.fields).Position(m.x, m.y).F64s({m.factorX, m.factorY}).Id(m.tileSet).U32s({m.w, m.h});
    for (const auto& [tile, flags] : m.cells)
        w.Word(tile, 3).Word(flags, 1);
    return w.Done();
}

// Laid out as a tile map without the two factors, and with the same need for w * h cells.
Bytes PhysMapPayload(const PhysMap& m)
{
    Writer w;
    w.Fields(m.fields).Position(m.x, m.y).Id(m.physics).U32s({m.w, m.h});
    for (const auto& [shape, flags] : m.cells)
        w.Word(shape, 3).Word(flags, 1);
    return w.Done();
}

Bytes BackgroundPayload(const Background& b)
{
    Writer w;
    return w.Fields(b.fields).Position(b.x, b.y).F64s({b.rateX, b.rateY}).Id(b.image).Done();
}

Bytes GridPayload(const Grid& g)
{
    Writer w;
    return w.Fields(g.fields).Position(g.x, g.y).U32s({g.grid[0], g.grid[1], g.grid[2], g.grid[3]}).Done();
}

// Leaves children empty and headsList false, so WriteChunks does not descend and the caller has to
// mark the list ends itself.
SChunkSpec Chunk(U32 id, Bytes payload)
{
    SChunkSpec chunk;
    chunk.id = id;
    chunk.payload = std::move(payload);
    return chunk;
}

SChunkSpec EndOfList() { return Chunk(0, {}); }

// With F as the first list and the layer lists A B and C, the chunks are F 0 A B 0 C 0, and
// WriteChunks adds one more end mark. An empty layer list still adds its mark.
SContainerSpec LevelSpec(U32 type, const LUCID& id, const std::vector<SChunkSpec>& first,
                         const std::vector<std::vector<SChunkSpec>>& layerLists)
{
    SContainerSpec spec;
    spec.type = type;
    spec.id = id;
    spec.stamps.bytes[4] = 1;
    spec.keepStamps = true;
    spec.chunks = first;
    spec.chunks.push_back(EndOfList());
    for (const std::vector<SChunkSpec>& list : layerLists) {
        spec.chunks.insert(spec.chunks.end(), list.begin(), list.end());
        spec.chunks.push_back(EndOfList());
    }
    return spec;
}

namespace
{
// A frame's image blob (U32 length, then the PNG file) and its hotspot.
struct EncodedFrame
{
    Bytes blob;
    S32 hotX = 0, hotY = 0;
};

// One animation of two frames gives the ids 1 0 2 0 3 8 0 3 8 0 0, before the writer's last end
// mark. Leaving out a mark would shift every later chunk into the wrong list.
SContainerSpec SpriteOfFrames(U32 type, const LUCID& id, const std::vector<std::vector<EncodedFrame>>& animations)
{
    SContainerSpec spec;
    spec.type = type;
    spec.id = id;
    spec.stamps.bytes[4] = 1;
    spec.keepStamps = true;
    Writer header;
    spec.chunks = {Chunk(SpriteHeaderChunk, header.U32s({0, 0}).Text("sprite").Done()), EndOfList()};
    for (std::size_t a = 0; a < animations.size(); ++a) {
        Writer animation;
        spec.chunks.push_back(Chunk(AnimationHeaderChunk, animation.U32s({0, 0}).Text("a" + std::to_string(a)).Done()));
        spec.chunks.push_back(EndOfList());
        for (const EncodedFrame& frame : animations[a]) {
            Writer image, variants;
            // The blob brings its own length, so it is appended raw; the write position then moves
            // past it for the fields that follow.
            image.File().AppendBytes(frame.blob);
            image.File().SetWritePos(U32(frame.blob.size()));
            image.U32s({U32(frame.hotX), U32(frame.hotY), 0}).F64s({1.0}).U32s({0, 0}).Text("f").U32s({0});
            spec.chunks.push_back(Chunk(FrameImageChunk, image.Done()));
            spec.chunks.push_back(Chunk(PaletteVariantsChunk, variants.U32s({0}).Done()));
            spec.chunks.push_back(EndOfList()); // the frame's list
        }
        spec.chunks.push_back(EndOfList()); // the animation's frames
    }
    return spec;
}
} // namespace

SContainerSpec AnimatedSpriteSpec(U32 type, const LUCID& id, const std::vector<std::vector<Image>>& animations)
{
    // Sized beforehand, so an animation without pictures still gets its header and an empty frame
    // list.
    std::vector<std::vector<EncodedFrame>> frames(animations.size());
    for (std::size_t a = 0; a < animations.size(); ++a)
        for (const Image& picture : animations[a])
            frames[a].push_back({PngImage(picture.w, picture.h, picture.pixels), picture.hotX, picture.hotY});
    return SpriteOfFrames(type, id, frames);
}

// The blobs are neither decoded nor checked, so a fixture can carry a damaged image. An empty list
// still makes one animation, without frames.
SContainerSpec EncodedSpriteSpec(U32 type, const LUCID& id, const std::vector<Bytes>& blobs)
{
    std::vector<EncodedFrame> frames;
    for (const Bytes& blob : blobs)
        frames.push_back({blob, 0, 0});
    return SpriteOfFrames(type, id, {frames});
}

SContainerSpec SpriteSpec(U32 type, const LUCID& id, const std::vector<Image>& images)
{
    std::vector<std::vector<Image>> animations;
    for (const Image& picture : images)
        animations.push_back({picture});
    return AnimatedSpriteSpec(type, id, animations);
}

SContainerSpec SpriteSpec(U32 type, const LUCID& id, U32 animations, S32 w, S32 h, U32 colour, U32 frames)
{
    std::vector<std::vector<Image>> pictures(animations);
    // Colours differ by animation and frame so a test can tell pictures apart: from 0xFF000000,
    // frame 1 of animation 2 is 0xFF000102. The sum carries between bytes, so animation 256 frame
    // 0 would equal animation 0 frame 1. The hotspot is rounded down for odd sizes: width 17 gives
    // 8.
    for (U32 a = 0; a < animations; ++a)
        for (U32 f = 0; f < frames; ++f)
            pictures[a].push_back({w, h, std::vector<U32>(std::size_t(w) * std::size_t(h), colour + a + (f << 8)), w / 2, h / 2});
    return AnimatedSpriteSpec(type, id, pictures);
}

// A set with one shape of one line gives the ids 1 0 2 0 3 0 0. Every item is followed by an empty
// list of its own, then one more mark closes the shape's items.
SContainerSpec PhysicsSpec(const LUCID& id, U32 cw, U32 ch, const std::vector<std::vector<ShapeLine>>& shapes)
{
    SContainerSpec spec;
    spec.type = 8;
    spec.id = id;
    spec.stamps.bytes[4] = 1;
    spec.keepStamps = true;
    Writer header;
    spec.chunks = {Chunk(PhysicsHeaderChunk, header.U32s({cw, ch}).Done()), EndOfList()};
    for (const std::vector<ShapeLine>& lines : shapes) {
        Writer shape;
        spec.chunks.push_back(Chunk(ShapeHeaderChunk, shape.U32s({cw, ch}).Done()));
        spec.chunks.push_back(EndOfList());
        for (const ShapeLine& l : lines) {
            Writer item;
            item.F64s({l.x1, l.y1, l.x2, l.y2}).Word(l.value, 8).U32s({l.props[0], l.props[1], l.props[2], l.props[3]});
            spec.chunks.push_back(Chunk(ShapeItemChunk, item.Done()));
            spec.chunks.push_back(EndOfList()); // the item's list
        }
        spec.chunks.push_back(EndOfList()); // the shape's items
    }
    return spec;
}

SContainerSpec PhysicsSpec(const LUCID& id, U32 cw, U32 ch, U32 shapes)
{
    std::vector<std::vector<ShapeLine>> lines;
    // Shape 3 of a 16-wide set runs from (0, 3) to (16, 3), with value 0 and the default props.
    // The height is not limited to ch, so more shapes than ch puts lines outside the cell.
    for (U32 n = 0; n < shapes; ++n)
        lines.push_back({{0, F64(n), F64(cw), F64(n)}});
    return PhysicsSpec(id, cw, ch, lines);
}

SContainerSpec EngineSpec(const LUCID& id, const Bytes& image) { return ByteImageSpec(9, id, image); }

SContainerSpec ByteImageSpec(U32 type, const LUCID& id, const Bytes& image)
{
    SContainerSpec spec;
    spec.type = type;
    spec.id = id;
    spec.stamps.bytes[4] = 1;
    spec.keepStamps = true;
    Writer blob;
    // Unlike a frame's blob, the image comes without a length of its own, so it goes through
    // WriteBlob.
    blob.File().WriteBlob(image);
    // No EndOfList is needed: the only list is closed by WriteChunks.
    spec.chunks = {Chunk(ByteImageChunk, blob.Done())};
    return spec;
}
} // namespace levelbuilder
