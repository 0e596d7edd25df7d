// The game settings reader on generated qgs files: every field, defaults, event bit words, the
// screen size limits and a damaged trailer.
#include "_FileTypeClasses/FileTypes/ChunkPayload.h"

#include "Fwk/CFileIO.h"
#include "Fwk/PngImages.h"
#include "Main/Engine/BitmapEffects.h"
#include "Support/PngBomb.h"
#include "_DataClasses/DGameSettings.h"

#include <allegro.h>

#include <bit>
#include <chrono>

using namespace fixtures;

namespace
{
Bytes Id(const LUCID& id) { return Bytes(id.bytes.begin(), id.bytes.end()); }

// Builds the payload of chunk 10: the picture, then the author, then the title. The picture is a
// single opaque colour, so a test can sample any pixel after scaling.
Bytes Identity(const std::string& author, const std::string& title)
{
    BitmapPtr bitmap = MakeBitmap32(3, 2);
    clear_to_color(bitmap.get(), S32(0xFF445566));
    CFileIO io;
    {
        CanThrowScope scope;
        (void)WritePNG(io, bitmap.get());
    }
    Bytes out = io.GetBuffer();
    Append(out, Text(author));
    Append(out, Text(title));
    return out;
}

struct SettingsSpec
{
    S32 width = 320, height = 240;
    // The defaults lie on both sides of a 32-bit word: 33 events need two words of bits, 32 need
    // one.
    S32 globalEvents = 33, events = 32;
};

// Builds the payload of chunk 1. The fields carry no tags, so their order and widths are the
// format itself: one value added or dropped here shifts everything the reader takes after it.
Bytes Settings(const SettingsSpec& s)
{
    Bytes out;
    // List n holds n values starting at 10n: none, {10}, {20, 21}, {30, 31, 32}. A reader that
    // swaps lists or miscounts gives values that differ.
    for (S32 list = 0; list < 4; ++list) {
        Append(out, Be32(U32(list)));
        for (S32 i = 0; i < list; ++i)
            Append(out, U64Be(U64(list * 10 + i)));
    }
    Append(out, Be32(U32(s.width)));
    Append(out, Be32(U32(s.height)));
    Append(out, Id(Lucid(1)));
    Append(out, Id(Lucid(2)));
    Append(out, Be32(2));
    Append(out, Id(Lucid(3)));
    Append(out, Id(Lucid(4)));
    // One speed rule: seven doubles from 0.5 to 6.5, the last being the divisor, then the 64-bit
    // spare of 99.
    Append(out, Be32(1));
    for (S32 i = 0; i < 7; ++i)
        Append(out, F64Be(i + 0.5));
    Append(out, U64Be(99));
    // Five identities in a row, the start level (5) first and the sound (9) last.
    for (U08 seed = 5; seed < 10; ++seed)
        Append(out, Id(Lucid(seed)));
    // A count of zero or below writes only the count itself, with no names after it.
    for (S32 count : {s.globalEvents, s.events}) {
        Append(out, Be32(U32(count)));
        for (S32 i = 0; i < count; ++i)
            Append(out, Text("e" + std::to_string(i)));
    }
    // The first list has one variable, the second a count of -1, which has to read as empty.
    for (S32 list = 0; list < 2; ++list) {
        Append(out, Be32(U32(list == 0 ? 1 : -1)));
        if (list == 0) {
            Append(out, Text("score"));
            Append(out, U64Be(1));
            // Type 2, followed by an integer, a double and a text: the record has room for all
            // three whatever its type says.
            Append(out, Be32(2));
            Append(out, U64Be(U64(-7)));
            Append(out, F64Be(2.25));
            Append(out, Text("hi"));
        }
    }
    Append(out, Be32(U32(-42)));
    Append(out, Be32(1));
    Append(out, Text("t"));
    // Two lists of texts, the first empty and the second with `a` and `b`.
    Append(out, Be32(2));
    Append(out, Be32(0));
    Append(out, Be32(2));
    Append(out, Text("a"));
    Append(out, Text("b"));
    return out;
}

class QgsHandler : public CatalogueTest
{
protected:
    // The result is empty when the load fails, so tests check refusals with EXPECT_FALSE. The seed
    // sets both the identity and the file name, so using one again overwrites the earlier file.
    Sx<DGameSettings> LoadFile(U08 seed, std::vector<SChunkSpec> chunks)
    {
        const SContainerSpec spec = Spec(2, Lucid(seed), std::move(chunks));
        folder.Write(std::to_string(seed) + ".qgs", GameFile(spec));
        Scan();
        return CGameDataMaster::Get<DGameSettings>(CGameDataMaster::Load(spec.id, 2, 0));
    }
    // Loads once more through a handler made directly, because CGameDataMaster::Load would add its
    // own report after the handler's. The file must already be written and scanned.
    std::string HandlerReport(U08 seed)
    {
        EXPECT_FALSE(CGameDataMaster::MakeHandler(2)->Load(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(seed))), 0));
        return CErrorLog::GetLast();
    }
};

TEST_F(QgsHandler, EveryField)
{
    // Chunks 77, 78 and 79 are unknown to the reader and stand before, between and after the real
    // ones, so each has to be skipped without losing its place.
    const Sx<DGameSettings> s =
        LoadFile(20, {Chunk(77, {1}), Chunk(1, Settings({})), Chunk(78, {}), Chunk(10, Identity("me", "Quest")), Chunk(79, {2})});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, "Quest");
    EXPECT_EQ(s->author, "me");
    ASSERT_NE(s->image, nullptr);
    EXPECT_EQ(Pixel32(s->image, 2, 1), 0xFF445566u);
    EXPECT_EQ(s->image->w, DGameSettings::IconSide);
    EXPECT_TRUE(s->startScriptA.empty());
    EXPECT_EQ(s->startScriptB, (std::vector<U64>{10}));
    EXPECT_EQ(s->stopScriptB, (std::vector<U64>{30, 31, 32}));
    EXPECT_EQ(s->gameWidth, 320);
    EXPECT_EQ(s->gameHeight, 240);
    EXPECT_EQ(s->defaultEngineLucid, Lucid(1));
    EXPECT_EQ(s->physicsEngineLucid, Lucid(2));
    EXPECT_EQ(s->lucidList, (std::vector<LUCID>{Lucid(3), Lucid(4)}));
    ASSERT_EQ(s->speedRules.size(), 1u);
    EXPECT_EQ(s->speedRules[0].divisor, 6.5);
    EXPECT_EQ(s->speedRules[0].spare, 99u);
    EXPECT_EQ(s->startLevel, Lucid(5));
    EXPECT_EQ(s->soundLucid, Lucid(9));
    EXPECT_EQ(s->globalEventNames.size(), 33u);
    EXPECT_EQ(s->globalEventBits, (std::vector<U32>{0, 0}));
    EXPECT_EQ(s->eventBits, (std::vector<U32>{0}));
    ASSERT_EQ(s->globalVariables.size(), 1u);
    EXPECT_EQ(s->globalVariables[0].type, 2u);
    EXPECT_EQ(s->globalVariables[0].integerValue, -7);
    EXPECT_EQ(s->globalVariables[0].floatValue, 2.25);
    EXPECT_EQ(s->globalVariables[0].textValue, "hi");
    // The payload holds `score` once, so this second list is filled from the same record.
    EXPECT_EQ(s->globalVariableDefaults.size(), 1u);
    EXPECT_TRUE(s->variables.empty());
    EXPECT_EQ(s->extraValue, -42);
    EXPECT_EQ(s->textList, (std::vector<std::string>{"t"}));
    EXPECT_EQ(s->textLists, (std::vector<std::vector<std::string>>{{}, {"a", "b"}}));
    EXPECT_EQ(s->musicId, -1);
    EXPECT_EQ(s->GetId(), CFileInfoManager::FindLucid(Lucid(20)));
}

TEST_F(QgsHandler, DefaultsAndEventWords)
{
    // A file with no chunks at all still loads, and every setting keeps its default.
    const Sx<DGameSettings> bare = LoadFile(21, {});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->image, nullptr);
    EXPECT_EQ(bare->author, "Anonymous");
    EXPECT_EQ(bare->title, "Game1");
    EXPECT_EQ(bare->gameWidth, 256);
    EXPECT_EQ(bare->gameHeight, 224);
    const Sx<DGameSettings> identity = LoadFile(22, {Chunk(10, Identity("a", "b"))});
    EXPECT_EQ(identity->gameWidth, 256);
    EXPECT_TRUE(identity->globalEventNames.empty());
    // The words are the count divided by 32 and rounded up: 64 gives 2, 65 gives 3. A negative
    // count gives none.
    struct Case { S32 count; std::size_t words; };
    U08 seed = 23;
    for (const Case& c : {Case{0, 0}, Case{-5, 0}, Case{1, 1}, Case{64, 2}, Case{65, 3}}) {
        SCOPED_TRACE(c.count);
        const Sx<DGameSettings> s = LoadFile(++seed, {Chunk(1, Settings({320, 240, c.count, 0}))});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->globalEventNames.size(), std::size_t(std::max(c.count, 0)));
        EXPECT_EQ(s->globalEventBits.size(), c.words);
    }
}

TEST_F(QgsHandler, RefusesScreenSizesTheRendererCannotUse)
{
    U08 seed = 40;
    // Zero, negative, far too large, and one past the limit. The line after the loop loads
    // MaxGameSide by 1, so both ends of the range are allowed.
    for (const auto& [w, h] : {std::pair{0, 224}, {256, -1}, {100000, 224}, {256, DGameSettings::MaxGameSide + 1}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        EXPECT_FALSE(LoadFile(++seed, {Chunk(1, Settings({w, h, 0, 0}))}));
        EXPECT_NE(HandlerReport(seed).find("screen size"), std::string::npos);
    }
    EXPECT_TRUE(LoadFile(++seed, {Chunk(1, Settings({DGameSettings::MaxGameSide, 1, 0, 0}))}));
}

TEST_F(QgsHandler, MalformedFiles)
{
    Bytes bytes = GameFile(Spec(2, Lucid(60), {Chunk(10, Identity("a", "b"))}));
    bytes.back() ^= 1;
    folder.Write("bad.qgs", bytes);
    Scan();
    EXPECT_EQ(CGameDataMaster::Load(Lucid(60), 2, 0), NoQGEID);
    EXPECT_NE(HandlerReport(60).find("virtual Sx<IGameData> CQgsHandler::Load(Sx<CFileInfo>, INT):\r\nIn file \""),
              std::string::npos);
    // No load has run since the HandlerReport call above, so the last report is still the same
    // one.
    EXPECT_NE(CErrorLog::GetLast().find("Error: SHA256 checksum doesn't match saved value. The file is corrupt!!"),
              std::string::npos);
    // A count promising far more records than the file holds.
    EXPECT_FALSE(LoadFile(61, {Chunk(1, Bytes{0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF})}));
    // The first script list was empty and the second claimed 0x7FFFFFFF entries with no bytes
    // behind them, so reading has to stop at the end of the data.
    EXPECT_NE(HandlerReport(61).find("Trying to read past end of file!!"), std::string::npos);
    Bytes cut = Settings({});
    // The container around the half payload is intact, digest included; only the settings inside
    // end early.
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(LoadFile(62, {Chunk(1, cut)}));
}
} // namespace

namespace
{
// Twelve games whose icons claim 16384 x 4096 pixels (256 MiB each decoded) are read at once
// without them, with a log line each; one of a megapixel is kept at 64 x 64: the settings hold
// the icon as the games list's row shows it, and the row is made from it.
TEST_F(QgsHandler, IconsAreKeptAtTheSizeTheGamesListShows)
{
    {
        const Bytes bomb = pngbomb::Blob(pngbomb::Png(16384, 4096));
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        for (U08 seed = 60; seed < 72; ++seed) {
            Bytes identity = bomb;
            Append(identity, Text("me"));
            Append(identity, Text("Bomb"));
            const Sx<DGameSettings> game = LoadFile(seed, {Chunk(10, identity)});
            ASSERT_TRUE(game);
            EXPECT_EQ(game->image, nullptr);
            // The title comes after the picture in the chunk, so reading it correctly shows that
            // the refused picture's bytes were passed over.
            EXPECT_EQ(game->title, "Bomb");
        }
        // The second covers writing, scanning and loading all twelve files.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 12) << log;
        // 16384 x 4096 is 67108864 pixels. The bound of 16777216 is 4096 x 4096, a size tested
        // further down that is still shown.
        EXPECT_NE(log.find("The game's icon of 67108864 pixels is not shown: it has more than 16777216."),
                  std::string::npos)
            << log;
    }
    const Bytes bomb = pngbomb::Blob(pngbomb::Png(1024, 1024));
    // Holds all twelve games at once; at 64 x 64 an icon takes 16 KiB, where the full picture
    // would take 4 MiB.
    std::vector<Sx<DGameSettings>> games;
    for (U08 seed = 40; seed < 52; ++seed) {
        Bytes identity = bomb;
        Append(identity, Text("me"));
        Append(identity, Text("Bomb"));
        games.push_back(LoadFile(seed, {Chunk(10, identity)}));
        ASSERT_TRUE(games.back());
        ASSERT_NE(games.back()->image, nullptr);
        EXPECT_EQ(games.back()->image->w, DGameSettings::IconSide);
        EXPECT_EQ(games.back()->image->h, DGameSettings::IconSide);
    }
    // Pictures beyond a megapixel, up to the bound, are shown too, read a row at a time.
    BitmapPtr one = MakeBitmap32(3, 2);
    clear_to_color(one.get(), S32(0xFF3C78E6));
    BitmapPtr colour = MakeBitmap32(DGameSettings::IconSide, DGameSettings::IconSide);
    // The expected colour goes through the same resampling as the icon, so any rounding it causes
    // is in both.
    ResampleBitmap(one.get(), colour.get(), 0);
    // 1024 x 1025 is the first step past a megapixel, and 4096 x 4096 is exactly the bound.
    for (const auto& [w, h] : {std::pair<U32, U32>{1024, 1025}, {2048, 2048}, {4096, 4096}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Bytes identity = pngbomb::Blob(pngbomb::Png(w, h, 0xFF3C78E6));
        Append(identity, Text("me"));
        Append(identity, Text("Large"));
        testing::internal::CaptureStderr();
        const Sx<DGameSettings> game = LoadFile(54, {Chunk(10, identity)});
        // A picture that is shown must leave no log line.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(game);
        ASSERT_NE(game->image, nullptr);
        EXPECT_EQ(std::make_pair(game->image->w, game->image->h), std::make_pair(64, 64));
        EXPECT_EQ(game->title, "Large");
        for (const auto& [x, y] : {std::pair{0, 0}, {63, 63}, {31, 40}})
            EXPECT_EQ(Pixel32(game->image, x, y), Pixel32(colour.get(), x, y)) << x << "," << y;
    }

    // A picture of another size is resampled as the row always resampled it.
    const Sx<DGameSettings> s = LoadFile(53, {Chunk(10, Identity("me", "Quest"))});
    ASSERT_NE(s->image, nullptr);
    BitmapPtr source = MakeBitmap32(3, 2);
    clear_to_color(source.get(), S32(0xFF445566));
    BitmapPtr expected = MakeBitmap32(DGameSettings::IconSide, DGameSettings::IconSide);
    ResampleBitmap(source.get(), expected.get(), 0);
    for (S32 y = 0; y < DGameSettings::IconSide; ++y)
        for (S32 x = 0; x < DGameSettings::IconSide; ++x)
            ASSERT_EQ(Pixel32(s->image, x, y), Pixel32(expected.get(), x, y)) << x << "," << y;
}
} // namespace
