// The level file reader on levels written by the level builder: a whole level with every layer
// kind through the registry, the header and settings fields, the chunk lists' rules, counts and
// event bits, the table the layers load into, and files cut at every byte.
#include "_FileTypeClasses/FileTypes/ChunkPayload.h"

#include "ContainerWriter/LevelBuilder.h"
#include "_FileTypeClasses/FileTypes/CQlvHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPhysMap.h"

#include <cmath>

namespace lb = levelbuilder;
using fixtures::Bytes;
using fixtures::Lucid;

namespace
{
// Most tests here write levels of this type; EveryLevelTypeHasTheReader runs the reader on the
// other types it serves.
constexpr U32 LevelType = 3;
// The level reader's own reports begin with this text. CutFilesFailWithOneReport matches it at
// position 0 to tell them from the registry's reports, so a change of the reported text has to be
// made here too.
const std::string Where = "virtual Sx<IGameData> CQlvHandler::Load(Sx<CFileInfo>, INT)";
const std::string PastEnd = "Trying to read past end of file!!";

// Gives three paths: one of two points, one without points and one of a single point. The second
// writes the count 0xFFFFFFFF in place of a list length, and the reader has to take it as no
// points and go on with the third path. 640 by 480 differs from the 512 wide level that results
// when no header is read.
lb::Header TwoPaths()
{
    lb::Header h;
    h.field1 = 0x11, h.field2 = 0x22, h.width = 640, h.height = 480;
    h.paths = {{{{1, 2, 0}, {3.5, -4, 7}}}, {{}, 0xFFFFFFFF}, {{{9, 9, 2}}}};
    return h;
}

// Fills the settings with values other than the defaults, so a test can tell a chunk that was read
// from one that was skipped: music 3 against -1, smoothing 4 against 11.11.
lb::Settings FullSettings()
{
    lb::Settings s;
    s.pauseLevel = Lucid(200);
    s.entryWords = {1, 2}, s.entryData = {3}, s.exitWords = {4}, s.exitData = {5, 6, 7};
    s.rules.resize(2);
    // The eight numbers are in file order: the seventh comes back as divisor 7.0 and the eighth as
    // the integer spare 8. Rule 0 keeps its defaults, so mixing up the two rules would show.
    s.rules[1] = {1, 2, 3, 4, 5, 6, 7, 8};
    s.music = 3, s.musicFlags = 0x40, s.spare1 = 1.5, s.spare2 = -2.5, s.smoothing = 4;
    s.events = {"boss", "door", "exit"};
    s.spareWord = 0xDEAD;
    VariableDeclaration a{"coins", 1, 0, -5, 0.5, "x"}, b{"name", 3, 2, 0, 0, "Ann"};
    s.variables = {a, b};
    return s;
}

// Sets the two fields the tests tell layers apart by and leaves the other common layer fields at
// the builder's defaults.
lb::LayerFields Fields(U32 orderKey, const std::string& name)
{
    lb::LayerFields f;
    f.orderKey = orderKey;
    f.name = name;
    return f;
}

// Every layer kind the reader knows, order keys descending against the file order.
std::vector<SChunkSpec> EveryLayer(const LUCID& tiles, const LUCID& sprite, const LUCID& image, const LUCID& engine,
                                   const LUCID& physics)
{
    lb::TileMap map;
    map.fields = Fields(50, "Tiles");
    map.tileSet = tiles;
    // One pair for each cell of the 2 by 1 map. The first number of a pair is the tile index, so
    // cell (0, 0) comes back with tile 1.
    map.w = 2, map.h = 1, map.cells = {{1, 0}, {0, 2}};
    lb::Object object;
    object.fields = Fields(40, "Hero");
    object.sprite = sprite;
    object.engines[0] = engine;
    object.flos[BLevelObject::XIndex] = 32;
    object.segments = {{0, 0, 0, 16, 0, {1, 2, 3, 4}}};
    object.words = {9};
    lb::Background sky;
    sky.fields = Fields(30, "Sky");
    sky.image = image;
    lb::Grid backing{Fields(20, "Base"), 0, 0, {32, 32, 4, 4}}, composition{Fields(10, "Mix"), 0, 0, {1, 2, 3, 4}};
    lb::PhysMap ground;
    ground.fields = Fields(5, "Ground");
    ground.physics = physics;
    ground.w = 1, ground.h = 2, ground.cells = {{1, 1}, {0, 0}};
    // Chunks 11 and 13 carry the same grid payload, so the chunk id alone tells a base backing
    // from a composition. Ground (key 5) stands before Mix (key 10), so a reader sorting by key in
    // either direction would not give this order.
    return {lb::Chunk(9, lb::TileMapPayload(map)),   lb::Chunk(8, lb::ObjectPayload(object)),
            lb::Chunk(10, lb::BackgroundPayload(sky)), lb::Chunk(11, lb::GridPayload(backing)),
            lb::Chunk(12, lb::PhysMapPayload(ground)), lb::Chunk(13, lb::GridPayload(composition))};
}

// Offers two ways into the reader. LoadFiles goes through disk, catalogue and registry, which
// layers naming other files need; LoadBytes calls the handler on a file in memory, and LoadLevel
// builds such a file from chunk lists. Each gives a null pointer when the load fails, so tests
// check the pointer first and then the error log.
class QlvHandler : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base set-up, so it has to be called by name; the registry is
        // initialised after it.
        CatalogueTest::SetUp();
        CGameDataMaster::Init();
    }

    // Writes the files, scans and loads the first through the registry.
    Sx<BLevel> LoadFiles(const std::vector<SContainerSpec>& files, INT table = 0, QGEID* id = nullptr)
    {
        // All files are on disk before the single scan, so the ids that the first file's layers
        // name can be found in the catalogue when it loads.
        for (const SContainerSpec& spec : files)
            folder.Write(LUCIDToText(spec.id) + "." + std::string(FileTypeExtension(spec.type)), fixtures::GameFile(spec));
        Scan();
        // Only the first file is requested, so the list must not be empty and the level has to
        // come first; tile sets, sprites and the like are loaded because its layers name them.
        const QGEID loaded = CGameDataMaster::Load(files[0].id, files[0].type, table);
        if (id)
            *id = loaded;
        // After a failed load the id is NoQGEID and the result is null. The id has been handed out
        // before this, so a caller can check both.
        return CGameDataMaster::Get<BLevel>(loaded);
    }

    // The level of one file read straight from memory by the handler; null after a failure.
    static Sx<BLevel> LoadBytes(const Bytes& file, INT table = 0)
    {
        // The file info gets a plain pointer into this buffer. Being static, the buffer outlives
        // the call, but the next call overwrites it, so only one file in memory is valid at a
        // time.
        static Bytes held;
        held = file;
        Sx<CFileInfo> info(SITE_NEW CFileInfo());
        info->SetPath("memory/level.qlv");
        info->SetType(LevelType);
        // The handler's data begins behind the container header, so pointer and size move by the
        // same amount. The file must be at least as long as the header, or the size would wrap
        // round to a huge number.
        info->SetData(held.data() + ContainerHeaderSize);
        info->SetDataSize(U32(held.size() - ContainerHeaderSize));
        info->SetDataOffset(0);
        info->SetEntrySize(0xFFFFFFFFu);
        CQlvHandler handler;
        const Sx<IGameData> level = handler.Load(info, table);
        // A cast of null stays null, so a failed load and an object that is not a level both come
        // out as an empty pointer.
        return Sx<BLevel>(dynamic_cast<BLevel*>(level.Get()));
    }

    // The first list is meant for header and settings, each entry of lists is one layer list, and
    // seed only picks the id written into the file.
    static Sx<BLevel> LoadLevel(const std::vector<SChunkSpec>& first, const std::vector<std::vector<SChunkSpec>>& lists,
                                U08 seed = 1)
    {
        return LoadBytes(fixtures::GameFile(lb::LevelSpec(LevelType, Lucid(seed), first, lists)));
    }
};

// The other tests read what the builder writes, so a layout mistake shared by builder and reader
// would cancel out there. Here the expected bytes are put together by hand, big-endian, and
// compared with the builder's.
TEST_F(QlvHandler, BuilderWritesTheFieldsInFileOrder)
{
    using namespace fixtures;
    // Independent bytes of a header with one two-point path and one kept path, and of settings.
    lb::Header h;
    h.field1 = 1, h.field2 = 2, h.width = 3, h.height = 4;
    h.paths = {{{{0.5, -1, 7}, {2, 3, 0}}}, {{}, 0xFFFFFFFF}};
    Bytes header;
    // The two fields, width and height, then the path count 2 and the first path's point count 2.
    for (U32 v : {1u, 2u, 3u, 4u, 2u, 2u})
        Append(header, Be32(v));
    // A point takes 8 + 8 + 4 = 20 bytes: x and y as doubles, then the kind as a 32-bit word.
    for (auto [x, y, kind] : {std::tuple{0.5, -1.0, 7u}, std::tuple{2.0, 3.0, 0u}}) {
        Append(header, F64Be(x));
        Append(header, F64Be(y));
        Append(header, Be32(kind));
    }
    // The second path consists of its count alone; no point bytes follow 0xFFFFFFFF.
    Append(header, Be32(0xFFFFFFFF));
    EXPECT_EQ(lb::HeaderPayload(h), header);

    lb::Settings s;
    s.pauseLevel = Lucid(3);
    s.entryWords = {0x0102030405060708};
    s.rules.resize(1);
    s.rules[0].divisor = 2;
    s.events = {"a"};
    s.variables = {VariableDeclaration{"v", 1, 1, -2, 0.25, "t"}};
    Bytes settings(s.pauseLevel.bytes.begin(), s.pauseLevel.bytes.end());
    Append(settings, Be32(1));
    Append(settings, U64Be(0x0102030405060708));
    // The counts of the entry data, exit words and exit data. An empty list still writes its
    // count, which keeps the later fields in place.
    for (int i = 0; i < 3; ++i)
        Append(settings, Be32(0));
    Append(settings, Be32(1));
    // A rule is seven doubles with the divisor last, followed by a 64-bit integer, 64 bytes in
    // all.
    for (F64 v : {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0})
        Append(settings, F64Be(v));
    Append(settings, U64Be(0));
    // The music number's default -1 is stored as 0xFFFFFFFF, and the music flags follow it.
    for (U32 v : {0xFFFFFFFFu, 1u})
        Append(settings, Be32(v));
    for (F64 v : {0.0, 0.0, 11.11})
        Append(settings, F64Be(v));
    Append(settings, Be32(1));
    Append(settings, Text("a"));
    Append(settings, Be32(0));
    Append(settings, Be32(1));
    Append(settings, Text("v"));
    // The variable's first number is written with 64 bits and its second with 32. Both are 1 here,
    // so only the byte count shows a mix-up of the widths.
    Append(settings, U64Be(1));
    Append(settings, Be32(1));
    // The integer value is signed: -2 is stored as 0xFFFFFFFFFFFFFFFE.
    Append(settings, U64Be(U64(-2)));
    Append(settings, F64Be(0.25));
    Append(settings, Text("t"));
    EXPECT_EQ(lb::SettingsPayload(s), settings);

    // A base backing: the common fields, the position and the grid.
    lb::Grid g{Fields(7, "B"), -1, 2, {5, 6, 7, 8}};
    // The two halves differ, so writing the low word before the high one would fail the
    // comparison.
    g.fields.extra1 = 0x0000000200000001;
    Bytes grid = Be32(7);
    Append(grid, Text("B"));
    for (U32 v : {9u, 2u, 0u, 0xFFFFFFFFu, 0u, 0u})
        Append(grid, Be32(v));
    Append(grid, U64Be(0x0000000200000001));
    Append(grid, U64Be(0));
    // Position (-1, 2) comes before the four grid numbers, and the negative coordinate is stored
    // as 0xFFFFFFFF.
    for (U32 v : {0xFFFFFFFFu, 2u, 5u, 6u, 7u, 8u})
        Append(grid, Be32(v));
    EXPECT_EQ(lb::GridPayload(g), grid);
    // The object chunk's fixed part is 8786 bytes besides its two texts.
    lb::Object o;
    o.fields.name = "", o.text = "";
    EXPECT_EQ(lb::ObjectPayload(o).size(), 8786u);
}

// Loads a level whose layers name a tile set, a sprite, an image, an engine and a physics file,
// then follows every field into the loaded objects. The end checks ownership: once the level is
// tossed, nothing but this test may hold its layers.
TEST_F(QlvHandler, WholeLevelThroughTheRegistry)
{
    const SContainerSpec tiles = lb::SpriteSpec(12, Lucid(10), 3, 16, 16, 0xFF102030);
    const SContainerSpec sprite = lb::SpriteSpec(4, Lucid(11), 1, 8, 8, 0xFF00FF00);
    const SContainerSpec image = lb::SpriteSpec(13, Lucid(12), 1, 64, 32, 0xFF0000FF);
    // The engine file's content is plain text and not an executable image. The level still has to
    // load, with an engine in the slot that is not bound.
    const SContainerSpec engine = lb::EngineSpec(Lucid(13), {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    const SContainerSpec physics = lb::PhysicsSpec(Lucid(15), 16, 16, 2);
    const SContainerSpec level =
        lb::LevelSpec(LevelType, Lucid(14), {lb::Chunk(1, lb::HeaderPayload(TwoPaths())), lb::Chunk(16, lb::SettingsPayload(FullSettings()))},
                      {EveryLayer(tiles.id, sprite.id, image.id, engine.id, physics.id)});
    QGEID id = NoQGEID;
    // The level goes first because LoadFiles requests the first entry only.
    Sx<BLevel> loaded = LoadFiles({level, tiles, sprite, image, engine, physics}, 0, &id);
    ASSERT_TRUE(loaded);
    const BLevel& l = *loaded;
    EXPECT_EQ(l.GetId(), CFileInfoManager::FindLucid(level.id));
    EXPECT_EQ(l.GetHeaderField1(), 0x11u);
    EXPECT_EQ(l.GetHeaderField2(), 0x22u);
    EXPECT_EQ(l.GetWidth(), 640u);
    EXPECT_EQ(l.GetHeight(), 480u);
    ASSERT_EQ(l.GetPathCount(), 3u);
    ASSERT_EQ(l.GetPath(0)->GetPoints().size(), 2u);
    EXPECT_EQ(l.GetPath(0)->GetPoints()[1]->GetX(), 3.5);
    EXPECT_EQ(l.GetPath(0)->GetPoints()[1]->GetKind(), 7u);
    EXPECT_TRUE(l.GetPath(1)->GetPoints().empty());
    EXPECT_EQ(l.GetPath(2)->GetPoints()[0]->GetKind(), 2u);

    EXPECT_EQ(l.secondaryLevel, Lucid(200));
    EXPECT_EQ(l.entryScript.words, (std::vector<U64>{1, 2}));
    EXPECT_EQ(l.entryScript.data, (std::vector<U64>{3}));
    EXPECT_EQ(l.exitScript.words, (std::vector<U64>{4}));
    EXPECT_EQ(l.exitScript.data, (std::vector<U64>{5, 6, 7}));
    ASSERT_EQ(l.physicsParameters.size(), 2u);
    EXPECT_EQ(l.physicsParameters[1].divisor, 7.0);
    EXPECT_EQ(l.physicsParameters[1].spare, 8u);
    EXPECT_EQ(l.musicNumber, 3);
    EXPECT_EQ(l.musicPlayMode, 0x40u);
    EXPECT_EQ(l.levelValueA, 1.5);
    EXPECT_EQ(l.levelValueB, -2.5);
    EXPECT_EQ(l.cameraSmoothing, 4.0);
    EXPECT_EQ(l.flagNames, (std::vector<std::string>{"boss", "door", "exit"}));
    // Flag bits are kept in 32-bit words, so three names need one word, and it starts with all
    // bits clear.
    EXPECT_EQ(l.flagBits, (std::vector<U32>{0}));
    ASSERT_EQ(l.variables.size(), 2u);
    EXPECT_EQ(l.variables[1].textValue, "Ann");
    EXPECT_EQ(l.variables[0].integerValue, -5);

    // The layers in file order, whatever their order keys, each of its chunk's kind.
    ASSERT_EQ(l.GetLayerCount(), 6u);
    const S32 kinds[] = {LayerTypeTileMap,     LayerTypeObject,  LayerTypeBackground,
                         LayerTypeBaseBacking, LayerTypePhysMap, LayerTypeComposition};
    const char* names[] = {"Tiles", "Hero", "Sky", "Base", "Ground", "Mix"};
    // These references keep the layers alive after the level is gone, so that their counts can be
    // read at the end.
    LayerList held;
    for (U32 i = 0; i < 6; ++i) {
        held.push_back(l.GetLayer(i));
        EXPECT_EQ(held[i]->GetLayerType(), kinds[i]);
        EXPECT_EQ(held[i]->GetName(), names[i]);
    }
    const auto* map = dynamic_cast<BLevelTileMap*>(held[0].Get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 2);
    EXPECT_EQ((*map->GetCell(0, 0))->Tile->Index, 1u);
    // 16 is the tile size the tile set was made with; the map chunk built above sets only the
    // number of cells.
    EXPECT_EQ(map->GetTileWidth(), 16);
    const auto* hero = dynamic_cast<BLevelObject*>(held[1].Get());
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->GetSprite());
    EXPECT_TRUE(hero->GetAnimation());
    ASSERT_TRUE(hero->GetFirstEngine());
    EXPECT_FALSE(hero->GetFirstEngine()->IsBound()); // no engine image: the slot holds an unbound engine
    EXPECT_EQ(hero->GetX(), 32.0);
    EXPECT_EQ(hero->GetSegmentCount(), 1u);
    EXPECT_EQ(hero->ScriptWords(), (std::vector<U64>{9}));
    const auto* sky = dynamic_cast<BLevelBackground*>(held[2].Get());
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetImageWidth(), 64);
    EXPECT_EQ(dynamic_cast<BLevelBaseBacking*>(held[3].Get())->Grid().columns, 4);
    const auto* ground = dynamic_cast<BLevelPhysMap*>(held[4].Get());
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetHeight(), 2);
    // The cell size comes from the physics file, made as 16 by 16, while the height of 2 above is
    // the chunk's own cell count.
    EXPECT_EQ(ground->GetCellWidth(), 16);
    EXPECT_EQ(dynamic_cast<BLevelComposition*>(held[5].Get())->Grid().rows, 4);

    // A second request gets the same level; tossing it releases every layer with the level.
    EXPECT_EQ(CGameDataMaster::Load(level.id, LevelType, 0), id);
    // The test gives up its own reference first, since it would keep the level and its layers
    // alive past the toss. A single toss is enough although the level was requested twice.
    loaded.Release();
    EXPECT_EQ(CGameDataMaster::Toss(id), 0);
    // Telling the object that it goes made it the current object once more.
    EXPECT_EQ(currentObject.Get(), held[1].Get());
    // currentObject still refers to the Hero layer; without clearing it that layer's count would
    // be 2 in the loop below.
    currentObject = {};
    for (const Sx<ILevelLayer>& layer : held)
        EXPECT_EQ(layer.Count(), 1) << layer->GetName();
}

TEST_F(QlvHandler, EveryLevelTypeHasTheReader)
{
    for (U32 type : {3u, 15u, 16u, 17u, 18u}) {
        SCOPED_TRACE(type);
        EXPECT_NE(dynamic_cast<CQlvHandler*>(MakeFileTypeHandler(type).Get()), nullptr);
        // Adding the type to the seed gives each round its own id, 23 for type 3 and 38 for type
        // 18, so no round can be served the level of an earlier one.
        const Sx<BLevel> level = LoadFiles({lb::LevelSpec(type, Lucid(U08(20 + type)), {lb::Chunk(1, lb::HeaderPayload(TwoPaths()))}, {})});
        ASSERT_TRUE(level);
        EXPECT_EQ(level->GetPathCount(), 3u);
    }
    // The handler makes nothing and refuses to save.
    CQlvHandler handler;
    EXPECT_FALSE(handler.Make({}, 0));
    try {
        // The refusal is expected as an exception while this scope lives. The failure line below
        // is reached only if Save returns normally.
        CanThrowScope scope;
        (void)handler.Save({}, {});
        ADD_FAILURE();
    } catch (exception& e) {
        EXPECT_EQ(e.message, "Trying to save a file in QUILM Game Engine is prohibited.");
    }
}

// The first list may hold header and settings in either order, and layer lists follow it. Whether
// they are read depends on the header having been found. Chunks that do not belong in a list are
// passed over in silence, and an empty layer list ends the level.
TEST_F(QlvHandler, ChunkListRules)
{
    const SChunkSpec header = lb::Chunk(1, lb::HeaderPayload(TwoPaths()));
    const SChunkSpec settings = lb::Chunk(16, lb::SettingsPayload(FullSettings()));
    const SChunkSpec base = lb::Chunk(11, lb::GridPayload({Fields(1, "Base"), 0, 0, {}}));
    const SChunkSpec mix = lb::Chunk(13, lb::GridPayload({Fields(2, "Mix"), 0, 0, {}}));
    // An id the reader does not know; it has to be skipped by its length so that the chunk after
    // it is still found.
    const SChunkSpec other = lb::Chunk(77, {1, 2, 3});
    struct Row
    {
        const char* name;
        std::vector<SChunkSpec> first;
        std::vector<std::vector<SChunkSpec>> lists;
        std::vector<std::string> layers;
        U32 paths;
        BIT settings;
    };
    const Row rows[] = {
        {"header, settings", {header, settings}, {{base}}, {"Base"}, 3, true},
        {"settings before header", {settings, other, header}, {{base}}, {"Base"}, 3, true},
        {"no header: the layer lists are not read", {settings}, {{base, mix}}, {}, 0, true},
        {"nothing at all", {}, {}, {}, 0, false},
        {"a layer chunk in the first list is skipped", {header, base}, {}, {}, 3, false},
        {"header and settings in a layer list are skipped", {header}, {{base, header, settings, other, mix}},
         {"Base", "Mix"}, 3, false},
        {"split layer lists", {header}, {{base}, {mix, base}, {mix}}, {"Base", "Mix", "Base", "Mix"}, 3, false},
        {"the file ends at an empty list", {header}, {{base}, {}, {mix}}, {"Base"}, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const U32 reports = Reports();
        const Sx<BLevel> level = LoadLevel(row.first, row.lists);
        ASSERT_TRUE(level);
        // Skipping is no error, so the report count must not move for any row.
        EXPECT_EQ(Reports(), reports);
        ASSERT_EQ(level->GetLayerCount(), row.layers.size());
        for (U32 i = 0; i < row.layers.size(); ++i)
            EXPECT_EQ(level->GetLayer(i)->GetName(), row.layers[i]);
        EXPECT_EQ(level->GetPathCount(), row.paths);
        // Without a settings chunk the level keeps music -1 and smoothing 11.11, and without a
        // header its width stays 512. The path count serves as the sign for a header, since
        // TwoPaths always gives paths.
        EXPECT_EQ(level->musicNumber, row.settings ? 3 : -1);
        EXPECT_EQ(level->cameraSmoothing, row.settings ? 4.0 : 11.11);
        EXPECT_EQ(level->GetWidth(), row.paths ? 640u : 512u);
    }
}

TEST_F(QlvHandler, CountsAndEventBits)
{
    // Path counts and point counts.
    lb::Header h;
    // Two empty paths, spelled with the counts 0 and 0xFFFFFFFF, stand before a path with one
    // point. That point is read correctly only if neither empty path took any extra bytes.
    h.paths = {{{}, 0}, {{}, 0xFFFFFFFF}, {{{5, 6, 1}}}};
    Sx<BLevel> level = LoadLevel({lb::Chunk(1, lb::HeaderPayload(h))}, {});
    ASSERT_TRUE(level);
    ASSERT_EQ(level->GetPathCount(), 3u);
    EXPECT_TRUE(level->GetPath(0)->GetPoints().empty());
    EXPECT_TRUE(level->GetPath(1)->GetPoints().empty());
    EXPECT_EQ(level->GetPath(2)->GetPoints()[0]->GetY(), 6.0);
    for (U64 count : {U64(0), U64(0x80000000), U64(0xFFFFFFFF)}) {
        lb::Header none;
        // An explicit pathCount is written instead of the list's length, which lets the test store
        // counts no real list would give.
        none.pathCount = count;
        level = LoadLevel({lb::Chunk(1, lb::HeaderPayload(none))}, {{lb::Chunk(11, lb::GridPayload({}))}});
        ASSERT_TRUE(level) << count;
        EXPECT_EQ(level->GetPathCount(), 0u);
        EXPECT_EQ(level->GetLayerCount(), 1u); // nothing more was read for the paths
    }

    // Event names: none, 32, 33; a count with bit 31 set reads none; two settings chunks give bits
    // for every name the level holds.
    struct Row
    {
        std::vector<U32> namesPerChunk;
        U64 count;
        U32 names, words;
    };
    // The words expected are the names rounded up to whole groups of 32: 33 names need 2. In the
    // row with two chunks of 20 names, bits for the last chunk alone would fill one word, but the
    // 40 names held need 2. A second chunk without names must not shrink the bits either.
    const Row rows[] = {{{0}, lb::ListLength, 0, 0},   {{32}, lb::ListLength, 32, 1}, {{33}, lb::ListLength, 33, 2},
                        {{0}, 0x80000001, 0, 0},        {{0}, 0xFFFFFFFF, 0, 0},        {{20, 20}, lb::ListLength, 40, 2},
                        {{33, 0}, lb::ListLength, 33, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.names);
        std::vector<SChunkSpec> first = {lb::Chunk(1, lb::HeaderPayload({}))};
        // Runs on across the chunks of a row, so each name is used once and the last one, such as
        // e1039 of 40 names, has index 39 in the joined list.
        U32 serial = 0;
        for (U32 n : row.namesPerChunk) {
            lb::Settings s;
            for (U32 i = 0; i < n; ++i)
                s.events.push_back("e" + std::to_string(1000 + serial++));
            s.eventCount = row.count;
            first.push_back(lb::Chunk(16, lb::SettingsPayload(s)));
        }
        level = LoadLevel(first, {});
        ASSERT_TRUE(level);
        EXPECT_EQ(level->flagNames.size(), row.names);
        EXPECT_EQ(level->flagBits, std::vector<U32>(row.words, 0));
        if (row.names > 0) {
            EXPECT_EQ(level->FindFlagIndex("e" + std::to_string(1000 + row.names - 1)), S32(row.names - 1));
        }
    }

    // Script, rule and variable counts with bit 31 set read no items and no further bytes.
    lb::Settings s;
    // With all lists empty the counts sit at fixed places: the level id takes 24 bytes, the four
    // script counts follow at 24, 28, 32 and 36, and the rule count is at 40. A field added before
    // them would move these offsets.
    Bytes payload = lb::SettingsPayload(s);
    // Counts are big-endian, so 0x80 in the first byte makes 0x80000000, the lowest count with bit
    // 31 set.
    for (std::size_t at : {std::size_t{24}, std::size_t{28}, std::size_t{40}}) // entry words, entry data, rules
        payload[at] = 0x80;
    level = LoadLevel({lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, payload)}, {});
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->entryScript.words.empty());
    EXPECT_TRUE(level->physicsParameters.empty());
    // The smoothing lies behind the scripts and rules in the chunk, so bytes wrongly taken for one
    // of those lists would shift it.
    EXPECT_EQ(level->cameraSmoothing, 11.11);
    // Huge counts with nothing behind them fail before anything is reserved.
    for (std::size_t at : {std::size_t{24}, std::size_t{40}}) {
        Bytes huge = lb::SettingsPayload(s);
        // Makes the count 0x7F000000, about 2.1 billion items. Bit 31 is clear, so the reader
        // takes it as a real count and has to fail on the missing data.
        huge[at] = 0x7F;
        EXPECT_FALSE(LoadLevel({lb::Chunk(16, huge)}, {}));
        EXPECT_NE(CErrorLog::GetLast().find(PastEnd), std::string::npos);
    }
}

TEST_F(QlvHandler, TableTwoLoadsTheLayersFilesIntoTableOne)
{
    const SContainerSpec tiles = lb::SpriteSpec(12, Lucid(30), 2, 8, 8, 0xFF445566);
    lb::TileMap map;
    map.tileSet = tiles.id;
    map.w = map.h = 1;
    map.cells = {{1, 0}};
    const SContainerSpec level = lb::LevelSpec(LevelType, Lucid(31), {lb::Chunk(1, lb::HeaderPayload({}))},
                                               {{lb::Chunk(9, lb::TileMapPayload(map))}});
    // Tables 0, 1 and 3 pass on to the tile set unchanged; a level loaded into table 2 puts it
    // into table 1. The table is read back from the tile set's id.
    for (INT table : {0, 1, 2, 3}) {
        SCOPED_TRACE(table);
        const Sx<BLevel> loaded = LoadFiles({level, tiles}, table);
        ASSERT_TRUE(loaded);
        const auto* layer = dynamic_cast<BLevelTileMap*>(loaded->GetLayer(0).Get());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(QGEIDTable(layer->GetTileSetId()), table == 2 ? 1u : U32(table));
    }
}

// A payload cut short fails the whole level: one report naming the file, no level, and the
// files its layers had loaded stay loaded.
TEST_F(QlvHandler, CutFilesFailWithOneReport)
{
    const SContainerSpec tiles = lb::SpriteSpec(12, Lucid(40), 2, 8, 8, 0xFF445566);
    lb::TileMap map;
    map.tileSet = tiles.id;
    map.w = 2, map.h = 1, map.cells = {{1, 0}, {0, 0}};
    const Bytes mapPayload = lb::TileMapPayload(map);
    lb::Object object;
    object.words = {1, 2};
    const Bytes objectPayload = lb::ObjectPayload(object);
    Bytes cut = objectPayload;
    // Twelve bytes are more than the four of the end mark behind the chunk, so the reader cannot
    // make up the loss from it and runs past the end.
    cut.resize(cut.size() - 12);
    // The tile map stands before the cut object, so its tile set is already loaded when the level
    // fails.
    const SContainerSpec level = lb::LevelSpec(LevelType, Lucid(41), {lb::Chunk(1, lb::HeaderPayload(TwoPaths()))},
                                               {{lb::Chunk(9, mapPayload), lb::Chunk(8, cut)}});
    const U32 reports = Reports();
    QGEID id = 0;
    EXPECT_FALSE(LoadFiles({level, tiles}, 0, &id));
    EXPECT_EQ(id, NoQGEID);
    // One report of the level's reader, among those of the registry about the files the object
    // names (none) and about the level.
    const std::string path = folder.Path(LUCIDToText(level.id) + ".qlv");
    const std::string head = Where + ":\r\nIn file \"" + path + "\":\r\n\r\n";
    std::vector<std::string> mine;
    const std::vector<std::string> kept = CErrorLog::Kept();
    // Starts at the first report made since the count was taken: with 10 kept and 2 new ones, at
    // index 8. This relies on the log still keeping all the new reports.
    for (std::size_t i = kept.size() - (Reports() - reports); i < kept.size(); ++i)
        if (kept[i].rfind(Where, 0) == 0)
            mine.push_back(kept[i]);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].rfind(head, 0), 0u) << mine[0];
    EXPECT_NE(mine[0].find(PastEnd), std::string::npos);
    // The tile set the map had loaded stays in the registry.
    const QGEID set = CGameDataMaster::Load(tiles.id, 12, 0);
    EXPECT_NE(set, NoQGEID);
    // Drops any object the failed load left as the current one before the loads below begin.
    currentObject = {};

    // Every chunk cut at every byte fails with the report and nothing else.
    const std::vector<std::pair<U32, Bytes>> chunks = {{1, lb::HeaderPayload(TwoPaths())},
                                                       {16, lb::SettingsPayload(FullSettings())},
                                                       {9, mapPayload},
                                                       {10, lb::BackgroundPayload({})},
                                                       {12, lb::PhysMapPayload({})},
                                                       {13, lb::GridPayload({})}};
    for (const auto& [chunkId, payload] : chunks) {
        // The chunk's end mark is the last word a read may take: a cut must take more than it.
        for (std::size_t keep = 0; keep + 4 < payload.size(); ++keep) {
            SCOPED_TRACE(::testing::Message() << chunkId << " cut to " << keep);
            // The header payload is 20 + 44 + 4 + 24 = 92 bytes, for example, so it is tried at
            // every length from 0 to 87.
            const SChunkSpec chunk = lb::Chunk(chunkId, Bytes(payload.begin(), payload.begin() + std::ptrdiff_t(keep)));
            // Ids 8 to 13 are layers. They go into a layer list behind a whole header chunk,
            // because without a header that list would not be read and the cut would go unnoticed.
            const BIT layer = chunkId >= 8 && chunkId <= 13;
            const U32 before = Reports();
            // Written without the byte builder's check and without becoming fuzz seeds: the whole
            // payloads were checked above.
            const SContainerSpec spec = layer ? lb::LevelSpec(LevelType, Lucid(1), {lb::Chunk(1, lb::HeaderPayload({}))}, {{chunk}})
                                              : lb::LevelSpec(LevelType, Lucid(1), {chunk}, {});
            const Sx<BLevel> result = LoadBytes(WriteContainerFile(spec));
            // A cut inside a trailing count can read the end mark's zero as an empty list.
            if (result) {
                // A level that does come back must have been read without a report; a report
                // together with a level would be a half failure.
                EXPECT_EQ(Reports(), before);
                continue;
            }
            // The registry reports the files a cut payload names wrongly on its own; the level's
            // report comes last.
            EXPECT_GE(Reports(), before + 1);
            EXPECT_EQ(CErrorLog::GetLast().rfind(Where + ":\r\nIn file \"memory/level.qlv\":\r\n\r\n", 0), 0u);
        }
    }
}

} // namespace

// A level of 1,100 tile maps, more than the former bound of 1,024, loads with every one of them.
TEST_F(QlvHandler, ALevelOf1100TileMapsLoads)
{
    const SContainerSpec tiles = lb::SpriteSpec(12, Lucid(40), 2, 8, 8, 0xFF445566);
    lb::TileMap map;
    map.tileSet = tiles.id;
    map.w = 4, map.h = 2;
    map.cells = std::vector<std::pair<U32, U08>>(8, {1, 0});
    // All copies sit in one list and name the same tile set, so the number of layers is what grows
    // here and not the number of files.
    std::vector<SChunkSpec> maps(1100, lb::Chunk(9, lb::TileMapPayload(map)));
    const SContainerSpec level = lb::LevelSpec(LevelType, Lucid(41), {lb::Chunk(1, lb::HeaderPayload({}))}, {maps});
    const Sx<BLevel> loaded = LoadFiles({level, tiles}, 0);
    ASSERT_TRUE(loaded) << CErrorLog::GetLast();
    ASSERT_EQ(loaded->GetLayerCount(), 1100u);
    for (const U32 i : {0u, 1099u})
        EXPECT_NE(dynamic_cast<BLevelTileMap*>(loaded->GetLayer(i).Get()), nullptr) << i;
}

// Layers other than objects are counted over the whole level. Exactly MaxLevelPlanes of them load,
// even with objects on top, and one more fails the load.
TEST_F(QlvHandler, ALevelOfMorePlanesThanTheBoundIsRefused)
{
    // Backings spread over two lists, among objects, which the bound leaves alone.
    const std::vector<SChunkSpec> first = {lb::Chunk(1, lb::HeaderPayload({}))};
    const std::vector<SChunkSpec> kinds = {lb::Chunk(11, lb::GridPayload({}))};
    const SChunkSpec object = lb::Chunk(8, lb::ObjectPayload({}));
    std::vector<std::vector<SChunkSpec>> full(2);
    // Fills the two lists in turn, so each stays well below the bound and only a count carried
    // from one list to the next can reach it.
    for (U32 i = 0; i < MaxLevelPlanes; ++i)
        full[i % 2].push_back(kinds[i % kinds.size()]);
    for (U32 i = 0; i < 3; ++i)
        full[1].push_back(object);
    const Sx<BLevel> kept = LoadLevel(first, full, 1);
    ASSERT_TRUE(kept) << CErrorLog::GetLast();
    EXPECT_EQ(kept->GetLayerCount(), MaxLevelPlanes + 3);

    std::vector<std::vector<SChunkSpec>> over = full;
    // The extra backing goes into the first list, so the bound is passed only while the second
    // list is read.
    over[0].push_back(kinds[0]);
    const U32 reports = Reports();
    EXPECT_FALSE(LoadLevel(first, over, 2));
    ASSERT_EQ(Reports(), reports + 1);
    EXPECT_NE(CErrorLog::GetLast().find("The level holds more than " + std::to_string(MaxLevelPlanes) +
                                        " layers that are not objects."),
              std::string::npos)
        << CErrorLog::GetLast();
}
