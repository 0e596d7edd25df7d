// The files list on the headless GUI with the program's markup, over a catalogue of generated
// game files beside the test program: sizes at the kibibyte edges and past 2 GiB, formats, dates,
// a container with its entries, and the polled opening with its one OK answer.
#include "__ProgramClasses/GuiDialogHandlers/FileDialogFixture.h"

#include "Fwk/CTimeStamp.h"
#include "Fwk/Format/Format.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "__ProgramClasses/EditorDialogs/HLucidDialog.h"

#include <algorithm>
#include <unistd.h>

namespace
{
using namespace fixtures;
using namespace CRavenGUI;
namespace fs = std::filesystem;

constexpr U32 MenuId = 0xD1F3A983, Other = 0xFF690004;
constexpr U64 KiB = 1024;

// 2012/07/04 09:05:00 as a packed date-time.
U64 July4th()
{
    CTimeStamp stamp;
    stamp.year = 2012, stamp.month = 6, stamp.day = 3, stamp.hour = 9, stamp.minute = 5, stamp.second = 0;
    stamp.Pack();
    return stamp.Packed();
}

// A LUCID whose creation time is `time`.
LUCID CreatedAt(U08 seed, U64 time)
{
    LUCID id = Lucid(seed);
    for (U32 i = 0; i < 5; ++i)
        id.bytes[i] = U08(time >> (8 * (4 - i)));
    return id;
}

std::string CreatedText(const LUCID& id)
{
    CTimeStamp created;
    const U64 at = LUCIDTime(id);
    created.Unpack(U32(at), U08(at >> 32));
    return created.ToText();
}

// Catalogued game files, most resized after the scan: the size is measured when the list fills.
struct SizedFile
{
    const char* name;
    U64 size;
    const char* shown;
};
const SizedFile Sizes[] = {
    {"s0.qgs", 0, "0 KB"},
    {"s1.qgs", 1, "1 KB"},
    {"s1024.qgs", 1024, "1 KB"},
    {"s1025.qgs", 1025, "2 KB"},
    {"k9999.qgs", 9999 * KiB, "9999 KB"},
    {"k10000.qgs", 10000 * KiB, "0000 KB"},
    {"k12345.qgs", 12345 * KiB, "2345 KB"},
    {"big.qgs", 2 * KiB * KiB * KiB + 1, "7153 KB"}, // 2097153 KiB, not a wrapped size
};

class FilesList : public DialogTest::Dialogs
{
protected:
    static void SetUpTestSuite()
    {
        DialogTest::Dialogs::SetUpTestSuite();
        CGameDataMaster::Exit();
        folder_ = GetModuleFolder() + "quilm-files-list-" + std::to_string(getpid()) + "/";
        fs::remove_all(folder_);
        U08 seed = 1;
        for (const SizedFile& file : Sizes)
            Write(file.name, GameFile(Spec(10, Lucid(seed++))));
        Write("a.b.c", GameFile(Spec(10, Lucid(30))));
        Write("dir.v2/noext", GameFile(Spec(10, CreatedAt(31, July4th()), {}, 0)));
        Write("pack.cql", Bundle(Lucid(40), {{Spec(10, Lucid(41), {}, July4th()), false},
                                             {Spec(25, CreatedAt(42, 0), {}, 0), false}}, 0));
        CFileInfoManager::ScanAll(folder_);
        for (const SizedFile& file : Sizes)
            fs::resize_file(folder_ + file.name, file.size);
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(folder_);
        DialogTest::Dialogs::TearDownTestSuite();
    }
    void SetUp() override
    {
        DialogTest::Dialogs::SetUp();
        HLucidDialog::Setup();
    }
    void TearDown() override
    {
        if (HLucidDialog::showing)
            Click(".caption.close");
        (void)HLucidDialog::Show(MenuId, false);
        DialogTest::Dialogs::TearDown();
    }

    static void Write(const std::string& name, const Bytes& bytes)
    {
        fs::create_directories(fs::path(folder_ + name).parent_path());
        std::ofstream(folder_ + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static void Click(const std::string& suffix)
    {
        Raise("lucid_dialog" + suffix, "click");
        HLucidDialog::OnEvent();
    }
    // The rows' texts by relative path; a container and its entries share one path.
    static std::vector<std::vector<std::string>> RowsOf(const std::string& name)
    {
        std::vector<std::vector<std::string>> rows;
        const std::string relative = folder_.substr(GetModuleFolder().size()) + name;
        for (const Sx<UList>& row : HLucidDialog::filesList->GetChildren())
            if (row->GetCells().at(0) == relative)
                rows.push_back(row->GetCells());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static inline std::string folder_;
};

TEST_F(FilesList, RowsShowPathFormatDatesAndSizeOfEveryDiskFile)
{
    EXPECT_FALSE(HLucidDialog::Show(MenuId, true));
    ASSERT_TRUE(WindowOpen("lucid_dialog"));
    // Eight sized files, two more, a container and its two entries; no built-in resource.
    EXPECT_EQ(HLucidDialog::filesList->CountEntries(), 13u);
    for (const Sx<UList>& row : HLucidDialog::filesList->GetChildren()) {
        ASSERT_EQ(row->GetCells().size(), 5u);
        EXPECT_EQ(row->GetCells()[0].find("LUCID_"), std::string::npos) << row->GetCells()[0];
    }
    EXPECT_EQ(Rows(HLucidDialog::filesListTag), 13u);
    EXPECT_TRUE(HLucidDialog::filesList->IsExpanded());
    // Laid out, a row shows its five texts in the markup's five read-only fields.
    Pass();
    UList& first = *HLucidDialog::filesList->GetChildren().front();
    ASSERT_EQ(first.cellTags.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        ASSERT_NE(first.cellTags[k], nullptr) << k;
        EXPECT_EQ(first.cellTags[k]->tagId, "t" + std::to_string(k));
        EXPECT_EQ(first.cellTags[k]->GetStringProperty("text"), first.GetCells()[k]);
    }

    for (const SizedFile& file : Sizes) {
        SCOPED_TRACE(file.name);
        const auto rows = RowsOf(file.name);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][1], "qgs");
        EXPECT_EQ(rows[0][4], file.shown);
    }
    ASSERT_EQ(RowsOf("a.b.c").size(), 1u);
    EXPECT_EQ(RowsOf("a.b.c")[0][1], "c");
    const auto noext = RowsOf("dir.v2/noext");
    ASSERT_EQ(noext.size(), 1u);
    EXPECT_EQ(noext[0][1], ""); // the folder's dot is no extension
    EXPECT_EQ(noext[0][2], "2012/07/04 09:05:00");
    EXPECT_EQ(noext[0][3], "0000/01/01 00:00:00");

    // The container's own row and one per entry, each with its own dates and the whole file's size.
    const std::string size = Format("%4iq KB", (fs::file_size(folder_ + "pack.cql") + 1023) / 1024);
    const std::string pack = folder_.substr(GetModuleFolder().size()) + "pack.cql";
    const std::string july = "2012/07/04 09:05:00", zero = "0000/01/01 00:00:00";
    std::vector<std::vector<std::string>> expected = {
        {pack, "cql", CreatedText(Lucid(40)), zero, size},
        {pack, "cql", CreatedText(Lucid(41)), july, size},
        {pack, "cql", zero, zero, size},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RowsOf("pack.cql"), expected);
}

TEST_F(FilesList, OkAnswersTheOpenerOnceAndTheRowsAreTakenAnewAtEachOpening)
{
    EXPECT_FALSE(HLucidDialog::Show(MenuId, true));
    ASSERT_TRUE(HLucidDialog::showing);
    const U32 windows = CountWindows();
    // A second click while open does nothing; nothing is answered while open.
    EXPECT_FALSE(HLucidDialog::Show(MenuId, true));
    EXPECT_EQ(CountWindows(), windows);
    Click(".ok");
    EXPECT_FALSE(WindowOpen("lucid_dialog"));
    // Another requester gets nothing and opens nothing while the answer waits.
    EXPECT_FALSE(HLucidDialog::Show(Other, true));
    EXPECT_FALSE(WindowOpen("lucid_dialog"));
    EXPECT_TRUE(HLucidDialog::Show(MenuId, true)); // the answer, and no opening
    EXPECT_FALSE(WindowOpen("lucid_dialog"));
    EXPECT_FALSE(HLucidDialog::Show(MenuId, false));

    // A file gone from the disk is listed while the catalogue holds it, at 0 KB; the close box
    // answers nothing.
    const std::string gone = folder_ + "a.b.c";
    const std::string kept = gone + ".kept";
    fs::rename(gone, kept);
    EXPECT_FALSE(HLucidDialog::Show(MenuId, true));
    ASSERT_EQ(RowsOf("a.b.c").size(), 1u);
    EXPECT_EQ(RowsOf("a.b.c")[0][4], "0 KB");
    EXPECT_EQ(HLucidDialog::filesList->CountEntries(), 13u);
    fs::rename(kept, gone);
    Click(".caption.close");
    EXPECT_FALSE(WindowOpen("lucid_dialog"));
    EXPECT_FALSE(HLucidDialog::Show(MenuId, false));
    EXPECT_FALSE(HLucidDialog::Show(MenuId, false));
    // Closed, the dialog tests no event: a pending click stays.
    Raise("main.menu.config", "click");
    HLucidDialog::OnEvent();
    EXPECT_EQ(GetPendingEvent().Get(), FindTag("main.menu.config").Get());
}

TEST_F(FilesList, WithoutItsWindowOrListNothingOpens)
{
    GuiTest::Gui::Reset();
    ASSERT_TRUE(Load(GuiTest::Theme + "<win=$main dw=512 dh=512>\n</win>\n<win=$lucid_dialog dw=780 dh=480>\n</win>\n"));
    (void)InitGuiWindowing(0, 0, 512, 512);
    BindWindowTag(FindTag("main"), 0);
    HLucidDialog::Setup();
    EXPECT_FALSE(HLucidDialog::filesListTag);
    EXPECT_FALSE(HLucidDialog::Show(MenuId, true));
    EXPECT_FALSE(HLucidDialog::showing);
    EXPECT_FALSE(WindowOpen("lucid_dialog"));
}
} // namespace
