// The object category through the dispatcher on an entered level of several objects, a tile map
// and a physics map: ids, value banks and the flag word, layer flags, events, searches,
// payloads, inheritance, coordinates, tile coordinates, sprites, animations and frame boxes,
// the switches, and the ids and data handles that name no object or the wrong kind of data.
#include "Fwk/GameMemoryBudget.h"
#include "EngineCall.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "___Game/EngineFunctions_Object.h"
#include "___Game/EngineFunctions_Program.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace EngineTest;

namespace {

// Also serves as an argument: as the engine of a search it lifts the filter, and as the object of
// a search it means that the point given is used.
constexpr S64 None = 4294967295;
using Ids = std::vector<U32>;

std::vector<U32> IdList(const CValuePacket& r)
{
    EXPECT_TRUE(r.IsResult());
    // The count is asked first, so GetObjectIdArray is called only on a result that holds ids.
    return r.GetCount() == 0 ? std::vector<U32>() : r.GetObjectIdArray();
}

LUCID Lucid(U08 seed)
{
    LUCID id{};
    // Seed 1 gives the bytes 11 to 34 and seed 2 gives 22 to 45, so the two engines get different
    // identifiers.
    for (U32 i = 0; i < 24; ++i)
        id.bytes[i] = U08(seed * 11 + i);
    return id;
}

constexpr U64 Awake = BLevelObject::EnabledBit | BLevelObject::AlwaysEnabledBit | BLevelObject::VisibleBit;

// Ids in layer order: 0 Hero (10, 10) on engine A, 1 Crate (20, 10) on engine B, 2 hero
// (10, 10) on engine A, 3 a tile map at (100, 50) of 16 x 16 tiles, 4 a physics map, 5 the
// template Coin (200, 200), 6 Carrier (40, 40) whose payload is the template.
class ObjectFunctions : public ::testing::Test
{
protected:
    // These are positions in level->layers and hold only while SetUp adds in this order; a layer
    // put in between would shift the ids after it.
    static constexpr S64 Hero = 0, Crate = 1, LowerHero = 2, Tiles = 3, Ground = 4, Coin = 5, Carrier = 6;

    void SetUp() override
    {
        EnsureAllegro();
        InitEngineFunctionTable();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
        CGameDataMaster::Init();
        // The current object id is a global that the tests change; TearDown puts this value back.
        savedId = currentObjectId;
        engineA = MakeEngine(1);
        engineB = MakeEngine(2);
        Sx<DGraphic> boxed = testsprites::Frame(8, 8, 0xFF00FF00);
        boxed->SetBoxCount(1);
        boxed->SetBox({0, 1.5, 2.5, 3.5, 4.5}, 0);
        std::vector<Sx<DGraphic>> frames;
        for (S32 i = 0; i < 4; ++i) {
            frames.push_back(testsprites::Frame(8, 8, 0xFF000000u + U32(i)));
            frames.back()->SetBoxCount(1);
            // The box values name the frame and the field: frame 3 holds 3, 3.25, 3.5 and 3.75.
            // Quarters are exact in binary, so the tests can compare with EXPECT_EQ.
            frames.back()->SetBox({0, F64(i), F64(i) + 0.25, F64(i) + 0.5, F64(i) + 0.75}, 0);
        }
        Sx<DAnimation> walk = testsprites::Animation(frames);
        Sx<DAnimation> run = testsprites::Animation({testsprites::Frame(4, 4, 1)});
        Sx<DAnimation> none = testsprites::Animation({});
        walk->SetName("Walk");
        run->SetName("Run");
        none->SetName("Empty");
        // By number: 0 is Walk with four frames of one box, 1 is Run with a frame without a box, 2
        // is Empty without frames.
        sprite = testsprites::Register(testsprites::Sprite({walk, run, none}));
        other = testsprites::Register(testsprites::Sprite({testsprites::Animation({testsprites::Frame(2, 2, 7)})}));
        bare = testsprites::Register(testsprites::Sprite({}));
        tiles = testsprites::Register(testsprites::Sprite({testsprites::Animation({testsprites::Frame(16, 16, 3)})}));
        ASSERT_NE(sprite, NoQGEID);
        ASSERT_NE(tiles, NoQGEID);

        level = Sx<BLevel>(SITE_NEW BLevel());
        ASSERT_TRUE(level->Enter());
        // The functions find the layers through the current level; with none set they give neutral
        // results.
        level->MakeCurrent();
        Add("Hero", 10, 10, engineA);
        Add("Crate", 20, 10, engineB);
        Add("hero", 10, 10, engineA);
        Sx<BLevelTileMap> map(SITE_NEW BLevelTileMap());
        map->SetTileSet(tiles);
        map->AllocateGrid(4, 4);
        map->SetX(100), map->SetY(50);
        level->layers.push_back(Sx<ILevelLayer>(map.Get()));
        level->layers.push_back(Sx<ILevelLayer>(SITE_NEW BLevelPhysMap()));
        Add("Coin", 200, 200, {});
        O(Coin).SetPropertyWord(O(Coin).GetPropertyWord() | BLevelObject::PayloadBit);
        O(Coin).SaveStartState();
        Add("Carrier", 40, 40, {});
        // The payload is a layer id, so Coin must be in the level under id 5 by the time it is
        // used.
        O(Carrier).SetPayload(S32(Coin));
    }
    void TearDown() override
    {
        currentObjectId = savedId;
        // References are given up from the outside in: the level with its objects, then the
        // engines those objects use, then the data master that made the engines.
        currentLevel.Release();
        level.Release();
        currentObject.Release();
        engineA.Release();
        engineB.Release();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }

    Sx<BLevelObjectEngine> MakeEngine(U08 seed)
    {
        const QGEID id = CGameDataMaster::Make("_builtin" + std::to_string(seed) + ".qlo", 9, 0, 0, Lucid(seed));
        EXPECT_NE(id, NoQGEID);
        return CGameDataMaster::Get<BLevelObjectEngine>(id);
    }
    void Add(const std::string& name, F64 x, F64 y, const Sx<BLevelObjectEngine>& engine)
    {
        const Sx<BLevelObject> o = NewObject(x, y);
        o->SetName(name);
        o->SetPropertyWord(Awake);
        o->SetSecondEngine(engine);
        // The start state is saved last, with the position, flags and engine in place; the level
        // step, 0x350A and the payload copies go back to it.
        o->SaveStartState();
        level->AddObject(Sx<ILevelLayer>(o.Get()));
    }
    // The cast is unchecked: Tiles and Ground must not be passed.
    BLevelObject& O(S64 id) { return static_cast<BLevelObject&>(*level->layers[size_t(id)]); }
    // Code 102 of the integer bank is the flag word: bit value 1 is deleted, 2 enabled, 4 always
    // and 64 screen coordinates.
    S64 Word(S64 id) { return Int(0x0B0A, {id, S64(102)}); }
    S64 Count() { return S64(level->layers.size()); }

    Sx<BLevel> level;
    Sx<BLevelObjectEngine> engineA, engineB;
    QGEID sprite = NoQGEID, other = NoQGEID, bare = NoQGEID, tiles = NoQGEID;
    S32 savedId = -1;
};

} // namespace

TEST_F(ObjectFunctions, CurrentIdAndIdentity)
{
    currentObjectId = -1;
    EXPECT_EQ(Int(0x010A), None);
    currentObjectId = S32(Crate);
    EXPECT_EQ(Int(0x010A), Crate);
    EXPECT_EQ(Text(0x030A, {Hero}), "Hero");
    EXPECT_EQ(Int(0x020A, {Hero}), S64(engineA->GetEngineId()));
    EXPECT_EQ(Int(0x020A, {Crate}), S64(engineB->GetEngineId()));
    EXPECT_NE(Int(0x020A, {Hero}), Int(0x020A, {Crate}));
    EXPECT_EQ(Int(0x020A, {Coin}), None); // no main engine
    // The distance from the current object.
    EXPECT_EQ(Flo(0x160A, {Hero}), 10.0);
    EXPECT_EQ(Flo(0x160A, {Carrier}), std::hypot(20.0, 30.0));
    // A current id that names a map layer has no object to measure from and gives 0.0.
    currentObjectId = S32(Tiles);
    EXPECT_EQ(Flo(0x160A, {Hero}), 0.0);
}

TEST_F(ObjectFunctions, BanksBuiltInCodesAndTheFlagWord)
{
    // 0x100A writes the same bank that 0x0A0A writes and that 0x0B0A and 0x110A read. The float
    // functions work alike, and there codes 120 and 121 are x and y.
    Do(0x100A, {Hero, S64(5), S64(-77)});
    EXPECT_EQ(Int(0x0B0A, {Hero, S64(5)}), -77);
    Do(0x0C0A, {Hero, S64(120), 33.5});
    Do(0x120A, {Hero, S64(121), -4.25});
    EXPECT_EQ(Point(0x340A, {Hero}), (std::array<F64, 2>{33.5, -4.25}));
    EXPECT_EQ(Flo(0x130A, {Hero, S64(120)}), 33.5);
    // Past the bank: reads 0, stores nothing; the code is the low 32 bits.
    Do(0x0A0A, {Hero, S64(256), S64(9)});
    EXPECT_EQ(Int(0x0B0A, {Hero, S64(256)}), 0);
    EXPECT_EQ(Flo(0x0D0A, {Hero, S64(1000)}), 0.0);
    EXPECT_EQ(Int(0x110A, {Hero, (S64(1) << 32) + 5}), -77);

    Do(0x2F0A, {Hero});
    EXPECT_EQ(Word(Hero) & 8, 0);
    Do(0x300A, {Hero});
    EXPECT_EQ(Word(Hero) & 8, 8);
    Do(0x0A0A, {Hero, S64(102), S64(0)});
    EXPECT_EQ(Word(Hero), 0);
    Do(0x0A0A, {Hero, S64(102), S64(-1)});
    EXPECT_EQ(Int(0x320A, {Hero}), 1);
    EXPECT_EQ(O(Hero).GetDrawParamHigh(), 0x1FF); // the packed fields went with the word

    struct Row
    {
        U16 id;
        std::vector<Value> extra;
        S64 set, clear;
    };
    for (const Row& r : std::vector<Row>{{0x1D0A, {}, 16, 0},   {0x1E0A, {}, 0, 16},     {0x2B0A, {}, 32, 0},
                                         {0x2C0A, {}, 0, 32},   {0x2D0A, {S64(0)}, 2, 4}, {0x2D0A, {S64(7)}, 6, 0},
                                         {0x2E0A, {S64(1)}, 4, 2}, {0x2E0A, {S64(0)}, 0, 6}}) {
        // Each row starts from 0x2A = 32 + 8 + 2. 0x2D0A sets the enabled bit 2 and 0x2E0A clears
        // it; their argument just says whether the always bit 4 is set, so 7 gives 2 + 4 = 6 and
        // is not copied bit by bit.
        Do(0x0A0A, {Crate, S64(102), S64(0x2A)});
        std::vector<Value> args{Crate};
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        Do(r.id, args);
        const S64 w = Word(Crate);
        EXPECT_EQ(w & r.set, r.set) << std::hex << r.id;
        EXPECT_EQ(w & r.clear, 0) << std::hex << r.id;
    }
    // Delete: bit 0, disabled, always; enabling again keeps the deleted bit.
    Do(0x0A0A, {Crate, S64(102), S64(Awake)});
    EXPECT_EQ(Int(0x320A, {Crate}), 0);
    Do(0x310A, {Crate});
    // 5 is deleted (1) plus always (4), with enabled (2) gone.
    EXPECT_EQ(Word(Crate) & 7, 5);
    EXPECT_EQ(Int(0x320A, {Crate}), 1);
    Do(0x2D0A, {Crate, S64(0)});
    // Enabling with 0 clears always: 1 + 2 = 3.
    EXPECT_EQ(Word(Crate) & 7, 3);

    // Collisions switch and block box.
    Do(0x290A, {Crate});
    EXPECT_FALSE(O(Crate).GetCollisionsEnabled());
    Do(0x280A, {Crate});
    EXPECT_TRUE(O(Crate).GetCollisionsEnabled());
    // The box number is the low 32 bits of the argument: 9, with the 3 above them dropped.
    Do(0x2A0A, {Crate, (S64(3) << 32) + 9});
    EXPECT_EQ(O(Crate).GetCollisionBox(), 9u);
    Do(0x1A0A, {Crate, 2.5});
    EXPECT_EQ(O(Crate).GetFlo(98), 2.5);
}

TEST_F(ObjectFunctions, LayerFlagsKeepTheLowWord)
{
    const S64 word = Word(Hero);
    Do(0x0E0A, {Hero, (S64(1) << 32) | 5});
    // Only the low 32 bits are kept, so bit 32 is lost and 5 remains; for -1 they come back
    // without sign as 4294967295.
    EXPECT_EQ(Int(0x0F0A, {Hero}), 5);
    EXPECT_EQ(Word(Hero), word);
    Do(0x0E0A, {Hero, S64(-1)});
    EXPECT_EQ(Int(0x0F0A, {Hero}), None);
}

TEST_F(ObjectFunctions, EventsByNumber)
{
    Do(0x1F0A, {Hero, S64(40)});
    EXPECT_EQ(Int(0x210A, {Hero, S64(40)}), 1);
    EXPECT_EQ(Int(0x210A, {Hero, S64(40)}), 1); // reading keeps it
    EXPECT_EQ(Int(0x210A, {Hero, S64(41)}), 0);
    // Event n is bit n % 32 of word n / 32: 40 gives word 1, bit 8, and 255 gives word 7, bit 31.
    EXPECT_EQ(O(Hero).GetEvent(1), 1u << 8);
    // Eight words hold 256 events. 300 is dropped, not wrapped: wrapped to 44 it would set bit 12
    // of word 1, which the loop below would find.
    Do(0x1F0A, {Hero, S64(300)});
    Do(0x1F0A, {Hero, S64(255)});
    EXPECT_EQ(Int(0x210A, {Hero, S64(300)}), 0);
    EXPECT_EQ(Int(0x210A, {Hero, S64(255)}), 1);
    for (U32 i = 0; i < 8; ++i)
        EXPECT_EQ(O(Hero).GetEvent(i), i == 1 ? 1u << 8 : i == 7 ? 1u << 31 : 0u) << i;
}

TEST_F(ObjectFunctions, EventsByRadiusOverTheAwakeView)
{
    // Radius 0 reaches the object and the one at its place; negative and NaN reach nothing.
    Do(0x200A, {Hero, S64(3), 0.0});
    EXPECT_EQ(Int(0x210A, {Hero, S64(3)}), 1);
    EXPECT_EQ(Int(0x210A, {LowerHero, S64(3)}), 1);
    EXPECT_EQ(Int(0x210A, {Crate, S64(3)}), 0);
    Do(0x200A, {Hero, S64(4), -1.0});
    Do(0x200A, {Hero, S64(4), std::nan("")});
    for (S64 id : {Hero, Crate, LowerHero, Coin, Carrier})
        EXPECT_EQ(Int(0x210A, {id, S64(4)}), 0) << id;
    // Crate is exactly 10 away, so the radius includes its edge; Carrier is about 42.4 away.
    Do(0x200A, {Hero, S64(5), 10.0});
    EXPECT_EQ(Int(0x210A, {Crate, S64(5)}), 1);
    EXPECT_EQ(Int(0x210A, {Carrier, S64(5)}), 0);
    Do(0x200A, {Hero, S64(300), 1e9});
    EXPECT_EQ(O(Carrier).GetEvent(0), 0u);

    // Disabled before the last step: out of the view; disabled since: still in it.
    Do(0x2E0A, {Crate, S64(1)});
    level->Update();
    Do(0x2E0A, {LowerHero, S64(1)});
    // Radius 100 would reach Crate, so its missing event comes from the view and not from the
    // distance.
    Do(0x200A, {Hero, S64(6), 100.0});
    EXPECT_EQ(Int(0x210A, {Crate, S64(6)}), 0);
    EXPECT_EQ(Int(0x210A, {LowerHero, S64(6)}), 1);
    EXPECT_EQ(Int(0x210A, {Carrier, S64(6)}), 1);
}

TEST_F(ObjectFunctions, TheLevelStepHonoursTheSwitches)
{
    // Disabled with always 0: back to the startup state at the next step. With always 1, or
    // deleted: left as they are, disabled.
    Do(0x330A, {Carrier, 41.0, 42.0});
    Do(0x2E0A, {Carrier, S64(0)});
    Do(0x330A, {Crate, 21.0, 11.0});
    Do(0x2E0A, {Crate, S64(1)});
    Do(0x330A, {Hero, 11.0, 12.0});
    Do(0x310A, {Hero});
    // Carrier goes from (41, 42) back to its saved (40, 40); Crate and Hero keep their new places.
    level->Update();
    EXPECT_EQ(Point(0x340A, {Carrier}), (std::array<F64, 2>{40.0, 40.0}));
    EXPECT_EQ(Point(0x340A, {Crate}), (std::array<F64, 2>{21.0, 11.0}));
    EXPECT_FALSE(O(Crate).IsEnabled());
    EXPECT_EQ(Point(0x340A, {Hero}), (std::array<F64, 2>{11.0, 12.0}));
    EXPECT_FALSE(O(Hero).IsEnabled());
    level->Update();
    EXPECT_FALSE(O(Hero).IsEnabled());
    EXPECT_EQ(Int(0x320A, {Hero}), 1);
    // A deleted object is still searched for by id and read.
    EXPECT_EQ(Text(0x030A, {Hero}), "Hero");
}

TEST_F(ObjectFunctions, FindTheNearestNeighbour)
{
    // From Carrier: the object itself is a candidate at 134217727, Crate is nearer.
    EXPECT_EQ(Int(0x040A, {Carrier, 0.0, 0.0, S64(0)}), Crate);
    EXPECT_EQ(Int(0x040A, {None, 21.0, 11.0, S64(99)}), Crate);
    EXPECT_EQ(Int(0x040A, {None, 199.0, 199.0, S64(0)}), Coin);
    // Coin stands exactly on the point: Carrier, 226 away, is nearer than that.
    EXPECT_EQ(Int(0x040A, {None, 200.0, 200.0, S64(0)}), Carrier);

    // None finds -1; alone, an object finds itself; of two on one point one of the two.
    level = Sx<BLevel>(SITE_NEW BLevel());
    ASSERT_TRUE(level->Enter());
    level->MakeCurrent();
    EXPECT_EQ(Int(0x040A, {None, 0.0, 0.0, S64(0)}), None);
    Add("One", 5, 5, {});
    EXPECT_EQ(Int(0x040A, {S64(0), 0.0, 0.0, S64(0)}), 0);
    Add("Two", 5, 5, {});
    // Both stand at distance 0 and count as equally far, so no order between them is fixed.
    const S64 found = Int(0x040A, {S64(1), 0.0, 0.0, S64(0)});
    EXPECT_TRUE(found == 0 || found == 1) << found;
}

TEST_F(ObjectFunctions, AreaAndRadiusFilters)
{
    const S64 a = S64(engineA->GetEngineId()), b = S64(engineB->GetEngineId());
    struct Row
    {
        const char* what;
        U16 id;
        std::vector<Value> args;
        Ids ids;
    };
    const F64 big = 1e9;
    // Engine and name must both match; None and an empty string leave a filter open. The object
    // given as first argument is not left out of the results, and layers 3 and 4, being no
    // objects, do not show. Edges count: Crate is exactly 8 from (12, 10) and exactly 10 from (10,
    // 10). In the last two rows the two heroes stand on the centre, so they count as far away and
    // drop out.
    for (const Row& r : std::vector<Row>{
             {"all in area", 0x360A, {Hero, -big, -big, big, big, None, std::string(), S64(5)}, {0, 1, 2, 6, 5}},
             {"engine A", 0x360A, {Hero, -big, -big, big, big, a, std::string(), S64(0)}, {0, 2}},
             {"engine B", 0x360A, {Hero, -big, -big, big, big, b, std::string(), S64(0)}, {1}},
             {"exact name", 0x360A, {Hero, -big, -big, big, big, None, std::string("hero"), S64(0)}, {2}},
             {"name and engine", 0x360A, {Hero, -big, -big, big, big, b, std::string("Hero"), S64(0)}, {}},
             {"rectangle", 0x360A, {None, 15.0, 0.0, 50.0, 45.0, None, std::string(), S64(0)}, {1, 6}},
             {"radius", 0x370A, {Hero, 12.0, 10.0, 8.0, None, std::string(), S64(0)}, {0, 1, 2}},
             {"radius by engine", 0x370A, {Hero, 12.0, 10.0, 8.0, a, std::string(), S64(0)}, {0, 2}},
             {"radius by name", 0x370A, {Hero, 12.0, 10.0, 8.0, None, std::string("Crate"), S64(0)}, {1}},
             {"the point itself counts as far", 0x370A, {Hero, 10.0, 10.0, 10.0, None, std::string(), S64(0)}, {1}},
             {"radius 0 misses the point", 0x370A, {Hero, 10.0, 10.0, 0.0, None, std::string(), S64(0)}, {}},
         }) {
        const Ids got = IdList(Call(r.id, r.args));
        // The area search walks ascending y; equal y keeps the level's own order.
        Ids want = r.ids, sortedGot = got;
        std::sort(want.begin(), want.end());
        std::sort(sortedGot.begin(), sortedGot.end());
        EXPECT_EQ(sortedGot, want) << r.what;
    }
    // Ascending y.
    const Ids ys = IdList(Call(0x360A, {Hero, -big, -big, big, big, None, std::string(), S64(0)}));
    ASSERT_EQ(ys.size(), 5u);
    // The first three share y 10, so their order is left open; Carrier at y 40 and Coin at y 200
    // have fixed places.
    EXPECT_EQ(ys[3], 6u);
    EXPECT_EQ(ys[4], 5u);
}

TEST_F(ObjectFunctions, SearchResultsStopAt503Ids)
{
    // All 600 lie in the rectangle searched below, with x from 1000 to 1599 at y 1000, so it is
    // the limit that cuts the result to 503.
    for (U32 i = 0; i < 600; ++i)
        Add("Many", 1000.0 + i, 1000.0, {});
    const CValuePacket r = Call(0x360A, {None, 999.0, 999.0, 3000.0, 1001.0, None, std::string("Many"), S64(0)});
    EXPECT_EQ(IdList(r).size(), 503u);
}

TEST_F(ObjectFunctions, PayloadCopiesFromTheEntryState)
{
    O(Coin).SetX(-50); // the template moved since entry
    O(Coin).SetInt(7, 11);
    const S64 first = Int(0x390A, {Carrier});
    const S64 second = Int(0x390A, {Carrier});
    // Seven layers stand in the level, ids 0 to 6, so the copies are appended as 7 and 8.
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(Count(), 9);
    for (S64 id : {first, second}) {
        EXPECT_EQ(Point(0x340A, {id}), (std::array<F64, 2>{200.0, 200.0})) << id;
        EXPECT_EQ(Int(0x0B0A, {id, S64(11)}), 0);
        EXPECT_FALSE(O(id).IsChanged());
        EXPECT_EQ(O(id).GetOrderKey(), S32(id));
    }
    // Both copies stand exactly on (200, 200), and distance 0 counts as far. One unit down they
    // are exactly 1 away and both are found; the template itself has moved to x -50.
    EXPECT_EQ(IdList(Call(0x370A, {None, 200.0, 200.0, 1.0, None, std::string("Coin"), S64(0)})).size(), 0u);
    EXPECT_EQ(IdList(Call(0x370A, {None, 200.0, 201.0, 1.0, None, std::string("Coin"), S64(0)})).size(), 2u);

    // No payload, a removed one, one that names no object or a map layer: none is made.
    EXPECT_EQ(Int(0x390A, {Hero}), None);
    Do(0x240A, {Hero, Tiles});
    EXPECT_EQ(Int(0x390A, {Hero}), None);
    Do(0x240A, {Hero, S64(12345)});
    // The id is stored without a check; it is the copying that finds no object behind it.
    EXPECT_EQ(O(Hero).GetPayload(), 12345);
    EXPECT_EQ(Int(0x390A, {Hero}), None);
    Do(0x250A, {Carrier});
    EXPECT_EQ(Int(0x390A, {Carrier}), None);
    EXPECT_EQ(Count(), 9);
}

TEST_F(ObjectFunctions, PayloadCopiesInALoopStopAtTheGameMemoryBudget)
{
    // A limit of 4 MiB is soon used up by the loop. It is global, so the last line of the test
    // restores the default; the checks between are EXPECTs, which do not leave the test early.
    GameMemoryBudget::SetLimit(U64(4) << 20);
    testing::internal::CaptureStderr();
    S64 made = 0;
    for (int i = 0; i < 200000; ++i)
        made += Int(0x390A, {Carrier}) != None;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(made, 100);
    EXPECT_EQ(Count(), 7 + made);
    EXPECT_LE(GameMemoryBudget::Used(), GameMemoryBudget::Limit());
    // One line in all, although the loop goes on calling after the first refusal.
    EXPECT_EQ(log, "object_create_payload: refused: the game's memory would pass the 4 MiB of its budget ([Limits] "
                   "GameMemoryMiB).\n");
    GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
}

// A slot that keeps the block of a smaller engine gets a block of the new engine's size, with the
// old bytes as far as they reach: engine A's copy message then fills all 8 bytes of it.
TEST_F(ObjectFunctions, AnEngineSetOnAnObjectGetsABlockOfItsSize)
{
    // 0x220A fills the first inherited slot, which lies at EngineCount, and 0x1C0A fills slot 2,
    // the third engine.
    const struct
    {
        U16 function;
        U32 slot;
    } rows[] = {{0x220A, BLevelObject::EngineCount}, {0x1C0A, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.function);
        const Sx<BLevelObjectEngine> small(SITE_NEW BLevelObjectEngine()); // unbound: 4 bytes
        ASSERT_EQ(small->GetDataSize(), 4u);
        if (r.slot == 2)
            O(Coin).SetThirdEngine(small);
        else
            O(Coin).SetInheritedEngine(small, 0);
        // Entering gives the slot a block for the small engine, 4 bytes, which the next lines mark
        // with 0x5A.
        O(Coin).OnLevelEnter();
        U08* const before = static_cast<U08*>(O(Coin).GetEngineSlot(r.slot).data);
        ASSERT_NE(before, nullptr);
        std::fill_n(before, 4, U08(0x5A));

        // The engine changes from one of 4 bytes to one of 8, so the block must grow: the marked
        // bytes move along and the new four are 0.
        Do(r.function, {Coin, S64(engineA->GetEngineId())});
        U08* const block = static_cast<U08*>(O(Coin).GetEngineSlot(r.slot).data);
        ASSERT_NE(block, before);
        EXPECT_EQ(std::vector<U08>(block, block + 8), (std::vector<U08>{0x5A, 0x5A, 0x5A, 0x5A, 0, 0, 0, 0}));
        void* source = nullptr;
        // The source block is made by engine A itself, so it has the 8 bytes that the copy reads;
        // the engine also frees it below.
        engineA->SendCreated(source);
        std::fill_n(static_cast<U08*>(source), 8, U08(0xC3));
        engineA->SendCopyData(block, source);
        EXPECT_EQ(std::vector<U08>(block, block + 8), std::vector<U08>(8, 0xC3));
        engineA->SendDestroyed(source);
        O(Coin).OnLevelClose(); // message 6 frees the block as engine A's
        EXPECT_EQ(O(Coin).GetEngineSlot(r.slot).data, nullptr);
        // Both slots are emptied, whichever the row used, so that the next row starts with its own
        // engine alone.
        O(Coin).SetThirdEngine({});
        O(Coin).SetInheritedEngine({}, 0);
    }
}

// A block large enough for the new engine stays where it is, every byte of it: an object that
// switches to an engine with a smaller block and back has lost nothing, and an equal size moves
// nothing.
TEST_F(ObjectFunctions, AnEngineSetOnAnObjectKeepsABlockLargeEnough)
{
    const Sx<BLevelObjectEngine> small(SITE_NEW BLevelObjectEngine()); // unbound: 4 bytes
    ASSERT_EQ(engineA->GetDataSize(), 8u);
    O(Coin).SetThirdEngine(engineA);
    O(Coin).OnLevelEnter();
    U08* const block = static_cast<U08*>(O(Coin).GetEngineSlot(2).data);
    ASSERT_NE(block, nullptr);
    const std::vector<U08> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(bytes.begin(), bytes.end(), block);
    O(Coin).SetThirdEngine(small);
    EXPECT_EQ(O(Coin).GetEngineSlot(2).data, block);
    // What counts here is the size of the block, still 8, not the 4 of the engine that leaves;
    // going by the 4, this would allocate anew and drop the last four bytes.
    O(Coin).SetThirdEngine(engineA);
    ASSERT_EQ(O(Coin).GetEngineSlot(2).data, block);
    EXPECT_EQ(std::vector<U08>(block, block + 8), bytes);
    O(Coin).OnLevelClose(); // message 6 frees the block as engine A's
    EXPECT_EQ(O(Coin).GetEngineSlot(2).data, nullptr);
    O(Coin).SetThirdEngine({});
}

TEST_F(ObjectFunctions, InheritAndPhysicsHandler)
{
    Do(0x220A, {Coin, S64(engineA->GetEngineId())});
    EXPECT_EQ(O(Coin).GetInheritedEngine(0).Get(), engineA.Get());
    Do(0x220A, {Coin, S64(engineB->GetEngineId())});
    EXPECT_EQ(O(Coin).GetInheritedEngine(0).Get(), engineB.Get());
    Do(0x230A, {Coin, S64(99)});
    EXPECT_FALSE(O(Coin).GetInheritedEngine(0));
    // Other data or none empties the slot.
    Do(0x220A, {Coin, S64(engineA->GetEngineId())});
    Do(0x220A, {Coin, S64(sprite)});
    EXPECT_FALSE(O(Coin).GetInheritedEngine(0));

    Do(0x1C0A, {Coin, S64(engineB->GetEngineId())});
    EXPECT_EQ(O(Coin).GetThirdEngine().Get(), engineB.Get());
    // A wrong handle empties this slot too, unlike 0x180A, which keeps the old sprite when given
    // one.
    Do(0x1C0A, {Coin, S64(sprite)});
    EXPECT_FALSE(O(Coin).GetThirdEngine());
    Do(0x1C0A, {Coin, S64(engineB->GetEngineId())});
    Do(0x1C0A, {Coin, None});
    EXPECT_FALSE(O(Coin).GetThirdEngine());
}

TEST_F(ObjectFunctions, ScreenAndLevelCoordinates)
{
    // The conversion subtracts the camera: 20 - 30 = -10 and 10 + 5.5 = 15.5. Bit 64 of the flag
    // word records it, so a second call does not subtract again; the way back adds the camera and
    // clears the bit: 1 + 30 = 31 and 2 - 5.5 = -3.5.
    level->cameraX = 30.0, level->cameraY = -5.5;
    Do(0x3A0A, {Crate});
    Do(0x3A0A, {Crate}); // once only
    EXPECT_EQ(Point(0x340A, {Crate}), (std::array<F64, 2>{-10.0, 15.5}));
    EXPECT_EQ(Word(Crate) & 64, 64);
    Do(0x330A, {Crate, 1.0, 2.0}); // stored as screen coordinates
    EXPECT_EQ(Point(0x340A, {Crate}), (std::array<F64, 2>{1.0, 2.0}));
    Do(0x3B0A, {Crate});
    Do(0x3B0A, {Crate});
    EXPECT_EQ(Point(0x340A, {Crate}), (std::array<F64, 2>{31.0, -3.5}));
    EXPECT_EQ(Word(Crate) & 64, 0);
    EXPECT_EQ(Point(0x350A, {Crate}), (std::array<F64, 2>{20.0, 10.0}));
}

TEST_F(ObjectFunctions, TileCoordinatesTruncateTowardZero)
{
    struct Row
    {
        F64 x, y;
        std::array<S64, 2> tile;
    };
    // The place in the map is (x - 100) / 16 and (y - 50) / 16. At x 85 that is -15 / 16, cut to 0
    // where rounding down would give -1; at 83 it is -17 / 16, cut to -1. 131.9 is still in column
    // 1 and 132 begins column 2.
    for (const Row& r : std::vector<Row>{{85, 50, {0, 0}},  {83, 50, {-1, 0}},  {100, 50, {0, 0}},
                                         {131.9, 81, {1, 1}}, {132, 34, {2, -1}}, {100, 35, {0, 0}}}) {
        Do(0x330A, {Hero, r.x, r.y});
        EXPECT_EQ(Pair(0x170A, {Hero, Tiles}), r.tile) << r.x << ", " << r.y;
    }
    // Not a tile map, or a map without tiles: (0, 0).
    for (S64 layer : {Ground, Crate, None, Count()})
        EXPECT_EQ(Pair(0x170A, {Hero, layer}), (std::array<S64, 2>{0, 0})) << layer;
    static_cast<BLevelTileMap&>(*level->layers[Tiles]).SetTileSet(NoQGEID);
    EXPECT_EQ(Pair(0x170A, {Hero, Tiles}), (std::array<S64, 2>{0, 0}));
}

TEST_F(ObjectFunctions, SpritesAnimationsAndFrameBoxes)
{
    Do(0x180A, {Hero, S64(sprite)});
    ASSERT_TRUE(O(Hero).GetSprite());
    EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Walk");
    Do(0x190A, {Hero, std::string("Run")});
    EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Run");
    Do(0x190A, {Hero, std::string("walk")}); // letter case counts
    Do(0x190A, {Hero, std::string("Ru")});
    EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Run");
    Do(0x3D0A, {Hero, S64(0)});
    EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Walk");
    Do(0x3D0A, {Hero, S64(3)}); // past the count
    EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Walk");
    Do(0x3D0A, {Hero, S64(2)});
    EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Empty");
    // The same sprite again resets to its first animation; a sprite without animations, an
    // engine's handle or none keep the sprite and animation.
    Do(0x180A, {Hero, S64(sprite)});
    EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Walk");
    for (S64 wrong : {S64(bare), S64(engineA->GetEngineId()), None}) {
        Do(0x180A, {Hero, wrong});
        EXPECT_EQ(O(Hero).GetSprite().Get(), CGameDataMaster::Get<DSprite>(sprite).Get()) << wrong;
        EXPECT_EQ(O(Hero).GetAnimation()->GetName(), "Walk");
    }

    // Frame 7.9 of 4 is frame 3, whatever the animation shown; start code 254 wraps to 0 and 1.
    Do(0x1B0A, {Hero, 7.9});
    // The stored frame number stays 7.9; the wrap is made when the box is read: 7 % 4 = 3.
    EXPECT_EQ(O(Hero).GetFlo(97), 7.9);
    // -1.0 marks variables not written, so they can be told from written zeros.
    ProgramFloVariables.fill(-1.0);
    // The start code counts modulo 256: 254 + 512 is 766, which gives 254, and the four values go
    // to 254, 255, 0 and 1.
    Do(0x440A, {Hero, S64(5), S64(254) + 512});
    EXPECT_EQ(ProgramFloVariables[254], 3.0);
    EXPECT_EQ(ProgramFloVariables[255], 3.25);
    EXPECT_EQ(ProgramFloVariables[0], 3.5);
    EXPECT_EQ(ProgramFloVariables[1], 3.75);
    EXPECT_EQ(ProgramFloVariables[2], -1.0);
    EXPECT_EQ(ProgramFloVariables[253], -1.0);

    // An animation number past the sprite, one without frames, a frame without boxes and no
    // sprite at all write four zeros.
    struct Row
    {
        const char* what;
        QGEID sprite;
        U32 number;
    };
    for (const Row& r : std::vector<Row>{{"past", sprite, 9}, {"no frames", sprite, 2}, {"no boxes", sprite, 1},
                                         {"frame without box", other, 0}}) {
        Do(0x180A, {Crate, S64(r.sprite)});
        // The number is set after the sprite, since 0x180A goes back to animation 0.
        O(Crate).SetAnimationNumber(r.number);
        ProgramFloVariables.fill(-1.0);
        Do(0x440A, {Crate, S64(0), S64(10)});
        for (U32 k = 10; k < 14; ++k)
            EXPECT_EQ(ProgramFloVariables[k], 0.0) << r.what;
        EXPECT_EQ(ProgramFloVariables[14], -1.0) << r.what;
    }
    ProgramFloVariables.fill(-1.0);
    Do(0x440A, {Coin, S64(0), S64(20)});
    EXPECT_EQ(ProgramFloVariables[20], 0.0);
    // Without a sprite the other functions change nothing.
    Do(0x190A, {Coin, std::string("Walk")});
    Do(0x3D0A, {Coin, S64(0)});
    EXPECT_FALSE(O(Coin).GetAnimation());
    // The variables are global to the program, so they are cleared for later tests.
    ProgramFloVariables.fill(0.0);
}

TEST_F(ObjectFunctions, IdsThatNameNoObjectAreRefused)
{
    Do(0x180A, {Hero, S64(sprite)});
    const S64 count = Count();
    std::vector<U64> before;
    const auto snapshot = [&] {
        std::vector<U64> s;
        for (S64 id = 0; id < count; ++id) {
            ILevelLayer& l = *level->layers[size_t(id)];
            // The bits are compared and not the values, so even a NaN equals itself and a change
            // from 0.0 to -0.0 would show.
            s.push_back(std::bit_cast<U64>(l.GetX()));
            s.push_back(std::bit_cast<U64>(l.GetY()));
            s.push_back(l.GetUserFlags());
            if (auto* o = dynamic_cast<BLevelObject*>(&l))
                for (U32 i = 0; i < 256; ++i)
                    s.push_back(U64(o->GetInt(i))), s.push_back(std::bit_cast<U64>(o->GetFlo(i)));
        }
        return s;
    };
    before = snapshot();
    // With Hero as the current object, the zero from 0x160A below is due to the bad id.
    currentObjectId = S32(Hero);
    // count is one past the end, Tiles and Ground are layers but not objects, and S64(-1) has the
    // same low 32 bits as None.
    for (const S64 id : {None, count, S64(4294967294), Tiles, Ground, S64(-1), S64(0x7FFFFFFF)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Int(0x020A, {id}), None);
        EXPECT_EQ(Text(0x030A, {id}), "");
        // For this search None is a valid argument, meaning the point, so it and -1 are left out.
        if (id != None && id != S64(-1)) {
            EXPECT_EQ(Int(0x040A, {id, 10.0, 10.0, S64(0)}), None);
        }
        EXPECT_EQ(Int(0x0B0A, {id, S64(102)}), 0);
        EXPECT_EQ(Flo(0x0D0A, {id, S64(120)}), 0.0);
        EXPECT_EQ(Int(0x110A, {id, S64(1)}), 0);
        EXPECT_EQ(Flo(0x130A, {id, S64(1)}), 0.0);
        EXPECT_EQ(Int(0x0F0A, {id}), 0);
        EXPECT_EQ(Flo(0x160A, {id}), 0.0);
        EXPECT_EQ(Pair(0x170A, {id, Tiles}), (std::array<S64, 2>{0, 0}));
        EXPECT_EQ(Int(0x210A, {id, S64(1)}), 0);
        EXPECT_EQ(Int(0x320A, {id}), 0);
        EXPECT_EQ(Point(0x340A, {id}), (std::array<F64, 2>{0.0, 0.0}));
        EXPECT_EQ(Point(0x350A, {id}), (std::array<F64, 2>{0.0, 0.0}));
        EXPECT_EQ(Int(0x390A, {id}), None);
        for (const auto& call : std::vector<std::pair<U16, std::vector<Value>>>{
                 {0x0A0A, {id, S64(120), S64(1)}}, {0x0C0A, {id, S64(120), 9.0}}, {0x100A, {id, S64(1), S64(1)}},
                 {0x120A, {id, S64(1), 1.0}}, {0x0E0A, {id, S64(3)}}, {0x180A, {id, S64(sprite)}},
                 {0x190A, {id, std::string("Run")}}, {0x1A0A, {id, 3.0}}, {0x1B0A, {id, 3.0}},
                 {0x1C0A, {id, S64(engineA->GetEngineId())}}, {0x1D0A, {id}}, {0x1E0A, {id}},
                 {0x1F0A, {id, S64(1)}}, {0x200A, {id, S64(1), 1e9}}, {0x220A, {id, S64(engineA->GetEngineId())}},
                 {0x230A, {id, S64(0)}}, {0x240A, {id, S64(1)}}, {0x250A, {id}}, {0x280A, {id}}, {0x290A, {id}},
                 {0x2A0A, {id, S64(1)}}, {0x2B0A, {id}}, {0x2C0A, {id}}, {0x2D0A, {id, S64(1)}},
                 {0x2E0A, {id, S64(1)}}, {0x2F0A, {id}}, {0x300A, {id}}, {0x310A, {id}}, {0x330A, {id, 5.0, 5.0}},
                 {0x3A0A, {id}}, {0x3B0A, {id}}, {0x3D0A, {id, S64(1)}}, {0x440A, {id, S64(0), S64(0)}}})
            Do(call.first, call.second);
        EXPECT_EQ(Count(), count);
        EXPECT_EQ(snapshot(), before);
    }
    // Without a current object the distance is 0.0; without a level everything is neutral.
    currentObjectId = -1;
    EXPECT_EQ(Flo(0x160A, {Hero}), 0.0);
    currentObjectId = S32(count);
    EXPECT_EQ(Flo(0x160A, {Hero}), 0.0);
    // The member level still holds the level; the functions look at currentLevel alone.
    currentLevel.Release();
    EXPECT_EQ(Int(0x0B0A, {Hero, S64(102)}), 0);
    EXPECT_EQ(Int(0x040A, {None, 0.0, 0.0, S64(0)}), None);
    EXPECT_TRUE(IdList(Call(0x360A, {None, -1e9, -1e9, 1e9, 1e9, None, std::string(), S64(0)})).empty());
    EXPECT_TRUE(IdList(Call(0x370A, {None, 0.0, 0.0, 1e9, None, std::string(), S64(0)})).empty());
    Do(0x310A, {Hero});
}
