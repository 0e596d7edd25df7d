// The layer category through the dispatcher on a small level: map layers by name, tile sizes
// and coordinates, tiles and slot flags inside and outside the grid, animation speeds, and ids
// that name no tile map.
#include "EngineCall.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelTileMap.h"
#include "_InstanceClasses/CLevelTileSet.h"

using namespace EngineTest;

namespace {

// A miss comes back as -1 cut to 32 bits and widened without sign: 2^32 - 1. A comparison with
// S64(-1) would fail.
constexpr S64 None = 4294967295;

class LayerFunctions : public Level
{
protected:
    void SetUp() override
    {
        Level::SetUp();
        CGameDataMaster::Init();
        std::vector<Sx<DAnimation>> animations;
        // Five animations of one frame give the tile numbers 0 to 4; the tests below store 4 and
        // see 5 refused.
        for (U32 colour : {0xFF000000u, 0xFF111111u, 0xFF222222u, 0xFF333333u, 0xFF444444u})
            animations.push_back(testsprites::Animation({testsprites::Frame(16, 16, colour)}));
        tiles = testsprites::Register(testsprites::Sprite(animations));
        ASSERT_NE(tiles, NoQGEID);
    }
    void TearDown() override
    {
        // The layers go first: maps among them were given a tile set id that belongs to the data
        // master, which ends next.
        layers.clear();
        CGameDataMaster::Exit();
        Level::TearDown();
    }
    template <class L>
    S64 Add(const std::string& name, S32 key)
    {
        Sx<L> layer(SITE_NEW L());
        layer->SetName(name);
        layer->SetOrderKey(key);
        layers.push_back(Sx<ILevelLayer>(layer.Get()));
        // The id is the position in layers, a list shared with AddObject, so ids follow the order
        // of the calls. The order key is a separate number.
        return S64(layers.size() - 1);
    }
    // A w x h map of empty slots on the five 16 x 16 tiles.
    S64 AddMap(const std::string& name, S32 key, S32 w, S32 h)
    {
        const S64 id = Add<BLevelTileMap>(name, key);
        Map(id).SetTileSet(tiles);
        Map(id).AllocateGrid(w, h);
        return id;
    }
    // The cast is unchecked, so the id must come from a tile map's Add or AddMap.
    BLevelTileMap& Map(S64 id) { return static_cast<BLevelTileMap&>(*layers[size_t(id)]); }

    QGEID tiles = NoQGEID;
};

} // namespace

TEST_F(LayerFunctions, MapLayersByExactNameTheLaterWinning)
{
    EXPECT_EQ(Int(0x010C, {std::string("anything")}), None); // an empty list
    // The keys start at 40, far from the positions in the list, so the results below can be told
    // to be order keys and not ids.
    AddMap("Ground", 40, 2, 2);
    Add<BLevelBackground>("Sky", 41);
    const S64 hero = AddObject(0.0, 0.0);
    ObjectAt(hero).SetName("Hero");
    Add<BLevelBaseBacking>("Back", 42);
    Add<BLevelComposition>("Ground", 43);
    // A negative key is widened without sign like a miss: 2^32 - 7 = 4294967289.
    Add<BLevelComposition>("Mix", -7);
    struct Row
    {
        const char* name;
        S64 id;
    };
    // Hero is in the list under that name, but an object is no map layer, so the search passes it
    // over.
    for (const Row r : {Row{"Ground", 43}, Row{"Sky", 41}, Row{"Back", 42}, Row{"Hero", None}, Row{"ground", None},
                        Row{"Sky ", None}, Row{"", None}, Row{"Mix", 4294967289}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Int(0x010C, {std::string(r.name)}), r.id);
    }
    EngineLevel::SetLayers(nullptr);
    EXPECT_EQ(Int(0x010C, {std::string("Sky")}), None);
}

TEST_F(LayerFunctions, TileSizesAndCoordinates)
{
    const S64 map = AddMap("Ground", 1, 4, 3);
    const auto size = Pair(0x030C, {map});
    EXPECT_EQ(size[0], 16);
    EXPECT_EQ(size[1], 16);
    struct Row
    {
        F64 x, y;
        S64 tx, ty;
    };
    // The coordinate is cut to an integer before the division: -15.5 becomes -15 and -15 / 16
    // gives 0, where rounding down would give -1. For 1e300 the conversion gives the lowest S64,
    // which is then divided by 16.
    for (const Row r : {Row{31.9, 16.0, 1, 1}, Row{-15.5, 0.0, 0, 0}, Row{-16.0, 0.0, -1, 0}, Row{0.0, -33.0, 0, -2},
                        Row{1e300, 0.0, std::numeric_limits<S64>::min() / 16, 0}}) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
        const auto got = Pair(0x0E0C, {map, r.x, r.y});
        EXPECT_EQ(got[0], r.tx);
        EXPECT_EQ(got[1], r.ty);
    }
    // Without a tile set the tile size is 0: that axis gives 0.
    const S64 bare = Add<BLevelTileMap>("Bare", 2);
    const auto zero = Pair(0x0E0C, {bare, 100.0, 50.0});
    EXPECT_EQ(zero[0], 0);
    EXPECT_EQ(zero[1], 0);
}

TEST_F(LayerFunctions, TilesAndFlagsInsideAndOutsideTheGrid)
{
    const S64 map = AddMap("Ground", 1, 4, 3);
    EXPECT_EQ(Int(0x080C, {map, S64(-1), S64(0)}), 0);
    EXPECT_EQ(Int(0x080C, {map, S64(4), S64(0)}), 0);
    Do(0x070C, {map, S64(2), S64(1), S64(4)});
    EXPECT_EQ(Int(0x080C, {map, S64(2), S64(1)}), 4);
    EXPECT_EQ(Int(0x080C, {map, S64(2) + (S64(1) << 32), S64(1)}), 4); // coordinates by their low 32 bits
    // Out-of-range and negative tile numbers change nothing.
    for (const S64 bad : {S64(5), S64(-1), std::numeric_limits<S64>::min()})
        Do(0x070C, {map, S64(2), S64(1), bad});
    EXPECT_EQ(Int(0x080C, {map, S64(2), S64(1)}), 4);
    // The default cell: written at (-1, 0), read at (1000, 1000).
    Do(0x070C, {map, S64(-1), S64(0), S64(3)});
    EXPECT_EQ(Int(0x080C, {map, S64(1000), S64(1000)}), 3);
    EXPECT_EQ(Int(0x080C, {map, S64(0), S64(0)}), 0);

    // One bit in each 32-bit half shows that the slot keeps all 64 bits.
    const S64 flags = S64(1) | (S64(1) << 32);
    Do(0x090C, {map, S64(3), S64(2), flags});
    EXPECT_EQ(Int(0x0A0C, {map, S64(3), S64(2)}), flags);
    Do(0x090C, {map, S64(3), S64(2), S64(-1)});
    EXPECT_EQ(Int(0x0A0C, {map, S64(3), S64(2)}), -1);
    EXPECT_EQ(Int(0x0A0C, {map, S64(0), S64(2)}), 0);
    EXPECT_EQ(Int(0x080C, {map, S64(3), S64(2)}), 0);
}

TEST_F(LayerFunctions, AnimationSpeeds)
{
    const S64 map = AddMap("Ground", 1, 1, 1);
    const S64 sky = Add<BLevelBackground>("Sky", 2);
    const S64 back = Add<BLevelBaseBacking>("Back", 3);
    const S64 object = AddObject(0.0, 0.0);
    Do(0x040C, {map, 2.5});
    EXPECT_EQ(Map(map).GetAnimationSpeed(), 2.5);
    Do(0x060C, {map});
    EXPECT_EQ(Map(map).GetAnimationSpeed(), 0.0);
    // This sets the speed to 1.0; the 2.5 from before the stop is not brought back.
    Do(0x050C, {map});
    EXPECT_EQ(Map(map).GetAnimationSpeed(), 1.0);
    Do(0x040C, {sky, 0.5});
    EXPECT_EQ(layers[size_t(sky)]->GetAnimationSpeed(), 0.5);
    // For an object the speed lands in its float bank, at AnimSpeedIndex.
    Do(0x040C, {object, 3.0});
    EXPECT_EQ(ObjectAt(object).GetFlo(BLevelObject::AnimSpeedIndex), 3.0);
    const F64 before = layers[size_t(back)]->GetAnimationSpeed();
    Do(0x040C, {back, 9.0});
    EXPECT_EQ(layers[size_t(back)]->GetAnimationSpeed(), before);
}

TEST_F(LayerFunctions, IdsThatNameNoTileMap)
{
    AddMap("Ground", 1, 2, 2);
    const S64 sky = Add<BLevelBackground>("Sky", 2);
    const S64 object = AddObject(0.0, 0.0);
    // An empty pointer in the list: the id is in range, so a range check alone would not catch it.
    layers.push_back(Sx<ILevelLayer>());
    const S64 empty = S64(layers.size() - 1);
    for (const S64 bad : {sky, object, empty, S64(-1), S64(99)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Pair(0x030C, {bad}), (std::array<S64, 2>{0, 0}));
        EXPECT_EQ(Pair(0x0E0C, {bad, 40.0, 40.0}), (std::array<S64, 2>{0, 0}));
        Do(0x070C, {bad, S64(0), S64(0), S64(1)});
        Do(0x090C, {bad, S64(0), S64(0), S64(1)});
        EXPECT_EQ(Int(0x080C, {bad, S64(0), S64(0)}), 0);
        EXPECT_EQ(Int(0x0A0C, {bad, S64(0), S64(0)}), 0);
        // No value is compared here: the background and the object do take a speed, as
        // AnimationSpeeds shows, and for the other ids the call just has to return.
        Do(0x040C, {bad, 2.0});
    }
}
