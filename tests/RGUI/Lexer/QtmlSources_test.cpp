/*
 * Writes small scripts to disk and into an archive block, loads one as the root, and checks how
 * files that include others are read, joined and refused. Loading reads the includes depth first
 * and leaves them pending; SpliceQtmlIncludes then links their records into the root's chain,
 * which Order walks. The records, file names, pending list and archive are shared by the whole
 * process, so the fixture resets them around each test, and a test that loads again resets the
 * markup in between.
 */
#include "RGUI/Lexer/QtmlSources.h"

#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "Support/GuiArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<U08>;

// A GUI folder of the test's own under the program's "RavenGUI" folder: files on disk there,
// and an archive block with entries under the same names.
class QtmlSourcesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // File numbers and the pending list must start empty: the tests expect the root to be file
        // 0.
        ResetQtmlMarkup();
        folder_ = "qtml-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
        disk_ = std::filesystem::path(GetModuleFolder()) / "RavenGUI" / folder_;
        // Files left by an aborted run would win over archive entries of the same name.
        std::filesystem::remove_all(disk_);
        std::filesystem::create_directories(disk_);
        // Kept in the exact spelling the error boxes use, with backslashes and a closing one,
        // because the tests compare the box text literally.
        base_ = GetModuleFolder() + "RavenGUI\\" + folder_ + "\\";
    }
    void TearDown() override
    {
        // Released while block_, whose bytes the archive was given, still exists.
        CResDataArchive::Release();
        std::filesystem::remove_all(disk_);
        ResetQtmlMarkup();
    }

    void OnDisk(const std::string& name, const std::string& text)
    {
        // The name may hold a subfolder, and opening a stream does not create one.
        std::filesystem::create_directories((disk_ / name).parent_path());
        // Binary mode keeps each \r\n as written. The temporary stream closes at the end of the
        // statement, so the text is on disk before the load.
        std::ofstream(disk_ / name, std::ios::binary) << text;
    }
    void InArchive(const std::string& name, const std::string& text)
    {
        // Entries are keyed from the program's folder, not by full path. A name given again
        // replaces its text.
        archived_["RavenGUI\\" + folder_ + "\\" + name] = text;
        // The block is rebuilt from all the entries so far. That replaces the bytes given to the
        // last Init, so Init has to follow at once.
        block_ = GuiArchiveBlock(archived_);
        CResDataArchive::Init(block_.data(), block_.size());
    }

    // Without a boxes argument, a box shown during the load fails the test; with one, the text
    // goes to the caller to compare.
    QtmlFileRun Load(const std::string& root, std::string* boxes = nullptr)
    {
        QtmlBoxes shown;
        const QtmlFileRun run = LoadQtmlFile(base_, base_ + root, 0);
        const std::string text = shown.Take();
        if (boxes)
            *boxes = text;
        else
            EXPECT_EQ(text, "");
        return run;
    }

    // The names of the records from the run's first through its last, in document order.
    static std::string Order(const QtmlFileRun& run)
    {
        std::string out;
        LQtmlTagPool& pool = QtmlTagPool();
        // Follows the links between records, so spliced records appear where they were linked in.
        // The last record is added before the loop stops at it, and a broken chain ends the loop
        // through Find.
        for (U32 at = run.first; LQtmlTag* tag = pool.Find(at); at = tag->GetNextInStore().Index()) {
            out += (out.empty() ? "" : " ") + tag->ToText(0);
            if (at == run.last)
                break;
        }
        return out;
    }

    std::string folder_;
    std::filesystem::path disk_;
    std::string base_;
    std::map<std::string, std::string> archived_;
    // Must outlive the archive's use of it, since Init gets only its address and size.
    Bytes block_;
};

std::string File(const std::string& inner) { return "<qtml>\r\n" + inner + "</qtml>\r\n"; }
} // namespace

TEST_F(QtmlSourcesTest, ThreeLevelIncludesSpliceOuterFirst)
{
    // The script doubles the backslash in the quoted name, and the record's text further down
    // shows a single one.
    OnDisk("root.qtml", File("<src=\"a.qtml\"/>\r\n<r1/>\r\n<if x=1>\r\n<src=\"sub\\\\c.qtml\"/>\r\n</if>\r\n"));
    OnDisk("a.qtml", File("<a1/>\r\n<src=\"b.qtml\"/>\r\n<a2/>\r\n"));
    InArchive("b.qtml", File("<b1/>\r\n"));
    InArchive("sub\\c.qtml", File("<c1/><c2/>\r\n"));

    const QtmlFileRun run = Load("root.qtml");
    ASSERT_FALSE(run.Failed());
    // Depth first: b (depth 2) is recorded before a (depth 1), then c.
    const std::vector<QtmlInclude>& pending = PendingQtmlIncludes();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].depth, 2u);
    EXPECT_EQ(pending[1].depth, 1u);
    EXPECT_EQ(pending[2].depth, 1u);
    EXPECT_STREQ(QtmlTagPool().Find(pending[0].src)->GetValue(), "b.qtml");
    EXPECT_EQ(GetQtmlFileName(QtmlTagPool().Find(pending[0].first)->GetFile()), "b.qtml");
    EXPECT_EQ(GetQtmlFileName(QtmlTagPool().Find(pending[2].first)->GetFile()), "c.qtml");

    // Taken by value, because splicing empties the list that a reference would point into.
    const QtmlInclude a = pending[1];
    EXPECT_FALSE(SpliceQtmlIncludes());
    EXPECT_TRUE(PendingQtmlIncludes().empty());
    // The run from before the splice still serves: the root's first and last records stay the
    // ends, and only the links between them change.
    EXPECT_EQ(Order(run), "<qtml> <src=\"a.qtml\"/> <a1/> <src=\"b.qtml\"/> <b1/> <a2/> <r1/> <if x=1> "
                          "<src=\"sub\\c.qtml\"/> <c1/> <c2/> </if> </qtml>");
    // An included file's envelope stays apart, its two records now neighbours.
    EXPECT_EQ(QtmlTagPool().Find(a.first)->GetNextInStore().Index(), a.last);
    // Numbers follow the order of opening, so a comes before b here although b was first in the
    // pending list. Names are kept without their folder, and a number past the last gives an empty
    // one.
    EXPECT_EQ(GetQtmlFileName(0), "root.qtml");
    EXPECT_EQ(GetQtmlFileName(1), "a.qtml");
    EXPECT_EQ(GetQtmlFileName(2), "b.qtml");
    EXPECT_EQ(GetQtmlFileName(3), "c.qtml");
    EXPECT_EQ(GetQtmlFileName(4), "");
}

TEST_F(QtmlSourcesTest, DiskWinsOverTheArchiveAndEmptyFilesInsertNothing)
{
    OnDisk("root.qtml", File("<src=\"x.qtml\"/>\r\n<src=\"empty.qtml\"/>\r\n<src=\"x.qtml\"/>\r\n"));
    OnDisk("x.qtml", File("<disk/>\r\n"));
    InArchive("x.qtml", File("<archive/>\r\n"));
    InArchive("empty.qtml", File(""));
    // Not includes: unquoted, or with a further pair (one not self-closing fails the form test).
    InArchive("other.qtml", File("<src=other.qtml/>\r\n<src=\"x.qtml\" y=1/>\r\n"));

    const QtmlFileRun run = Load("root.qtml");
    ASSERT_FALSE(run.Failed());
    (void)SpliceQtmlIncludes();
    // The same file twice is read twice.
    EXPECT_EQ(Order(run), "<qtml> <src=\"x.qtml\"/> <disk/> <src=\"empty.qtml\"/> <src=\"x.qtml\"/> <disk/> </qtml>");

    ResetQtmlMarkup();
    const QtmlFileRun other = Load("other.qtml");
    ASSERT_FALSE(other.Failed());
    // The unquoted name is the file's own, so reading it as an include would have failed the load
    // with the "includes itself" box.
    EXPECT_TRUE(PendingQtmlIncludes().empty());
}

TEST_F(QtmlSourcesTest, AFailingThirdIncludeShowsOneBox)
{
    OnDisk("root.qtml", File("<src=\"one.qtml\"/>\r\n<src=\"two.qtml\"/>\r\n<src=\"three.qtml\"/>\r\n<src=\"one.qtml\"/>\r\n"));
    InArchive("one.qtml", File("<o/>\r\n"));
    InArchive("two.qtml", File("<t/>\r\n"));
    std::string boxes;
    const QtmlFileRun run = Load("root.qtml", &boxes);
    EXPECT_TRUE(run.Failed());
    EXPECT_EQ(boxes, QtmlBoxes::One("There was an error loading the file for parsing.\r\nThe file \"" + base_ +
                                    "three.qtml\" could not be loaded!"));
    // The first two stay loaded and unspliced; the fourth was never read.
    EXPECT_EQ(PendingQtmlIncludes().size(), 2u);
    EXPECT_EQ(GetQtmlFileName(2), "two.qtml");
    // The file that could not be read took no number: root is 0, one is 1 and two is 2.
    EXPECT_EQ(GetQtmlFileName(3), "");

    // A pass-1 failure deep down is the only box too.
    ResetQtmlMarkup();
    // The first > ends the tag and the second has none to end. This box gives the bare file name,
    // while a load error gives the full path.
    InArchive("three.qtml", File("<a>>\r\n"));
    const QtmlFileRun again = Load("root.qtml", &boxes);
    EXPECT_TRUE(again.Failed());
    EXPECT_EQ(boxes, QtmlBoxes::One("On line 2 of three.qtml:\r\nUsed > before a tag has been started."));
}

TEST_F(QtmlSourcesTest, CyclesAndDeepNestingAreLoadErrors)
{
    InArchive("self.qtml", File("<src=\"self.qtml\"/>\r\n"));
    std::string boxes;
    EXPECT_TRUE(Load("self.qtml", &boxes).Failed());
    EXPECT_EQ(boxes, QtmlBoxes::One("There was an error loading the file for parsing.\r\nThe file \"" + base_ +
                                    "self.qtml\" includes itself!"));

    ResetQtmlMarkup();
    InArchive("p.qtml", File("<src=\"q.qtml\"/>\r\n"));
    InArchive("q.qtml", File("<src=\"p.qtml\"/>\r\n"));
    // The box names the file met again, p, and not q, which asked for it.
    EXPECT_TRUE(Load("p.qtml", &boxes).Failed());
    EXPECT_EQ(boxes, QtmlBoxes::One("There was an error loading the file for parsing.\r\nThe file \"" + base_ +
                                    "p.qtml\" includes itself!"));

    // A chain d0 -> d1 -> ... : 32 levels below the root load, the 33rd does not.
    ResetQtmlMarkup();
    // Makes d0 to d33. With d0 as the root, d33 lies 33 levels down and is refused.
    for (U32 i = 0; i <= QtmlMaxIncludeDepth + 1; ++i)
        InArchive("d" + std::to_string(i) + ".qtml",
                  File(i <= QtmlMaxIncludeDepth ? "<src=\"d" + std::to_string(i + 1) + ".qtml\"/>\r\n" : ""));
    ResetQtmlMarkup();
    EXPECT_TRUE(Load("d0.qtml", &boxes).Failed());
    EXPECT_EQ(boxes, QtmlBoxes::One("There was an error loading the file for parsing.\r\nThe file \"" + base_ +
                                    "d33.qtml\" is nested more than 32 includes deep!"));
    ResetQtmlMarkup();
    // Started one file later, the same chain puts d33 at level 32, the deepest allowed.
    EXPECT_FALSE(Load("d1.qtml").Failed());

    // Every file included twice, 13 levels deep: 2^13 reads are refused at the cap.
    ResetQtmlMarkup();
    // Thirteen levels stay well under the depth limit, so only the count of files can stop this
    // load.
    for (U32 i = 0; i < 13; ++i) {
        const std::string next = "<src=\"w" + std::to_string(i + 1) + ".qtml\"/>\r\n";
        InArchive("w" + std::to_string(i) + ".qtml", File(next + next));
    }
    InArchive("w13.qtml", File(""));
    EXPECT_TRUE(Load("w0.qtml", &boxes).Failed());
    EXPECT_EQ(boxes, QtmlBoxes::One("There was an error loading the file for parsing.\r\nThe file \"" + base_ +
                                    "w13.qtml\" is one include too many: a script reads at most 4096 files!"));
    ResetQtmlMarkup();
    // From w2 to w13 there are twelve levels, 1 + 2 + ... + 2048 = 4095 files, one under the cap.
    EXPECT_FALSE(Load("w2.qtml").Failed()); // 2^12 - 1 files
}
