// The loaded-data registry over a real catalogue: shared loads, slots, generations, Make,
// Toss, the checked Get, and every refusal with its exact text.
#include "_FileTypeClasses/GameFileFixtures.h"

#include "ContainerWriter/LevelBuilder.h"
#include "Fwk/GameMemoryBudget.h"
#include "Support/PngBomb.h"
#include "_DataClasses/DSprite.h"

#include <allegro.h>

#include "_DataClasses/DEmbeddedAudio.h"
#include "_DataClasses/DQxzFormat.h"
#include "Fwk/StringUtils.h"

using namespace fixtures;

namespace
{
// A report reads as the signature of the refusing function, a CRLF, then the message. The tests
// compare that whole text, so changing a signature string or a message in the registry breaks
// them.
constexpr const char* LoadWhere = "static QGEID CGameDataMaster::Load(LUCID, U32, INT):\r\n";
constexpr const char* MakeWhere = "static QGEID CGameDataMaster::Make(checked_string, U32, INT, INT, LUCID):\r\n";
constexpr const char* TossWhere = "static BIT CGameDataMaster::Toss(QGEID):\r\n";

// A catalogue of four files. Types 10 and 25 can be loaded, while 7 and 19 are catalogued but have
// no handler, which the failure tests rely on.
class Registry : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // The payload is a length followed by the data, so Blob({1, 2, 3}) becomes 00 00 00 03 01
        // 02 03 and the loaded object gives back just 1, 2, 3. The returned path is kept because
        // loading by path needs the catalogue's own spelling.
        audio = folder.Write("sfx/a.qas", GameFile(Spec(10, Lucid(1), {Chunk(1, Blob({1, 2, 3}))})));
        folder.Write("b.qli", GameFile(Spec(25, Lucid(2), {Chunk(1, Blob({4}))})));
        folder.Write("c.qph", GameFile(Spec(7, Lucid(3))));
        folder.Write("d.qdt", GameFile(Spec(19, Lucid(4))));
        // The scan comes after the writes; a test that adds a file later has to call Poll before
        // loading it.
        Scan();
    }
    // Looks the record up afresh on each call, so a test sees the catalogue as it stands after a
    // Poll instead of a record it fetched earlier.
    static Sx<CFileInfo> Info(U08 seed) { return CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(seed))); }

    std::string audio;
};

TEST_F(Registry, SameFileAndTableGiveOneObject)
{
    const QGEID first = CGameDataMaster::Load(Lucid(1), 10, 0);
    ASSERT_NE(first, NoQGEID);
    // Sharing is judged by the returned handle: a repeated load, by LUCID or by path, gives the
    // same handle and adds no second entry to the load list.
    EXPECT_EQ(CGameDataMaster::Load(Lucid(1), 10, 0), first);
    EXPECT_EQ(CGameDataMaster::Load(checked_string(audio), 10, 0), first);
    const auto& list = Info(1)->GetLoadedList(0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].handle, first);
    EXPECT_TRUE(list[0].loaded);
    EXPECT_FALSE(Info(1)->IsMemoryOnly());

    // Tables do not share objects. Loading the same file into table 2 makes a second object, and
    // the handle itself tells which table it belongs to.
    const QGEID other = CGameDataMaster::Load(Lucid(1), 10, 2);
    EXPECT_EQ(QGEIDTable(other), 2u);
    EXPECT_NE(CGameDataMaster::Get(other).Get(), CGameDataMaster::Get(first).Get());
    // An object carries the catalogue index of its record as its id, which leads back from loaded
    // data to its file.
    EXPECT_EQ(CGameDataMaster::Get(first)->GetId(), Info(1)->GetIndex());
}

TEST_F(Registry, GetChecksTheKindOfObject)
{
    const QGEID h = CGameDataMaster::Load(Lucid(1), 10, 0);
    const Sx<DEmbeddedAudio> audioData = CGameDataMaster::Get<DEmbeddedAudio>(h);
    ASSERT_TRUE(audioData);
    EXPECT_EQ(*audioData->GetBytes(), (Bytes{1, 2, 3}));
    // The handle is valid here but the object is of another class, so the typed Get answers with
    // an empty pointer instead of a wrong cast.
    EXPECT_FALSE(CGameDataMaster::Get<DQxzFormat>(h));
    // One load has been made, and none of these handles names it. Get has to answer each with an
    // empty pointer.
    for (QGEID bad : {NoQGEID, MakeQGEID(5, 0), MakeQGEID(0, 99), MakeQGEID(3, 0)})
        EXPECT_FALSE(CGameDataMaster::Get(bad)) << bad;
}

TEST_F(Registry, TossFreesTheSlotForTheNextLoad)
{
    const QGEID h = CGameDataMaster::Load(Lucid(1), 10, 0);
    // This second load keeps another slot of table 0 occupied, so the reload of the first file
    // shows that the freed slot is reused and its neighbour left alone.
    const QGEID k = CGameDataMaster::Load(Lucid(2), 25, 0);
    EXPECT_EQ(CGameDataMaster::Toss(h), 0);
    EXPECT_FALSE(CGameDataMaster::Get(h));
    EXPECT_TRUE(Info(1)->GetLoadedList(0).empty());
    // Read again, into the slot just freed.
    EXPECT_EQ(CGameDataMaster::Load(Lucid(1), 10, 0), h);
    EXPECT_EQ(Info(1)->GetLoadedList(0).size(), 1u);
    EXPECT_NE(k, h);

    EXPECT_EQ(CGameDataMaster::Toss(k), 0);
    // Toss returns 0 on success and 1 on failure. The count is taken just before the second toss
    // of the same handle, to show that it adds exactly one report.
    const U32 before = Reports();
    EXPECT_EQ(CGameDataMaster::Toss(k), 1);
    EXPECT_EQ(Reports(), before + 1);
    EXPECT_EQ(CErrorLog::GetLast(), std::string(TossWhere) + "The QGEID requested is invalid.");
}

TEST_F(Registry, TossLeavesHoldersTheirObject)
{
    const QGEID h = CGameDataMaster::Load(Lucid(1), 10, 0);
    const Sx<DEmbeddedAudio> held = CGameDataMaster::Get<DEmbeddedAudio>(h);
    ASSERT_EQ(CGameDataMaster::Toss(h), 0);
    // A count of 1 means the registry and the load list have let go of the object and the test is
    // its sole owner, so its bytes stay readable after the toss.
    EXPECT_EQ(held.Count(), 1);
    EXPECT_EQ(held->GetBytes()->size(), 3u);
}

TEST_F(Registry, TossOfDataWhoseRecordWasRemoved)
{
    const QGEID h = CGameDataMaster::Load(Lucid(1), 10, 0);
    // The index has to be read now: once Poll has dropped the record there is nothing left to ask,
    // yet the expected message names it.
    const S32 index = Info(1)->GetIndex();
    folder.Remove("sfx/a.qas");
    CFileInfoManager::Poll();
    EXPECT_EQ(CGameDataMaster::Toss(h), 1);
    EXPECT_EQ(CErrorLog::GetLast(), std::string(TossWhere) + "Couldn't get the info for the file $" +
                                         IntToHexText(U32(index), 8) + ".");
    // The refused toss changes nothing, so the object is still reachable through its handle.
    EXPECT_TRUE(CGameDataMaster::Get(h));
}

TEST_F(Registry, RaisedGenerationReadsTheFileAgain)
{
    const QGEID first = CGameDataMaster::Load(Lucid(1), 10, 0);
    // The object loaded above was recorded at a lower generation than 3, so the next load may not
    // share it and reads the file again.
    Info(1)->RaiseGeneration(3);
    const QGEID second = CGameDataMaster::Load(Lucid(1), 10, 0);
    EXPECT_NE(second, first);
    const auto& list = Info(1)->GetLoadedList(0);
    // The older entry stays in the list beside the new one, since its handle has not been tossed.
    // The later load must pick the entry whose generation matches, here the second.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].generation, 3u);
    EXPECT_EQ(CGameDataMaster::Load(Lucid(1), 10, 0), second);

    // A first load into another table remembers the raised generation: the next is shared.
    const QGEID third = CGameDataMaster::Load(Lucid(1), 10, 1);
    EXPECT_EQ(CGameDataMaster::Load(Lucid(1), 10, 1), third);
    EXPECT_EQ(Info(1)->GetLoadedList(1).size(), 1u);
}

// One refused load: the arguments, and the message expected after the LoadWhere prefix.
struct LoadFailure
{
    const char* label;
    LUCID id;
    U32 type;
    INT table;
    std::string message;
};

TEST_F(Registry, FailedLoadsReportAndLeaveNoTrace)
{
    // The type is reported as two hex digits, so 19 appears as $13 (16 + 3). Tables run from 0 to
    // 3, and the last two rows step just outside on either side.
    const LoadFailure cases[] = {
        {"not catalogued", Lucid(99), 10, 0, LUCIDToText(Lucid(99)) + "\nThe data does not exist (or has been Wipe()'d)."},
        {"a level asked of an audio file", Lucid(1), 3, 0, "The file type does not match the expected file type to load."},
        {"no handler for qph", Lucid(3), 7, 0, "Unhandled Filetype $07."},
        {"no handler for qdt", Lucid(4), 19, 0, "Unhandled Filetype $13."},
        {"table out of range", Lucid(1), 10, 4, "The data table requested is invalid."},
        {"negative table", Lucid(1), 10, -1, "The data table requested is invalid."},
    };
    for (const LoadFailure& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CGameDataMaster::Load(c.id, c.type, c.table), NoQGEID);
        EXPECT_EQ(CErrorLog::GetLast(), LoadWhere + c.message);
    }
    // The cases with a wrong type or table name Lucid(1), a good file, so its four lists show that
    // a refused load records nothing.
    for (U32 t = 0; t < 4; ++t)
        EXPECT_TRUE(Info(1)->GetLoadedList(t).empty());
    // The path overload reports under its own signature and names the path where the other names
    // the LUCID.
    EXPECT_EQ(CGameDataMaster::Load(checked_string("nowhere.qas"), 10, 0), NoQGEID);
    EXPECT_EQ(CErrorLog::GetLast(), "static QGEID CGameDataMaster::Load(checked_string, U32, INT):\r\n"
                                    "nowhere.qas\nThe data does not exist (or has been Wipe()'d).");
}

TEST_F(Registry, CorruptFileGivesTheHandlersReportThenTheRegistrys)
{
    Bytes bytes = GameFile(Spec(10, Lucid(5), {Chunk(1, Blob({7}))}));
    // The bit is flipped after GameFile has compared the bytes with the byte builder; done
    // earlier, it would fail that check instead of the load.
    bytes[64 + 100] ^= 0x40;
    const std::string bad = folder.Write("bad.qas", bytes);
    CFileInfoManager::Poll();
    // Counted after Poll, so the two reports expected below come from the load alone: first the
    // handler's, then the registry's, which is the one GetLast returns.
    const U32 before = Reports();
    EXPECT_EQ(CGameDataMaster::Load(Lucid(5), 10, 0), NoQGEID);
    EXPECT_EQ(Reports(), before + 2);
    EXPECT_EQ(CErrorLog::GetLast(), std::string(LoadWhere) + "There was a problem loading the file.");
    EXPECT_TRUE(Info(5)->GetLoadedList(0).empty());
}

TEST_F(Registry, RefusedTypesFailTheLoadWithTheirMessage)
{
    struct Row
    {
        U32 type;
        const char* message;
    };
    const Row rows[] = {
        {0, "Trying to load a QLM file in QUILM Game Engine is prohibited."},
        {1, "QUILM Game Engine does not use the GameData CQL loader."},
        {21, "Trying to load clipboard files in QUILM Game Engine is prohibited."},
        {22, "Trying to load clipboard files in QUILM Game Engine is prohibited."},
        {23, "Trying to load clipboard files in QUILM Game Engine is prohibited."},
        {26, "Trying to load clipboard files in QUILM Game Engine is prohibited."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // Seeds from 100 to 126 fit a U08 and stay clear of the fixture's 1 to 4, so no file here
        // replaces one of those.
        const U08 seed = U08(100 + row.type);
        // The name has no extension, so the type the load is checked against comes from the file's
        // contents.
        folder.Write("refused" + std::to_string(row.type), GameFile(Spec(row.type, Lucid(seed))));
        CFileInfoManager::Poll();
        EXPECT_EQ(CGameDataMaster::Load(Lucid(seed), row.type, 0), NoQGEID);
        // The last report is the refusal itself, not the general message about a problem loading
        // the file.
        EXPECT_EQ(CErrorLog::GetLast(), LoadWhere + std::string(row.message));
    }
}

TEST_F(Registry, RefusalsOfEveryWrite)
{
    // Refusal shows as 1 from the BIT functions and as an all-zero LUCID from both forms of Copy.
    EXPECT_EQ(CGameDataMaster::Save(0, 0), 1);
    EXPECT_EQ(CErrorLog::GetLast(), "static BIT CGameDataMaster::Save(QGEID, BIT):\r\nSaving game files is not allowed.");
    EXPECT_EQ(CGameDataMaster::Move(Lucid(1), "x"), 1);
    EXPECT_EQ(CErrorLog::GetLast(), "static BIT CGameDataMaster::Move(LUCID, checked_string):\r\nMoving game files is not allowed.");
    EXPECT_EQ(CGameDataMaster::Wipe(Lucid(1)), 1);
    EXPECT_EQ(CErrorLog::GetLast(), "static BIT CGameDataMaster::Wipe(LUCID):\r\nMoving game files is not allowed.");
    EXPECT_EQ(CGameDataMaster::Copy(Lucid(1), "x"), LUCID{});
    EXPECT_EQ(CErrorLog::GetLast(), "static LUCID CGameDataMaster::Copy(LUCID, checked_string):\r\nCopying game files is not allowed.");
    EXPECT_EQ(CGameDataMaster::Copy(Lucid(1)), LUCID{});
    EXPECT_EQ(CErrorLog::GetLast(), "static LUCID CGameDataMaster::Copy(LUCID):\r\nCopying game files is not allowed.");
    // The error results alone would not prove that nothing was touched, so the file is also
    // checked on disk: still at its path and as long as a newly built copy.
    EXPECT_TRUE(std::filesystem::exists(audio));
    EXPECT_EQ(std::filesystem::file_size(audio), GameFile(Spec(10, Lucid(1), {Chunk(1, Blob({1, 2, 3}))})).size());
}

// A handler whose Make builds an object, standing in for the object-engine handler.
class BuildingHandler final : public IQuilmFileHandler
{
public:
    // The argument becomes the byte count of the object, which lets the test see that Make passed
    // it through: 2 gives two bytes.
    Sx<IGameData> Make(const Sx<CFileInfo>& info, INT argument) override
    {
        DQxzFormat* made = SITE_NEW DQxzFormat();
        made->SetId(info->GetIndex());
        made->SetBytes(Bytes(std::size_t(argument), 0));
        return Sx<IGameData>(made);
    }
    // Returns nothing, so when a later Load of the made LUCID succeeds, the object must have come
    // from the load list and not from this handler.
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

TEST_F(Registry, MakeAddsAnInMemoryRecordAndObject)
{
    // Type 9 goes to the test handler and other types fall through to the usual one. The source is
    // shared by the whole program, so the base TearDown resets it.
    CGameDataMaster::SetHandlerSource([](U32 type) {
        return type == 9 ? Sx<IQuilmFileHandler>(SITE_NEW BuildingHandler()) : CGameDataMaster::MakeHandler(type);
    });
    const QGEID h = CGameDataMaster::Make("_default.qlo", 9, 0, 2, Lucid(50));
    ASSERT_NE(h, NoQGEID);
    const Sx<CFileInfo> info = Info(50);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->IsMemoryOnly());
    ASSERT_EQ(info->GetLoadedList(0).size(), 1u);
    EXPECT_EQ(info->GetLoadedList(0)[0].handle, h);
    EXPECT_EQ(info->GetLoadedList(0)[0].generation, 0u);
    EXPECT_EQ(CGameDataMaster::Get<DQxzFormat>(h)->GetBytes()->size(), 2u);
    // Loading its LUCID as its type finds the made object.
    EXPECT_EQ(CGameDataMaster::Load(Lucid(50), 9, 0), h);
    // A toss of made data works like any other.
    EXPECT_EQ(CGameDataMaster::Toss(h), 0);
}

TEST_F(Registry, MakeFailures)
{
    // Read before the call, because the expected message is built from this count, written as
    // eight hex digits.
    const S32 size = CFileInfoManager::Count();
    EXPECT_EQ(CGameDataMaster::Make("again.qas", 10, 0, 0, Lucid(1)), NoQGEID);
    EXPECT_EQ(CErrorLog::GetLast(), std::string(MakeWhere) + "Couldn't get the info for the file $" +
                                         IntToHexText(U32(size), 8) + ".");

    // Type 7 fails for want of a handler. The type 10 case below does have one, but it builds
    // nothing, hence the different message.
    EXPECT_EQ(CGameDataMaster::Make("level.qlv", 7, 0, 0, Lucid(51)), NoQGEID);
    EXPECT_EQ(CErrorLog::GetLast(), std::string(MakeWhere) + "Unhandled Filetype $07.");

    EXPECT_EQ(CGameDataMaster::Make("sound.qas", 10, 0, 0, Lucid(52)), NoQGEID);
    EXPECT_EQ(CErrorLog::GetLast(), std::string(MakeWhere) + "There was a problem building the file.");
    // The in-memory record stays behind.
    ASSERT_TRUE(Info(52));
    EXPECT_TRUE(Info(52)->IsMemoryOnly());
    EXPECT_TRUE(Info(52)->GetLoadedList(0).empty());
}

TEST_F(Registry, ARecordThatChangesTypeIsNotAnsweredWithTheOldObject)
{
    const QGEID old = CGameDataMaster::Load(Lucid(2), 25, 0);
    ASSERT_NE(old, NoQGEID);
    // The same LUCID turns up later as another type of file.
    SContainerSpec spec = Spec(10, Lucid(2), {Chunk(1, Blob({8, 8}))}, 2);
    // The spec's time of 2 is later than the fixture's default of 1, so this file takes over the
    // record of Lucid(2).
    folder.Write("c/newer.qas", GameFile(spec));
    CFileInfoManager::Poll();
    ASSERT_EQ(Info(2)->GetType(), 10u);
    const QGEID fresh = CGameDataMaster::Load(Lucid(2), 10, 0);
    ASSERT_NE(fresh, NoQGEID);
    // The LUCID and the table are the same as in the first load. A match on those two alone would
    // hand the type 25 object to a caller expecting audio.
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(CGameDataMaster::Get<DEmbeddedAudio>(fresh));
}
} // namespace

namespace
{
// Sprites of four 64 x 64 frames each, and a budget with room for two of them beside what is held
// already: idle ones are let go for a third and read again when next asked for.
class ShortMemory : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CGameDataMaster::Init();
        const std::vector<Bytes> frames(4, pngbomb::Blob(pngbomb::Png(64, 64)));
        // Seeds 10, 11 and 12 become three files of equal size, one more than the budget set below
        // can hold at once.
        for (U08 seed = 10; seed < 13; ++seed)
            folder.Write("s" + std::to_string(seed) + ".qpx",
                         WriteContainerFile(levelbuilder::EncodedSpriteSpec(4, Lucid(seed), frames)));
        Scan();
        // The same sprite held in memory, as the program's own fonts are.
        inMemory = WriteContainerFile(levelbuilder::EncodedSpriteSpec(4, Lucid(13), frames));
        // The bytes are passed by pointer and belong to the fixture, so they stay in place until
        // after TearDown.
        ASSERT_TRUE(CFileInfoManager::ScanFile_("memory/s13.qpx", inMemory.data(), U32(inMemory.size())));
        // The probe goes into table 1, leaving table 0 untouched for the tests, and is tossed once
        // measured.
        const QGEID probe = CGameDataMaster::Load(Lucid(10), 4, 1);
        // The total in use stands for the size of one sprite, so it has to be read while the probe
        // is still loaded.
        spriteBytes = GameMemoryBudget::Used();
        (void)CGameDataMaster::Toss(probe);
        // With nothing else held and a sprite of size S, the limit is 2.5 S: two sprites take 2 S
        // and fit, a third would need 3 S and does not.
        GameMemoryBudget::SetLimit(GameMemoryBudget::Used() + 2 * spriteBytes + spriteBytes / 2);
    }
    void TearDown() override
    {
        // The registry is emptied first, while the small limit still holds. The limit is global,
        // so without the reset below it would carry over into later tests.
        CatalogueTest::TearDown();
        GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
    }
    static QGEID Sprite(U08 seed) { return CGameDataMaster::Load(Lucid(seed), 4, 0); }

    U64 spriteBytes = 0;
    Bytes inMemory;
};

TEST_F(ShortMemory, AnIdleSpriteGoesForANewOneAndIsReadAgainFromItsFile)
{
    const QGEID a = Sprite(10);
    (void)CGameDataMaster::Get(a);
    const QGEID b = Sprite(11);
    ASSERT_NE(a, NoQGEID);
    ASSERT_NE(b, NoQGEID);
    // Starts a new frame, so that a and b no longer count as asked for in the current one; a
    // sprite that does may not be let go.
    CGameDataMaster::MarkFrame();
    const QGEID c = Sprite(12);
    ASSERT_NE(c, NoQGEID) << "the longest idle sprite made room";
    // Both are idle, but a was loaded first and so goes first. One sprite is enough to make room,
    // and b stays.
    EXPECT_TRUE(CGameDataMaster::IsDormant(a));
    EXPECT_FALSE(CGameDataMaster::IsDormant(b));
    EXPECT_LE(GameMemoryBudget::Used(), GameMemoryBudget::Limit());
    // The same handle and load record; the sprite read again as it was written.
    EXPECT_EQ(Sprite(10), a);
    // From here b was last asked for two frames ago and c one frame ago, which settles that b
    // makes room for a.
    CGameDataMaster::MarkFrame();
    const Sx<DSprite> again = CGameDataMaster::Get<DSprite>(a);
    ASSERT_TRUE(again);
    EXPECT_FALSE(CGameDataMaster::IsDormant(a));
    // Letting go and reading again is hidden from the load list: still one entry, with no second
    // one for the new read.
    EXPECT_EQ(CFileInfoManager::GetInfo(again->GetId())->GetLoadedList(0).size(), 1u);
    ASSERT_EQ(again->GetAnimationCount(), 1u);
    ASSERT_EQ(again->GetAnimation(0)->GetFrameCount(), 4u);
    for (U32 f = 0; f < 4; ++f) {
        const BITMAP* bitmap = again->GetFrame(0, S32(f))->GetBitmap();
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->w, 64);
        EXPECT_EQ(bitmap->h, 64);
    }
    EXPECT_TRUE(CGameDataMaster::IsDormant(b)) << "b was the longest idle then";
    // A let-go sprite is tossed without being read again.
    EXPECT_EQ(CGameDataMaster::Toss(b), 0);
    // Dormant means let go but still registered. After the toss the handle names nothing, so it is
    // not dormant and Get does not bring the sprite back.
    EXPECT_FALSE(CGameDataMaster::IsDormant(b));
    EXPECT_FALSE(CGameDataMaster::Get(b));
}

// A sprite in use stays, however it is used, and so does one of the program's own held in memory;
// the load that would need its room is refused.
TEST_F(ShortMemory, ASpriteInUseOrOfTheProgramStays)
{
    // The first three uses hold a pointer, the fourth is a Get in the current frame, and the last
    // depends on where the sprite's bytes came from.
    for (const char* use : {"held", "its animation held", "one of its frames held", "asked for this frame",
                            "the program's own"}) {
        SCOPED_TRACE(use);
        const std::string how = use;
        const QGEID a = Sprite(how == "the program's own" ? 13 : 10), b = Sprite(11);
        const Sx<DSprite> sprite = how == "held" ? CGameDataMaster::Get<DSprite>(a) : Sx<DSprite>();
        // The temporary sprite pointer is gone after this statement, so just the animation is
        // held. The registry has to notice a use inside the sprite, not merely a reference to the
        // sprite itself.
        const Sx<DAnimation> animation =
            how == "its animation held" ? CGameDataMaster::Get<DSprite>(a)->GetAnimation(0) : Sx<DAnimation>();
        const Sx<DGraphic> frame = how == "one of its frames held" ? CGameDataMaster::Get<DSprite>(a)->GetFrame(0, 2)
                                                                   : Sx<DGraphic>();
        // The loads now belong to an earlier frame, and the Get that follows protects b in this
        // one. That leaves a as the one candidate, kept solely by the use under test.
        CGameDataMaster::MarkFrame();
        (void)CGameDataMaster::Get(b);
        if (how == "asked for this frame")
            (void)CGameDataMaster::Get(a);
        // Nothing can be let go, so the third load is refused and the budget is not exceeded.
        EXPECT_EQ(Sprite(12), NoQGEID);
        EXPECT_FALSE(CGameDataMaster::IsDormant(a));
        EXPECT_FALSE(CGameDataMaster::IsDormant(b));
        EXPECT_LE(GameMemoryBudget::Used(), GameMemoryBudget::Limit());
        // Both are tossed so the next pass starts with room. A pointer still held keeps its part
        // alive until the pass ends, which is before the next loads.
        EXPECT_EQ(CGameDataMaster::Toss(a), 0);
        EXPECT_EQ(CGameDataMaster::Toss(b), 0);
    }
}
} // namespace
