/*
 * Archive blocks built byte by byte in memory are handed to CResDataArchive::Init, and the tests
 * check which names Find then resolves and what CFileIO loads through them. The table is static
 * state shared by the whole process, so each Init works against what an earlier one left and the
 * fixture releases it after each test. The later tests also touch the disk beside the test
 * program: a file there overrides an archive entry, and Build packs that same folder into a new
 * archive. Those tests therefore need the folder to be absent at the start and remove it
 * themselves.
 */
#include "Fwk/CFileIO.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/InternalResources.h"
#include "Support/Failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
using Bytes = std::vector<U08>;

// Most significant byte first, whatever the byte order of the machine: 4 becomes 0, 0, 0, 4.
void Be32(Bytes& out, U32 v)
{
    out.insert(out.end(), {U08(v >> 24), U08(v >> 16), U08(v >> 8), U08(v)});
}

// count, then name, 0, length, data per entry.
Bytes Archive(U32 count, const std::vector<std::pair<std::string, std::string>>& entries)
{
    Bytes out;
    // The count is written as given and not taken from the entries, so a test can claim five
    // entries and supply three.
    Be32(out, count);
    for (const auto& [name, data] : entries) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        Be32(out, U32(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

std::string Text(const CFileIO& io) { return std::string(io.GetBuffer().begin(), io.GetBuffer().end()); }

class CResDataArchiveTest : public testing::Test
{
protected:
    void TearDown() override { CResDataArchive::Release(); }
    Bytes block_ = Archive(3, {{"RavenGUI\\zeta.png", "png!"}, {"RavenGUI\\appmain.qtml", "<main/>"}, {"RavenGUI\\a", ""}});
};
} // namespace

TEST_F(CResDataArchiveTest, FindsNamesRelativeOrUnderTheProgramFolderExactly)
{
    CResDataArchive::Init(block_.data(), block_.size());
    ASSERT_EQ(CResDataArchive::EntryCount(), 3);
    const S32 index = CResDataArchive::Find("RavenGUI\\appmain.qtml");
    EXPECT_EQ(index, 1);   // sorted: "RavenGUI\a" < "RavenGUI\appmain.qtml" < "RavenGUI\zeta.png"
    EXPECT_EQ(CResDataArchive::Find(GetModuleFolder() + "RavenGUI\\appmain.qtml"), index);
    // Each name misses by one trait: letter case, slash direction, a drive, another folder, a
    // missing extension, no name.
    for (const char* other : {"ravengui\\appmain.qtml", "RavenGUI/appmain.qtml", "C:\\RavenGUI\\appmain.qtml",
                              "/elsewhere/RavenGUI\\appmain.qtml", "RavenGUI\\appmain", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(CResDataArchive::Find(other), -1);
    }
}

TEST_F(CResDataArchiveTest, TruncatedEmptyAndTinyBlocks)
{
    Bytes truncated = Archive(5, {{"RavenGUI\\one", "1"}, {"RavenGUI\\two", "22"}, {"RavenGUI\\three", "333"}});
    // The last entry still claims three bytes but only two are left, so the walk keeps the two
    // entries before it, although the header says five.
    truncated.resize(truncated.size() - 1);
    CResDataArchive::Init(truncated.data(), truncated.size());
    EXPECT_EQ(CResDataArchive::EntryCount(), 2);
    EXPECT_GE(CResDataArchive::Find("RavenGUI\\two"), 0);

    // Three bytes cannot hold even the four-byte count.
    const Bytes tiny = {0, 0, 1};
    CResDataArchive::Init(tiny.data(), tiny.size());   // ignored: the table stays
    EXPECT_EQ(CResDataArchive::EntryCount(), 2);

    // Zero, and a count that is negative when taken as signed. Both empty the table although a
    // whole entry follows, where the tiny block left the old table alone.
    for (U32 count : {0u, 0x80000000u}) {
        const Bytes none = Archive(count, {{"RavenGUI\\one", "1"}});
        CResDataArchive::Init(none.data(), none.size());
        EXPECT_EQ(CResDataArchive::EntryCount(), 0);
        EXPECT_EQ(CResDataArchive::Find("RavenGUI\\one"), -1);
    }
    // A length running past the block ends the walk without an entry.
    Bytes overlong = Archive(1, {{"RavenGUI\\x", "abc"}});
    // The block ends with four length bytes and "abc", so the fourth byte from the end is the low
    // byte of the length: 3 becomes 255.
    overlong[overlong.size() - 4] = 0xFF;
    CResDataArchive::Init(overlong.data(), overlong.size());
    EXPECT_EQ(CResDataArchive::EntryCount(), 0);
}

TEST_F(CResDataArchiveTest, AFileOnDiskOverridesTheBuiltInOne)
{
    CResDataArchive::Init(block_.data(), block_.size());
    const std::string name = "RavenGUI\\appmain.qtml";
    CFileIO io;
    io.SetReadPos(3);
    EXPECT_EQ(FailureOf([&] { (void)io.Load(name); }), "");
    EXPECT_EQ(Text(io), "<main/>");
    EXPECT_EQ(io.GetWritePos(), io.Size());
    EXPECT_EQ(io.GetReadPos(), 3u);   // the archive form leaves the read position

    const std::filesystem::path disk = std::filesystem::path(GetModuleFolder()) / "RavenGUI" / "appmain.qtml";
    std::filesystem::create_directories(disk.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the next load.
    std::ofstream(disk) << "<disk/>";
    EXPECT_EQ(FailureOf([&] { (void)io.Load(name); }), "");
    EXPECT_EQ(Text(io), "<disk/>");
    EXPECT_EQ(io.GetReadPos(), 0u);
    // Without the file the same name falls back to the archive. The folder has to go as well,
    // because the Build test refuses to run while it exists.
    std::filesystem::remove_all(disk.parent_path());
    EXPECT_EQ(FailureOf([&] { (void)io.Load(name); }), "");
    EXPECT_EQ(Text(io), "<main/>");

    CFileIO blob;
    EXPECT_EQ(FailureOf([&] { (void)blob.WriteFileBlob("RavenGUI\\zeta.png"); }), "");
    // A blob is the big-endian length, here 4, followed by the bytes of the file.
    EXPECT_EQ(blob.GetBuffer(), (Bytes{0, 0, 0, 4, 'p', 'n', 'g', '!'}));
    EXPECT_EQ(FailureOf([&] { (void)CResDataArchive::LoadInto(io, "RavenGUI\\missing"); }),
              "Could not open \"RavenGUI\\missing\".\nPlease make sure that the file exists and is not in use by another program.");
}

TEST_F(CResDataArchiveTest, TheBuiltInArchiveHoldsTheRootMarkup)
{
    CanThrowScope scope;
    const SResData data = LoadInternalResource("FILES_RGUI_FOLDER").Value();
    CResDataArchive::Init(data.data, data.size);
    EXPECT_GE(CResDataArchive::Find("RavenGUI\\rgui2.qtml"), 0);
}

// Build packs the toolkit folder beside the program; the packed block reads back through Init.
TEST_F(CResDataArchiveTest, BuildPacksTheToolkitFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(GetModuleFolder()) / "RavenGUI";
    // An assertion and not an expectation: the test must stop here, or the remove_all below would
    // delete a folder it did not create.
    ASSERT_FALSE(fs::exists(folder)) << "a toolkit folder beside the test program would shadow the archive";
    const fs::path target = fs::temp_directory_path() / "quilm-built-archive.dat";
    {
        CanThrowScope scope;
        (void)CResDataArchive::Build(target.string());   // no folder: nothing is written
    }
    EXPECT_FALSE(fs::exists(target));

    fs::create_directories(folder / "themes");
    std::ofstream(folder / "rgui2.qtml") << "<root/>";
    std::ofstream(folder / "themes" / "carbon.qtml") << "<theme/>";
    {
        CanThrowScope scope;
        (void)CResDataArchive::Build(target.string());
    }
    // With the folder gone, the contents checked below can only come from the packed block.
    fs::remove_all(folder);

    CFileIO built;
    {
        CanThrowScope scope;
        (void)built.Load(target.string());
    }
    fs::remove(target);
    CResDataArchive::Init(built.GetBuffer().data(), built.GetBuffer().size());
    // Two files give two entries; the themes folder has none of its own and shows only as part of
    // a name, joined with backslashes.
    ASSERT_EQ(CResDataArchive::EntryCount(), 2);
    CFileIO entry;
    {
        CanThrowScope scope;
        (void)CResDataArchive::LoadInto(entry, "RavenGUI\\themes\\carbon.qtml");
    }
    EXPECT_EQ(Text(entry), "<theme/>");
    EXPECT_GE(CResDataArchive::Find("RavenGUI\\rgui2.qtml"), 0);
}
