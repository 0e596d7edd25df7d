// The catalogue on real scratch folders: what a scan adds, bundles, the duplicate rule, both
// indexes, the poll on real change notifications, the listings and the dump.
#include "_FileTypeClasses/GameFileFixtures.h"

#include "Fwk/CFileIO.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatWindow.h"
#include "Support/Failure.h"

#include <allegro.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace
{
// The tests build real game files in a scratch folder, run Scan() or ScanAll(), and then query the
// one static catalogue through its LUCID index, its path index and its listings. A scan has to
// come first: the poll tests change the folder after it and then call Poll() to bring the records
// up to date. Many tests also compare the report count before and after, which separates files
// skipped in silence from failures that are logged. A record's index is its identity here, so
// tests hold on to it across renames and deletions.
class CatalogueScan : public CatalogueTest
{
protected:
    // Passing false keeps bundles in the listing, and memory records such as the built-in fonts
    // are left out, so the size counts only what came from disk.
    std::vector<Sx<CFileInfo>> DiskRecords() const { return CFileInfoManager::ListByFolder(folder.Text(), false); }
};

// Reads through Allegro's row pointers without a range check, so x is the column, y the row, and
// the bitmap must be 32 bits deep.
U32 IconPixel(BITMAP* icon, S32 x, S32 y) { return reinterpret_cast<U32*>(icon->line[y])[x]; }

TEST_F(CatalogueScan, OnlyGameFilesAreCatalogued)
{
    folder.Write("empty.qlv", {});
    folder.Write("five.qlv", {'Q', 'U', 'I', 'L', 'M'});
    folder.Write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    // The right five opening bytes alone are not enough: at 20 bytes the file ends before offset
    // 64, where the data of a whole file begins.
    Bytes twenty = {'Q', 'U', 'I', 'L', 'M'};
    twenty.resize(20, 0);
    folder.Write("short.qlv", twenty);
    Bytes library(4096, 0x90);
    library[0] = 0x7F, library[1] = 'E', library[2] = 'L', library[3] = 'F';
    folder.Write("plugin.so", library);
    const std::string level = folder.Write("sub/dir/level.qlv", GameFile(Spec(3, Lucid(1))));
    const U32 before = Reports();

    Scan();

    // Files that are not game files are passed over without a report, even when they are empty or
    // cut short.
    EXPECT_EQ(Reports(), before);
    const auto records = DiskRecords();
    ASSERT_EQ(records.size(), 1u);
    const CFileInfo& r = *records[0];
    EXPECT_EQ(r.GetPath(), level);
    EXPECT_EQ(r.GetType(), 3u);
    EXPECT_EQ(r.GetCount(), 0u);
    // A loose file's data begins right after its 64-byte header. The all-ones size below means "to
    // the end of the file", since only bundle entries have a stored length.
    EXPECT_EQ(r.GetDataOffset(), 64u);
    EXPECT_EQ(r.GetEntrySize(), 0xFFFFFFFFu);
    EXPECT_EQ(r.GetLucid(), Lucid(1));
    EXPECT_TRUE(SameStamp(r.GetStamp(), Stamp(1)));
    EXPECT_FALSE(r.IsInContainer() || r.IsRemoved() || r.IsMemoryOnly());
    EXPECT_EQ(r.GetGeneration(), 0u);
    // Never loaded: the defaults of the information block.
    EXPECT_EQ(r.GetName(), "NULL");
    // Opposite corners are read, the last pixel of the small icon and the bottom left one of the
    // large, to show that the default colour fills the whole bitmap.
    EXPECT_EQ(IconPixel(r.GetIcon16(), 15, 15), 0x00FF00FFu);
    EXPECT_EQ(IconPixel(r.GetIcon32(), 0, 31), 0x00FF00FFu);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(1)), r.GetIndex());
    EXPECT_EQ(CFileInfoManager::FindPath(level), r.GetIndex());
}

// A close request waiting when the scan would go on ends it: the program is about to end. Once
// the request is taken, a scan finds the files again.
TEST_F(CatalogueScan, ACloseRequestEndsTheScan)
{
    for (U32 i = 1; i <= 3; ++i)
        folder.Write("level" + std::to_string(i) + ".qlv", GameFile(Spec(3, Lucid(i))));
    // Posted before the scan starts, so the request is already waiting and not even one of the
    // three files is recorded.
    PlatWindow::Post(PlatMsg::Close);
    ASSERT_TRUE(PlatWindow::CloseRequested());
    Scan();
    EXPECT_TRUE(DiskRecords().empty());
    PlatMessage message;
    // Peek takes messages off the queue until none is left. If the close request stayed there, the
    // second scan would end early as well.
    while (PlatWindow::Peek(message)) {
    }
    Scan();
    EXPECT_EQ(DiskRecords().size(), 3u);
}

TEST_F(CatalogueScan, LinksInsideCountAndLinksOutOrToFoldersAreNotFollowed)
{
    ScratchFolder outside;
    const std::string target = outside.Write("real.qas", GameFile(Spec(10, Lucid(5))));
    outside.Write("deep/other.qas", GameFile(Spec(10, Lucid(6))));
    const std::string inner = folder.Write("data/inner.qas", GameFile(Spec(10, Lucid(7))));
    std::filesystem::create_symlink(target, folder.Path("link.qas"));
    std::filesystem::create_symlink(inner, folder.Path("near.qas"));
    // The target starts inside the folder and then climbs out: data/../../ leads to the parent,
    // and from there into the other scratch folder. It resolves only if both scratch folders have
    // the same parent.
    std::filesystem::create_symlink("data/../../" + std::filesystem::path(outside.Text()).parent_path().filename().string() +
                                        "/real.qas",
                                    folder.Path("relative.qas"));
    // Following this link would reach deep/other.qas with LUCID 6. The next one points back at the
    // scanned folder itself and would make a scan that follows it go round without end.
    std::filesystem::create_directory_symlink(outside.Text(), folder.Path("elsewhere"));
    std::filesystem::create_directory_symlink(folder.Text(), folder.Path("loop"));
    Scan();
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(5)), -1);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(6)), -1);
    // The link inside the folder and its target share one LUCID: one record.
    EXPECT_GE(CFileInfoManager::FindLucid(Lucid(7)), 0);
    EXPECT_EQ(DiskRecords().size(), 1u);
}

// On Linux a backslash is an ordinary character in a file name, so each crafted name is a single
// file inside games. Once backslashes are mapped to slashes, the same name has ".." parts.
TEST_F(CatalogueScan, NamesWhoseMappedPathLeavesTheFolderAreSkipped)
{
    // "games/..\..\outside.qlv" maps to a file beside the scanned folder.
    const std::string crafted = folder.Write("root/games/..\\..\\outside.qlv", GameFile(Spec(3, Lucid(21))));
    // A real file waits at the place the crafted name maps to, so a scan that followed the mapping
    // would find LUCID 22 and fail the test.
    folder.Write("outside.qlv", GameFile(Spec(3, Lucid(22))));
    const std::string inside = folder.Write("root/games/..\\level.qlv", GameFile(Spec(3, Lucid(23))));
    const U32 before = Reports();
    CFileInfoManager::ScanAll(folder.Path("root/"));
    EXPECT_EQ(Reports(), before);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(21)), -1);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(22)), -1);
    EXPECT_EQ(CFileInfoManager::FindPath(crafted), -1);
    EXPECT_FALSE(CFileInfoManager::IsGamePath(crafted));
    EXPECT_FALSE(CFileInfoManager::IsGamePath(folder.Path("outside.qlv")));
    // After the root this name begins with a backslash, which would map to an absolute path. It is
    // refused although it contains no ".." part.
    EXPECT_FALSE(CFileInfoManager::IsGamePath(folder.Path("root/\\etc\\passwd")));
    // Backslashes alone are accepted as separators, and the file need not exist: nothing was
    // written under this name.
    EXPECT_TRUE(CFileInfoManager::IsGamePath(folder.Path("root/games\\a\\b.qlv")));
    // A ".." that maps to the folder itself is still a ".." part.
    EXPECT_EQ(CFileInfoManager::FindPath(inside), -1);

    // A record planted with such a path is refused by the reader too.
    CFileInfo record;
    // Add() takes the record without the checks of a scan, so the refusal has to come from the
    // load. The type matches the one asked for, which rules out a type mismatch as the cause.
    record.SetPath(crafted);
    record.SetType(2);
    record.SetLucid(Lucid(26));
    CFileInfoManager::Add(std::move(record));
    EXPECT_EQ(CGameDataMaster::Load(Lucid(26), 2, 0), NoQGEID);
    // The scan skipped these names silently, but here the report count must rise.
    EXPECT_GT(Reports(), before);
}

TEST_F(CatalogueScan, BuiltInFontsComeFromMemoryAfterTheDisk)
{
    // One disk file is enough to take index 0, so each font must have a higher index.
    folder.Write("game.qgs", GameFile(Spec(2, Lucid(2))));
    Scan();
    const auto fonts = CFileInfoManager::ListByType(14);
    ASSERT_EQ(fonts.size(), 7u);
    for (const Sx<CFileInfo>& font : fonts) {
        EXPECT_NE(font->GetData(), nullptr);
        EXPECT_GT(font->GetDataSize(), 64u);
        // The fonts get made-up paths under the scanned root, although no such files exist there.
        EXPECT_TRUE(font->GetPath().starts_with(folder.Text() + "LUCID_FONT_"));
        EXPECT_GT(font->GetIndex(), 0);   // disk files first
    }
    // The folder listing leaves memory records out.
    EXPECT_EQ(DiskRecords().size(), 1u);
    // Indexes on either side of the valid range give an empty pointer, so the -1 of a failed
    // search can be passed straight to GetInfo.
    EXPECT_FALSE(CFileInfoManager::GetInfo(-1));
    EXPECT_FALSE(CFileInfoManager::GetInfo(CFileInfoManager::Count()));
}

TEST_F(CatalogueScan, BundleEntriesWithARemovedOneInTheMiddle)
{
    SBundleEntrySpec first{Spec(10, Lucid(11), {Chunk(1, Blob({1, 2, 3}))}), false};
    // A removed entry keeps its place in the directory but has no body, so it shifts the
    // directory's end and not the next entry's data.
    SBundleEntrySpec gone{Spec(4, Lucid(12)), true};
    SBundleEntrySpec last{Spec(25, Lucid(13), {Chunk(1, Blob({9}))}), false};
    const std::string path = folder.Write("pack.cql", Bundle(Lucid(10), {first, gone, last}));
    const U32 firstSize = U32(WriteContainerBody(first.body).size());
    const U32 lastSize = U32(WriteContainerBody(last.body).size());

    Scan();

    const auto records = DiskRecords();
    // The bundle itself and its two live entries. The bundle's own count below is still 3, because
    // it includes the removed one.
    ASSERT_EQ(records.size(), 3u);
    const CFileInfo& bundle = *CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(10)));
    EXPECT_EQ(bundle.GetType(), 1u);
    EXPECT_EQ(bundle.GetCount(), 3u);
    EXPECT_FALSE(bundle.IsInContainer());
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(12)), -1);
    const CFileInfo& a = *CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(11)));
    const CFileInfo& c = *CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(13)));
    EXPECT_EQ(a.GetPath(), path);
    EXPECT_TRUE(a.IsInContainer());
    EXPECT_EQ(a.GetType(), 10u);
    // The header takes 64 bytes and each of the three directory entries another 64, so the first
    // body starts at 256. Entries carry the bundle's path and are told apart by this offset.
    EXPECT_EQ(a.GetDataOffset(), 64u + 3 * 64);
    EXPECT_EQ(a.GetEntrySize(), firstSize);
    EXPECT_EQ(c.GetType(), 25u);
    EXPECT_EQ(c.GetDataOffset(), 64u + 3 * 64 + firstSize);   // the removed entry has no body
    EXPECT_EQ(c.GetEntrySize(), lastSize);
}

TEST_F(CatalogueScan, BundleCutInsideItsDirectoryKeepsTheEntriesBeforeTheCut)
{
    Bytes bytes = Bundle(Lucid(20), {{Spec(10, Lucid(21)), false}, {Spec(10, Lucid(22)), false}});
    // Keeps the header, the whole first directory entry and 30 bytes of the second, 158 bytes in
    // all. The bodies are gone too, yet the first entry is still catalogued, since a scan needs
    // only its directory entry.
    bytes.resize(64 + 64 + 30);
    folder.Write("cut.cql", bytes);
    const U32 before = Reports();
    Scan();
    EXPECT_EQ(Reports(), before);
    EXPECT_GE(CFileInfoManager::FindLucid(Lucid(21)), 0);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(22)), -1);
    EXPECT_EQ(DiskRecords().size(), 2u);
}

TEST_F(CatalogueScan, BundleEntryLengthsBeyondThirtyTwoBitsStopTheEntries)
{
    // Entry 0 claims a body of all ones (which would read as "to the end"); nothing after it
    // can be placed either.
    Bytes bytes = Bundle(Lucid(25), {{Spec(10, Lucid(26)), false}, {Spec(10, Lucid(27)), false}});
    // The directory starts at offset 64, right after the header, so these are the first four bytes
    // of entry 0.
    bytes[64] = bytes[65] = bytes[66] = bytes[67] = 0xFF;
    folder.Write("huge.cql", bytes);
    Scan();
    // Bad entries do not cost the bundle its own record.
    EXPECT_GE(CFileInfoManager::FindLucid(Lucid(25)), 0);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(26)), -1);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(27)), -1);
}

// Files are listed in byte order and scanned from the last to the first.
struct DuplicateCase
{
    const char* label;
    // Write time given to the copy. In the two rows that pair a loose file with a bundle the times
    // are equal, so they cannot decide the winner there.
    U64 timeOfA;
    BIT aInBundle;
    U64 timeOfB;
    BIT bInBundle;
    // Either "a" or "b", the name of the file whose record must remain.
    const char* winner;
};

TEST_F(CatalogueScan, DuplicateLucidsKeepTheExpectedRecord)
{
    // Since b is scanned before a, the rows cover both orders. A loose copy beats a bundled one
    // whether it comes first or second. Between loose copies only a newer time replaces: 1 after 2
    // stays out, 3 after 2 takes over, and 5 after 5 changes nothing.
    const DuplicateCase cases[] = {
        {"loose a scanned after bundle b", 1, false, 1, true, "a"},
        {"loose b scanned before bundle a", 1, true, 1, false, "b"},
        {"loose a older than loose b stays out", 1, false, 2, false, "b"},
        {"loose a newer than loose b replaces it", 3, false, 2, false, "a"},
        {"equal loose files keep the first scanned", 5, false, 5, false, "b"},
        {"bundle entries: the later scanned wins", 9, true, 1, true, "a"},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each row, because all of them use LUCID 30 and must not meet files left
        // by the row before.
        ScratchFolder scratch;
        const auto write = [&](const char* name, U64 time, BIT inBundle) {
            const SContainerSpec spec = Spec(10, Lucid(30), {}, time);
            // The bundle's own LUCID comes from the first letter of its name, so two bundles in
            // one row differ and only the entry inside is a duplicate.
            return scratch.Write(name, inBundle ? Bundle(Lucid(U08(name[0])), {{spec, false}}) : GameFile(spec));
        };
        const std::string a = write("a", c.timeOfA, c.aInBundle);
        const std::string b = write("b", c.timeOfB, c.bInBundle);
        CFileInfoManager::ScanAll(scratch.Text());
        const Sx<CFileInfo> r = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(30)));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetPath(), std::string(c.winner) == "a" ? a : b);
        // The path index must follow the winner. In the last row the bundle and its entry share a
        // path, and the entry's index is the one expected.
        EXPECT_EQ(CFileInfoManager::FindPath(r->GetPath()), r->GetIndex());
    }
}

TEST_F(CatalogueScan, StampsCompareOnlyByTheirWriteTime)
{
    SContainerSpec first = Spec(10, Lucid(31), {}, 7);
    SContainerSpec second = first;
    second.stamps = Stamp(7, 0xEE);   // later bytes differ, same write time
    const std::string a = folder.Write("a.qas", GameFile(first));
    const std::string b = folder.Write("b.qas", GameFile(second));
    Scan();
    // b is scanned first and a has the same write time, so b stays, and a is missing from the path
    // index as well.
    EXPECT_EQ(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(31)))->GetPath(), b);
    EXPECT_EQ(CFileInfoManager::FindPath(a), -1);
}

TEST_F(CatalogueScan, BuiltInFontLosesToALooseCopyOfEqualTime)
{
    Scan();
    const Sx<CFileInfo> font = CFileInfoManager::ListByType(14).at(0);
    const LUCID id = font->GetLucid();
    SContainerSpec spec = Spec(14, id);
    // Copying the font's stamp makes the times equal. Disk files are scanned before the built-in
    // fonts, so the loose copy is already in place and the later font does not replace it.
    spec.stamps = font->GetStamp();
    spec.keepStamps = true;
    const std::string loose = folder.Write("font.qft", GameFile(spec));
    Scan();
    const Sx<CFileInfo> r = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(id));
    EXPECT_EQ(r->GetPath(), loose);
    // No data pointer means that the record stands for the file on disk and not for the font in
    // memory.
    EXPECT_EQ(r->GetData(), nullptr);
}

TEST_F(CatalogueScan, ListByFolderAndType)
{
    folder.Write("x/one.qas", GameFile(Spec(10, Lucid(40))));
    folder.Write("x/pack.cql", Bundle(Lucid(41), {{Spec(24, Lucid(42)), false}}));
    folder.Write("y/two.qas", GameFile(Spec(10, Lucid(43))));
    Scan();
    // Three records: the loose file, the bundle and the bundle's entry. With true, only the bundle
    // is dropped; its entry stays, which leaves two.
    EXPECT_EQ(CFileInfoManager::ListByFolder(folder.Path("x/"), false).size(), 3u);
    const auto noBundles = CFileInfoManager::ListByFolder(folder.Path("x/"), true);
    ASSERT_EQ(noBundles.size(), 2u);
    for (const auto& r : noBundles)
        EXPECT_NE(r->GetType(), 1u);
    EXPECT_EQ(CFileInfoManager::ListByType(10).size(), 2u);
    EXPECT_EQ(CFileInfoManager::ListByType(1).size(), 1u);
}

TEST_F(CatalogueScan, DumpListsEveryRecord)
{
    const std::string level = folder.Write("level.qlv", GameFile(Spec(3, Lucid(50))));
    const std::string pack = folder.Write("p.cql", Bundle(Lucid(51), {{Spec(10, Lucid(52)), false}}));
    Scan();
    ::testing::internal::CaptureStderr();
    CFileInfoManager::Dump();
    const std::string text = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = SplitText(text, '\n');
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\r");
    EXPECT_EQ(lines[1], "List of available QUILM files:");
    // The type is written as two hex digits and the data offset as eight: 0x40 is the 64-byte
    // header. In the entry's line, 0x80 adds one 64-byte directory entry.
    const std::string levelLine = "Type[03] " + LUCIDToText(Lucid(50)) + " at " + level + "\\00000040";
    const std::string entryLine = "Type[0A] " + LUCIDToText(Lucid(52)) + " at " + pack + "\\00000080";
    EXPECT_NE(text.find("\n" + levelLine + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + entryLine + "\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n\n"));
    // Two opening lines, one line for each record with the built-in fonts included, and the empty
    // line at the end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + CFileInfoManager::Count() + 1);
}

TEST_F(CatalogueScan, AddNewMakesAnInMemoryRecordOrMerges)
{
    Scan();
    const S32 size = CFileInfoManager::Count();
    // A new record goes to the end, so its index equals the count before the call.
    EXPECT_EQ(CFileInfoManager::AddNew("_base.qlo", 9, Lucid(60)), size);
    const Sx<CFileInfo> r = CFileInfoManager::GetInfo(size);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsMemoryOnly());
    EXPECT_EQ(r->GetType(), 9u);
    EXPECT_TRUE(SameStamp(r->GetStamp(), SStampRecord{}));
    EXPECT_EQ(CFileInfoManager::FindPath("_base.qlo"), size);
    // The same LUCID again merges: the index returned names no record.
    EXPECT_EQ(CFileInfoManager::AddNew("other.qlo", 9, Lucid(60)), size + 1);
    EXPECT_FALSE(CFileInfoManager::GetInfo(size + 1));
    EXPECT_EQ(CFileInfoManager::FindPath("_base.qlo"), size);
}

TEST_F(CatalogueScan, AddNewTakesAFreshLucidFromTheSource)
{
    CFileInfoManager::SetLucidSource([] { return Lucid(61); });
    // An empty LUCID asks for a fresh one, which AddNew takes from the source set above.
    const S32 index = CFileInfoManager::AddNew("made.qlo", 9, LUCID{});
    // The source is static and would outlast this test, so it is cleared before the next one runs.
    CFileInfoManager::SetLucidSource(nullptr);
    EXPECT_EQ(CFileInfoManager::GetInfo(index)->GetLucid(), Lucid(61));
}

// ---- Poll on real change notifications ----------------------------------------------

using CataloguePoll = CatalogueScan;

TEST_F(CataloguePoll, NothingChangedMeansNothingHappens)
{
    folder.Write("a.qas", GameFile(Spec(10, Lucid(70))));
    Scan();
    const S32 size = CFileInfoManager::Count();
    CFileInfoManager::Poll();
    EXPECT_EQ(CFileInfoManager::Count(), size);
}

// Runs `body` as a user who cannot read a file of mode 000: as root, in a child process that
// has given up root and owns the scratch folder.
template <class Body>
void AsUnprivileged(const std::string& folder, Body body)
{
    // Without root, mode 000 already blocks the read, so the body can run in this process.
    if (::geteuid() != 0) {
        body();
        return;
    }
    // Hands the files to the new user so that the body can still write, remove and chmod them.
    // lchown changes a link itself and not its target. The iterator does not visit the top folder,
    // which is why that gets its own call below.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    // The child works on a copy of the catalogue and the report count, so nothing the body does to
    // them reaches the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once setuid has given up root, setgid would no longer be
        // allowed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // The parent cannot see the child's test failures, so they travel in the exit code: 1 for
        // a failed check, 2 for a failed change of user. _exit skips destructors and exit
        // handlers, which belong to the parent.
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal fails here too, since WIFEXITED is false for it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(CataloguePoll, AnUnreadableFileIsReportedOnceUntilItChanges)
{
    const std::string locked = folder.Write("locked.qas", GameFile(Spec(10, Lucid(90))));
    ::chmod(locked.c_str(), 0);
    AsUnprivileged(folder.Text(), [&] {
        const U32 before = Reports();
        Scan();
        EXPECT_EQ(Reports(), before + 1);
        EXPECT_NE(CErrorLog::GetLast().find("There was a problem reading the file \"" + locked + "\"."),
                  std::string::npos);
        for (int round = 0; round < 3; ++round) {
            // Each round adds a file so that the poll has a change to work on. LUCIDs 91 to 93 are
            // used, and finding 93 afterwards proves that the polls really ran while the locked
            // file stayed unreported.
            folder.Write("other" + std::to_string(round) + ".qas", GameFile(Spec(10, Lucid(91 + round))));
            CFileInfoManager::Poll();
        }
        EXPECT_GE(CFileInfoManager::FindLucid(Lucid(93)), 0);
        EXPECT_EQ(Reports(), before + 1);
        // A new file under the name is a change: its failure is reported again, once.
        folder.Remove("locked.qas");
        // The mode is cleared again before the poll, so the poll meets the new file already
        // unreadable.
        folder.Write("locked.qas", GameFile(Spec(10, Lucid(90))));
        ::chmod(locked.c_str(), 0);
        CFileInfoManager::Poll();
        folder.Write("later.qas", GameFile(Spec(10, Lucid(95))));
        CFileInfoManager::Poll();
        EXPECT_EQ(Reports(), before + 2);
        // Readable again: catalogued, and a later failure would be news.
        ::chmod(locked.c_str(), 0644);
        folder.Write("last.qas", GameFile(Spec(10, Lucid(96))));
        CFileInfoManager::Poll();
        EXPECT_GE(CFileInfoManager::FindLucid(Lucid(90)), 0);
        EXPECT_EQ(Reports(), before + 2);
    });
}

TEST_F(CataloguePoll, AHostileFileNameCannotForgeALogLine)
{
    // Sets the terminal's title, rings, ends the line with a forged exit line and clears the screen.
    const std::string name = "\x1B]2;owned\x07\r\nEXIT SUCCESSFUL\n\x1B[2J\xC2\x9B.qas";
    const std::string locked = folder.Write(name, GameFile(Spec(10, Lucid(97))));
    ::chmod(locked.c_str(), 0);
    AsUnprivileged(folder.Text(), [&] {
        // Log output is switched on only around the captured scan, so that the text can be checked
        // as it reaches stderr.
        CErrorLog::SetModes(true, 0);
        ::testing::internal::CaptureStderr();
        Scan();
        const std::string log = ::testing::internal::GetCapturedStderr();
        CErrorLog::SetModes(false, 0);
        // Control bytes and bytes above 0x7F come out as \x and two hex digits, while printable
        // ones stay: carriage return and line feed become \x0D\x0A. C2 9B is the UTF-8 form of a
        // control character and is escaped as well.
        EXPECT_NE(log.find("There was a problem reading the file \"" + folder.Text() +
                           "\\x1B]2;owned\\x07\\x0D\\x0AEXIT SUCCESSFUL\\x0A\\x1B[2J\\xC2\\x9B.qas\"."),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find_first_of("\x1B\x07"), std::string::npos);
        // The words may appear inside the quoted name, but not at the start of a line, where they
        // would pass for an entry of their own.
        EXPECT_EQ(log.find("\nEXIT SUCCESSFUL"), std::string::npos);
    });
}

TEST_F(CataloguePoll, AFileThatVanishesBeforeItIsReadCountsAsRemoved)
{
    const std::string bundle = folder.Write("pack.cql", Bundle(Lucid(97), {{Spec(10, Lucid(98)), false}}));
    Scan();
    ASSERT_GE(CFileInfoManager::FindLucid(Lucid(98)), 0);
    const U32 before = Reports();
    folder.Remove("pack.cql");
    // What a poll does with a path it listed a moment before the file went.
    EXPECT_TRUE(CFileInfoManager::ScanFile_(bundle, nullptr, 0));
    EXPECT_TRUE(CFileInfoManager::ScanFile_(folder.Path("never.qas"), nullptr, 0));
    EXPECT_EQ(Reports(), before);
    EXPECT_EQ(CFileInfoManager::FindPath(bundle), -1);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(97)), -1);
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(98)), -1);
}

TEST_F(CataloguePoll, CreatedFilesAndFilesInNewFoldersAreAdded)
{
    Scan();
    const std::string a = folder.Write("a.qas", GameFile(Spec(10, Lucid(71))));
    CFileInfoManager::Poll();
    EXPECT_EQ(CFileInfoManager::FindPath(a), CFileInfoManager::FindLucid(Lucid(71)));
    // Needed next to the comparison above, which would also hold if both searches returned -1.
    EXPECT_GE(CFileInfoManager::FindLucid(Lucid(71)), 0);

    // A folder made after the scan is watched from the next poll on.
    std::filesystem::create_directories(folder.Path("new/deeper"));
    CFileInfoManager::Poll();
    const std::string b = folder.Write("new/deeper/b.qas", GameFile(Spec(10, Lucid(72))));
    CFileInfoManager::Poll();
    EXPECT_GE(CFileInfoManager::FindPath(b), 0);
}

TEST_F(CataloguePoll, FileMovedInFromOutsideIsAdded)
{
    ScratchFolder outside;
    outside.Write("in.qas", GameFile(Spec(10, Lucid(82))));
    Scan();
    // A rename moves the finished file in without writing it here, so the poll has to notice a
    // move and not only new or written files. It works only within one file system.
    std::filesystem::rename(outside.Path("in.qas"), folder.Path("in.qas"));
    CFileInfoManager::Poll();
    EXPECT_EQ(CFileInfoManager::FindPath(folder.Path("in.qas")), CFileInfoManager::FindLucid(Lucid(82)));
    EXPECT_GE(CFileInfoManager::FindLucid(Lucid(82)), 0);
}

TEST_F(CataloguePoll, DeletedFileIsRemovedButItsDataStays)
{
    const std::string a = folder.Write("a.qas", GameFile(Spec(10, Lucid(73), {Chunk(1, Blob({5}))})));
    Scan();
    const S32 index = CFileInfoManager::FindLucid(Lucid(73));
    // Loaded before the file goes, so that the handle can be checked after the removal.
    const QGEID h = CGameDataMaster::Load(Lucid(73), 10, 0);
    ASSERT_NE(h, NoQGEID);
    folder.Remove("a.qas");
    CFileInfoManager::Poll();
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(73)), -1);
    EXPECT_EQ(CFileInfoManager::FindPath(a), -1);
    EXPECT_FALSE(CFileInfoManager::GetInfo(index));
    EXPECT_TRUE(CGameDataMaster::Get(h));
    // Listings still show it, marked.
    ASSERT_EQ(CFileInfoManager::ListByType(10).size(), 1u);
    EXPECT_TRUE(CFileInfoManager::ListByType(10)[0]->IsRemoved());
}

TEST_F(CataloguePoll, DeletedFileWithDataInTableTwoStaysFindable)
{
    folder.Write("a.qas", GameFile(Spec(10, Lucid(74))));
    Scan();
    // The third argument picks the table. Data loaded into table 2 turns the record into a
    // memory-only one when its file goes, where table 0 in the test above leaves it marked as
    // removed.
    ASSERT_NE(CGameDataMaster::Load(Lucid(74), 10, 2), NoQGEID);
    folder.Remove("a.qas");
    CFileInfoManager::Poll();
    const S32 index = CFileInfoManager::FindLucid(Lucid(74));
    ASSERT_GE(index, 0);
    EXPECT_TRUE(CFileInfoManager::GetInfo(index)->IsMemoryOnly());
    // An unrelated file gives the second poll something to do. The record must survive that poll
    // too, although there is no file at its path.
    folder.Write("b.txt", {1});
    CFileInfoManager::Poll();
    EXPECT_FALSE(CFileInfoManager::GetInfo(index)->IsRemoved());
}

TEST_F(CataloguePoll, RenamedFilesKeepTheirRecordUnderTheNewPath)
{
    const std::string a = folder.Write("a.qas", GameFile(Spec(10, Lucid(75))));
    const std::string m = folder.Write("m.qas", GameFile(Spec(10, Lucid(76))));
    const std::string z = folder.Write("z.qas", GameFile(Spec(10, Lucid(77))));
    Scan();
    const S32 index = CFileInfoManager::FindLucid(Lucid(75));
    // In byte order a.qas comes first and zz.qas last, so the record has to move past m and z in
    // the path index. Changing only the path text would leave the index out of order.
    folder.Rename("a.qas", "zz.qas");
    CFileInfoManager::Poll();
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(75)), index);
    EXPECT_EQ(CFileInfoManager::GetInfo(index)->GetPath(), folder.Path("zz.qas"));
    EXPECT_EQ(CFileInfoManager::FindPath(folder.Path("zz.qas")), index);
    EXPECT_EQ(CFileInfoManager::FindPath(a), -1);
    // The path index is still in order: every other path is found.
    EXPECT_EQ(CFileInfoManager::FindPath(m), CFileInfoManager::FindLucid(Lucid(76)));
    EXPECT_EQ(CFileInfoManager::FindPath(z), CFileInfoManager::FindLucid(Lucid(77)));
    // And it loads from there.
    EXPECT_NE(CGameDataMaster::Load(Lucid(75), 10, 0), NoQGEID);
}

TEST_F(CataloguePoll, FileThatComesBackIsVisibleAgain)
{
    const Bytes bytes = GameFile(Spec(10, Lucid(78)));
    const std::string a = folder.Write("a.qas", bytes);
    Scan();
    const S32 index = CFileInfoManager::FindLucid(Lucid(78));
    folder.Remove("a.qas");
    CFileInfoManager::Poll();
    // Makes sure the removal was seen before the file is written again.
    ASSERT_EQ(CFileInfoManager::FindLucid(Lucid(78)), -1);
    folder.Write("a.qas", bytes);
    CFileInfoManager::Poll();
    // The old index must come back, so the removed record is revived and no second one is added.
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(78)), index);
    EXPECT_EQ(CFileInfoManager::FindPath(a), index);
}

TEST_F(CataloguePoll, FileRewrittenWithOtherContentIsScannedAgain)
{
    const std::string a = folder.Write("a.qas", GameFile(Spec(10, Lucid(79))));
    Scan();
    folder.Write("a.qas", Bundle(Lucid(80), {{Spec(25, Lucid(81)), false}}));
    CFileInfoManager::Poll();
    EXPECT_EQ(CFileInfoManager::FindLucid(Lucid(79)), -1);
    EXPECT_GE(CFileInfoManager::FindLucid(Lucid(80)), 0);
    const S32 entry = CFileInfoManager::FindLucid(Lucid(81));
    ASSERT_GE(entry, 0);
    EXPECT_EQ(CFileInfoManager::GetInfo(entry)->GetPath(), a);
    // 64 bytes of header and 64 for the single directory entry.
    EXPECT_EQ(CFileInfoManager::GetInfo(entry)->GetDataOffset(), 128u);
}

// ---- The record itself ----------------------------------------------------------------

TEST(CFileInfo, InfoBlockFillsTextsAndIcons)
{
    // The icons are Allegro bitmaps, so the library must be ready before a record is made.
    EnsureAllegro();
    SContainerSpec spec = Spec(10, Lucid(90));
    spec.texts[0] = std::string(256, 'n');   // no terminating zero: the full width
    spec.texts[1] = "";
    spec.smallIcon.assign(256, 0x11223344u);
    spec.largeIcon.assign(1024, 0x55667788u);
    // Row 31 times 32 plus column 31 is 1023, the last pixel, which shows that the whole large
    // icon was read.
    spec.largeIcon[1023] = 0xCAFEBABEu;
    const Bytes body = WriteContainerBody(spec);
    CFileIO io;
    io.FromMemory(body.data(), U32(body.size()));
    CFileInfo r;
    EXPECT_EQ(FailureOf([&] { (void)r.ReadInfoBlock(io); }), "");
    EXPECT_EQ(r.GetName(), std::string(256, 'n'));
    EXPECT_EQ(r.GetText(1), "");
    EXPECT_EQ(IconPixel(r.GetIcon16(), 3, 4), 0x11223344u);
    EXPECT_EQ(IconPixel(r.GetIcon32(), 31, 31), 0xCAFEBABEu);
    // The icons take 256 and 1024 pixels of four bytes, 5120 in all, and the four texts the
    // remaining 3072.
    EXPECT_EQ(io.GetReadPos(), 8192u);

    // A copy has icons of its own.
    const CFileInfo copy = r;
    EXPECT_NE(copy.GetIcon16(), r.GetIcon16());
    EXPECT_EQ(IconPixel(copy.GetIcon32(), 31, 31), 0xCAFEBABEu);
}

TEST(CFileInfo, ShortInfoBlockFailsAndKeepsWhatWasRead)
{
    EnsureAllegro();
    SContainerSpec spec = Spec(10, Lucid(91));
    spec.texts[0] = "first";
    spec.texts[1] = "second";
    Bytes body = WriteContainerBody(spec);
    // Long enough for the first two texts at full width, but it ends before the third is complete.
    body.resize(600);
    CFileIO io;
    io.FromMemory(body.data(), U32(body.size()));
    CFileInfo r;
    EXPECT_EQ(FailureOf([&] { (void)r.ReadInfoBlock(io); }), "Trying to read past end of file!!");
    EXPECT_EQ(r.GetName(), "first");
    EXPECT_EQ(r.GetText(1), "second");
    // The text that could not be read in full keeps its default.
    EXPECT_EQ(r.GetText(2), "NULL");
}

TEST(CFileInfo, GenerationOnlyRises)
{
    EnsureAllegro();
    CFileInfo r;
    r.RaiseGeneration(7);
    // Lower than the current 7, so it is ignored.
    r.RaiseGeneration(5);
    EXPECT_EQ(r.GetGeneration(), 7u);
    r.RaiseGeneration(9);
    EXPECT_EQ(r.GetGeneration(), 9u);
}
} // namespace
