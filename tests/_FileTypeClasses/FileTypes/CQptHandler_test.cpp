// The physics set reader on generated qpt and qpb files: the nested lists of sets and items, their
// defaults, skipped chunks, and a file cut inside an item.
#include "_FileTypeClasses/FileTypes/ChunkPayload.h"

#include "_DataClasses/DPhysics.h"

using namespace fixtures;

namespace
{
constexpr U32 QptType = 8, QpbType = 20;

Bytes Pair(U32 a, U32 b)
{
    Bytes out = Be32(a);
    Append(out, Be32(b));
    return out;
}

Bytes Item(F64 x1, F64 y1, F64 x2, F64 y2, U64 value, U32 p1, U32 p2, U32 p3, U32 p4)
{
    Bytes out;
    for (F64 v : {x1, y1, x2, y2})
        Append(out, F64Be(v));
    Append(out, U64Be(value));
    for (U32 p : {p1, p2, p3, p4})
        Append(out, Be32(p));
    return out;
}

// A list end written where the nesting needs one; the writer closes the last list itself.
SChunkSpec End() { return Chunk(0, {}); }

class QptHandler : public CatalogueTest
{
protected:
    Sx<DPhysics> LoadFile(U08 seed, std::vector<SChunkSpec> chunks, U32 type = QptType)
    {
        const SContainerSpec spec = Spec(type, Lucid(seed), std::move(chunks));
        folder.Write(std::to_string(seed) + (type == QptType ? ".qpt" : ".qpb"), GameFile(spec));
        Scan();
        return CGameDataMaster::Get<DPhysics>(CGameDataMaster::Load(spec.id, type, 0));
    }
    std::string HandlerReport(U08 seed)
    {
        EXPECT_FALSE(CGameDataMaster::MakeHandler(QptType)->Load(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(seed))), 0));
        return CErrorLog::GetLast();
    }
};

TEST_F(QptHandler, SetsAndItemsInFileOrder)
{
    // Top list {24, 48}; set A {8, 9} with two items, the first after a skipped chunk; set B
    // without chunk 2; set C {1, 2} with no items; then the end of the sets.
    const Sx<DPhysics> physics = LoadFile(
        30, {Chunk(1, Pair(24, 48)), Chunk(77, {1, 2, 3}), End(),
             Chunk(2, Pair(8, 9)), End(),
             Chunk(78, {9}), Chunk(3, Item(0.5, 1.5, 15.0, -2.25, 0x0102030405060708, 1, 2, 3, 4)), End(),
             Chunk(3, Item(9, 9, 9, 9, 1, 5, 6, 7, 8)), Chunk(3, Item(1, 2, 3, 4, 5, 6, 7, 8, 9)), End(),
             Chunk(79, {}), End(), // an item list with no chunk 3
             End(),                // end of set A's items
             Chunk(80, {4}), End(), // set B: no chunk 2, so no items follow
             Chunk(2, Pair(1, 2)), End(), End()}); // set C and its empty item list; the writer ends the sets
    ASSERT_TRUE(physics);
    EXPECT_EQ(physics->GetCellWidth(), 24u);
    EXPECT_EQ(physics->GetCellHeight(), 48u);
    ASSERT_EQ(physics->GetSetCount(), 3u);

    const Sx<DPhysicsSet> a = physics->GetSet(0);
    EXPECT_EQ(a->GetCellWidth(), 8);
    EXPECT_EQ(a->GetCellHeight(), 9);
    ASSERT_EQ(a->GetItemCount(), 3u);
    const DPhysicsItem& first = *a->GetItem(0);
    EXPECT_EQ(first.x1, 0.5);
    EXPECT_EQ(first.y1, 1.5);
    EXPECT_EQ(first.x2, 15.0);
    EXPECT_EQ(first.y2, -2.25);
    EXPECT_EQ(first.value, 0x0102030405060708u);
    EXPECT_EQ(first.properties, (std::array<U32, 4>{1, 2, 3, 4}));
    EXPECT_FALSE(first.workLists);
    EXPECT_EQ(first.flags, (std::array<U08, 3>{0, 0, 0}));
    // A second chunk 3 in one list overwrites the first.
    EXPECT_EQ(a->GetItem(1)->x1, 1.0);
    EXPECT_EQ(a->GetItem(1)->properties[3], 9u);
    const DPhysicsItem& bare = *a->GetItem(2);
    EXPECT_EQ(bare.x2, 0.0);
    EXPECT_EQ(bare.value, 0u);
    EXPECT_EQ(bare.properties, (std::array<U32, 4>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));

    EXPECT_EQ(physics->GetSet(1)->GetCellWidth(), 16);
    EXPECT_EQ(physics->GetSet(1)->GetCellHeight(), 32);
    EXPECT_EQ(physics->GetSet(1)->GetItemCount(), 0u);
    EXPECT_EQ(physics->GetSet(2)->GetCellWidth(), 1);
    EXPECT_EQ(physics->GetSet(2)->GetItemCount(), 0u);
    EXPECT_FALSE(physics->GetSet(3));
}

TEST_F(QptHandler, DefaultsOfShortFiles)
{
    // Only the end of the top list: the default cell size, nothing more is read.
    const Sx<DPhysics> empty = LoadFile(31, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCellWidth(), 16u);
    EXPECT_EQ(empty->GetCellHeight(), 32u);
    EXPECT_EQ(empty->GetSetCount(), 0u);

    // Without chunk 1 whatever follows the top list is not read, not even a broken set.
    const Sx<DPhysics> unsized = LoadFile(32, {Chunk(5, {1}), End(), Chunk(2, {1})});
    ASSERT_TRUE(unsized);
    EXPECT_EQ(unsized->GetSetCount(), 0u);

    // {8, 8} and the end of the sets.
    const Sx<DPhysics> small = LoadFile(33, {Chunk(1, Pair(8, 8)), End()});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->GetCellWidth(), 8u);
    EXPECT_EQ(small->GetCellHeight(), 8u);
    EXPECT_EQ(small->GetSetCount(), 0u);

    // The same contents as qpb.
    const Sx<DPhysics> qpb = LoadFile(34, {Chunk(1, Pair(4, 5)), End(), Chunk(2, Pair(6, 7)), End(), End()}, QpbType);
    ASSERT_TRUE(qpb);
    ASSERT_EQ(qpb->GetSetCount(), 1u);
    EXPECT_EQ(qpb->GetSet(0)->GetCellHeight(), 7);
}

TEST_F(QptHandler, AFileCutInsideAnItemFails)
{
    Bytes cut = Item(1, 2, 3, 4, 5, 6, 7, 8, 9);
    cut.resize(30);
    EXPECT_FALSE(LoadFile(35, {Chunk(1, Pair(8, 8)), End(), Chunk(2, Pair(1, 1)), End(), Chunk(3, cut)}));
    const std::string report = HandlerReport(35);
    EXPECT_EQ(report.rfind("virtual Sx<IGameData> CQptHandler::Load(Sx<CFileInfo>, INT):\r\nIn file \"" + folder.Path("35.qpt") + "\":\r\n\r\n", 0), 0u) << report;
    EXPECT_NE(report.find("Trying to read past end of file!!"), std::string::npos) << report;

    // Sets that never end run into the end of the file.
    EXPECT_FALSE(LoadFile(36, {Chunk(1, Pair(8, 8)), End(), Chunk(2, Pair(1, 1)), End(), Chunk(3, Item(1, 2, 3, 4, 5, 6, 7, 8, 9))}));
}

TEST(DPhysicsItem, Operations)
{
    DPhysicsItem item;
    item.x1 = 10, item.y1 = 4, item.x2 = 2, item.y2 = 8;
    EXPECT_EQ(item.GetLeft(), 2.0);
    EXPECT_EQ(item.GetTop(), 4.0);
    item.MoveToX(0); // x2 is the smaller: it becomes 0, x1 keeps the width
    EXPECT_EQ(item.x1, 8.0);
    EXPECT_EQ(item.x2, 0.0);
    item.MoveToY(1);
    EXPECT_EQ(item.y1, 1.0);
    EXPECT_EQ(item.y2, 5.0);
    item.Flip(2);
    EXPECT_EQ(item.x1, 0.0);
    item.Flip(1);
    EXPECT_EQ(item.y1, 5.0);
    item.Flip(3);
    EXPECT_EQ(item.x1, 8.0);
    EXPECT_EQ(item.y1, 1.0);
    item.Flip(4);
    EXPECT_EQ(item.x1, 8.0);
    const CSegment s = item.AsSegment();
    EXPECT_EQ(s.x1, 8.0);
    EXPECT_EQ(s.y2, 5.0);
    EXPECT_EQ(s.direction, 0u);
    item.SetSecondFlag(3);
    EXPECT_EQ(item.GetSecondFlag(), 3);
}
} // namespace
