#include "_InstanceClasses/LayerLists.h"

#include "OldUpdateActivation.h"
#include "Support/AllegroTest.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/TestLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

class LayerListsTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureAllegro(); }

    // One object layer per key, each numbered by its position.
    LayerList Make(const std::vector<U64>& keys, S32 type = LayerTypeObject)
    {
        LayerList list;
        for (U64 key : keys) {
            auto* layer = new TestLayer(type, key, &destroyed);
            layer->id = static_cast<int>(list.size());
            list.emplace_back(layer);
        }
        return list;
    }
    static std::vector<int> Ids(const LayerList& list)
    {
        std::vector<int> ids;
        for (const Sx<ILevelLayer>& layer : list)
            ids.push_back(static_cast<const TestLayer&>(*layer).id);
        return ids;
    }

    int destroyed = 0;
};

constexpr U32 Miss = LayerIndexMiss;

TEST_F(LayerListsTest, FindAndFindRange)
{
    struct Row
    {
        std::vector<U64> keys;
        U64 key;
        U32 found;
    };
    const std::vector<Row> finds = {
        {{}, 7, 0 | Miss},
        {{7}, 7, 0},
        {{7}, 3, 0 | Miss},
        {{7}, 9, 1 | Miss},
        {{10, 20, 20, 30}, 20, 1},
        {{10, 20, 20, 30}, 5, 0 | Miss},
        {{10, 20, 20, 30}, 35, 4 | Miss},
        {{10, 20, 20, 30}, 10, 0},
        {{10, 20, 20, 30}, 30, 3},
        {{10, 20, 20, 30}, 25, 3 | Miss},
        {{10, 20, 20, 30}, 15, 1 | Miss},
        {{1, 2, 3, 4, 5, 6, 7}, 6, 5},
        {{1, 2, 3, 4, 5, 6, 7}, 0, 0 | Miss},
        {{1, 3}, 2, 1 | Miss},
        {{1, 3, LargestSortKey}, LargestSortKey, 2},
    };
    for (const Row& row : finds) {
        SCOPED_TRACE(::testing::Message() << row.keys.size() << " keys, find " << row.key);
        EXPECT_EQ(LayerIndexFind(Make(row.keys), 0, row.key), row.found);
    }

    struct RangeRow
    {
        std::vector<U64> keys;
        U64 low, high;
        U32 first, end;
    };
    const std::vector<RangeRow> ranges = {
        {{}, 0, 100, 0, 0},
        {{10, 20, 20, 30}, 20, 20, 1, 3},
        {{10, 20, 20, 30}, 15, 25, 1, 3},
        {{10, 20, 20, 30}, 31, 40, 4, 4},
        {{10, 20, 20, 30}, 0, 9, 0, 0},
        {{10, 20, 20, 30}, 10, 30, 0, 4},
        {{10, 20, 20, 30}, 0, ~U64{0}, 0, 4},
        {{10, 20, 20, 30}, 25, 15, 3, 3}, // low above high: empty
        {{5, 5, 5, 5, 5}, 5, 5, 0, 5},
        {{5, 5, 5, 5, 5}, 6, 9, 5, 5},
    };
    for (const RangeRow& row : ranges) {
        SCOPED_TRACE(::testing::Message() << row.keys.size() << " keys, [" << row.low << ", " << row.high << "]");
        const auto [first, end] = LayerIndexFindRange(Make(row.keys), 0, row.low, row.high);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(end, row.end);
    }
}

TEST_F(LayerListsTest, SortIsStableAndLeavesOddPassesInScratch)
{
    LayerRadixSorter sorter;
    sorter.PassCount = 8;

    LayerList equal = Make({4, 4, 4, 4});
    sorter.Sort(equal, 0);
    EXPECT_EQ(Ids(equal), (std::vector<int>{0, 1, 2, 3}));

    // A tile map with objects of smaller keys goes last; its own order among maps holds.
    LayerList mixed = Make({30, 10});
    LayerList maps = Make({1, 2}, LayerTypeTileMap);
    mixed.insert(mixed.begin(), maps[0]);
    mixed.push_back(maps[1]);
    sorter.Sort(mixed, 0);
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed[2]->GetLayerType(), LayerTypeTileMap);
    EXPECT_EQ(mixed[3]->GetLayerType(), LayerTypeTileMap);
    EXPECT_EQ(mixed[2].Get(), maps[0].Get());
    EXPECT_EQ(mixed[0]->GetSortKey(0), 10u);

    // Doubles: -1, -0, +0, +1.
    LayerList doubles = Make({SortKeyOf(1.0), SortKeyOf(+0.0), SortKeyOf(-1.0), SortKeyOf(-0.0)});
    sorter.Sort(doubles, 0);
    EXPECT_EQ(Ids(doubles), (std::vector<int>{2, 3, 1, 0}));

    // One pass sorts by byte 0 alone, into Scratch; the list keeps its order.
    LayerRadixSorter one;
    one.PassCount = 1;
    LayerList list = Make({0x0102, 0x0201, 0x0301});
    one.Sort(list, 0);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Ids(one.Scratch), (std::vector<int>{1, 2, 0}));

    // Scratch grows to the list and never shrinks.
    LayerList single = Make({9});
    one.Sort(single, 0);
    EXPECT_EQ(one.Scratch.size(), 3u);
    EXPECT_EQ(one.Scratch[0].Get(), single[0].Get());

    LayerList empty;
    sorter.Sort(empty, 0);
    EXPECT_TRUE(empty.empty());
}

TEST_F(LayerListsTest, SortMatchesAStableSortOfTheKeys)
{
    std::mt19937_64 random(45);
    std::vector<U64> keys(3000);
    for (U64& key : keys)
        key = (random() % 4 == 0) ? SortKeyOf(static_cast<F64>(random() % 50) - 25.0) : random() >> (random() % 64);
    std::vector<int> expected(keys.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] < keys[b]; });

    {
        LayerRadixSorter sorter;
        sorter.PassCount = 8;
        LayerList list = Make(keys);
        sorter.Sort(list, 0);
        EXPECT_EQ(Ids(list), expected);
        for (U32 k = 0; k < list.size(); k += 97) {
            const U32 found = LayerIndexFind(list, 0, keys[expected[k]]);
            ASSERT_EQ(found & Miss, 0u);
            EXPECT_EQ(list[found]->GetSortKey(0), keys[expected[k]]);
        }
    }
    // Every handle the list and Scratch held is gone with them: nothing leaked, nothing freed twice.
    EXPECT_EQ(destroyed, static_cast<int>(keys.size()));
}

TEST_F(LayerListsTest, ShortAndLongListsSortAlikeForEveryPassCount)
{
    // Lists on both sides of the length where comparing takes over from the byte passes, keys
    // of three kinds (any bits, a few values, doubles), every packed pass count, part of the
    // keys handed in: the result, its place (list or Scratch) and LastOrder are those of a
    // stable sort of the bytes the passes read.
    std::mt19937_64 random(99);
    constexpr std::size_t Edge = LayerRadixSorter::ShortListLength;
    const std::vector<std::size_t> lengths = {1, 2, 3, 17, 255, 1000, Edge - 1, Edge, Edge + 1, 3 * Edge};
    LayerRadixSorter sorter;
    for (const std::size_t length : lengths)
        for (U32 kind = 0; kind < 3; ++kind)
            for (const U32 passes : {1u, 2u, 3u, 6u, 7u, 8u}) {
                SCOPED_TRACE(::testing::Message() << length << " layers, kind " << kind << ", " << passes << " passes");
                std::vector<U64> keys(length);
                for (U64& key : keys)
                    key = kind == 0 ? random() : kind == 1 ? (random() % 5) * 0x0101010101010101u
                                                           : SortKeyOf(F64(S64(random() % 20000) - 10000) / 4);
                const U64 mask = passes >= 8 ? ~U64{0} : (U64{1} << (8 * passes)) - 1;
                std::vector<U32> order(length);
                std::iota(order.begin(), order.end(), 0u);
                std::stable_sort(order.begin(), order.end(),
                                 [&](U32 a, U32 b) { return (keys[a] & mask) < (keys[b] & mask); });
                std::vector<int> expected(order.begin(), order.end());
                std::vector<U64> known(keys.begin(), keys.begin() + std::ptrdiff_t(random() % (length + 1)));

                LayerList list = Make(keys);
                sorter.PassCount = passes;
                sorter.Sort(list, 0, known);
                if (passes % 2 != 0) {
                    EXPECT_EQ(Ids(list), Ids(Make(keys)));
                    EXPECT_EQ(Ids(LayerList(sorter.Scratch.begin(), sorter.Scratch.begin() + std::ptrdiff_t(length))),
                              expected);
                    EXPECT_FALSE(sorter.LastOrderKnown);
                } else {
                    EXPECT_EQ(Ids(list), expected);
                    ASSERT_TRUE(sorter.LastOrderKnown);
                    const BIT inOrder = std::is_sorted(order.begin(), order.end());
                    EXPECT_EQ(sorter.LastOrder, inOrder ? std::vector<U32>{} : order);
                }
            }
}

TEST_F(LayerListsTest, EvenPassSortsMoveTheHandlesAndKeepNoLayerInScratch)
{
    // Objects, a few asleep (every byte of keys 0 to 3 is then 255) and some sharing a position,
    // in lists of three lengths sorted again and again by one sorter by x, y and id while they
    // move a little or far: each result is the stable order of the byte-wise keys, no object's
    // count changes, and once the lists go Scratch keeps none of them.
    std::mt19937_64 random(12);
    std::vector<Sx<BLevelObject>> objects;
    for (S32 i = 0; i < 3000; ++i) {
        objects.emplace_back(SITE_NEW BLevelObject());
        objects.back()->SetOrderKey(S32(random() % 4000) - 100);
        objects.back()->SetX(F64(random() % 500)), objects.back()->SetY(F64(random() % 500) - 250);
    }
    std::vector<LayerList> lists(3);
    for (std::size_t l = 0; l < lists.size(); ++l)
        for (std::size_t i = 0; i < objects.size() / (l + 1); ++i)
            lists[l].emplace_back(objects[random() % objects.size()].Get());
    LayerRadixSorter sorter;
    sorter.PassCount = 8;
    for (U32 round = 0; round < 40; ++round) {
        for (const Sx<BLevelObject>& o : objects) {
            const U64 how = random() % 10;
            if (how < 5)
                o->SetX(o->GetX() + F64(random() % 3) - 1.0);
            else if (how == 5)
                o->SetY(F64(random() % 500));
            else if (how == 6)
                o->SetEnabled(random() % 8 != 0);
        }
        for (LayerList& list : lists) {
            const U32 key = U32(random() % 3);
            std::vector<S32> counts;
            for (const Sx<BLevelObject>& o : objects)
                counts.push_back(o.Count());
            LayerList expected = list;
            oldactivation::Sort(expected, key);
            sorter.Sort(list, key);
            ASSERT_EQ(list.size(), expected.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                ASSERT_EQ(list[i].Get(), expected[i].Get()) << "round " << round << ", key " << key << ", entry " << i;
            expected.clear();
            for (std::size_t i = 0; i < objects.size(); ++i)
                ASSERT_EQ(objects[i].Count(), counts[i]);
        }
    }
    lists.clear();
    for (const Sx<BLevelObject>& o : objects)
        EXPECT_EQ(o.Count(), 1);
}

TEST_F(LayerListsTest, CacheHintsAheadChangeNothing)
{
    // Objects, empty entries and other layers that call themselves objects, hinted at every
    // position of a walk and past its end: no layer is read beyond its own fields.
    LayerList list = Make({1, 2, 3});
    list.insert(list.begin() + 1, Sx<ILevelLayer>());
    std::vector<Sx<BLevelObject>> objects;
    for (int i = 0; i < 4; ++i) {
        objects.emplace_back(SITE_NEW BLevelObject());
        objects.back()->SetOrderKey(40 + i);
        list.insert(list.begin() + 2 * i, Sx<ILevelLayer>(objects.back().Get()));
    }
    objects[1]->MakeCurrent(); // one current
    const S32 counted = objects[1].Count();
    for (std::size_t k = 0; k < list.size() + 8; ++k)
        PrefetchLayersAhead(list, k);
    EXPECT_EQ(list.size(), 8u);
    EXPECT_EQ(objects[1].Count(), counted);
    EXPECT_EQ(currentObject.Get(), objects[1].Get());
    EXPECT_EQ(currentObjectId, 41);
    EXPECT_EQ(destroyed, 0);
    currentObject = {};
}

} // namespace
