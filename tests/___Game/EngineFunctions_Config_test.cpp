// The config and resources categories through the dispatcher: a script's configuration file in
// the "Saves" folder of a temporary program folder, its values and their round trips, the names
// that could lead out of the folder, and the file types and QGEIDs of the resources functions.
#include "EngineCall.h"

#include "Fwk/Config/CConfigManager.h"
#include "ContainerWriter/LevelBuilder.h"
#include "Support/TempFolder.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "___Game/CGameEngine.h"
#include "___Game/EngineFunctions_Config.h"

#include <bit>
#include <chrono>
#include <fstream>
#include <filesystem>

namespace lb = levelbuilder;
using namespace EngineTest;

namespace {

constexpr U16 Open = 0x0112, SaveFile = 0x0212, SetText = 0x0312, SetHex = 0x0412, SetInt = 0x0512, SetFlo = 0x0612,
              GetText = 0x0712, GetHex = 0x0812, GetInt = 0x0912, GetFlo = 0x0A12, Delete = 0x0B12, GetSetInt = 0x0C12;
constexpr U16 FileType = 0x010F, EngineId = 0x020F, LoadEngineId = 0x030F;
constexpr S64 Wide = (S64(1) << 32) + 7;

std::string S(const char* text) { return text; }

class ConfigFunctions : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        Forget();
        CGameEngine::Init(program.File(""));
        // Init makes the folder; the cases begin without it.
        std::filesystem::remove_all(program.File("Saves"));
    }
    void TearDown() override
    {
        CGameEngine::Shutdown();
        Forget();
        CatalogueTest::TearDown();
    }
    static void Forget()
    {
        CGameEngine::ScriptConfigStore().Clear();
        (void)CGameEngine::ScriptConfigStore().Load("");
    }
    static const std::string& OpenPath() { return CGameEngine::ScriptConfigStore().GetFileName(); }
    std::string Saves() const { return CGameEngine::SavesFolder(); }
    // Every file under the program folder, relative to it.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(program.Path()))
            if (!entry.is_directory())
                names.push_back(std::filesystem::relative(entry.path(), program.Path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder program{"quilm-program"};
};

TEST_F(ConfigFunctions, AFileOfTheGameInTheSavesFolder)
{
    EXPECT_EQ(Int(SaveFile), 0); // no file open
    EXPECT_EQ(Int(Open, {S("a/b/c.cfg")}), 1);
    EXPECT_TRUE(std::filesystem::is_directory(program.File("Saves")));
    EXPECT_EQ(OpenPath(), Saves() + "c.cfg");
    EXPECT_EQ(Int(SetInt, {S("S"), S("k"), Wide}), Wide);
    EXPECT_EQ(Int(SetHex, {S("S"), S("h"), Wide}), Wide);
    EXPECT_EQ(Flo(SetFlo, {S("S"), S("f"), 1.5}), 1.5);
    EXPECT_EQ(Text(SetText, {S("T"), S("t"), S("a=b")}), "a=b");
    EXPECT_EQ(Int(SaveFile), 0);
    EXPECT_EQ(program.Contents("Saves/c.cfg"),
              "[S]\r\nk = 7\r\nh = 0000000000000007\r\nf = 3FF8000000000000\r\n\r\n[T]\r\nt = a\\=b\r\n\r\n");

    // The open file opened again: nothing read, unsaved changes kept.
    EXPECT_EQ(Int(SetInt, {S("S"), S("k"), S64(8)}), 8);
    EXPECT_EQ(Int(Open, {S("c.cfg")}), 0);
    EXPECT_EQ(Int(GetInt, {S("S"), S("k"), S64(0)}), 8);
    // Another file replaces the contents; the first one comes back from disk.
    EXPECT_EQ(Int(Open, {S("other.cfg")}), 1);
    EXPECT_EQ(Int(GetInt, {S("S"), S("k"), S64(0)}), 8); // a missing file keeps what the store held
    EXPECT_EQ(Int(Open, {S("c.cfg")}), 0);
    EXPECT_EQ(Int(GetInt, {S("S"), S("k"), S64(-1)}), 7);
    EXPECT_EQ(Int(GetHex, {S("S"), S("h"), S64(-1)}), 7);
    EXPECT_EQ(Flo(GetFlo, {S("S"), S("f"), 0.0}), 1.5);
    EXPECT_EQ(Text(GetText, {S("T"), S("t"), S("")}), "a=b");
}

TEST_F(ConfigFunctions, GettersDefaultsAndDeletes)
{
    const struct
    {
        U16 id;
        S64 def, read;
    } defaults[] = {{GetInt, Wide, 7}, {GetInt, -1, -1}, {GetHex, Wide, Wide}, {GetSetInt, S64(1) << 40 | 9, 9}};
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.id);
        EXPECT_EQ(Int(d.id, {S("none"), S("k"), d.def}), d.read);
    }
    EXPECT_EQ(Flo(GetFlo, {S("none"), S("k"), -0.25}), -0.25);
    EXPECT_EQ(Text(GetText, {S("none"), S("t"), S("def")}), "def");
    // getset created its key with the default; a second call reads it.
    EXPECT_EQ(CGameEngine::ScriptConfigStore().GetValue("none", "k", 0), 9);
    EXPECT_EQ(Int(GetSetInt, {S("none"), S("k"), S64(3)}), 9);
    Do(Delete, {S("missing")});
    EXPECT_EQ(Int(GetInt, {S("none"), S("k"), S64(0)}), 9);
    Do(Delete, {S("none")});
    EXPECT_EQ(Int(GetInt, {S("none"), S("k"), S64(0)}), 0);
    // Empty section and key names are the store's defaults.
    (void)Text(SetText, {S(""), S(""), S("x")});
    EXPECT_EQ(Text(GetText, {S(""), S(""), S("")}), "x");
}

// Values equal to the store's internal "no value" patterns are values: set, saved and read back
// from the file they come back as stored, and getset keeps them.
TEST_F(ConfigFunctions, EveryValueComesBack)
{
    const S64 int32Min = S64(INT32_MIN);
    EXPECT_EQ(Int(Open, {S("v.cfg")}), 1);
    EXPECT_EQ(Int(SetInt, {S("S"), S("min"), int32Min}), int32Min);
    EXPECT_EQ(Flo(SetFlo, {S("S"), S("z"), -0.0}), 0.0);
    EXPECT_EQ(Int(SetInt, {S("S"), S("g"), int32Min}), int32Min);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "from the file");
        EXPECT_EQ(Int(GetInt, {S("S"), S("min"), S64(5)}), int32Min);
        EXPECT_EQ(std::bit_cast<U64>(Flo(GetFlo, {S("S"), S("z"), 2.5})), 0x8000000000000000ull);
        EXPECT_EQ(Int(GetSetInt, {S("S"), S("g"), S64(6)}), int32Min);
        EXPECT_EQ(Int(GetSetInt, {S("S"), S("g"), S64(6)}), int32Min);
        EXPECT_EQ(Int(SaveFile), 0);
        EXPECT_EQ(program.Contents("Saves/v.cfg"),
                  "[S]\r\nmin = -2147483648\r\nz = 8000000000000000\r\ng = -2147483648\r\n\r\n");
        Forget();
        EXPECT_EQ(Int(Open, {S("v.cfg")}), 0);
    }
}

TEST_F(ConfigFunctions, NamesKeepTheirFileNamePartOnly)
{
    const struct
    {
        const char* name;
        const char* lands;
    } rows[] = {{"../x", "x"}, {"a/../../x", "x"}, {"/etc/passwd", "passwd"}, {"C:\\x", "x"}, {"x\\..\\..\\y", "y"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Forget();
        const BIT there = std::filesystem::exists(program.File(std::string("Saves/") + r.lands));
        EXPECT_EQ(Int(Open, {S(r.name)}), there ? 0 : 1);
        EXPECT_EQ(OpenPath(), Saves() + r.lands);
        (void)Int(SetInt, {S("S"), S("k"), S64(1)});
        EXPECT_EQ(Int(SaveFile), 0);
        EXPECT_TRUE(std::filesystem::exists(program.File(std::string("Saves/") + r.lands)));
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"Saves/passwd", "Saves/x", "Saves/y"}));

    // No file name to keep: refused, the store and its path as they were, nothing made.
    std::filesystem::remove_all(program.File("Saves"));
    Forget();
    for (const char* name : {"..", ".", "a/", "", "x/.."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Int(Open, {S(name)}), 1);
        EXPECT_EQ(OpenPath(), "");
        EXPECT_FALSE(std::filesystem::exists(program.File("Saves")));
    }
    EXPECT_EQ(Int(Open, {S("kept.cfg")}), 1);
    (void)Int(SetInt, {S("S"), S("k"), S64(4)});
    EXPECT_EQ(Int(Open, {S("..")}), 1);
    EXPECT_EQ(OpenPath(), Saves() + "kept.cfg");
    EXPECT_EQ(Int(GetInt, {S("S"), S("k"), S64(0)}), 4);

    // A name longer than the file system takes: refused at the open or the save, or kept in the
    // folder; never anywhere else.
    Forget();
    const std::string longName(4000, 'n');
    const S64 opened = Int(Open, {longName});
    (void)Int(SetInt, {S("S"), S("k"), S64(1)});
    const S64 saved = Int(SaveFile);
    EXPECT_EQ(opened, 1);
    for (const std::string& file : Files())
        EXPECT_EQ(file.rfind("Saves/", 0), 0u) << file;
    if (saved == 0) {
        EXPECT_TRUE(std::filesystem::exists(program.File("Saves/" + longName)));
    }
}

TEST_F(ConfigFunctions, ThePathCheck)
{
    const std::string folder = "/p/Saves\\";
    const struct
    {
        std::string path;
        BIT inside;
    } rows[] = {{folder + "x", true},  {folder, false},          {folder + ".", false}, {folder + "..", false},
                {folder + "a/b", false}, {folder + "a\\b", false}, {"/p/Other\\x", false}, {"/p/Saves\\", false},
                {"x", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(LiesDirectlyIn(folder, r.path), r.inside);
    }
    EXPECT_FALSE(LiesDirectlyIn("", "x"));
    EXPECT_FALSE(LiesDirectlyIn("/p/Saves", "/p/Savesx"));
    EXPECT_EQ(ScriptConfigPath(folder, "q/..\\r"), folder + "r");
    EXPECT_EQ(ScriptConfigPath(folder, "q/.."), "");
    // A store bound elsewhere (a name set outside the functions) is not written.
    Forget();
    (void)CGameEngine::ScriptConfigStore().Load(program.File("outside.cfg"));
    (void)Int(SetInt, {S("S"), S("k"), S64(1)});
    EXPECT_EQ(Int(SaveFile), 1);
    EXPECT_FALSE(std::filesystem::exists(program.File("outside.cfg")));
}

TEST_F(ConfigFunctions, FileTypesAndEngineIds)
{
    const struct
    {
        const char* text;
        S64 type;
    } rows[] = {{"QLV", 3}, {"qxh", 26}, {"qlm", 0}, {"Qgs", 2}, {"qwm", 18}, {".qlv", 255}, {"", 255}, {"qlv ", 255}, {"a.qlv", 255}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Int(FileType, {S(r.text)}), r.type);
    }

    const SContainerSpec spec =
        lb::LevelSpec(3, fixtures::Lucid(4), {lb::Chunk(1, lb::HeaderPayload({})), lb::Chunk(16, lb::SettingsPayload({}))}, {});
    folder.Write("4.lvl", fixtures::GameFile(spec));
    Scan();
    const std::string lucid = LUCIDToText(spec.id);
    EXPECT_EQ(Int(EngineId, {lucid, S64(3)}), 4294967295);
    EXPECT_EQ(Int(EngineId, {LUCIDToText(fixtures::Lucid(5)), S64(3)}), 4294967295); // not in the catalogue
    const S64 loaded = Int(LoadEngineId, {lucid, S64(3) | (S64(1) << 40)});
    EXPECT_NE(loaded, 4294967295);
    EXPECT_EQ(loaded, S64(CGameDataMaster::Load(spec.id, 3, 0)));
    EXPECT_EQ(Int(EngineId, {lucid, S64(0)}), loaded);
    EXPECT_EQ(Int(LoadEngineId, {LUCIDToText(fixtures::Lucid(5)), S64(3)}), 4294967295);
}

} // namespace

// A game's settings cannot grow without bound: setters in a loop stop at the store's bound with
// one log line, and what is kept saves to a file the next start reads.
TEST_F(ConfigFunctions, SettersInALoopStopAtTheStoresBound)
{
    EXPECT_EQ(Int(Open, {S("grow.ini")}), 1);
    testing::internal::CaptureStderr();
    for (U64 i = 0; i < ScriptConfigMaxEntries + 1000; ++i)
        EXPECT_EQ(Int(SetInt, {"s" + std::to_string(i / 100), "k" + std::to_string(i), S64(i)}), S64(i));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "config_set_int: refused: the scripts' settings would pass their 32768 sections and keys or "
                   "2097152 bytes.\n");
    // Changing a key that exists still works; a new one is still refused.
    EXPECT_EQ(Int(SetInt, {S("s0"), S("k0"), S64(-5)}), -5);
    EXPECT_EQ(Int(GetInt, {S("s0"), S("k0"), S64(0)}), -5);
    EXPECT_EQ(Int(GetInt, {S("s400"), S("k40000"), S64(99)}), 99);
    // Long texts pass the bytes' bound.
    testing::internal::CaptureStderr();
    const std::string mib(1 << 20, 't');
    for (int i = 0; i < 5; ++i)
        Text(SetText, {S("s0"), "t" + std::to_string(i % 2), mib});
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("config_set_text: refused"), std::string::npos) << log;
    EXPECT_EQ(Int(SaveFile), 0);
    // A section deleted gives its room back.
    Do(Delete, {S("s0")});
    EXPECT_EQ(Int(SetInt, {S("new"), S("k"), S64(1)}), 1);
    EXPECT_EQ(Int(GetInt, {S("new"), S("k"), S64(0)}), 1);

    // The next start reads what was saved.
    Forget();
    EXPECT_EQ(Int(Open, {S("grow.ini")}), 0);
    EXPECT_EQ(Int(GetInt, {S("s1"), S("k100"), S64(0)}), 100);
}

// At the bound a key that exists still reads back, also through config_getset_int, and a set
// that does not grow the store (a value of the same length) is made; one that grows it is not.
TEST_F(ConfigFunctions, AtTheBoundExistingKeysReadAndSetsThatDoNotGrowTheStoreWork)
{
    EXPECT_EQ(Int(Open, {S("full.ini")}), 1);
    EXPECT_EQ(Int(SetInt, {S("s"), S("n"), S64(7)}), 7);
    EXPECT_EQ(Text(SetText, {S("s"), S("word"), S("ab")}), "ab");
    // Fill the bytes to the last one with a text (longer than a packet carries: set directly).
    testing::internal::CaptureStderr();
    std::string pad(ScriptConfigMaxBytes - 64, 'p');
    for (;;) {
        (void)config_set_text("s", "pad", pad + 'p');
        if (config_get_text("s", "pad", "").size() != pad.size() + 1)
            break;
        pad += 'p';
    }
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(log.find("config_set_text: refused"), std::string::npos) << log;
    EXPECT_EQ(Int(GetSetInt, {S("s"), S("n"), S64(99)}), 7);
    EXPECT_EQ(Int(GetInt, {S("s"), S("n"), S64(99)}), 7);
    EXPECT_EQ(Int(SetInt, {S("s"), S("n"), S64(8)}), 8);
    EXPECT_EQ(Int(GetInt, {S("s"), S("n"), S64(99)}), 8);
    EXPECT_EQ(Text(SetText, {S("s"), S("word"), S("cd")}), "cd");
    EXPECT_EQ(Text(GetText, {S("s"), S("word"), S("")}), "cd");
    testing::internal::CaptureStderr();
    (void)Text(SetText, {S("s"), S("word"), S("abc")});
    (void)Int(GetSetInt, {S("s"), S("missing"), S64(5)});
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(GetText, {S("s"), S("word"), S("")}), "cd");
    EXPECT_EQ(Int(GetInt, {S("s"), S("missing"), S64(99)}), 99);
    // A missing key the store has no room for answers the value given.
    EXPECT_EQ(Int(GetSetInt, {S("s"), S("missing"), S64(5)}), 5);

    // At the bound of sections and keys alike.
    Do(Delete, {S("s")});
    testing::internal::CaptureStderr();
    for (U64 i = 0; i < ScriptConfigMaxEntries; ++i)
        (void)Int(SetInt, {S("t"), "k" + std::to_string(i), S64(7)});
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(Int(GetSetInt, {S("t"), S("k5"), S64(99)}), 7);
    EXPECT_EQ(Int(SetInt, {S("t"), S("k5"), S64(3)}), 3);
    EXPECT_EQ(Int(GetInt, {S("t"), S("k5"), S64(99)}), 3);
}

TEST_F(ConfigFunctions, NewFilesStopAtTheFoldersMost)
{
    testing::internal::CaptureStderr();
    S64 failed = 0;
    for (U64 i = 0; i < ScriptConfigMaxFiles + 20; ++i) {
        (void)Int(Open, {"f" + std::to_string(i) + ".ini"});
        (void)Int(SetInt, {S("s"), S("k"), S64(i)});
        failed += Int(SaveFile);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed, 20);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("config_save: refused: the folder"), std::string::npos) << log;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program.File("Saves")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), ScriptConfigMaxFiles);
    // A file that exists is still saved.
    EXPECT_EQ(Int(Open, {S("f3.ini")}), 0);
    EXPECT_EQ(Int(SetInt, {S("s"), S("k"), S64(33)}), 33);
    EXPECT_EQ(Int(SaveFile), 0);
}

// A file a game wrote beyond what a game's file may hold is not read at the next start: the open
// fails at once as for a file that cannot be read, with one log line, and the store stays small.
TEST_F(ConfigFunctions, AHugeFileAGameWroteIsNotReadAtTheNextStart)
{
    std::filesystem::create_directories(program.File("Saves"));
    {
        std::ofstream out(program.File("Saves/grow.ini"), std::ios::binary);
        for (int i = 0; i < 700000; ++i)
            out << "[section" << i << "]\r\nkey = " << i << "\r\n\r\n";
    }
    ASSERT_GT(std::filesystem::file_size(program.File("Saves/grow.ini")), U64(20) << 20);
    // Many short lines within the bytes are refused too.
    {
        std::ofstream out(program.File("Saves/lines.ini"), std::ios::binary);
        for (int i = 0; i < 70000; ++i)
            out << "[" << i % 10 << "]\n";
    }
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Int(Open, {S("grow.ini")}), 1);
    EXPECT_EQ(Int(GetInt, {S("section5"), S("key"), S64(-1)}), -1);
    EXPECT_EQ(Int(Open, {S("lines.ini")}), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("grow.ini\" is not read: it is larger than the 4194304 bytes or 65536 lines"), std::string::npos)
        << log;
    EXPECT_TRUE(CGameEngine::ScriptConfigStore().SectionList().empty());
    // The save stores are bounded alike: a huge slot file leaves the slot store empty.
    std::filesystem::copy_file(program.File("Saves/grow.ini"),
                               program.File("Saves/" + std::filesystem::path(CGameEngine::SlotSaveFile(0)).filename().string()));
    testing::internal::CaptureStderr();
    CGameEngine::LoadSaveSlot(0);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(CGameEngine::SlotSaveStore().SectionList().empty());
}
