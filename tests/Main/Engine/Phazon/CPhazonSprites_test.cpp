// Sprite frames in the render mode: looked up in the loaded-data registry when drawn, placed by
// their top-left pixel, mirrored, palettes and colour words as for bitmaps; composed frames held
// against a direct drawing.
#include "PhazonFixture.h"

#include "Support/TestSprites.h"
#include "_DataClasses/DQxzFormat.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace
{
// What the registry's next Make hands back, with its catalogue index so that Toss can drop it.
Sx<IGameData> nextObject;

class PresetHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Make(const Sx<CFileInfo>& info, INT) override
    {
        Sx<IGameData> made = nextObject;
        nextObject.Release();
        if (made)
            made->SetId(info->GetIndex());
        return made;
    }
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

QGEID RegisterObject(const Sx<IGameData>& object, U08 seed)
{
    nextObject = object;
    CGameDataMaster::SetHandlerSource([](U32) { return Sx<IQuilmFileHandler>(SITE_NEW PresetHandler()); });
    const QGEID id = CGameDataMaster::Make("object" + std::to_string(seed) + ".qpx", 4, 0, 0, fixtures::Lucid(seed));
    CGameDataMaster::SetHandlerSource(nullptr);
    return id;
}

// A frame of w x h holding the pixels, row after row.
Sx<DGraphic> Painted(S32 w, S32 h, const U32* pixels, S32 hotX, S32 hotY)
{
    Sx<DGraphic> frame = testsprites::Frame(w, h, 0, hotX, hotY);
    for (S32 y = 0; y < h; ++y)
        std::copy_n(pixels + size_t(y) * w, w, reinterpret_cast<U32*>(frame->GetBitmap()->line[y]));
    return frame;
}

// A 3 x 2 palette-based frame: indices in the low 16 bits, one transparent pixel.
constexpr std::array<U32, 6> PalettePixels{0xFF000000, 0xFF000001, 0x00000002, 0xFF000003, 0xFF000100, 0x80000001};
const std::vector<U32> BasePalette{0xFF111111, 0xFF222222, 0xFF333333, 0xFFFF00FF};

U32 Lookup(const PaletteTable& table, U32 pixel) { return (table[pixel & 0xFFFF] & 0xFFFFFF) | (pixel & 0xFF000000); }

class SpriteFrames : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CGameDataMaster::Init();
        sprite = testsprites::Register(MakeSprite());
        for (U32 i = 0; i < BasePalette.size(); ++i)
            palette[i] = BasePalette[i];
        palette[0x100] = 0xFF445566; // reached by index 0x100 only
    }

    // Animation 0: the 5 x 3 frame with its hotspot at (2, 1), then the palette frame;
    // animation 1 has no frames. `first` and `second` keep the frames of the last sprite made.
    Sx<DSprite> MakeSprite()
    {
        const std::vector<U32> pixels = SpritePixels();
        first = Painted(5, 3, pixels.data(), 2, 1);
        second = Painted(3, 2, PalettePixels.data(), 1, 1);
        second->SetPalette(BasePalette, 0);
        return testsprites::Sprite({testsprites::Animation({first, second}), testsprites::Animation({})});
    }

    static const U32* Row(const Sx<DGraphic>& frame, S32 y)
    {
        return reinterpret_cast<const U32*>(frame->GetBitmap()->line[y]);
    }

    static U32 Commands(const CPhazon& mode)
    {
        U32 total = 0;
        for (S32 r = 0; r < mode.Rows(); ++r)
            for (S32 l = 0; l < mode.Layers(); ++l)
                total += mode.ListCount(l, r);
        return total;
    }

    Sx<DGraphic> first, second;
    QGEID sprite = NoQGEID;
    PaletteTable palette{};
};

TEST_F(SpriteFrames, TheFramesBitmapRowsStartAtThePositionWhateverTheHotspot)
{
    ASSERT_NE(sprite, NoQGEID);
    CPhazon mode;
    SetUpMode(mode, 32, 8);
    mode.DrawSpriteFrame(FullPlane, 1, sprite, 0, 0, 10, 4, 0xFF00FF00, 1, 0, 0);
    for (S32 r : {3, 7})
        EXPECT_EQ(mode.ListCount(0, r), 0u) << r;
    for (S32 j = 0; j < 3; ++j) {
        const auto row = DecodeList(mode, 0, 4 + j);
        ASSERT_EQ(row.size(), 1u) << j;
        EXPECT_EQ(row[0].kind, "span");
        EXPECT_EQ(row[0].x, 10);
        EXPECT_EQ(row[0].length, 5);
        EXPECT_TRUE(row[0].screen);
        EXPECT_EQ(row[0].op, 1u);
        EXPECT_EQ(row[0].parameter, 0xFF00FF00u);
        EXPECT_EQ(row[0].source, Row(first, j));
    }

    // Cut 2 columns on the left: mirrored rows read from the frame's first pixel, flipped ones
    // from the last row up.
    struct Case
    {
        U32 mirror;
        S32 offset;
        BIT flipped;
    };
    for (const Case& c : {Case{0, 2, false}, Case{1, 0, false}, Case{2, 2, true}, Case{3, 0, true}}) {
        SCOPED_TRACE(c.mirror);
        CPhazon cut;
        SetUpMode(cut, 32, 8);
        cut.DrawSpriteFrame(ClipRect{0, 0, 32, 8}, 1, sprite, 0, 0, -2, 1, 0, 1, 0, c.mirror);
        for (S32 j = 0; j < 3; ++j) {
            const auto row = DecodeList(cut, 0, 1 + j);
            ASSERT_EQ(row.size(), 1u);
            EXPECT_EQ(row[0].x, 0);
            EXPECT_EQ(row[0].length, 3);
            EXPECT_EQ(row[0].mirror, BIT(c.mirror & 1));
            EXPECT_EQ(row[0].source, Row(first, c.flipped ? 2 - j : j) + c.offset);
        }
    }

    // Game space: game rows 1 and 2 go to the lists that the game-row map names.
    CPhazon game;
    SetUpMode(game, 16, 8, 8, 4, 2, 0, 0, true);
    game.DrawSpriteFrame(FullPlane, 0, sprite, 0, 1, 6, 1, 0, 1, 0, 0);
    for (S32 j = 0; j < 2; ++j) {
        const auto row = DecodeList(game, 0, S32(game.Scaling().gameRowMap[1 + j]));
        ASSERT_EQ(row.size(), 1u) << j;
        EXPECT_FALSE(row[0].screen);
        EXPECT_EQ(row[0].x, 6);
        EXPECT_EQ(row[0].length, 2); // cut by the game's right edge
        EXPECT_EQ(row[0].source, Row(second, j));
    }
}

TEST_F(SpriteFrames, MissingSpritesAnimationsAndFramesDrawNothing)
{
    ASSERT_NE(sprite, NoQGEID);
    const QGEID bytes = RegisterObject(Sx<IGameData>(SITE_NEW DQxzFormat()), 2);
    ASSERT_NE(bytes, NoQGEID);
    const QGEID tossed = RegisterObject(Sx<IGameData>(MakeSprite().Get()), 3);
    CPhazon before;
    SetUpMode(before, 16, 8);
    before.DrawSpriteFrame(FullPlane, 1, tossed, 0, 0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(Commands(before), 3u);
    ASSERT_EQ(CGameDataMaster::Toss(tossed), 0);
    struct Case
    {
        QGEID id;
        S32 animation, frame;
    };
    const Case cases[] = {
        {NoQGEID, 0, 0},          {MakeQGEID(0, 77), 0, 0}, {MakeQGEID(5, 0), 0, 0}, {bytes, 0, 0},
        {tossed, 0, 0},           {sprite, -1, 0},          {sprite, 2, 0},          {sprite, 1, 0},
        {sprite, 0, -1},          {sprite, 0, 2},           {sprite, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.animation << " " << c.frame);
        CPhazon mode;
        SetUpMode(mode, 16, 8);
        mode.DrawSpriteFrame(FullPlane, 1, c.id, c.animation, c.frame, 0, 0, 0, 1, 0, 0);
        EXPECT_EQ(Commands(mode), 0u);
        mode.DrawSpriteFrame(FullPlane, 1, sprite, 0, 1, 0, 0, 0, 1, 0, 0);
        EXPECT_EQ(Commands(mode), 2u);
    }
}

TEST_F(SpriteFrames, PalettesColourWordsAndPreparedSourcesAsForBitmaps)
{
    ASSERT_NE(sprite, NoQGEID);
    constexpr U32 PaletteFlag = FlagPalette >> 10;
    CPhazon mode;
    SetUpMode(mode, 16, 8);
    mode.DrawSpriteFrame(FullPlane, 1, sprite, 0, 1, 0, 0, 0, 1, PaletteFlag, 0); // nothing attached
    EXPECT_EQ(Commands(mode), 0u);
    const U32 index = mode.AttachPalette(&palette);
    mode.DrawSpriteFrame(FullPlane, 1, sprite, 0, 1, 0, 0, index, 1, PaletteFlag, 0);
    ASSERT_EQ(mode.ListCount(0, 0), 1u);
    EXPECT_EQ(mode.CommandAt(0, 0, 0)->parameter, index);
    EXPECT_TRUE(mode.CommandAt(0, 0, 0)->opWord & FlagPalette);

    // The colour word goes before screen rows of ops 2 and up, never before game rows.
    struct Case
    {
        U32 screen, op;
        std::vector<U32> row;
    };
    const Case cases[] = {{1, 3, {ControlOp::SetBackdropColor, 0}}, {1, 1, {0}}, {0, 3, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " " << c.op);
        CPhazon coloured;
        SetUpMode(coloured, 16, 8, 16, 8, 1, 0, 0, true);
        coloured.SetDrawColor(0xFF808080);
        coloured.DrawSpriteFrame(FullPlane, c.screen, sprite, 0, 0, 0, 2, 0, c.op, 0, 0);
        for (S32 y = 2; y < 5; ++y)
            EXPECT_EQ(ListOps(coloured, 0, c.screen ? y : S32(coloured.Scaling().gameRowMap[y])), c.row) << y;
    }

    // Ops above 151 read the prepared copy of the frame's bitmap.
    static BitmapPtr prepared;
    prepared = MakeBitmap32(5, 3);
    CPhazon hd;
    SetUpMode(hd, 16, 8);
    hd.SetHdSourcePreparer([](BITMAP*) { return prepared.get(); });
    hd.DrawSpriteFrame(FullPlane, 1, sprite, 0, 0, 0, 0, 0, 151, 0, 0);
    hd.DrawSpriteFrame(FullPlane, 1, sprite, 0, 0, 0, 3, 0, 152, 0, 0);
    EXPECT_EQ(DecodeList(hd, 0, 0).at(0).source, Row(first, 0));
    EXPECT_EQ(DecodeList(hd, 0, 3).at(0).source, reinterpret_cast<const U32*>(prepared->line[0]));
    prepared.reset();
}

TEST_F(SpriteFrames, ComposedFramesMatchADirectDrawing)
{
    ASSERT_NE(sprite, NoQGEID);
    constexpr S32 W = 32, H = 14, GW = 6, GH = 3, K = 2, PX = 18, TOP = 8;
    constexpr U32 PaletteFlag = FlagPalette >> 10;
    const std::vector<U32> pixels = SpritePixels();
    BitmapPtr target = MakeBitmap32(W, H);

    CPhazon mode;
    SetUpMode(mode, W, H, GW, GH, K, PX, TOP, true);
    const U32 index = mode.AttachPalette(&palette);
    mode.RectFill(FullPlane, 1, 0, 0, W - 1, H - 1, 0xFF102030, 1, 0);
    for (const U32 mirror : {0u, 1u, 2u, 3u})
        mode.DrawSpriteFrame(ClipRect{0, 0, 27, 8}, 1, sprite, 0, 0, 7 * S32(mirror) + 3, 1, 0, 2, ReadTarget, mirror);
    mode.DrawSpriteFrame(FullPlane, 1, sprite, 0, 1, 2, 5, index, 2, ReadTarget | PaletteFlag, 1);
    mode.RectFill(FullPlane, 0, 0, 0, GW - 1, GH - 1, 0xFF445566, 1, 0);
    mode.DrawSpriteFrame(FullPlane, 0, sprite, 0, 0, 3, -1, 0, 2, 0, 2); // flipped, cut at the game's edges
    mode.Compose(target.get());

    Reference expected(W, H, 0xFF102030);
    for (S32 mirror = 0; mirror < 4; ++mirror)
        for (S32 j = 0; j < 3; ++j)
            for (S32 i = 0; i < 5; ++i) {
                const U32 p = pixels[((mirror & 2) ? 2 - j : j) * 5 + ((mirror & 1) ? 4 - i : i)];
                const S32 x = 7 * mirror + 3 + i;
                if (x < 27 && !Transparent(p))
                    expected.Put(x, 1 + j, p);
            }
    for (S32 j = 0; j < 2; ++j)
        for (S32 i = 0; i < 3; ++i) {
            const U32 p = Lookup(palette, PalettePixels[j * 3 + (2 - i)]);
            if (!Transparent(p))
                expected.Put(2 + i, 5 + j, p);
        }
    std::vector<U32> game(GW * GH, 0xFF445566);
    for (S32 j = 0; j < 3; ++j)
        for (S32 i = 0; i < 5; ++i) {
            const S32 x = 3 + i, y = j - 1;
            const U32 p = pixels[(2 - j) * 5 + i];
            if (x < GW && y >= 0 && !Transparent(p))
                game[y * GW + x] = p;
        }
    for (S32 y = 0; y < GH * K; ++y)
        for (S32 x = 0; x < GW * K; ++x)
            expected.Put(PX + x, TOP + y, game[(y / K) * GW + x / K]);
    ExpectSame(target.get(), expected);
}

// A frame that repeats the last one is not composed again where that cannot change a pixel, and
// comes out as a full compose onto the last frame's output would. Each scene runs twice on one
// mode; a fresh mode composing the same scene onto the first output gives the expected picture.
TEST_F(SpriteFrames, RepeatedFrameSkipsOnlyRowsThatCannotChange)
{
    constexpr S32 W = 40, H = 12;
    const std::vector<U32> pixels = SpritePixels();
    BitmapPtr bitmap = MakeBitmap32(5, 3, pixels.data());
    using Scene = void (*)(CPhazon&, QGEID, BITMAP*);
    struct Case
    {
        const char* name;
        Scene draw;
        S32 rowsAgain; // rows the repeated frame composes
    };
    const Case cases[] = {
        {"opaque fill under blended sprites",
         [](CPhazon& m, QGEID s, BITMAP*) {
             m.RectFill(FullPlane, 1, 0, 2, W - 1, 6, 0xFF203040, 1, 0);
             m.DrawSpriteFrame(FullPlane, 1, s, 0, 0, 4, 3, 0, 3, ReadTarget, 0);
             m.DrawSpriteFrame(FullPlane, 1, s, 0, 0, 6, 4, 0, 2, ReadTarget, 1);
         },
         0},
        {"sprites read the previous frame",
         [](CPhazon& m, QGEID s, BITMAP*) { m.DrawSpriteFrame(FullPlane, 1, s, 0, 0, 4, 3, 0, 3, ReadTarget, 0); }, 3},
        {"a read reaching past the fill",
         [](CPhazon& m, QGEID s, BITMAP*) {
             m.RectFill(FullPlane, 1, 6, 2, W - 1, 6, 0xFF203040, 1, 0);
             m.DrawSpriteFrame(FullPlane, 1, s, 0, 0, 4, 3, 0, 3, ReadTarget, 0);
         },
         3},
        {"a caller's bitmap may change under its address",
         [](CPhazon& m, QGEID, BITMAP* b) { m.DrawBitmap(FullPlane, 1, b, 10, 8, 0, 1, 0, 0); }, 3},
        {"noise differs from frame to frame",
         [](CPhazon& m, QGEID, BITMAP*) { m.RectFill(FullPlane, 1, 0, 0, W - 1, 1, 0xFF00FF00, 12, ReadTarget); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<U32> start(size_t(W) * H);
        for (size_t i = 0; i < start.size(); ++i)
            start[i] = 0xFF000000 | U32(i * 0x010305);
        BitmapPtr target = MakeBitmap32(W, H, start.data());
        CPhazon mode;
        SetUpMode(mode, W, H);
        for (S32 frame = 0; frame < 2; ++frame) {
            mode.BeginFrame();
            c.draw(mode, sprite, bitmap.get());
            mode.Compose(target.get());
            if (frame == 0) {
                EXPECT_GT(mode.ComposedRowCount(), 0);
                start.assign(reinterpret_cast<U32*>(target->line[0]), reinterpret_cast<U32*>(target->line[0]) + W * H);
            }
        }
        EXPECT_EQ(mode.ComposedRowCount(), c.rowsAgain);
        if (c.draw == cases[4].draw)
            continue; // a fresh mode's noise starts elsewhere
        BitmapPtr fresh = MakeBitmap32(W, H, start.data());
        CPhazon reference;
        SetUpMode(reference, W, H);
        c.draw(reference, sprite, bitmap.get());
        reference.Compose(fresh.get());
        for (S32 y = 0; y < H; ++y)
            for (S32 x = 0; x < W; ++x)
                ASSERT_EQ(reinterpret_cast<U32*>(target->line[y])[x], reinterpret_cast<U32*>(fresh->line[y])[x])
                    << x << "," << y;
    }

    // The same sprite rows after their bitmap went: composed again, as the address may be reused.
    BitmapPtr target = MakeBitmap32(W, H);
    CPhazon mode;
    SetUpMode(mode, W, H);
    for (S32 frame = 0; frame < 2; ++frame) {
        mode.BeginFrame();
        cases[0].draw(mode, sprite, bitmap.get());
        if (frame == 1)
            mode.ForgetComposedRows();
        mode.Compose(target.get());
    }
    EXPECT_EQ(mode.ComposedRowCount(), 5);
}
} // namespace
