/*
 * Pins down the behaviour that layer classes inherit from their base, using TestLayer as the
 * concrete class. The cases follow a layer's life: the defaults it starts with, what its setters
 * store or ignore, how initialisation reaches overrides, and what assignment and cloning carry
 * over. Layers own Allegro bitmaps as previews, so the fixture prepares Allegro before each of its
 * tests. The last test covers the conversion of doubles to integer sort keys. Each test builds its
 * own layers, so none depends on another having run.
 */
#include "_InstanceClasses/ILevelLayer.h"

#include "Support/AllegroTest.h"
#include "_InstanceClasses/TestLayer.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class ILevelLayerTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureAllegro(); }
};

TEST_F(ILevelLayerTest, FreshLayerReadsTheDefaults)
{
    TestLayer layer;
    EXPECT_EQ(layer.GetOrderKey(), -1);
    EXPECT_EQ(layer.GetName(), "New Layer");
    EXPECT_EQ(layer.GetDrawParam1(), 2);
    EXPECT_EQ(layer.GetDrawParamHigh(), 9);
    EXPECT_EQ(layer.GetDrawParamLow(), 0);
    EXPECT_EQ(layer.GetDrawColour(), 0xFFFFFFFFu);
    // The high part sits above 13 bits of low part: 9 << 13 with a low part of 0.
    EXPECT_EQ(layer.GetDrawParam2(), 9 << 13);
    EXPECT_EQ(layer.GetGroup(), 0);
    EXPECT_EQ(layer.GetMirror(), 0);
    EXPECT_EQ(layer.GetUserFlags(), 0u);
    EXPECT_TRUE(layer.IsVisible());
    EXPECT_TRUE(layer.IsEnabled());
    EXPECT_FALSE(layer.IsAlwaysEnabled());
    EXPECT_FALSE(layer.IsPayload());
    EXPECT_FALSE(layer.HasPalette());
    EXPECT_EQ(layer.GetTag(), -1);
    EXPECT_EQ(layer.GetAnimationSpeed(), 0.0);
    // The outer parentheses keep the preprocessor from splitting the braces at their commas into
    // several macro arguments.
    EXPECT_EQ(layer.GetSpriteBounds(), (LayerRect{0, 0, 0, 0}));
    EXPECT_FALSE(layer.IsChanged());
    EXPECT_EQ(layer.GetOwnerLevel(), nullptr);
    // The two marks never equal a fresh stamp.
    EXPECT_EQ(layer.GetActivationMark(), ~U64{0});
    EXPECT_EQ(layer.GetQueryMark(), ~U64{0});
    for (U32 k = 0; k < 6; ++k)
        EXPECT_EQ(layer.GetKeptWord(k), -1) << k;
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(layer.GetClipRect()[k], 0) << k;

    BITMAP* preview = layer.GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->w, 128);
    EXPECT_EQ(preview->h, 96);
    EXPECT_EQ(bitmap_color_depth(preview), 32);
    EXPECT_EQ(Pixel32(preview, 0, 0), 0xFF101010u);
    EXPECT_EQ(Pixel32(preview, 127, 95), 0xFF101010u);

    // The setters without behaviour in the base store nothing.
    layer.SetVisible(false);
    layer.SetEnabled(false);
    layer.SetAlwaysEnabled(true);
    layer.SetIsPayload(true);
    layer.SetMirror(3);
    layer.SetTag(5);
    layer.SetAnimationSpeed(2.0);
    // Every value written above differs from its default, so one that had been stored would show
    // here.
    EXPECT_TRUE(layer.IsVisible());
    EXPECT_TRUE(layer.IsEnabled());
    EXPECT_FALSE(layer.IsAlwaysEnabled());
    EXPECT_FALSE(layer.IsPayload());
    EXPECT_EQ(layer.GetMirror(), 0);
    EXPECT_EQ(layer.GetTag(), -1);
    EXPECT_EQ(layer.GetAnimationSpeed(), 0.0);
}

TEST_F(ILevelLayerTest, SettersKeepWhatTheirSlotsKeep)
{
    TestLayer layer;
    struct Row
    {
        S32 group;
        S32 stored;
    };
    // Only the low four bits are kept, and the setter returns what it stored: 21 is 10101 in
    // binary and leaves 5, 16 leaves 0, and -1 has all bits set and leaves 15.
    for (const Row& row : {Row{21, 5}, Row{15, 15}, Row{16, 0}, Row{-1, 15}}) {
        EXPECT_EQ(layer.SetGroup(row.group), row.stored) << row.group;
        EXPECT_EQ(layer.GetGroup(), row.stored) << row.group;
    }

    layer.SetUserFlags(0x1234567890ull);
    EXPECT_EQ(layer.GetUserFlags(), 0x34567890ull); // the upper 32 bits are dropped

    // The order matters: SetClipRect notes the draw parameter of that moment as a fifth value
    // behind the rectangle. It therefore stays 7 when the parameter changes to 8 afterwards.
    layer.SetDrawParam1(7);
    layer.SetClipRect(1, 2, 3, 4);
    layer.SetDrawParam1(8);
    const S32* clip = layer.GetClipRect();
    EXPECT_EQ(std::vector<S32>(clip, clip + 5), (std::vector<S32>{1, 2, 3, 4, 7}));

    // Both parts filled with ones, nine bits above thirteen, give 0x3FFFFF.
    layer.SetDrawParamHigh(0x1FF);
    layer.SetDrawParamLow(0x1FFF);
    EXPECT_EQ(layer.GetDrawParam2(), static_cast<S32>(0x1FFu << 13 | 0x1FFFu));
    F64 clock = 0.0, previous = 0.0;
    const LayerDrawWords words = layer.GetDrawWords(&clock, &previous);
    EXPECT_EQ(words.param1, 8);
    EXPECT_EQ(words.param2, layer.GetDrawParam2());
    EXPECT_EQ(words.colour, 0xFFFFFFFF);
    EXPECT_EQ(words.clip, (std::array<S32, 4>{1, 2, 3, 4}));
    // The words carry the clock's address and not its value, so the clock has to outlive them.
    EXPECT_EQ(words.clock, &clock);

    layer.SetKeptWord(5, 42);
    layer.SetKeptWord(6, 43); // beyond the six: nothing
    EXPECT_EQ(layer.GetKeptWord(5), 42);
    EXPECT_EQ(layer.GetKeptWord(6), -1);
}

// Init goes through the virtual setters, so a class's overrides see every default.
TEST_F(ILevelLayerTest, InitCallsTheClassesOverrides)
{
    class Recording : public TestLayer
    {
    public:
        // Init runs in this constructor's body, where virtual calls already reach Recording's
        // overrides and the member calls is constructed. From the base's constructor they would
        // not get this far.
        Recording() { Init(); }
        void SetName(const std::string& name) override { calls.push_back("name " + name), TestLayer::SetName(name); }
        void SetDrawParamHigh(S32 v) override { calls.push_back("high " + std::to_string(v)); }
        void SetDrawColour(U32 v) override { calls.push_back("colour " + std::to_string(v)); }
        void SetEnabled(BIT v) override { calls.push_back(v ? "enabled" : "disabled"); }
        std::vector<std::string> calls;
    };
    Recording layer;
    // The order of the calls is checked too. 4294967295 is the default colour 0xFFFFFFFF in
    // decimal.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"name New Layer", "colour 4294967295", "high 9", "enabled"}));
    EXPECT_EQ(layer.GetDrawParamHigh(), 9); // the override stored nothing; the default is the base's
}

TEST_F(ILevelLayerTest, CopiesShareNoPreview)
{
    int destroyed = 0;
    TestLayer a(LayerTypeObject, 0, &destroyed);
    a.SetName("a");
    a.SetOrderKey(3);
    a.SetActivationMark(12);
    a.SetThirdMark(7);
    a.SetClipRect(5, 6, 7, 8);
    // Green differs from the default grey, so the pixels below tell a copied preview from an
    // untouched one.
    clear_to_color(a.GetPreview(), 0xFF00FF00);

    TestLayer b(LayerTypeTileMap);
    BITMAP* const own = b.GetPreview();
    b = a; // start-state refresh: every base field but the preview
    EXPECT_EQ(b.GetName(), "a");
    EXPECT_EQ(b.GetOrderKey(), 3);
    EXPECT_EQ(b.GetActivationMark(), 12u);
    EXPECT_EQ(b.GetThirdMark(), 7);
    EXPECT_EQ(b.GetClipRect()[3], 8);
    EXPECT_EQ(b.GetPreview(), own);
    EXPECT_EQ(Pixel32(b.GetPreview(), 0, 0), 0xFF101010u);

    // Unlike assignment, Clone does take the picture over, but into a bitmap of its own.
    Sx<ILevelLayer> clone = a.Clone();
    ASSERT_TRUE(clone.IsCounted());
    EXPECT_EQ(clone->GetName(), "a");
    ASSERT_NE(clone->GetPreview(), a.GetPreview());
    EXPECT_EQ(Pixel32(clone->GetPreview(), 10, 10), 0xFF00FF00u);
    clone.Release(); // deleted through the base
    // Both a and b are still alive here, so the one destruction counted is the clone's, which
    // carries the counter of a.
    EXPECT_EQ(destroyed, 1);
}

TEST(ILevelLayerSortKeys, KeysOrderTheDoubles)
{
    // A positive double's bits get the sign bit flipped, so 1.0 goes from 0x3FF0... to 0xBFF0....
    // A negative one has all bits inverted, because its bit pattern grows as the value falls. The
    // keys then order like the values when compared as unsigned integers, with -0.0 directly below
    // +0.0.
    EXPECT_EQ(SortKeyOf(-0.0), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(SortKeyOf(+0.0), 0x8000000000000000ull);
    EXPECT_EQ(SortKeyOf(1.0), 0xBFF0000000000000ull);
    EXPECT_EQ(SortKeyOf(-1.0), ~0xBFF0000000000000ull);
    const std::vector<F64> ascending = {-std::numeric_limits<F64>::infinity(), -1e300, -1.0, -0.5, -0.0, +0.0,
                                        std::numeric_limits<F64>::denorm_min(), 0.5, 1.0, 1e300,
                                        std::numeric_limits<F64>::infinity()};
    for (std::size_t k = 1; k < ascending.size(); ++k)
        EXPECT_LT(SortKeyOf(ascending[k - 1]), SortKeyOf(ascending[k])) << ascending[k];

    // Byte 0 is the least significant.
    EXPECT_EQ(SortKeyByteOf(0x0102030405060708ull, 0), 0x08);
    EXPECT_EQ(SortKeyByteOf(0x0102030405060708ull, 7), 0x01);

    TestLayer map(LayerTypeTileMap, 5);
    // A tile map answers the largest key, all bytes 0xFF, which lies above even the key of
    // infinity, 0xFFF0....
    EXPECT_EQ(map.GetSortKey(0), LargestSortKey);
    for (U32 key = 0; key < 4; ++key)
        for (U32 byte = 0; byte < 8; ++byte)
            EXPECT_EQ(map.GetSortKeyByte(key, byte), 0xFF);
}

} // namespace
