// Level objects: the value banks and accessors, the object chunk read from bytes built here
// field by field, and the messages an object sends the test plug-in on its engine slots.
#include "ObjectEngineTest.h"

#include "Fwk/CFileIO.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "ContainerWriter/LevelBuilder.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>

using namespace fixtures;
using namespace objectengines;

namespace
{

Sx<BLevelObject> NewObject() { return Sx<BLevelObject>(SITE_NEW BLevelObject()); }

// The object chunk's payload, written byte by byte in the order the reader takes it.
struct ObjectChunk
{
    std::string name = "Crate";
    std::map<U32, U64> ints{{102, 0x0E}};
    std::map<U32, F64> flos{{120, 10.0}};
    std::string text = "note";
    LUCID sprite{};
    U32 animation = 0;
    std::array<LUCID, 3> engines{};
    std::array<LUCID, 16> inherited{};
    U32 skipped = 0;
    U32 group = 3;
    U32 segmentCount = 0;
    U32 segmentRecords = 0;
    // End points of the first records in place of the generated ones.
    std::vector<std::array<F64, 4>> ends;
    U32 words = 0;
    U32 data = 0;

    Bytes Build() const
    {
        Bytes b;
        const auto u = [&](U64 v, int n) {
            for (int i = n - 1; i >= 0; --i)
                b.push_back(U08(v >> (8 * i)));
        };
        const auto f = [&](F64 v) { u(std::bit_cast<U64>(v), 8); };
        const auto s = [&](const std::string& t) {
            b.insert(b.end(), t.begin(), t.end());
            b.push_back(0);
        };
        const auto l = [&](const LUCID& id) { b.insert(b.end(), id.bytes.begin(), id.bytes.end()); };
        u(7, 4);
        s(name);
        u(9, 4), u(2, 4), u(5, 4), u(0xFF112233, 4), u(0x55, 4), u(1, 4);
        u(U64(20) << 32 | 10, 8), u(U64(40) << 32 | 30, 8);
        u(1, 1), u(1, 1), u(0, 1), u(1, 1);
        for (U32 i = 0; i < 256; ++i)
            u(ints.count(i) ? ints.at(i) : 0, 8);
        for (U32 i = 0; i < 256; ++i)
            f(flos.count(i) ? flos.at(i) : 0.0);
        for (U32 i = 0; i < 256; ++i)
            u(i, 8);
        for (U32 i = 0; i < 256; ++i)
            f(F64(i) / 2);
        s(text);
        l(sprite);
        u(animation, 4);
        for (const LUCID& id : engines)
            l(id);
        for (const LUCID& id : inherited)
            l(id);
        u(U32(-1), 4);
        for (U32 i = 0; i < 8; ++i)
            u(i * 11, 4);
        u(skipped, 4);
        // Counts too large for the data are written without their records.
        const auto records = [](U32 n) { return n < 1000 ? n : 0; };
        for (U32 i = 0; i < records(skipped); ++i)
            u(i, 4), f(1), f(2), f(3), f(4);
        u(group, 4), u(40, 4);
        u(segmentCount, 4);
        for (U32 i = 0; i < segmentRecords; ++i) {
            u(i % 3 == 1, 8);
            if (i < ends.size())
                f(ends[i][0]), f(ends[i][1]), f(ends[i][2]), f(ends[i][3]);
            else
                f(i), f(-F64(i)), f(i + 0.5), f(2.0);
            u(1, 4), u(2, 4), u(3, 4), u(i, 4);
        }
        u(words, 4);
        for (U32 i = 0; i < records(words); ++i)
            u(0x100 + i, 8);
        u(data, 4);
        for (U32 i = 0; i < records(data); ++i)
            u(0x200 + i, 8);
        return b;
    }
};

// Reads the payload into a new object; false when the reader raised its error.
BIT Read(const Bytes& bytes, const Sx<BLevelObject>& object, INT table = 1)
{
    CFileIO io;
    try {
        CanThrowScope scope;
        (void)io.Open("chunk", 0, U32(bytes.size()), bytes.data(), bytes.size());
        (void)SerializeChunk::ReadObjects(io, object, table);
        return io.GetReadPos() == bytes.size();
    } catch (exception&) {
        return false;
    }
}

class LevelObjects : public ObjectEngineTest
{
protected:
    void SetUp() override
    {
        ObjectEngineTest::SetUp();
        StartDrawing();
    }
    void TearDown() override
    {
        currentObject = {};
        CRender::Exit();
        ObjectEngineTest::TearDown();
    }

    // (index, block) of every message the plug-in got after the log mark, the block being the
    // one message 3 selected before it.
    std::vector<std::pair<U08, U64>> Delivered(U32 from = 0) const
    {
        std::vector<std::pair<U08, U64>> out;
        U64 selected = 0;
        for (U32 i = from; i < pluginLog.count; ++i) {
            const PluginLogEntry& e = pluginLog.entries[i];
            if (e.event != PluginMessage)
                continue;
            if (e.index == 3)
                selected = e.words[0];
            else
                out.push_back({e.index, selected});
        }
        return out;
    }
};

U64 Address(const void* p) { return U64(reinterpret_cast<std::uintptr_t>(p)); }

TEST_F(LevelObjects, AccessorsGuardsAndPackedDrawParameters)
{
    const Sx<BLevelObject> o = NewObject();
    EXPECT_EQ(o->GetName(), "Object");
    EXPECT_EQ(o->GetPropertyWord(), 0u); // Init's bits cleared with the banks
    EXPECT_EQ(o->GetDrawParamHigh(), 0);
    EXPECT_EQ(o->GetLayerType(), LayerTypeObject);
    EXPECT_EQ(o->GetPayload(), -1);

    o->SetFlo(5.0, 120);
    EXPECT_EQ(o->GetX(), 5.0);
    o->SetInt(42, 256);
    EXPECT_EQ(o->GetInt(256), 0);
    o->SetFlo(1.0, 256);
    EXPECT_EQ(o->GetFlo(256), 0.0);

    o->SetDrawParam1(-1);
    EXPECT_EQ(o->GetInt(97), 4294967295);
    EXPECT_EQ(o->GetDrawParam1(), -1);

    o->SetDrawParamHigh(9);
    o->SetDrawParamLow(5);
    EXPECT_EQ(o->GetPropertyWord() >> 10, 73733u);
    EXPECT_EQ(o->GetDrawParamLow(), 5);
    EXPECT_EQ(o->GetDrawParamHigh(), 9);

    o->SetIsPayload(true);
    EXPECT_TRUE(o->IsPayload());
    EXPECT_NE(o->GetPropertyWord() & BLevelObject::PayloadBit, 0u);

    // Ignored beyond their tables.
    o->SetEvent(5, 8);
    EXPECT_EQ(o->GetEvent(8), 0u);
    o->SetGroupIndex(32);
    EXPECT_EQ(o->GetGroupIndex(), 0u);
    o->SetGroupIndex(31);
    EXPECT_EQ(o->GetGroupIndex(), 31u);
    o->SetSegment(CollisionSegment(9, 0, 10, 0, 0, 0, 0, 0, 0), 32);
    EXPECT_EQ(o->GetSegment(31).Geometry.x1, 0.0);
    EXPECT_EQ(&o->GetSegment(32), &o->GetSegment(0));
    EXPECT_EQ(o->GetSegmentCount(), 0u);
    const Sx<BLevelObjectEngine> engine(SITE_NEW BLevelObjectEngine());
    o->SetInheritedEngine(engine, 16);
    EXPECT_FALSE(o->GetInheritedEngine(16));
    for (U32 i = 0; i < 16; ++i)
        EXPECT_FALSE(o->GetInheritedEngine(i));

    // An empty rectangle at the position, truncated toward zero.
    o->SetX(-0.5);
    o->SetY(7.9);
    EXPECT_EQ(o->GetBounds(), (LayerRect{0, 7, 0, 7}));
}

// The banks as every object held them before: two arrays of 256 cells in the object.
struct OldBanks
{
    std::array<S64, BLevelObject::ValueCount> ints{};
    std::array<F64, BLevelObject::ValueCount> flos{};
};

// Every cell of both banks, by bits, and the cells handed out earlier still the object's own.
void ExpectBanks(BLevelObject& o, const OldBanks& old, const std::map<U32, S64*>& intCells,
                 const std::map<U32, F64*>& floCells)
{
    for (U32 i = 0; i < BLevelObject::ValueCount; ++i) {
        ASSERT_EQ(o.GetInt(i), old.ints[i]) << "int " << i;
        ASSERT_EQ(std::bit_cast<U64>(o.GetFlo(i)), std::bit_cast<U64>(old.flos[i])) << "flo " << i;
    }
    for (const auto& [i, cell] : intCells)
        ASSERT_EQ(o.IntCell(i), cell) << "int cell " << i;
    for (const auto& [i, cell] : floCells)
        ASSERT_EQ(o.FloCell(i), cell) << "flo cell " << i;
    EXPECT_EQ(std::bit_cast<U64>(o.GetX()), std::bit_cast<U64>(old.flos[BLevelObject::XIndex]));
    EXPECT_EQ(o.GetPropertyWord(), U64(old.ints[BLevelObject::PropertyIndex]));
    EXPECT_EQ(o.GetTag(), old.ints[BLevelObject::PathIndexIndex]);
}

TEST_F(LevelObjects, ValueBanksMatchTheWholeArraysOfBefore)
{
    // Random stores (zeros, negative zeros and NaNs among them), stores through handed-out cells,
    // start states saved and restored, copies and clones, against the two arrays of before.
    std::mt19937_64 random(99);
    const auto index = [&] { return U32(random() % 3 == 0 ? 96 + random() % 28 : random() % 270); };
    const auto flo = [&]() -> F64 {
        switch (random() % 5) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return std::bit_cast<F64>(U64(0x7FF8000000000000) | (random() & 0xFFFF));
        default: return F64(S64(random() % 2001) - 1000) / 8.0;
        }
    };
    const auto integer = [&]() -> S64 { return random() % 3 == 0 ? 0 : S64(random()); };
    for (U32 round = 0; round < 200; ++round) {
        const Sx<BLevelObject> o = NewObject();
        OldBanks old, saved;
        BIT haveSaved = false;
        std::map<U32, S64*> intCells;
        std::map<U32, F64*> floCells;
        for (U32 step = 0; step < 60; ++step) {
            const U32 i = index();
            switch (random() % 9) {
            case 0:
            case 1: {
                const S64 v = integer();
                o->SetInt(v, i);
                if (i < BLevelObject::ValueCount)
                    old.ints[i] = v;
                break;
            }
            case 2:
            case 3: {
                const F64 v = flo();
                o->SetFlo(v, i);
                if (i < BLevelObject::ValueCount)
                    old.flos[i] = v;
                break;
            }
            case 4:
                if (S64* cell = o->IntCell(i)) {
                    intCells[i] = cell;
                    *cell = integer();
                    old.ints[i] = *cell;
                } else {
                    EXPECT_GE(i, BLevelObject::ValueCount);
                }
                break;
            case 5:
                if (F64* cell = o->FloCell(i)) {
                    floCells[i] = cell;
                    *cell = flo();
                    old.flos[i] = *cell;
                }
                break;
            case 6:
                o->SaveStartState();
                saved = old;
                haveSaved = true;
                break;
            case 7:
                o->RestoreStartState(0);
                if (haveSaved)
                    old = saved;
                break;
            default: {
                // A clone, and a copy made by assignment, hold the same values.
                const Sx<ILevelLayer> clone = o->Clone();
                ExpectBanks(*clone->AsLevelObject(), old, {}, {});
                const Sx<BLevelObject> copy = NewObject();
                (void)copy->FloCell(U32(random() % 96)); // a copy whose cells were made earlier
                *copy = *o;
                ExpectBanks(*copy, old, {}, {});
                break;
            }
            }
            ExpectBanks(*o, old, intCells, floCells);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(LevelObjects, SpriteBoundsMirrorAndRound)
{
    const Sx<BLevelObject> o = NewObject();
    o->SetAnimation(testsprites::Animation({testsprites::Frame(16, 16, 0xFFFFFFFF, 8, 16)}));
    ASSERT_EQ(o->GetAnimation()->GetBounds(), (std::array<S32, 4>{-8, -16, 8, 0}));
    o->SetX(10.2);
    o->SetY(20.0);
    o->SetMirror(3);
    EXPECT_EQ(o->GetMirror(), 3);
    EXPECT_EQ(o->GetSpriteBounds(), (LayerRect{2, 20, 18, 36}));
    o->SetMirror(0);
    EXPECT_EQ(o->GetSpriteBounds(), (LayerRect{2, 4, 18, 20}));
}

TEST_F(LevelObjects, SortKeys)
{
    const Sx<BLevelObject> o = NewObject();
    o->SetOrderKey(0x11223344);
    o->SetX(-1.0);
    EXPECT_EQ(o->GetSortKey(0), ~std::bit_cast<U64>(-1.0));
    o->SetX(1.0);
    EXPECT_EQ(o->GetSortKey(0), std::bit_cast<U64>(1.0) | (U64{1} << 63));
    EXPECT_LT(SortKeyOf(-1.0), SortKeyOf(1.0));
    EXPECT_LT(SortKeyOf(-0.0), SortKeyOf(0.0));

    // Key 2: the order key in bytes, float value 122 as a whole.
    o->SetEnabled(true);
    o->SetFlo(3.0, 122);
    EXPECT_EQ(o->GetSortKeyByte(2, 0), 0x44);
    EXPECT_EQ(o->GetSortKeyByte(2, 5), 0x33);
    EXPECT_EQ(o->GetSortKey(2), SortKeyOf(3.0));

    // Disabled: keys 0-3 read 0xFF, keys 4-7 the values all the same.
    o->SetEnabled(false);
    for (U32 b = 0; b < 8; ++b) {
        EXPECT_EQ(o->GetSortKeyByte(0, b), 0xFF);
        EXPECT_EQ(o->GetSortKeyByte(4, b), SortKeyByteOf(SortKeyOf(1.0), b));
    }
}

TEST_F(LevelObjects, StartStateRestoresAndHoldsNoReferenceToItself)
{
    const Sx<BLevelObject> o = NewObject();
    o->RestoreStartState(0); // nothing saved yet: nothing happens
    EXPECT_FALSE(o->IsChanged());
    o->SetX(12.0);
    o->ScriptWords() = {1, 2};
    o->SaveStartState();
    ASSERT_TRUE(o->GetStartState());
    EXPECT_FALSE(o->GetStartState()->GetStartState());
    EXPECT_EQ(o->GetSortKey(4), SortKeyOf(12.0));
    o->SetX(50.0);
    o->ScriptWords().push_back(3);
    EXPECT_EQ(o->GetSortKey(4), SortKeyOf(12.0));
    o->RestoreStartState(0);
    EXPECT_EQ(o->GetX(), 12.0);
    EXPECT_EQ(o->ScriptWords().size(), 2u);
    EXPECT_TRUE(o->IsChanged());
    EXPECT_TRUE(o->GetStartState()); // kept across the restore
}

TEST_F(LevelObjects, ChunkRows)
{
    // The fixed part: 8786 bytes besides the two texts' characters.
    ObjectChunk chunk;
    EXPECT_EQ(chunk.Build().size(), 8786u + chunk.name.size() + chunk.text.size());

    Sx<BLevelObject> o = NewObject();
    ASSERT_TRUE(Read(chunk.Build(), o));
    EXPECT_EQ(o->GetOrderKey(), 7);
    EXPECT_EQ(o->GetName(), "Crate");
    EXPECT_EQ(o->GetText(), "note");
    EXPECT_EQ(o->GetClipRect()[0], 10);
    EXPECT_EQ(o->GetClipRect()[1], 20);
    EXPECT_EQ(o->GetClipRect()[3], 40);
    EXPECT_TRUE(o->IsPayload());
    // Value 102 of the bank overwrote the flags of the bytes; physics enabled after reading.
    EXPECT_EQ(o->GetPropertyWord(), 0x1Eu);
    EXPECT_EQ(o->GetX(), 10.0);
    EXPECT_EQ(o->GetStartInt(255), 255);
    EXPECT_EQ(o->GetStartFlo(3), 1.5);
    EXPECT_EQ(o->GetEvent(7), 77u);
    EXPECT_EQ(o->GetPayload(), -1);
    EXPECT_EQ(o->GetGroupIndex(), 3u);
    EXPECT_EQ(o->GetSecondGroupIndex(), 0u); // 40 ignored
    EXPECT_FALSE(o->GetSprite());
    EXPECT_FALSE(o->GetAnimation());
    for (U32 i = 0; i < 16; ++i)
        EXPECT_FALSE(o->GetInheritedEngine(i));

    chunk.ints = {};
    o = NewObject();
    ASSERT_TRUE(Read(chunk.Build(), o));
    EXPECT_EQ(o->GetPropertyWord(), 0x10u);
    EXPECT_FALSE(o->IsVisible());
    EXPECT_FALSE(o->IsEnabled());

    // Skipped records, segments (kept up to 32, the count clamped), script words and data.
    struct Row
    {
        U32 skipped, count, records;
    };
    for (const Row row : {Row{2, 0, 0}, Row{3, 0, 0}, Row{0, 3, 3}, Row{0, 33, 33}, Row{0, 40, 40}}) {
        ObjectChunk c;
        c.skipped = row.skipped;
        c.segmentCount = row.count;
        c.segmentRecords = row.records;
        c.words = 3;
        c.data = 2;
        o = NewObject();
        ASSERT_TRUE(Read(c.Build(), o)) << row.count;
        EXPECT_EQ(o->GetSegmentCount(), std::min(row.count, 32u));
        EXPECT_EQ(o->ScriptWords(), (std::vector<U64>{0x100, 0x101, 0x102}));
        EXPECT_EQ(o->ScriptData(), (std::vector<U64>{0x200, 0x201}));
        if (row.count >= 3) {
            EXPECT_EQ(o->GetSegment(1).Geometry.vertical, 1u);
            EXPECT_EQ(o->GetSegment(2).Geometry.x2, 2.5);
            EXPECT_EQ(o->GetSegment(2).Geometry.y1, -2.0);
            EXPECT_EQ(o->GetSegment(2).Props, (std::array<U32, 4>{1, 2, 3, 2}));
            EXPECT_FALSE(o->GetSegment(2).Owner);
        }
        if (row.count > 32) {
            EXPECT_EQ(o->GetSegment(31).Geometry.x1, 31.0);
        }
    }
}

TEST_F(LevelObjects, ChunkSegmentDirections)
{
    // The direction from the end points (equal x reads as vertical), the stored axis word kept
    // whatever the end points say: records 1 and 4 store 1.
    struct Row
    {
        std::array<F64, 4> ends;
        U32 direction, axis;
    };
    const Row rows[] = {
        {{0, 0, 8, 0}, CSegment::Rightwards, 0}, {{0, 0, 0, 5}, CSegment::Downwards, 1},
        {{5, 0, 0, 0}, CSegment::Leftwards, 0},  {{0, 5, 0, 0}, CSegment::Upwards, 0},
        {{1, 1, 1, 1}, CSegment::Upwards, 1},    {{3, 3, 3, 9}, CSegment::Downwards, 0},
    };
    ObjectChunk c;
    for (const Row& r : rows)
        c.ends.push_back(r.ends);
    c.segmentCount = c.segmentRecords = U32(std::size(rows));
    const Sx<BLevelObject> o = NewObject();
    ASSERT_TRUE(Read(c.Build(), o));
    for (U32 i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o->GetSegment(i).Geometry.direction, rows[i].direction);
        EXPECT_EQ(o->GetSegment(i).Geometry.vertical, rows[i].axis);
        EXPECT_EQ(o->GetSegment(i).Geometry.y2, rows[i].ends[3]);
    }
}

TEST_F(LevelObjects, CrossingsAtTheStartOfTickPosition)
{
    // A floor from (-8, 0) to (8, 0), solid below: a fall through it is stopped, a rise passes.
    const Sx<BLevelObject> a = NewObject(), b = NewObject();
    std::vector<SegmentCrossing> out;
    EXPECT_FALSE(a->CollectCrossings(0, -10, 0, 10, out)); // no segments in use
    for (const Sx<BLevelObject>& o : {a, b}) {
        o->SetSegment(CollisionSegment(-8, 0, 8, 0, 0, 0, 0, 0, 0), 0);
        o->SetSegmentCount(40); // treated as 32
    }
    a->SetX(100), a->SetY(50);
    a->SavePrevious();
    a->SetX(500); // moved during the tick: tested where it stood
    b->SetX(-20), b->SetY(0);
    b->SavePrevious();
    EXPECT_TRUE(a->CollectCrossings(100, 40, 100, 60, out));
    EXPECT_FALSE(a->CollectCrossings(100, 60, 100, 40, out)); // leaving the free side
    EXPECT_TRUE(b->CollectCrossings(-25, -1, -25, 0, out));   // ending on the segment
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].HitX, 100.0);
    EXPECT_EQ(out[0].HitY, 50.0);
    EXPECT_EQ(out[0].Segment.Get(), &a->GetSegment(0));
    EXPECT_FALSE(out[0].Segment.IsCounted());
    EXPECT_EQ(out[1].HitX, -25.0);
    EXPECT_EQ(out[1].HitY, 0.0);
    EXPECT_FALSE(b->CollectCrossings(-30, 0, -20, 0, out)); // along the segment
    EXPECT_EQ(out.size(), 2u);                              // never cleared

    // The move segment is shared by copies.
    a->moveSegment = Sx<CollisionSegment>(SITE_NEW CollisionSegment());
    a->SaveStartState();
    EXPECT_EQ(a->GetStartState()->moveSegment.Get(), a->moveSegment.Get());
    EXPECT_EQ(a->moveSegment.Count(), 2);
}

TEST_F(LevelObjects, ChunkSpriteAnimationAndEngines)
{
    const SContainerSpec engineSpec = Spec(9, Lucid(40), {Chunk(1, Blob(PluginImage_full()))});
    folder.Write("engine.qlo", GameFile(engineSpec));
    Scan();
    ObjectChunk chunk;
    chunk.engines[1] = engineSpec.id;
    chunk.inherited[5] = engineSpec.id;
    chunk.inherited[6] = Lucid(99); // names no file: reported, the slot stays empty
    const Sx<BLevelObject> o = NewObject();
    ASSERT_TRUE(Read(chunk.Build(), o));
    EXPECT_FALSE(o->GetFirstEngine());
    ASSERT_TRUE(o->GetSecondEngine());
    EXPECT_TRUE(o->GetSecondEngine()->IsBound());
    EXPECT_EQ(o->GetInheritedEngine(5).Get(), o->GetSecondEngine().Get());
    EXPECT_FALSE(o->GetInheritedEngine(6));

    // An animation number past the sprite's animations leaves no animation and keeps the number.
    const Sx<DSprite> sprite = testsprites::Sprite({testsprites::Animation({testsprites::Frame(4, 4, 0xFF00FF00)})});
    const Sx<BLevelObject> a = NewObject();
    a->SetSprite(sprite);
    chunk = ObjectChunk();
    chunk.animation = 3;
    ASSERT_TRUE(Read(chunk.Build(), a));
    EXPECT_FALSE(a->GetAnimation());
    EXPECT_EQ(a->GetAnimationNumber(), 3u);
}

TEST_F(LevelObjects, ChunkSpriteTableAndEmptyFixedSlot)
{
    const SContainerSpec spriteSpec = levelbuilder::SpriteSpec(4, Lucid(41), 2, 8, 8, 0xFF00FF00);
    folder.Write("crate.qpx", GameFile(spriteSpec));
    Scan();
    ObjectChunk chunk;
    chunk.sprite = spriteSpec.id;
    chunk.animation = 1;
    // The object's own chunk read loads the sprite into table 1, the reader into the table it is
    // given; a second object naming the sprite for the same table shares the loaded one.
    struct Row
    {
        INT table; // -1: the object's own ReadChunk
        size_t inTable0, inTable1;
    };
    std::vector<Sx<BLevelObject>> objects;
    for (const Row& r : {Row{-1, 0, 1}, Row{0, 1, 1}, Row{1, 1, 1}}) {
        SCOPED_TRACE(r.table);
        const Sx<BLevelObject> o = NewObject();
        objects.push_back(o);
        const U32 before = Reports();
        if (r.table < 0) {
            const Bytes bytes = chunk.Build();
            CFileIO io;
            CanThrowScope scope;
            (void)io.Open("chunk", 0, U32(bytes.size()), bytes.data(), bytes.size());
            o->ReadChunk(io);
        } else {
            ASSERT_TRUE(Read(chunk.Build(), o, r.table));
        }
        ASSERT_TRUE(o->GetSprite());
        const Sx<CFileInfo> info = CFileInfoManager::GetInfo(o->GetSprite()->GetId());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetLoadedList(0).size(), r.inTable0);
        EXPECT_EQ(info->GetLoadedList(1).size(), r.inTable1);
        EXPECT_TRUE(o->GetAnimation());
        EXPECT_EQ(o->GetAnimationNumber(), 1u);
        // The three all-zero fixed engines are looked up and reported, the sixteen inherited
        // ones are not; the rest of the object is read all the same.
        EXPECT_EQ(Reports() - before, 3u);
        EXPECT_FALSE(o->GetFirstEngine());
        EXPECT_EQ(o->GetGroupIndex(), 3u);
    }
    EXPECT_EQ(objects[2]->GetSprite().Get(), objects[0]->GetSprite().Get());
    EXPECT_NE(objects[1]->GetSprite().Get(), objects[0]->GetSprite().Get());
}

TEST_F(LevelObjects, CutOrHugeChunksFailWithTheReadError)
{
    ObjectChunk chunk;
    chunk.skipped = 1;
    chunk.segmentCount = chunk.segmentRecords = 2;
    chunk.words = chunk.data = 2;
    const Bytes whole = chunk.Build();
    for (std::size_t n = 0; n < whole.size(); n += (n < 200 || n > whole.size() - 300) ? 1 : 97) {
        const Sx<BLevelObject> o = NewObject();
        EXPECT_FALSE(Read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)), o)) << n;
    }
    for (U32 which = 0; which < 4; ++which) {
        ObjectChunk c;
        (which == 0 ? c.skipped : which == 1 ? c.segmentCount : which == 2 ? c.words : c.data) = 0xFFFFFFFF;
        const Sx<BLevelObject> o = NewObject();
        EXPECT_FALSE(Read(c.Build(), o)) << which;
        EXPECT_TRUE(o->ScriptWords().capacity() < 1024);
    }
}

TEST_F(LevelObjects, FanOutOrderBlocksAndCurrentObject)
{
    const Sx<BLevelObjectEngine> engine = Plugin(1);
    ASSERT_TRUE(engine && engine->IsBound());
    const Sx<BLevelObject> o = NewObject();
    o->SetOrderKey(5);
    o->SetInheritedEngine(engine, 3);
    o->SetInheritedEngine(engine, 7);
    o->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
    const U64 first = Address(o->GetEngineSlot(6).data), second = Address(o->GetEngineSlot(10).data);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(currentObject.Get(), o.Get());
    EXPECT_EQ(currentObjectId, 5);

    // A second pile gives no second message 4 to slots that hold a block.
    U32 mark = pluginLog.count;
    o->SetDirtPile(o->GetDirtPile());
    EXPECT_TRUE(Delivered(mark).empty());

    o->UpdatePass2();
    o->UpdatePass3();
    EXPECT_EQ(Delivered(mark), (std::vector<std::pair<U08, U64>>{{8, first}, {8, second}, {13, first}, {13, second}}));

    // An emptied slot gets nothing; a restored start state brings the engine back to its slot.
    o->SaveStartState();
    o->SetInheritedEngine({}, 3);
    mark = pluginLog.count;
    o->UpdatePass2();
    EXPECT_EQ(Delivered(mark), (std::vector<std::pair<U08, U64>>{{8, second}}));
    o->RestoreStartState(0);
    mark = pluginLog.count;
    o->UpdatePass3();
    EXPECT_EQ(Delivered(mark), (std::vector<std::pair<U08, U64>>{{13, first}, {13, second}}));

    // Advance: clock and tick count, message 11 in between.
    o->SetFlo(2.0, BLevelObject::AnimTimeIndex);
    o->SetAnimationSpeed(0.5);
    mark = pluginLog.count;
    o->Advance({});
    EXPECT_EQ(o->GetFlo(BLevelObject::PrevAnimTimeIndex), 2.0);
    EXPECT_EQ(o->GetFlo(BLevelObject::AnimTimeIndex), 2.5);
    EXPECT_EQ(o->GetTickCount(), 1u);
    EXPECT_EQ(Delivered(mark).size(), 2u);

    // The second object drawn is current during its own message 9 and stays so.
    const Sx<BLevelObject> p = NewObject();
    p->SetOrderKey(9);
    p->SetVisible(true);
    p->SetFirstEngine(engine);
    p->SetDirtPile(o->GetDirtPile());
    o->SetVisible(true);
    mark = pluginLog.count;
    o->Draw(nullptr, 0, 0, 0.5);
    p->Draw(nullptr, 0, 0, 0.5);
    EXPECT_EQ(Delivered(mark).size(), 3u);
    EXPECT_EQ(currentObjectId, 9);

    // Collision: message 10 with its five values.
    mark = pluginLog.count;
    p->NotifyCollision(5, 1.5, 2.5, 0, 0);
    ASSERT_EQ(Delivered(mark).size(), 1u);
    EXPECT_EQ(Delivered(mark)[0].first, 10);

    p->OnLevelClose();
    o->OnLevelDiscard();
    EXPECT_EQ(o->GetEngineSlot(6).data, nullptr);
    EXPECT_EQ(o->GetEngineSlot(10).data, nullptr);
}

TEST_F(LevelObjects, MessagesSentFromAHandlerLeaveItsPacketsAlone)
{
    // Message 7 of the outer object calls back, and the answer makes the inner object run pass 2
    // and draw while the outer handler is still running.
    const Sx<BLevelObjectEngine> engine = Plugin(3);
    ASSERT_TRUE(engine && engine->IsBound());
    const Sx<DirtPile> pile(SITE_NEW DirtPile());
    const Sx<BLevelObject> outer = NewObject(), inner = NewObject();
    outer->SetOrderKey(1);
    inner->SetOrderKey(2);
    for (const Sx<BLevelObject>& o : {outer, inner}) {
        o->SetFirstEngine(engine);
        o->SetThirdEngine(engine);
        o->SetDirtPile(pile);
    }
    inner->SetVisible(true);
    dispatcher.Answer(10, 1, [&](const CValuePacket&, CValuePacket& r) {
        inner->UpdatePass2();
        inner->Draw(nullptr, 0, 0, 0.25);
        r.SetResultObjectId(U32(currentObjectId));
    });
    const U64 o0 = Address(outer->GetEngineSlot(0).data), o2 = Address(outer->GetEngineSlot(2).data);
    const U64 i0 = Address(inner->GetEngineSlot(0).data), i2 = Address(inner->GetEngineSlot(2).data);
    const U32 mark = pluginLog.count;
    outer->UpdatePass1(0, 0);
    const std::vector<std::pair<U08, U64>> nested{{8, i0}, {8, i2}, {9, i0}, {9, i2}};
    std::vector<std::pair<U08, U64>> expected{{7, o0}};
    expected.insert(expected.end(), nested.begin(), nested.end());
    expected.push_back({7, o2});
    expected.insert(expected.end(), nested.begin(), nested.end());
    EXPECT_EQ(Delivered(mark), expected);

    // Every message arrived whole with a cleared result, and after each call back the outer
    // handler still reads its own message 7; the inner object stays current.
    U32 callbacks = 0;
    for (U32 i = mark; i < pluginLog.count; ++i) {
        SCOPED_TRACE(i);
        const PluginLogEntry& e = pluginLog.entries[i];
        if (e.event == PluginCallback) {
            ++callbacks;
            EXPECT_EQ(e.words[0], 2u);
            EXPECT_EQ((std::array<U64, 4>{e.words[1], e.words[2], e.words[3], e.words[4]}),
                      (std::array<U64, 4>{1, 7, 0, 1}));
            continue;
        }
        EXPECT_EQ(e.category, 1);
        EXPECT_TRUE(e.resultCleared);
        if (e.index == 3) {
            EXPECT_EQ(e.count, 1);
        } else if (e.index == 9) {
            EXPECT_EQ(e.count, 1);
            EXPECT_EQ(e.words[0], std::bit_cast<U64>(0.25));
        } else {
            EXPECT_EQ(e.count, 0);
        }
    }
    EXPECT_EQ(callbacks, 2u);
    EXPECT_EQ(currentObjectId, 2);

    // Later fan-outs go out as before.
    const U32 after = pluginLog.count;
    outer->UpdatePass3();
    EXPECT_EQ(Delivered(after), (std::vector<std::pair<U08, U64>>{{13, o0}, {13, o2}}));
    outer->OnLevelClose();
    inner->OnLevelClose();
}

TEST_F(LevelObjects, CloneGetsBlocksOfItsOwnAndEachIsFreedOnce)
{
    const Sx<BLevelObjectEngine> engine = Plugin(2);
    ASSERT_TRUE(engine && engine->IsBound());
    const Sx<BLevelObject> o = NewObject();
    o->SetFirstEngine(engine);
    o->SetThirdEngine(engine);
    o->SetInheritedEngine(engine, 0);
    o->ScriptWords() = {};
    o->SetScriptRunner(Sx<CEasyScriptRunner>(SITE_NEW CEasyScriptRunner()));
    o->SetDirtPile(Sx<DirtPile>(SITE_NEW DirtPile()));
    o->SaveStartState();
    Sx<ILevelLayer> layer = o->Clone();
    Sx<BLevelObject> clone(static_cast<BLevelObject*>(layer.Get()));
    for (U32 i : {0u, 2u, 3u}) {
        ASSERT_NE(clone->GetEngineSlot(i).data, nullptr);
        EXPECT_NE(clone->GetEngineSlot(i).data, o->GetEngineSlot(i).data);
    }
    EXPECT_EQ(clone->GetEngineSlot(1).data, nullptr);
    EXPECT_NE(clone->GetScriptRunner().Get(), o->GetScriptRunner().Get());
    EXPECT_EQ(clone->GetStartState().Get(), o->GetStartState().Get());
    EXPECT_EQ(o->GetStartState()->GetEngineSlot(0).data, nullptr);

    // Restoring keeps the object's live blocks.
    void* before = clone->GetEngineSlot(0).data;
    clone->RestoreStartState(0);
    EXPECT_EQ(clone->GetEngineSlot(0).data, before);

    U32 mark = pluginLog.count;
    o->OnLevelClose();
    clone->OnLevelClose();
    std::map<U64, U32> freed;
    for (const auto& [index, block] : Delivered(mark))
        if (index == 6)
            ++freed[block];
    EXPECT_EQ(freed.size(), 6u);
    for (const auto& [block, n] : freed)
        EXPECT_EQ(n, 1u) << block;
}

TEST_F(LevelObjects, DrawingTextsScreenCoordinatesAndDirtyRegions)
{
    std::vector<Sx<DGraphic>> glyphs;
    for (U32 i = 0; i < 128; ++i)
        glyphs.push_back(testsprites::Frame(4, 6, 0xFFFFFFFF));
    const QGEID font = testsprites::Register(testsprites::Sprite({testsprites::Animation(glyphs)}));
    ASSERT_NE(font, NoQGEID);

    // Invisible with two texts: no frame, both texts.
    const Sx<BLevelObject> o = NewObject();
    o->SetAnimation(testsprites::Animation({testsprites::Frame(8, 8, 0xFFFF0000)}));
    o->Messages() = {{"A", font, 0, 0}, {"B", font, 10, 0}};
    CRender::BeginFrame();
    o->Draw(nullptr, 0, 0, 1.0);
    const U32 texts = CRender::RequestCount();
    EXPECT_GE(texts, 2u);
    o->Messages().clear();

    // Screen coordinates ignore the camera: x 10 under a camera at (100, 50) is screen x 10.
    o->SetVisible(true);
    o->SetDrawParam1(0);
    o->SetX(10);
    o->SetY(20);
    o->SetPropertyWord(o->GetPropertyWord() | BLevelObject::ScreenCoordinatesBit);
    o->SavePrevious();
    CRender::BeginFrame();
    o->Draw(nullptr, 100, 50, 1.0);
    ASSERT_EQ(CRender::RequestCount(), 1u);
    EXPECT_EQ(CRender::Requests()[0].x1, 10);
    EXPECT_EQ(CRender::Requests()[0].y1, 20);

    // A segment from (-3.7, 0) to (5.2, 0) at (100, 200) marks {97, 200, 106, 201}.
    const Sx<BLevelObject> s = NewObject();
    const Sx<DirtPile> pile(SITE_NEW DirtPile());
    s->SetDirtPile(pile);
    s->SetX(100.0);
    s->SetY(200.0);
    s->SetSegment(CollisionSegment(-3.7, 0, 5.2, 0, 0, 0, 0, 0, 0), 0);
    s->SetSegmentCount(1);
    s->DrawRegion(1.0, 0, 0, 0, 0, 0, 0);
    pile->Flush();
    ASSERT_EQ(pile->Count(), 1);
    const DirtRect* r = pile->First();
    EXPECT_EQ((std::array<S32, 4>{r->x1, r->y1, r->x2, r->y2}), (std::array<S32, 4>{97, 200, 106, 201}));

    // The segment drawn as a red line into a bitmap.
    BITMAP* target = create_bitmap_ex(32, 16, 16);
    clear_to_color(target, 0);
    s->DrawToBitmap(target, 95.0, 195.0, 1.0, nullptr);
    EXPECT_EQ(U32(getpixel(target, 5, 5)), 0xFFFF0000u);
    EXPECT_EQ(U32(getpixel(target, 5, 6)), 0u);
    destroy_bitmap(target);

    // Previews: the frame centred in a box of the target's proportions.
    o->SetDrawColour(0xFFFFFFFF);
    o->SetDrawParam1(1);
    BITMAP* preview = create_bitmap_ex(32, 32, 16);
    EXPECT_EQ(o->RenderPreview(preview), preview);
    EXPECT_EQ(U32(getpixel(preview, 16, 8)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(U32(getpixel(preview, 1, 8)), 0xFF101010u);
    destroy_bitmap(preview);
}

} // namespace
