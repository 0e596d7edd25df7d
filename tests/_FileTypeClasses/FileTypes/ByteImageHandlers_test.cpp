// The byte-image handlers (qas, qli, qsx, qlo) and the audio plug-in handler on generated
// containers, loose and inside bundles; SavePlugins on a scratch folder; the type table.
#include "_FileTypeClasses/GameFileFixtures.h"

#include "_DataClasses/DAudioPlugin.h"
#include "_DataClasses/DEmbeddedAudio.h"
#include "_DataClasses/DQxzFormat.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"
#include "_InstanceClasses/CLevelObjectEngine.h"
#include "Support/Failure.h"

using namespace fixtures;

namespace
{
class Handlers : public CatalogueTest
{
protected:
    // Writes the file, catalogues it and loads it into table 0.
    QGEID LoadFile(const std::string& name, const SContainerSpec& spec)
    {
        // The order matters: the load finds the file by its identity in the catalogue, so the scan
        // has to follow the write. A failed load comes back as NoQGEID.
        folder.Write(name, GameFile(spec));
        Scan();
        return CGameDataMaster::Load(spec.id, spec.type, 0);
    }
};

// `type` goes into both the container and the load call, `name` is the tail of the file name after
// the seed, and `handler` only labels the failure trace.
struct ByteImageType
{
    U32 type;
    const char* name;
    const char* handler;
};

constexpr ByteImageType ByteImageTypes[] = {
    {10, "x.qas", "CQasHandler"},
    {25, "x.qli", "CQliHandler"},
    {24, "x.qsx", "CQsxHandler"},
    {9, "x.qlo", "CQloHandler"},
};

// The stored bytes of the object behind h, whatever its byte-image class; an object engine's
// library image.
const std::vector<U08>* BytesOf(QGEID h)
{
    // The result points into the object, and the local Sx is gone on return, so the bytes last
    // only as long as the table keeps the object loaded.
    if (const Sx<BLevelObjectEngine> engine = CGameDataMaster::Get<BLevelObjectEngine>(h))
        return &engine->GetImage();
    const Sx<DByteImage> image = CGameDataMaster::Get<DByteImage>(h);
    // Null when the handle holds neither class; callers that may meet this check before they
    // dereference.
    return image ? image->GetBytes() : nullptr;
}

struct BlobCase
{
    const char* label;
    std::vector<SChunkSpec> chunks;
    Bytes expected;
};

// Each load yields an object even when there is nothing to keep: without a chunk 1 the image is
// empty, not missing. With several, the last one replaces the earlier bytes.
TEST_F(Handlers, ByteImagesKeepTheLastChunkOneBlob)
{
    const BlobCase cases[] = {
        {"empty blob", {Chunk(1, Blob({}))}, {}},
        {"the second blob counts", {Chunk(1, Blob({1, 2, 3})), Chunk(1, Blob({4, 5}))}, {4, 5}},
        {"other chunk skipped by its length", {Chunk(2, {9, 9, 9, 9, 9}), Chunk(1, Blob({6}))}, {6}},
        {"no chunk 1", {Chunk(7, {1})}, {}},
    };
    // Raised before each use, so four types by four cases give identities 1 to 16 and files
    // `1x.qas` to `16x.qlo`. They share one folder and catalogue, so neither may repeat.
    U08 seed = 0;
    for (const ByteImageType& t : ByteImageTypes)
        for (const BlobCase& c : cases) {
            SCOPED_TRACE(std::string(t.handler) + ": " + c.label);
            SContainerSpec spec = Spec(t.type, Lucid(++seed), c.chunks);
            // The container's first text is what the catalogue record later returns from GetName.
            spec.texts[0] = "named";
            const QGEID h = LoadFile(std::to_string(seed) + t.name, spec);
            ASSERT_NE(h, NoQGEID);
            ASSERT_NE(BytesOf(h), nullptr);
            EXPECT_EQ(*BytesOf(h), c.expected);
            const Sx<CFileInfo> info = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(spec.id));
            // A loaded object carries the index of its catalogue record as its id.
            EXPECT_EQ(CGameDataMaster::Get(h)->GetId(), info->GetIndex());
            EXPECT_EQ(info->GetName(), "named");
        }
}

// Get gives an empty pointer when the object is of another class, as the DQxzFormat request on the
// qlo shows, so a filled one proves which class the handler made.
TEST_F(Handlers, EachTypeMakesItsOwnDataClass)
{
    const QGEID qas = LoadFile("a.qas", Spec(10, Lucid(1), {Chunk(1, Blob({1}))}));
    const QGEID qli = LoadFile("a.qli", Spec(25, Lucid(2), {Chunk(1, Blob({1}))}));
    const QGEID qlo = LoadFile("a.qlo", Spec(9, Lucid(3), {Chunk(1, Blob({1}))}));
    EXPECT_TRUE(CGameDataMaster::Get<DEmbeddedAudio>(qas));
    EXPECT_TRUE(CGameDataMaster::Get<DQxzFormat>(qli));
    EXPECT_TRUE(CGameDataMaster::Get<BLevelObjectEngine>(qlo));
    EXPECT_FALSE(CGameDataMaster::Get<DQxzFormat>(qlo));
    EXPECT_FALSE(CGameDataMaster::Get<BLevelObjectEngine>(qlo)->IsBound()); // one byte is no library
}

TEST_F(Handlers, ByteImageInsideABundleReadsItsOwnRange)
{
    // The two entries differ in type, length and content, so bytes taken from the wrong range show
    // up. The second entry is loaded first, so its load cannot lean on the first having been read.
    const SContainerSpec first = Spec(10, Lucid(20), {Chunk(1, Blob({1, 1}))});
    const SContainerSpec second = Spec(24, Lucid(21), {Chunk(1, Blob({2, 2, 2}))});
    folder.Write("pack.cql", Bundle(Lucid(22), {{first, false}, {second, false}}));
    Scan();
    EXPECT_EQ(*BytesOf(CGameDataMaster::Load(Lucid(21), 24, 0)), (Bytes{2, 2, 2}));
    EXPECT_EQ(*BytesOf(CGameDataMaster::Load(Lucid(20), 10, 0)), (Bytes{1, 1}));
}

TEST_F(Handlers, ReadFailuresNameTheHandlerAndTheFile)
{
    // A blob claiming more bytes than the chunk stream holds.
    Bytes payload = Be32(1000);
    payload.push_back(1);
    // The first pass uses 41 with type 10, which is why the direct check after the loop asks for
    // Lucid(41) and expects CQasHandler in the text.
    U08 seed = 40;
    for (const ByteImageType& t : ByteImageTypes) {
        SCOPED_TRACE(t.handler);
        const SContainerSpec spec = Spec(t.type, Lucid(++seed), {Chunk(1, payload)});
        const std::string path = folder.Write(std::to_string(seed) + t.name, GameFile(spec));
        Scan();
        const U32 before = Reports();
        EXPECT_EQ(CGameDataMaster::Load(spec.id, t.type, 0), NoQGEID);
        // One failed load logs twice: the handler's own report and one more from the
        // CGameDataMaster::Load around it.
        EXPECT_EQ(Reports(), before + 2);
        // A failed load must leave no handle behind in the record's list for table 0.
        EXPECT_TRUE(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(spec.id))->GetLoadedList(0).empty());
    }
    // The handler's report, seen alone through a handler made directly.
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(41)));
    EXPECT_FALSE(CGameDataMaster::MakeHandler(10)->Load(info, 0));
    EXPECT_EQ(CErrorLog::GetLast(), "virtual Sx<IGameData> CQasHandler::Load(Sx<CFileInfo>, INT):\r\nIn file \"" +
                                        info->GetPath() + "\":\r\n\r\nTrying to read past end of file!!");
}

TEST_F(Handlers, DigestMismatchAndVanishedFile)
{
    Bytes bytes = GameFile(Spec(25, Lucid(60), {Chunk(1, Blob({1}))}));
    // One flipped bit keeps the length and the header, so the scan still catalogues the file and
    // the mismatch comes up only when the handler loads it.
    bytes.back() ^= 1;
    const std::string path = folder.Write("bad.qli", bytes);
    const std::string gone = folder.Write("gone.qli", GameFile(Spec(25, Lucid(61))));
    Scan();
    // The same handler serves both loads, so the second also shows that a failed load does not
    // spoil it for the next file.
    const Sx<IQuilmFileHandler> handler = CGameDataMaster::MakeHandler(25);
    EXPECT_FALSE(handler->Load(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(60))), 0));
    EXPECT_EQ(CErrorLog::GetLast(), "virtual Sx<IGameData> CQliHandler::Load(Sx<CFileInfo>, INT):\r\nIn file \"" + path +
                                        "\":\r\n\r\nError: SHA256 checksum doesn't match saved value. The file is corrupt!!");
    // Removed after the scan, so the catalogue still has a record whose path leads nowhere.
    folder.Remove("gone.qli");
    EXPECT_FALSE(handler->Load(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(61))), 0));
    // The path appears twice, once from the handler and once from the failed open. Only this part
    // is compared; text around it is left free.
    EXPECT_NE(CErrorLog::GetLast().find("In file \"" + gone + "\":\r\n\r\nCould not open \"" + gone + "\""),
              std::string::npos)
        << CErrorLog::GetLast();
}

// ---- Audio plug-in files ------------------------------------------------------------

Bytes PluginRecords(S32 count, const std::vector<std::pair<Bytes, std::string>>& records)
{
    // The count is written as given and not taken from `records`, so a test can state a count that
    // disagrees with what follows: zero, negative, or 2 with a single record.
    Bytes out = Be32(U32(count));
    for (const auto& [image, name] : records) {
        const Bytes blob = Blob(image);
        out.insert(out.end(), blob.begin(), blob.end());
        out.insert(out.end(), name.begin(), name.end());
        // The name ends at this zero byte, while the image before it carries its own length.
        out.push_back(0);
    }
    return out;
}

TEST_F(Handlers, AudioPluginChunks)
{
    struct Case
    {
        const char* label;
        std::vector<SChunkSpec> chunks;
        std::vector<std::string> names;
    };
    // A negative count reads as no records, not as 2147483648 of them. Records of a second chunk 1
    // are added after those of the first, unlike the byte images, where the last chunk wins.
    const Case cases[] = {
        {"count 0", {Chunk(1, PluginRecords(0, {}))}, {}},
        {"negative count", {Chunk(1, PluginRecords(S32(0x80000000u), {}))}, {}},
        {"two chunks add up in order",
         {Chunk(1, PluginRecords(1, {{{1}, "a.so"}})), Chunk(1, PluginRecords(2, {{{2, 2}, "b.so"}, {{}, "c.so"}}))},
         {"a.so", "b.so", "c.so"}},
        {"only other chunks", {Chunk(5, {1, 2, 3}), Chunk(6, {})}, {}},
    };
    // The cases take identities 71 to 74, so the 73 loaded after the loop is the third one, with
    // two chunks.
    U08 seed = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SContainerSpec spec = Spec(11, Lucid(++seed), c.chunks);
        const QGEID h = LoadFile(std::to_string(seed) + ".qap", spec);
        const Sx<DAudioPlugin> plugins = CGameDataMaster::Get<DAudioPlugin>(h);
        ASSERT_TRUE(plugins);
        ASSERT_EQ(plugins->Count(), c.names.size());
        for (U32 i = 0; i < plugins->Count(); ++i)
            EXPECT_EQ(plugins->GetName(i), c.names[i]);
    }
    const Sx<DAudioPlugin> three = CGameDataMaster::Get<DAudioPlugin>(CGameDataMaster::Load(Lucid(73), 11, 0));
    // Indexes run on across chunks: 0 is the first chunk's only record, 1 and 2 come from the
    // second. An empty image still counts as a plug-in.
    EXPECT_EQ(three->GetImage(1), (Bytes{2, 2}));
    EXPECT_TRUE(three->GetImage(2).empty());
}

TEST_F(Handlers, AudioPluginRecordCutShortFails)
{
    // The count promises two records and one is there, so the second read meets the end of the
    // data. The whole load fails; the complete first record is not handed out.
    Bytes payload = PluginRecords(2, {{{1, 2}, "a.so"}});
    const QGEID h = LoadFile("cut.qap", Spec(11, Lucid(80), {Chunk(1, payload)}));
    EXPECT_EQ(h, NoQGEID);
}

TEST_F(Handlers, SavePluginsWritesPlainNamesOnly)
{
    DAudioPlugin plugins;
    plugins.AddPlugin({1, 2, 3}, "a");
    plugins.AddPlugin({}, "b");
    plugins.AddPlugin({6}, "../escape");
    plugins.AddPlugin({7}, "/abs");
    plugins.AddPlugin({8}, "..");
    plugins.AddPlugin({9}, "c");
    // The trailing slash is needed, as the checks below form file names by plain joining, such as
    // `out + "a"`.
    const std::string out = folder.Path("out/");
    std::filesystem::create_directories(out);
    const U32 before = Reports();
    // The result is a failure flag, not a count: three names are refused, yet it is 1. The
    // refusals do not stop the loop, since `c` comes after them and is still written.
    EXPECT_EQ(plugins.SavePlugins(out), 1);
    // One report for each of `../escape`, `/abs` and `..`.
    EXPECT_EQ(Reports(), before + 3);
    EXPECT_EQ(std::filesystem::file_size(out + "a"), 3u);
    EXPECT_EQ(std::filesystem::file_size(out + "b"), 0u);
    EXPECT_EQ(std::filesystem::file_size(out + "c"), 1u);
    // Joined to `out/`, `../escape` would land here, one level above the target folder.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("escape")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 3);

    DAudioPlugin good;
    good.AddPlugin({1}, "x");
    EXPECT_EQ(good.SavePlugins(out), 0);
    // A folder that does not exist: reported, and the writing stops.
    good.AddPlugin({2}, "y");
    // `x` is the first to fail, and the last report names it and not `y`, which shows that no
    // second write was tried.
    EXPECT_EQ(good.SavePlugins(folder.Path("missing/")), 1);
    EXPECT_EQ(CErrorLog::GetLast(), "BIT DAudioPlugin::SavePlugins(checked_string) const:\r\nCould not create \"" +
                                        folder.Path("missing/x") + "\".");
}

// ---- The type table -------------------------------------------------------------------

TEST(FileTypeTable, HandlersByTypeId)
{
    // 7 and 19 are gaps among the ids that have handlers; FileTypeCount is the first id past the
    // table.
    for (U32 type : {7u, 19u, FileTypeCount, 255u, 0xFFFFFFFFu})
        EXPECT_FALSE(CGameDataMaster::MakeHandler(type)) << type;
    for (U32 type : {0u, 1u, 8u, 9u, 10u, 11u, 20u, 21u, 22u, 23u, 24u, 25u, 26u})
        EXPECT_TRUE(CGameDataMaster::MakeHandler(type)) << type;
    EXPECT_EQ(FileTypeExtension(0), "qlm");
    EXPECT_EQ(FileTypeExtension(14), "qft");
    EXPECT_EQ(FileTypeExtension(26), "qxh");
    EXPECT_EQ(FileTypeExtension(FileTypeCount), "");
    // The round trip works only if no two types share an extension, as the lookup could give back
    // just one of them.
    for (U32 type = 0; type < FileTypeCount; ++type)
        EXPECT_EQ(FileTypeOfExtension(FileTypeExtension(type)), S32(type));
    // The lookup returns a signed number so that -1 can stand for an unknown extension, since 0 is
    // a real type.
    EXPECT_EQ(FileTypeOfExtension("png"), -1);
}

TEST(FileTypeTable, EveryHandlerRefusesToSaveAndOnlyQloMakes)
{
    EnsureAllegro();
    // A blank record with no file behind it is enough here, because neither refusing to save nor
    // making a new object needs one.
    const Sx<CFileInfo> info(SITE_NEW CFileInfo());
    for (U32 type : {0u, 1u, 9u, 10u, 11u, 21u, 24u, 25u, 26u}) {
        SCOPED_TRACE(type);
        const Sx<IQuilmFileHandler> handler = CGameDataMaster::MakeHandler(type);
        EXPECT_EQ(FailureOf([&] { (void)handler->Save(info, {}); }),
                  "Trying to save a file in QUILM Game Engine is prohibited.");
        // BIT turns the returned pointer into a truth value, so each listed type other than 9 has
        // to give an empty one.
        EXPECT_EQ(BIT(handler->Make(info, 1)), type == 9);
    }
    // A refusing handler throws before opening anything.
    EXPECT_EQ(FailureOf([&] { (void)CGameDataMaster::MakeHandler(22)->Load(info, 0); }),
              "Trying to load clipboard files in QUILM Game Engine is prohibited.");
}
} // namespace
