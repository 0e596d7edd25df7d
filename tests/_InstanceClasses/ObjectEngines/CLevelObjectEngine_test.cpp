// The object-engine host: plug-in libraries carried in generated qlo files and loaded through the
// catalogue, the built-in engines made by the registry, and the host's guards around both.
#include "ObjectEngineTest.h"

#include "ContainerWriter/LevelBuilder.h"
#include "Fwk/Config/CConfigManager.h"
#include "Fwk/GameCodeConsent.h"
#include "Main/Engine/CMain.h"
#include "_FileTypeClasses/FileTypes/CQloHandler.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace fixtures;
using namespace objectengines;

namespace
{
class ObjectEngineHost : public ObjectEngineTest
{
protected:
    // Writes a qlo file whose chunk 1 is the image, catalogues it and loads it into table 0.
    Sx<BLevelObjectEngine> LoadEngine(const Bytes& image, U08 seed)
    {
        const SContainerSpec spec = Spec(9, Lucid(seed), {Chunk(1, Blob(image))});
        folder.Write("engine" + std::to_string(seed) + ".qlo", GameFile(spec));
        Scan();
        const QGEID id = CGameDataMaster::Load(spec.id, 9, 0);
        EXPECT_NE(id, NoQGEID);
        return CGameDataMaster::Get<BLevelObjectEngine>(id);
    }

    // Messages the plug-in received, in order.
    std::vector<PluginLogEntry> Messages() const
    {
        std::vector<PluginLogEntry> out;
        for (U32 i = 0; i < pluginLog.count; ++i)
            if (pluginLog.entries[i].event == PluginMessage)
                out.push_back(pluginLog.entries[i]);
        return out;
    }
};

U64 Address(const void* block) { return U64(reinterpret_cast<std::uintptr_t>(block)); }

TEST_F(ObjectEngineHost, PluginIsBoundThroughTheCatalogueAndGetsEveryMessage)
{
    dispatcher.Answer(10, 1, [](const CValuePacket&, CValuePacket& r) { r.SetResultObjectId(77); });
    Sx<BLevelObjectEngine> engine = LoadEngine(PluginImage_full(), 1);
    ASSERT_TRUE(engine);
    ASSERT_TRUE(engine->IsBound());
    EXPECT_STREQ(engine->GetIdText(), "TEST_PLUGIN");
    EXPECT_STREQ(engine->GetEngineName(), "Test plug-in");
    EXPECT_EQ(engine->GetDataSize(), 4u); // registered 0

    // Init with both functions, then message 1 with the reset engine id.
    ASSERT_GE(pluginLog.count, 2u);
    EXPECT_EQ(pluginLog.entries[0].event, PluginInit);
    EXPECT_EQ(pluginLog.entries[0].words[0], 1u);
    const PluginLogEntry& bound = pluginLog.entries[1];
    EXPECT_EQ(bound.event, PluginMessage);
    EXPECT_EQ(bound.category, 1);
    EXPECT_EQ(bound.index, 1);
    EXPECT_EQ(bound.count, 1);
    EXPECT_EQ(bound.words[0], 4294967295u);

    void* slot = nullptr;
    void* other = nullptr;
    engine->SendCreated(slot);
    engine->SendCreated(other);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(Address(slot) >> 32, 0u) << "the test needs a block above 4 GiB";
    U32 filled;
    std::memcpy(&filled, slot, 4);
    EXPECT_EQ(filled, 0xA5A5A5A5u); // the plug-in wrote its whole 4-byte block
    engine->SendPass1(slot);
    engine->SendPass2(slot);
    engine->SendDraw(slot, 0.25);
    engine->SendCollision(slot, -3, 1.5, -2.5, 4, 5);
    engine->SendAdvance(slot);
    engine->SendMessage12(slot, 7.0);
    engine->SendPass3(slot);
    engine->SendMessage14(slot);
    engine->SendCopyData(slot, other);
    engine->SendSelect(slot);
    engine->SendDestroyed(slot);
    EXPECT_EQ(slot, nullptr);

    struct Row
    {
        U08 index;
        std::vector<U64> words;
    };
    const auto f = [](F64 v) { return std::bit_cast<U64>(v); };
    const std::vector<Row> expected = {
        {1, {4294967295u}},
        {3, {0}}, {4, {}}, // the first block, filled in below
        {3, {Address(other)}}, {4, {}},
        {3, {0}}, {7, {}},
        {3, {0}}, {8, {}},
        {3, {0}}, {9, {f(0.25)}},
        {3, {0}}, {10, {U64(-3), f(1.5), f(-2.5), 4, 5}},
        {3, {0}}, {11, {}},
        {3, {0}}, {12, {f(7.0)}},
        {3, {0}}, {13, {}},
        {3, {0}}, {14, {}},
        {3, {0}}, {5, {Address(other)}},
        {3, {0}},
        {3, {0}}, {6, {}},
    };
    const std::vector<PluginLogEntry> messages = Messages();
    ASSERT_EQ(messages.size(), expected.size());
    const U64 first = messages[1].words[0];
    EXPECT_NE(first >> 32, 0u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].category, 1);
        EXPECT_EQ(messages[i].index, expected[i].index);
        EXPECT_TRUE(messages[i].resultCleared);
        std::vector<U64> words = expected[i].words;
        if (expected[i].index == 3 && words[0] == 0)
            words[0] = first;
        ASSERT_EQ(messages[i].count, words.size());
        for (size_t k = 0; k < words.size(); ++k)
            EXPECT_EQ(messages[i].words[k], words[k]) << k;
    }

    // Pass 1 called back through the caller: object_get_id, answered by the dispatcher.
    ASSERT_EQ(dispatcher.calls.size(), 1u);
    EXPECT_EQ(dispatcher.calls[0].category, 10);
    EXPECT_EQ(dispatcher.calls[0].index, 1);
    BIT sawCallback = false;
    for (U32 i = 0; i < pluginLog.count; ++i)
        if (pluginLog.entries[i].event == PluginCallback) {
            EXPECT_EQ(pluginLog.entries[i].words[0], 77u);
            sawCallback = true;
        }
    EXPECT_TRUE(sawCallback);
    engine->SendDestroyed(other);

    // Destruction: the exit function, then message 2, then nothing more.
    RebindElsewhere();
    CGameDataMaster::Exit();
    const U32 before = pluginLog.count;
    engine.Release();
    ASSERT_EQ(pluginLog.count, before + 2);
    EXPECT_EQ(pluginLog.entries[before].event, PluginExit);
    EXPECT_EQ(pluginLog.entries[before + 1].event, PluginMessage);
    EXPECT_EQ(pluginLog.entries[before + 1].index, 2);
}

TEST_F(ObjectEngineHost, RegistrationAfterInitHasNoEffect)
{
    Sx<BLevelObjectEngine> engine = LoadEngine(PluginImage_full(), 2);
    ASSERT_TRUE(engine->IsBound());
    CValuePacket late;
    engine->SendMessage_(late.Init(1, PluginRegisterLate));
    EXPECT_STREQ(engine->GetIdText(), "TEST_PLUGIN");
    EXPECT_EQ(engine->GetDataSize(), 4u);
    void* slot = nullptr;
    engine->SendCreated(slot);
    for (U32 i = 0; i < pluginLog.count; ++i)
        EXPECT_NE(pluginLog.entries[i].event, PluginLateHandler);
    EXPECT_EQ(Messages().back().index, 4);
    engine->SendDestroyed(slot);
}

TEST_F(ObjectEngineHost, LowerCaseExportsAreFound)
{
    Sx<BLevelObjectEngine> engine = LoadEngine(PluginImage_lower(), 3);
    ASSERT_TRUE(engine->IsBound());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].words[0], 4294967295u);
    RebindElsewhere();
    CGameDataMaster::Exit();
    const U32 before = pluginLog.count;
    engine.Release();
    EXPECT_EQ(pluginLog.count, before + 2); // the lower-case exit export too
}

TEST_F(ObjectEngineHost, ImagesThatDoNotBindStaySilent)
{
    Bytes windows = PluginImage_full();
    windows[0] = 'M';
    windows[1] = 'Z';
    struct Case
    {
        const char* label;
        Bytes image;
        U32 logLines;
        std::vector<U32> events; // what the plug-in saw
    };
    const Case cases[] = {
        {"empty image", {}, 0, {}},
        {"Windows image", windows, 1, {}},
        {"not a library", {'n', 'o', 't', ' ', 'E', 'L', 'F'}, 1, {}},
        {"no init export", PluginImage_noinit(), 1, {}},
        {"oversized data", PluginImage_huge(), 1, {PluginInit, PluginExit}},
        {"never registers", PluginImage_silent(), 0, {PluginInit}},
    };
    U08 seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pluginLog.count = 0;
        ::testing::internal::CaptureStderr();
        Sx<BLevelObjectEngine> engine = LoadEngine(c.image, ++seed);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(engine); // the load itself succeeds
        EXPECT_FALSE(engine->IsBound());
        EXPECT_EQ(U32(std::count(log.begin(), log.end(), '\n')), c.logLines) << log;
        if (c.logLines) {
            EXPECT_NE(log.find("engine" + std::to_string(seed) + ".qlo"), std::string::npos) << log;
        }
        void* slot = nullptr;
        engine->SendCreated(slot);
        engine->SendPass1(slot);
        engine->SendDestroyed(slot);
        RebindElsewhere();
        CGameDataMaster::Exit();
        engine.Release();
        std::vector<U32> events;
        for (U32 i = 0; i < pluginLog.count; ++i)
            events.push_back(pluginLog.entries[i].event);
        // The silent engine's exit still runs at destruction: its init did.
        std::vector<U32> expected = c.events;
        if (std::string(c.label) == "never registers")
            expected.push_back(PluginExit);
        EXPECT_EQ(events, expected);
    }
}

// The questions asked, and the answer the next one gets.
std::vector<std::string> questions;
S32 nextAnswer = 1;
S32 Answer(const std::string& text, const std::string&)
{
    questions.push_back(text);
    return nextAnswer;
}

TEST_F(ObjectEngineHost, AGamesOwnEngineRunsOnlyWithLeaveAskedOncePerFileAndContent)
{
    CConfigManager& settings = CMain::Settings();
    SetGameCodeQuestion_(&Answer);
    questions.clear();
    const std::string yes = LUCIDToText(Lucid(40)), no = LUCIDToText(Lucid(41)), headless = LUCIDToText(Lucid(42));
    for (const std::string& game : {yes, no, headless})
        (void)settings.SetString("GameCode", game, "");
    const std::string full = GameCodeFileOf("engine40.qlo", PluginImage_full()).digest;

    // Yes: the engine runs, and the same file of the game is not asked about again.
    SetGameCodeOwner(yes, "Yes Game", folder.Text());
    nextAnswer = 1;
    pluginLog.count = 0;
    Sx<BLevelObjectEngine> engine = LoadEngine(PluginImage_full(), 40);
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->IsBound());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("\"Yes Game\""), std::string::npos) << questions[0];
    EXPECT_NE(questions[0].find("engine40.qlo"), std::string::npos) << questions[0];
    ASSERT_EQ(full.size(), 64u);
    EXPECT_EQ(settings.GetString("GameCode", yes, ""), "1:" + full + ":engine40.qlo");
    engine.Release();
    CGameDataMaster::Exit();
    EXPECT_TRUE(LoadEngine(PluginImage_full(), 40)->IsBound());
    EXPECT_EQ(questions.size(), 1u);
    CGameDataMaster::Exit();

    // Another file, and the same file with other code (another game declaring this game's
    // LUCID brings either), are asked about again; each file keeps its own answer.
    nextAnswer = 0;
    EXPECT_FALSE(LoadEngine(PluginImage_full(), 43)->IsBound());
    EXPECT_EQ(questions.size(), 2u);
    CGameDataMaster::Exit();
    EXPECT_FALSE(LoadEngine(PluginImage_silent(), 40)->IsBound());
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_NE(questions[2].find("engine40.qlo"), std::string::npos) << questions[2];
    CGameDataMaster::Exit();
    const std::string silent = GameCodeFileOf("engine40.qlo", PluginImage_silent()).digest;
    EXPECT_EQ(settings.GetString("GameCode", yes, ""),
              "0:" + GameCodeFileOf("x", PluginImage_full()).digest + ":engine43.qlo/0:" + silent + ":engine40.qlo");
    // A stored answer of the old form names no file: it is asked about again.
    (void)settings.SetString("GameCode", yes, "1");
    nextAnswer = 1;
    EXPECT_TRUE(LoadEngine(PluginImage_full(), 40)->IsBound());
    EXPECT_EQ(questions.size(), 4u);
    CGameDataMaster::Exit();

    // No: the engine's code never runs, the usual line says so, and the file is not asked about again.
    SetGameCodeOwner(no, "No Game", folder.Text());
    nextAnswer = 0;
    pluginLog.count = 0;
    ::testing::internal::CaptureStderr();
    engine = LoadEngine(PluginImage_full(), 44);
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(engine);   // the file loads; its engine stays unbound
    EXPECT_FALSE(engine->IsBound());
    EXPECT_EQ(pluginLog.count, 0u);
    EXPECT_NE(log.find("engine44.qlo\" is program code of the game, which the user did not allow to run: it stays "
                       "unbound."),
              std::string::npos)
        << log;
    EXPECT_EQ(questions.size(), 5u);
    EXPECT_EQ(settings.GetString("GameCode", no, "").substr(0, 2), "0:");
    engine.Release();
    CGameDataMaster::Exit();
    nextAnswer = 1;
    EXPECT_FALSE(LoadEngine(PluginImage_full(), 44)->IsBound());
    EXPECT_EQ(questions.size(), 5u);
    CGameDataMaster::Exit();

    // No one to ask: the setting answers, yes when missing, and nothing is kept.
    SetGameCodeOwner(headless, "Headless Game", folder.Text());
    nextAnswer = -1;
    EXPECT_TRUE(LoadEngine(PluginImage_full(), 46)->IsBound());
    CGameDataMaster::Exit();
    (void)settings.SetS64("GameCode", "HeadlessAnswer", 0, 0);
    EXPECT_FALSE(LoadEngine(PluginImage_full(), 47)->IsBound());
    CGameDataMaster::Exit();
    EXPECT_EQ(settings.GetString("GameCode", headless, ""), "");
    (void)settings.SetS64("GameCode", "HeadlessAnswer", 1, 0);

    // Outside a game (the built-in engines, tools) nothing is asked.
    SetGameCodeOwner("", "");
    const std::size_t asked = questions.size();
    EXPECT_TRUE(LoadEngine(PluginImage_full(), 48)->IsBound());
    EXPECT_EQ(questions.size(), asked);
    SetGameCodeQuestion_(nullptr);
}

// Files are named by their path within the game's folder: two engines of one name in two folders
// are asked about once each over three starts, and an answer kept under the name alone (the
// former form) still answers for a file of that name and content.
TEST_F(ObjectEngineHost, EnginesOfOneNameInTwoFoldersAreAskedAboutOnceEach)
{
    CConfigManager& settings = CMain::Settings();
    SetGameCodeQuestion_(&Answer);
    questions.clear();
    const std::string game = LUCIDToText(Lucid(60));
    (void)settings.SetString("GameCode", game, "");
    SetGameCodeOwner(game, "Worlds", folder.Text());
    const SContainerSpec first = Spec(9, Lucid(61), {Chunk(1, Blob(PluginImage_full()))});
    const SContainerSpec second = Spec(9, Lucid(62), {Chunk(1, Blob(PluginImage_silent()))});
    folder.Write("World1/enemy.qlo", GameFile(first));
    folder.Write("World2/enemy.qlo", GameFile(second));
    nextAnswer = 1;
    for (int start = 0; start < 3; ++start) {
        Scan();
        for (const LUCID& id : {first.id, second.id})
            EXPECT_TRUE(CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(id, 9, 0))) << start;
        CGameDataMaster::Exit();
    }
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].find("World1/enemy.qlo"), std::string::npos) << questions[0];
    EXPECT_NE(questions[1].find("World2/enemy.qlo"), std::string::npos) << questions[1];
    const std::string full = GameCodeFileOf("x", PluginImage_full()).digest;
    const std::string silent = GameCodeFileOf("x", PluginImage_silent()).digest;
    EXPECT_EQ(settings.GetString("GameCode", game, ""),
              "1:" + full + ":World1\\enemy.qlo/1:" + silent + ":World2\\enemy.qlo");

    // The former form: the name alone. It answers for the file of that code, which is then kept
    // under its path; the other file is asked about.
    (void)settings.SetString("GameCode", game, "0:" + full + ":enemy.qlo");
    Scan();
    EXPECT_FALSE(CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(first.id, 9, 0))->IsBound());
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(settings.GetString("GameCode", game, ""),
              "0:" + full + ":enemy.qlo/0:" + full + ":World1\\enemy.qlo");
    EXPECT_TRUE(CGameDataMaster::Get<BLevelObjectEngine>(CGameDataMaster::Load(second.id, 9, 0)));
    EXPECT_EQ(questions.size(), 3u);
    CGameDataMaster::Exit();
    SetGameCodeOwner("", "");
    SetGameCodeQuestion_(nullptr);
}

TEST_F(ObjectEngineHost, ALevelLoadsWithoutAnEngineItsGameMayNotRun)
{
    SetGameCodeQuestion_(&Answer);
    questions.clear();
    const std::string game = LUCIDToText(Lucid(50));
    (void)CMain::Settings().SetString("GameCode", game, "");
    SetGameCodeOwner(game, "Level Game");
    nextAnswer = 0;
    const SContainerSpec engine = Spec(9, Lucid(51), {Chunk(1, Blob(PluginImage_full()))});
    folder.Write("engine51.qlo", GameFile(engine));
    levelbuilder::Object object;
    object.fields.orderKey = 1;
    object.engines[0] = engine.id;
    const SContainerSpec level = levelbuilder::LevelSpec(
        3, Lucid(52), {levelbuilder::Chunk(1, levelbuilder::HeaderPayload({}))},
        {{levelbuilder::Chunk(8, levelbuilder::ObjectPayload(object))}});
    folder.Write("level52.qlv", GameFile(level));
    Scan();
    pluginLog.count = 0;
    ::testing::internal::CaptureStderr();
    const Sx<BLevel> loaded = CGameDataMaster::Get<BLevel>(CGameDataMaster::Load(level.id, 3, 0));
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(pluginLog.count, 0u);   // not one call into the engine's code
    EXPECT_NE(log.find("engine51.qlo\" is program code of the game, which the user did not allow to run"), std::string::npos)
        << log;
    BIT found = false;
    for (U32 i = 0; i < loaded->GetLayerCount(); ++i)
        if (const auto* o = dynamic_cast<const BLevelObject*>(loaded->GetLayer(i).Get())) {
            found = true;
            ASSERT_TRUE(o->GetFirstEngine());
            EXPECT_FALSE(o->GetFirstEngine()->IsBound());
        }
    EXPECT_TRUE(found);
    SetGameCodeOwner("", "");
    SetGameCodeQuestion_(nullptr);
}

TEST_F(ObjectEngineHost, BlocksAreTheRegisteredSizeAndGuarded)
{
    Sx<BLevelObjectEngine> engine = MakeBuiltIn(0, 40);
    ASSERT_TRUE(engine->IsBound());
    EXPECT_EQ(engine->GetDataSize(), 8u);
    void* slot = nullptr;
    engine->SendCreated(slot);
    // Message 4 on a slot that holds a block: the old one is freed (LSan sees no leak).
    engine->SendCreated(slot);
    EXPECT_NE(slot, nullptr);
    // Message 5 from memory this engine did not hand out is never sent.
    U08 foreign[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memset(slot, 0x11, 8);
    engine->SendCopyData(slot, foreign);
    EXPECT_EQ(static_cast<U08*>(slot)[0], 0x11);
    void* other = nullptr;
    engine->SendCreated(other);
    std::memcpy(other, foreign, 8);
    engine->SendCopyData(slot, other);
    EXPECT_EQ(std::memcmp(slot, foreign, 8), 0);
    engine->SendDestroyed(other);
    engine->SendCopyData(slot, other); // freed: refused
    engine->SendDestroyed(slot);
    EXPECT_EQ(slot, nullptr);
}

// Many blocks made and freed in a random order, the table of blocks growing and closing up over
// the freed ones: every live block is still this engine's (its data is copied into another live
// one), and memory it never handed out is not.
TEST_F(ObjectEngineHost, BlocksStayKnownThroughManyMadeAndFreed)
{
    Sx<BLevelObjectEngine> engine = MakeBuiltIn(0, 40);
    ASSERT_TRUE(engine->IsBound());
    std::mt19937 random(107);
    std::vector<void*> slots(20000, nullptr);
    U08 foreign[8] = {};
    for (U32 round = 0; round < 60000; ++round) {
        void*& slot = slots[random() % slots.size()];
        if (!slot || random() % 3 == 0) {
            if (slot && random() % 2 == 0)
                engine->SendDestroyed(slot);
            else
                engine->SendCreated(slot);
            continue;
        }
        void* other = slots[random() % slots.size()];
        const U08 mark = U08(round);
        std::memset(slot, mark, 8);
        if (other && other != slot) {
            std::memset(other, U08(mark + 1), 8);
            engine->SendCopyData(other, slot);
            ASSERT_EQ(static_cast<U08*>(other)[7], mark) << round;
        }
        engine->SendCopyData(slot, foreign);
        ASSERT_EQ(static_cast<U08*>(slot)[0], mark) << round;
    }
    for (void*& slot : slots)
        if (slot)
            engine->SendDestroyed(slot);
}

TEST_F(ObjectEngineHost, MakeBindsBuiltInsByNumber)
{
    struct Case
    {
        const char* path;
        S32 number;
        const char* lucid;  // the text of the entry's LUCID
        const char* idText; // what the bound engine registered; none for an unbound one
    };
    const Case cases[] = {
        {"_base.qlo", 0, "QUILM_DefaultObjectEngine_000000", "QUILM_DefaultObjectEngine_000000"},
        {"_default.qlo", 1, "QUILM_DefaultObjectEngine_000001", "QUILM_DefaultObjectEngine_000001"},
        {"_physics.qlo", 2, "QUILM_DefaultObjectEngine_000002", "QUILM_DefaultObjectEngine_000002"},
        {"_seven.qlo", 7, "QUILM_DefaultObjectEngine_000007", "QUILM_DefaultObjectEngine_000000"},
        {"_none.qlo", -1, "QUILM_DefaultObjectEngine_00000z", nullptr},
    };
    CanThrowScope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const LUCID id = LUCIDFromText(c.lucid).Value();
        const QGEID handle = CGameDataMaster::Make(c.path, 9, 0, c.number, id);
        const Sx<BLevelObjectEngine> engine = CGameDataMaster::Get<BLevelObjectEngine>(handle);
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->IsBound(), c.idText != nullptr);
        if (c.idText) {
            EXPECT_STREQ(engine->GetIdText(), c.idText);
            EXPECT_STREQ(engine->GetEngineName(), "Default");
            EXPECT_EQ(engine->GetDataSize(), 8u);
        }
        // A level naming the LUCID gets the same engine from table 0.
        EXPECT_EQ(CGameDataMaster::Load(id, 9, 0), handle);
    }
}

TEST_F(ObjectEngineHost, EngineIdIsLookedUpOnceAndCached)
{
    CanThrowScope scope;
    const LUCID id = LUCIDFromText("QUILM_DefaultObjectEngine_000001").Value();
    const QGEID handle = CGameDataMaster::Make("_default.qlo", 9, 0, 1, id);
    ASSERT_NE(handle, NoQGEID);
    const Sx<BLevelObjectEngine> engine = CGameDataMaster::Get<BLevelObjectEngine>(handle);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->GetEngineId(), handle);
    // A later record of the entry does not change the cached id.
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(engine->GetId());
    info->GetLoadedList(0).push_back({handle + 1, true, 0});
    EXPECT_EQ(engine->GetEngineId(), handle);

    BLevelObjectEngine unlisted; // no catalogue entry: nothing to find, nothing cached
    EXPECT_EQ(unlisted.GetEngineId(), NoQGEID);
}

TEST_F(ObjectEngineHost, BuiltInsCallThroughTheDispatcherSetLater)
{
    const Sx<BLevelObjectEngine> engine = MakeBuiltIn(2, 60);
    dispatcher.Answer(10, 1, [](const CValuePacket&, CValuePacket& r) { r.SetResultObjectId(5); });
    dispatcher.Answer(10, 11, [](const CValuePacket&, CValuePacket& r) { r.SetResultInt(0); }); // physics disabled
    void* slot = nullptr;
    engine->SendCreated(slot);
    engine->SendPass1(slot);
    ASSERT_EQ(dispatcher.calls.size(), 2u);
    EXPECT_EQ(dispatcher.calls[1].index, 11);
    BLevelObjectEngine::SetEngineFunctionDispatcher(nullptr);
    engine->SendPass1(slot); // no dispatcher: the calls answer nothing
    EXPECT_EQ(dispatcher.calls.size(), 2u);
    engine->SendDestroyed(slot);
}
} // namespace
