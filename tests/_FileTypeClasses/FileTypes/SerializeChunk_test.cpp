// The layer chunk readers on layer chunks of generated level files: the common layer fields and
// the position, the background's rates and image, the grids, and payloads cut short.
#include "_FileTypeClasses/FileTypes/ChunkPayload.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Container.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/TestPhysics.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"

using namespace fixtures;

namespace
{
constexpr U32 LevelType = 3, BackgroundImageType = 13;

struct Common
{
    U32 orderKey = 7;
    std::string name = "Sky";
    U32 high = 0x1F1, op = 143, low = 0x1ABC, colour = 0x80FF2010, flags = 0xDEADBEEF, group = 21;
    U64 clipA = 0x0000000200000001ull, clipB = 0x0000000400000003ull; // x1 1, y1 2, x2 3, y2 4
    S32 x = 40, y = 40;
};

Bytes CommonFields(const Common& c)
{
    Bytes out = Be32(c.orderKey);
    Append(out, Text(c.name));
    for (U32 v : {c.high, c.op, c.low, c.colour, c.flags, c.group})
        Append(out, Be32(v));
    Append(out, U64Be(c.clipA));
    Append(out, U64Be(c.clipB));
    Append(out, Be32(U32(c.x)));
    Append(out, Be32(U32(c.y)));
    return out;
}

Bytes GridPayload(const Common& c, std::array<U32, 4> grid)
{
    Bytes out = CommonFields(c);
    for (U32 v : grid)
        Append(out, Be32(v));
    return out;
}

Bytes BackgroundPayload(const Common& c, F64 rateX, F64 rateY, const LUCID& image)
{
    Bytes out = CommonFields(c);
    Append(out, F64Be(rateX));
    Append(out, F64Be(rateY));
    out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    return out;
}

// A level file holding one layer chunk, opened with the read position on the chunk's payload.
class LayerChunk
{
public:
    LayerChunk(U32 id, const Bytes& payload, U08 seed = 1)
        : file_(GameFile(Spec(LevelType, Lucid(seed), {Chunk(id, payload)})))
    {
        CanThrowScope scope;
        (void)OpenContainerBody(io, "level.qlv", ContainerHeaderSize, 0xFFFFFFFFu, file_.data(), file_.size());
        (void)ReadInfoBlock(io);
        EXPECT_EQ(io.ReadChunkHeader().Value(), id);
    }
    CFileIO io;

private:
    Bytes file_;
};

// Runs a reader inside a handling scope; the failure's message, or "" when it read.
template <class Read>
std::string Failure(Read&& read)
{
    try {
        CanThrowScope scope;
        read();
    } catch (exception& e) {
        return e.message;
    }
    return "";
}

// The next word of the stream: the end mark when a reader took exactly its payload.
U32 NextWord(CFileIO& io)
{
    CanThrowScope scope;
    return io.PeekU32().Value();
}

// The sprite behind a background image: an in-memory record of type 13 under the given LUCID.
Sx<DSprite> Pending;
QGEID RegisterImage(const LUCID& id, S32 w, S32 h)
{
    static int serial = 0;
    Pending = testsprites::Sprite({testsprites::Animation({testsprites::Frame(w, h, 0xFF445566, w / 2, h / 2)})});
    CGameDataMaster::SetHandlerSource([](U32) {
        class Maker final : public IQuilmFileHandler
        {
        public:
            Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(Pending.Get()); }
            Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
        };
        return Sx<IQuilmFileHandler>(SITE_NEW Maker());
    });
    const QGEID image = CGameDataMaster::Make(checked_string("memory/image-" + std::to_string(++serial) + ".qbg"),
                                              BackgroundImageType, 0, 0, id);
    CGameDataMaster::SetHandlerSource(nullptr);
    Pending.Release();
    return image;
}

class SerializeChunkTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CGameDataMaster::Init();
    }
};

TEST_F(SerializeChunkTest, BaseBackingAndCompositionFields)
{
    const Common c;
    for (U32 id : {11u, 13u}) {
        SCOPED_TRACE(id);
        LayerChunk chunk(id, GridPayload(c, {640, 480, 20, 15}));
        // 4 + (3 + 1) + 24 + 16 + 8 + 16: 69 + n for a name of n bytes.
        EXPECT_EQ(chunk.io.CurrentChunkLength(), 69u + 3u);
        Sx<BLevelSimpleLayer> layer;
        LayerGrid grid;
        if (id == 11) {
            Sx<BLevelBaseBacking> backing(SITE_NEW BLevelBaseBacking());
            ASSERT_EQ(Failure([&] { (void)SerializeChunk::ReadBaseBacking(chunk.io, backing, 0); }), "");
            grid = backing->Grid();
            layer = Sx<BLevelSimpleLayer>(backing.Get());
        } else {
            Sx<BLevelComposition> composition(SITE_NEW BLevelComposition());
            ASSERT_EQ(Failure([&] { (void)SerializeChunk::ReadComposition(chunk.io, composition, 0); }), "");
            grid = composition->Grid();
            layer = Sx<BLevelSimpleLayer>(composition.Get());
        }
        EXPECT_EQ(NextWord(chunk.io), 0u); // the payload read to its end, nothing beyond
        EXPECT_EQ(layer->GetOrderKey(), 7);
        EXPECT_EQ(layer->GetName(), "Sky");
        EXPECT_EQ(layer->GetDrawParamHigh(), 0x1F1);
        EXPECT_EQ(layer->GetDrawParam1(), 143);
        EXPECT_EQ(layer->GetDrawParamLow(), 0x1ABC);
        EXPECT_EQ(layer->GetDrawColour(), 0x80FF2010u);
        EXPECT_EQ(layer->GetUserFlags(), 0xDEADBEEFu);
        EXPECT_EQ(layer->GetGroup(), 5);
        const S32* clip = layer->GetClipRect();
        EXPECT_EQ((std::array<S32, 4>{clip[0], clip[1], clip[2], clip[3]}), (std::array<S32, 4>{1, 2, 3, 4}));
        EXPECT_EQ(layer->GetX(), 0.0); // (40, 40) reads (0, 0)
        EXPECT_EQ(layer->GetY(), 0.0);
        EXPECT_EQ(grid.pixelWidth, 640);
        EXPECT_EQ(grid.rows, 15);
    }
}

TEST_F(SerializeChunkTest, ReadChunkOfTheLayerItself)
{
    Common c;
    c.name = "Floor";
    LayerChunk chunk(11, GridPayload(c, {9, 8, 7, 6}));
    BLevelBaseBacking layer;
    ASSERT_EQ(Failure([&] { layer.ReadChunk(chunk.io); }), "");
    EXPECT_EQ(layer.GetName(), "Floor");
    EXPECT_EQ(layer.Grid().columns, 7);
    LayerChunk sky(10, BackgroundPayload(c, 0.75, 2, Lucid(94)));
    BLevelBackground background;
    ASSERT_EQ(Failure([&] { background.ReadChunk(sky.io); }), "");
    EXPECT_EQ(background.GetFirstRate(), 0.75);
    EXPECT_EQ(background.GetSecondRate(), 2.0);
    EXPECT_EQ(background.GetImage(), NoQGEID); // no such image in the catalogue
    EXPECT_EQ(NextWord(sky.io), 0u);
}

TEST_F(SerializeChunkTest, CompositionOpFromTheFileAndItsClip)
{
    Common c;
    c.x = 10, c.y = 20;
    LayerChunk chunk(13, GridPayload(c, {1, 2, 3, 4}));
    Sx<BLevelComposition> layer(SITE_NEW BLevelComposition());
    ASSERT_EQ(Failure([&] { (void)SerializeChunk::ReadComposition(chunk.io, layer, 0); }), "");
    EXPECT_EQ(layer->GetX(), 0.0);
    CRender::Init();
    CRender::BeginFrame();
    layer->Draw(nullptr, 0, 0, 0);
    ASSERT_EQ(CRender::RequestCount(), 3u);
    EXPECT_EQ(CRender::Requests()[0].extra, (std::array<U32, 4>{1, 2, 3, 4}));
    EXPECT_EQ(CRender::Requests()[1].opFlags, (0x1F1u << 13) | 0x1ABCu);
    CRender::Exit();
}

TEST_F(SerializeChunkTest, BackgroundRatesAndImage)
{
    const QGEID image = RegisterImage(Lucid(90), 64, 48);
    ASSERT_NE(image, NoQGEID);
    Common c;
    c.x = 100, c.y = 100;
    const Bytes payload = BackgroundPayload(c, 0.25, 0.5, Lucid(90));
    Sx<BLevelBackground> first(SITE_NEW BLevelBackground()), second(SITE_NEW BLevelBackground());
    for (const Sx<BLevelBackground>& layer : {first, second}) {
        LayerChunk chunk(10, payload);
        ASSERT_EQ(Failure([&] { (void)SerializeChunk::ReadBackground(chunk.io, layer, 0); }), "");
        EXPECT_EQ(NextWord(chunk.io), 0u);
    }
    EXPECT_EQ(first->GetFirstRate(), 0.25);
    EXPECT_EQ(first->GetSecondRate(), 0.5);
    EXPECT_EQ(first->GetImage(), image);
    EXPECT_EQ(first->GetImageWidth(), 64);
    EXPECT_EQ(first->GetX(), 0.0); // the position of the file is cleared by SetImage
    EXPECT_EQ(first->GetY(), 0.0);
    EXPECT_EQ(first->GetName(), "Sky");
    // Two backgrounds naming one image share the loaded sprite.
    EXPECT_EQ(second->GetImage(), image);
    EXPECT_EQ(first->GetAnimation().Get(), second->GetAnimation().Get());
    first->UpdatePass1(200, 100);
    EXPECT_EQ(first->GetX(), 50.0);
    EXPECT_EQ(first->GetY(), 50.0);

    // An image that does not load leaves the layer without a picture; the registry reports it.
    Sx<BLevelBackground> lost(SITE_NEW BLevelBackground());
    LayerChunk chunk(10, BackgroundPayload(c, 1, 1, Lucid(91)));
    const U32 reports = Reports();
    ASSERT_EQ(Failure([&] { (void)SerializeChunk::ReadBackground(chunk.io, lost, 0); }), "");
    EXPECT_EQ(lost->GetImage(), NoQGEID);
    EXPECT_FALSE(lost->GetAnimation());
    EXPECT_GT(Reports(), reports);
}

TEST_F(SerializeChunkTest, PayloadsCutShortFail)
{
    const Common c;
    const Bytes full[] = {BackgroundPayload(c, 1, 1, Lucid(92)), GridPayload(c, {1, 2, 3, 4}), GridPayload(c, {1, 2, 3, 4})};
    const U32 ids[] = {10, 11, 13};
    for (int k = 0; k < 3; ++k)
        // The end mark after the payload is the last word a read may take: a payload cut by more
        // than those 4 bytes runs out of file.
        for (std::size_t keep : {std::size_t{0}, std::size_t{2}, std::size_t{9}, full[k].size() - 9}) {
            SCOPED_TRACE(::testing::Message() << ids[k] << " cut to " << keep);
            LayerChunk chunk(ids[k], Bytes(full[k].begin(), full[k].begin() + std::ptrdiff_t(keep)), U08(10 + k));
            std::string failure;
            if (ids[k] == 10) {
                Sx<BLevelBackground> layer(SITE_NEW BLevelBackground());
                failure = Failure([&] { (void)SerializeChunk::ReadBackground(chunk.io, layer, 0); });
            } else if (ids[k] == 11) {
                Sx<BLevelBaseBacking> layer(SITE_NEW BLevelBaseBacking());
                failure = Failure([&] { (void)SerializeChunk::ReadBaseBacking(chunk.io, layer, 0); });
            } else {
                Sx<BLevelComposition> layer(SITE_NEW BLevelComposition());
                failure = Failure([&] { (void)SerializeChunk::ReadComposition(chunk.io, layer, 0); });
            }
            EXPECT_EQ(failure, "Trying to read past end of file!!");
        }
}

// Tile map chunks: the layer fields, the position (16, -8), the factors, the tile set and W x H
// cells of four bytes each.
constexpr U32 TileSetType = 12;

Bytes TileMapPayload(const LUCID& set, U32 w, U32 h, const Bytes& cells, F64 fx = 0.5, F64 fy = 1.0)
{
    Common c;
    c.x = 16, c.y = -8;
    Bytes out = CommonFields(c);
    Append(out, F64Be(fx));
    Append(out, F64Be(fy));
    out.insert(out.end(), set.bytes.begin(), set.bytes.end());
    Append(out, Be32(w));
    Append(out, Be32(h));
    Append(out, cells);
    return out;
}

// Cells of tile index i and flags f, each written byte by byte.
Bytes Cells(std::initializer_list<std::pair<U32, U08>> cells)
{
    Bytes out;
    for (auto [index, flags] : cells)
        for (U08 b : {U08(index >> 16), U08(index >> 8), U08(index), flags})
            out.push_back(b);
    return out;
}

// A tile-set sprite of `tiles` one-frame 16 x 16 animations under the LUCID, type 12.
QGEID RegisterTileSet(const LUCID& id, U32 tiles)
{
    static int serial = 0;
    std::vector<Sx<DAnimation>> animations;
    for (U32 i = 0; i < tiles; ++i)
        animations.push_back(testsprites::Animation({testsprites::Frame(16, 16, 0xFF000000 | i, 8, 8)}));
    Pending = testsprites::Sprite(animations);
    CGameDataMaster::SetHandlerSource([](U32) {
        class Maker final : public IQuilmFileHandler
        {
        public:
            Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(Pending.Get()); }
            Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
        };
        return Sx<IQuilmFileHandler>(SITE_NEW Maker());
    });
    const QGEID set = CGameDataMaster::Make(checked_string("memory/tiles-" + std::to_string(++serial) + ".qts"),
                                            TileSetType, 0, 0, id);
    CGameDataMaster::SetHandlerSource(nullptr);
    Pending.Release();
    return set;
}

std::string ReadMap(LayerChunk& chunk, const Sx<BLevelTileMap>& map)
{
    return Failure([&] { (void)SerializeChunk::ReadTileMap(chunk.io, map, 0); });
}

TEST_F(SerializeChunkTest, TileMapCellsInOrder)
{
    const QGEID set = RegisterTileSet(Lucid(70), 6);
    ASSERT_NE(set, NoQGEID);
    LayerChunk chunk(9, TileMapPayload(Lucid(70), 3, 2, Cells({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 3}})));
    Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
    ASSERT_EQ(ReadMap(chunk, map), "");
    EXPECT_EQ(NextWord(chunk.io), 0u);
    EXPECT_EQ(map->GetName(), "Sky");
    EXPECT_EQ(map->GetTileSetId(), set);
    EXPECT_EQ(map->GetWidth(), 3);
    EXPECT_EQ(map->GetHeight(), 2);
    U32 index = 0;
    for (S32 y = 0; y < 2; ++y)
        for (S32 x = 0; x < 3; ++x, ++index) {
            const TileCell& cell = **map->GetCell(x, y);
            EXPECT_EQ(cell.Tile->Index, index);
            EXPECT_EQ(cell.IsOutside, 0);
            EXPECT_EQ(cell.SlotFlags, 0u);
        }
    // 00 00 05 03: tile 5, mirrored both ways.
    EXPECT_EQ((*map->GetCell(2, 1))->Flags, 3u);
    EXPECT_EQ(map->GetCell(3, 0), map->GetCell(-1, 0));
    EXPECT_EQ((*map->GetCell(-1, 0))->Tile->Index, 0u);
    EXPECT_EQ((*map->GetCell(-1, 0))->IsOutside, 1);

    // The file position becomes the scroll offset: after a tick at (100, 40) the map stands at
    // (100 x 0.5 - 16, 40 x 1 + 8).
    EXPECT_EQ(map->GetX(), 16.0);
    EXPECT_EQ(map->GetY(), -8.0);
    map->SavePrevious();
    map->UpdatePass1(100, 40);
    EXPECT_EQ(map->GetX(), 34.0);
    EXPECT_EQ(map->GetY(), 48.0);
}

TEST_F(SerializeChunkTest, TileMapEmptyGridsAndSharedSprites)
{
    RegisterTileSet(Lucid(71), 2);
    for (auto [w, h] : {std::pair{0u, 5u}, {5u, 0u}, {0x80000000u, 7u}, {3u, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        LayerChunk chunk(9, TileMapPayload(Lucid(71), w, h, {}));
        Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
        ASSERT_EQ(ReadMap(chunk, map), "");
        EXPECT_EQ(NextWord(chunk.io), 0u); // no cells read
        EXPECT_EQ(map->GetCell(0, 0), map->GetCell(-1, 0));
        EXPECT_EQ((*map->GetCell(0, 0))->Tile, map->GetTileSet()->Entries[0]);
    }
    // Two maps naming one tile set share its sprite, each with a tile set of its own.
    Sx<BLevelTileMap> first(SITE_NEW BLevelTileMap()), second(SITE_NEW BLevelTileMap());
    for (const Sx<BLevelTileMap>& map : {first, second}) {
        LayerChunk chunk(9, TileMapPayload(Lucid(71), 1, 1, Cells({{1, 0}})));
        ASSERT_EQ(ReadMap(chunk, map), "");
    }
    EXPECT_NE(first->GetTileSet(), second->GetTileSet());
    EXPECT_EQ(first->GetTileSet()->Sprite.Get(), second->GetTileSet()->Sprite.Get());
    EXPECT_EQ(first->GetTileSetId(), second->GetTileSetId());
}

// A map chunk for each row: its physics or tile set, W, H and cells, and the failure it gives.
struct MapRow
{
    LUCID set;
    U32 w, h;
    Bytes cells;
    std::string failure;
};
template <class Map, size_t N, class Payload>
void ExpectRefusals(U32 id, const MapRow (&rows)[N], Payload&& payload)
{
    for (const MapRow& r : rows) {
        SCOPED_TRACE(r.failure + " " + std::to_string(r.w));
        LayerChunk chunk(id, payload(r.set, r.w, r.h, r.cells));
        Sx<Map> map(SITE_NEW Map());
        EXPECT_EQ(ReadMap(chunk, map), r.failure);
    }
}

// Every cut of a good map payload of six cells fails with the read error and nothing else. The
// end mark after the payload is the last word a read may take, so a cut must take more than its
// 4 bytes; and a cut inside the height reads the end mark's zero as the height of an empty grid.
template <class Map>
void ExpectEveryCutFails(U32 id, const Bytes& full)
{
    const size_t height = full.size() - 24 - 4;
    for (size_t keep = 0; keep + 4 < full.size(); ++keep) {
        SCOPED_TRACE(keep);
        if (keep >= height && keep < height + 4)
            continue;
        LayerChunk chunk(id, Bytes(full.begin(), full.begin() + std::ptrdiff_t(keep)), U08(30 + keep % 50));
        Sx<Map> map(SITE_NEW Map());
        EXPECT_EQ(ReadMap(chunk, map), "Trying to read past end of file!!");
    }
}

TEST_F(SerializeChunkTest, TileMapRefusals)
{
    RegisterTileSet(Lucid(72), 3);
    RegisterTileSet(Lucid(73), 0);
    const std::string pastEnd = "Trying to read past end of file!!";
    const MapRow rows[] = {
        // Sizes the chunk cannot hold are refused before the grid is made.
        {Lucid(72), 0xFFFF, 0xFFFF, {}, pastEnd},
        {Lucid(72), 0x7FFFFFFF, 0x7FFFFFFF, {}, pastEnd},
        {Lucid(72), 2, 2, Cells({{0, 0}, {1, 0}}), pastEnd},
        {Lucid(72), 2, 1, Cells({{1, 0}, {3, 0}}), "A tile map cell names tile 3 of a tile set of 3 tiles."},
        {Lucid(72), 1, 1, Cells({{0xFFFFFF, 0}}), "A tile map cell names tile 16777215 of a tile set of 3 tiles."},
        {Lucid(73), 1, 1, Cells({{0, 0}}), "The tile set of a tile map layer has no tiles."},
        {Lucid(74), 0, 0, {}, "The tile set of a tile map layer has no tiles."}, // not in the catalogue
    };
    ExpectRefusals<BLevelTileMap>(9, rows, [](const LUCID& set, U32 w, U32 h, const Bytes& cells) {
        return TileMapPayload(set, w, h, cells);
    });

    ExpectEveryCutFails<BLevelTileMap>(9, TileMapPayload(Lucid(72), 3, 2, Cells({{0, 0}, {1, 0}, {2, 1}, {0, 2}, {1, 3}, {2, 0}})));
}

TEST_F(SerializeChunkTest, TileMapReadChunkUsesTableOne)
{
    LayerChunk chunk(9, TileMapPayload(Lucid(75), 0, 0, {}));
    BLevelTileMap map;
    // Nothing under that LUCID: the set has no tiles and the read fails.
    EXPECT_EQ(Failure([&] { map.ReadChunk(chunk.io); }), "The tile set of a tile map layer has no tiles.");
    EXPECT_EQ(map.GetTileSetId(), NoQGEID);
}

// Physics map chunks: the layer fields, the position (64, 32), the physics set and W x H cells of
// four bytes each; no scroll factors.
Bytes PhysMapPayload(const LUCID& set, U32 w, U32 h, const Bytes& cells)
{
    Common c;
    c.x = 64, c.y = 32;
    Bytes out = CommonFields(c);
    out.insert(out.end(), set.bytes.begin(), set.bytes.end());
    Append(out, Be32(w));
    Append(out, Be32(h));
    Append(out, cells);
    return out;
}

// Physics data of `shapes` empty shapes of 16 x 32 on cells of cw x ch under the LUCID, type 8.
QGEID RegisterPhysics(const LUCID& id, U32 shapes, U32 cw = 16, U32 ch = 32, U32 shapeWidth = 16)
{
    std::vector<Sx<DPhysicsSet>> sets;
    for (U32 i = 0; i < shapes; ++i)
        sets.push_back(testphysics::Shape(shapeWidth, 32));
    return testphysics::Register(testphysics::Physics(cw, ch, sets), id);
}

std::string ReadMap(LayerChunk& chunk, const Sx<BLevelPhysMap>& map)
{
    return Failure([&] { (void)SerializeChunk::ReadPhysMap(chunk.io, map, 0); });
}

TEST_F(SerializeChunkTest, PhysMapCellsInOrder)
{
    const QGEID set = RegisterPhysics(Lucid(80), 5);
    ASSERT_NE(set, NoQGEID);
    // W = H = 2: four records in the order (0, 0), (1, 0), (0, 1), (1, 1).
    const Bytes payload = PhysMapPayload(Lucid(80), 2, 2, Cells({{1, 0}, {2, 1}, {3, 2}, {4, 3}}));
    Sx<BLevelPhysMap> first(SITE_NEW BLevelPhysMap()), second(SITE_NEW BLevelPhysMap());
    for (const Sx<BLevelPhysMap>& map : {first, second}) {
        LayerChunk chunk(12, payload);
        ASSERT_EQ(ReadMap(chunk, map), "");
        EXPECT_EQ(NextWord(chunk.io), 0u); // the payload read to its end, nothing beyond
    }
    const BLevelPhysMap& map = *first;
    EXPECT_EQ(map.GetName(), "Sky");
    EXPECT_EQ(map.GetDrawColour(), 0x80FF2010u);
    // Field 9 is 00 00 00 02 00 00 00 01: x1 1, y1 2.
    const S32* clip = map.GetClipRect();
    EXPECT_EQ((std::array<S32, 4>{clip[0], clip[1], clip[2], clip[3]}), (std::array<S32, 4>{1, 2, 3, 4}));
    EXPECT_EQ(map.GetPhysicsId(), set);
    EXPECT_EQ(map.GetCellWidth(), 16);
    U32 index = 1;
    for (S32 y = 0; y < 2; ++y)
        for (S32 x = 0; x < 2; ++x, ++index) {
            const PhysCell& cell = **map.GetCell(x, y);
            EXPECT_EQ(cell.Shape->Index, index);
            EXPECT_EQ(cell.Flags, index - 1);
            EXPECT_EQ(cell.IsOutside, 0);
        }
    // The default record after reading shows shape 0 and is not marked outside.
    const PhysCell& outside = **map.GetCell(2, 0);
    EXPECT_EQ(outside.Shape, map.GetPhysSet()->Entries[0]);
    EXPECT_EQ(outside.IsOutside, 0);
    EXPECT_EQ(outside.SelectionEdges, 0u);

    // The map stays at (64, 32) whatever the camera does.
    first->SavePrevious();
    first->UpdatePass1(1000, -250);
    EXPECT_EQ(first->GetX(), 64.0);
    EXPECT_EQ(first->GetY(), 32.0);
    EXPECT_EQ(first->GetBounds(), (LayerRect{64, 32, 96, 96}));

    // Two maps naming one physics file share its data, each with a set of its own.
    EXPECT_NE(first->GetPhysSet(), second->GetPhysSet());
    EXPECT_EQ(first->GetPhysSet()->Data.Get(), second->GetPhysSet()->Data.Get());
}

TEST_F(SerializeChunkTest, PhysMapEmptyGridsAndShapeSizes)
{
    RegisterPhysics(Lucid(81), 2);
    for (auto [w, h] : {std::pair{0u, 5u}, {5u, 0u}, {0u, 0u}, {0x80000000u, 7u}, {3u, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        LayerChunk chunk(12, PhysMapPayload(Lucid(81), w, h, {}));
        Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
        ASSERT_EQ(ReadMap(chunk, map), "");
        EXPECT_EQ(NextWord(chunk.io), 0u); // no cells read
        EXPECT_EQ(map->GetCell(0, 0), map->GetCell(-1, 0));
        EXPECT_EQ((*map->GetCell(0, 0))->Shape, map->GetPhysSet()->Entries[0]);
        EXPECT_EQ((*map->GetCell(0, 0))->IsOutside, 0);
    }
    // Shapes of another size than the cells are read as they are, with one line in the log.
    RegisterPhysics(Lucid(82), 3, 16, 32, 20);
    LayerChunk chunk(12, PhysMapPayload(Lucid(82), 1, 1, Cells({{2, 0}})));
    Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
    ::testing::internal::CaptureStderr();
    const std::string failure = ReadMap(chunk, map);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(log, "A physics map layer uses 3 shape(s) whose size differs from its 16 x 32 cells.\n");
    EXPECT_EQ((*map->GetCell(0, 0))->Shape->Set->GetCellWidth(), 20);
}

TEST_F(SerializeChunkTest, PhysMapRefusals)
{
    RegisterPhysics(Lucid(83), 3);
    RegisterPhysics(Lucid(84), 0);
    RegisterPhysics(Lucid(85), 2, 0, 32);
    RegisterPhysics(Lucid(86), 2, 16, 0x80000000u);
    const std::string pastEnd = "Trying to read past end of file!!";
    const MapRow rows[] = {
        // Sizes the chunk cannot hold are refused before the grid is made.
        {Lucid(83), 0xFFFF, 0xFFFF, {}, pastEnd},
        {Lucid(83), 0x7FFFFFFF, 0x7FFFFFFF, {}, pastEnd},
        {Lucid(83), 2, 2, Cells({{0, 0}, {1, 0}}), pastEnd},
        {Lucid(83), 2, 1, Cells({{1, 0}, {3, 0}}), "A physics map cell names shape 3 of a physics set of 3 shapes."},
        {Lucid(83), 1, 1, Cells({{0xFFFFFF, 0}}), "A physics map cell names shape 16777215 of a physics set of 3 shapes."},
        {Lucid(84), 1, 1, Cells({{0, 0}}), "The physics set of a physics map layer has no shapes."},
        {Lucid(87), 0, 0, {}, "The physics set of a physics map layer has no shapes."}, // not in the catalogue
        {Lucid(85), 0, 0, {}, "The physics set of a physics map layer has cells of 0 x 32 pixels."},
        {Lucid(86), 1, 1, Cells({{0, 0}}), "The physics set of a physics map layer has cells of 16 x 2147483648 pixels."},
    };
    ExpectRefusals<BLevelPhysMap>(12, rows, PhysMapPayload);

    ExpectEveryCutFails<BLevelPhysMap>(12, PhysMapPayload(Lucid(83), 3, 2, Cells({{0, 0}, {1, 0}, {2, 1}, {0, 2}, {1, 3}, {2, 0}})));
}

TEST_F(SerializeChunkTest, PhysMapReadChunkUsesTableOne)
{
    LayerChunk chunk(12, PhysMapPayload(Lucid(88), 0, 0, {}));
    BLevelPhysMap map;
    // Nothing under that LUCID: the set has no shapes and the read fails.
    EXPECT_EQ(Failure([&] { map.ReadChunk(chunk.io); }), "The physics set of a physics map layer has no shapes.");
    EXPECT_EQ(map.GetPhysicsId(), NoQGEID);
}
} // namespace
