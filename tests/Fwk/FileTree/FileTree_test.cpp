/*
 * Checks folder listing, copying, moving and deletion on a real temporary tree, then command line
 * splitting, program start and volume labels. The fixture builds a fresh tree for each test, with
 * hidden and read-only files, a folder without write bits and links that lead outside, so a walk
 * that follows links or stumbles over permissions is noticed. Directory order is not fixed, hence
 * the comparisons of sorted copies.
 */
#include "Fwk/FileTree.h"
#include "Fwk/FileTypeInfo/CFileTypeManager.h"
#include "Fwk/Shell.h"
#include "Platform/PlatFiles.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string Read(const fs::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A temporary tree:
//   tree/a.txt  tree/.hidden  tree/ro.txt (read-only)  tree/sub/b.txt  tree/sub/deep/c.txt
//   tree/rodir/x.txt (folder without write bits)  tree/outlink -> outside/  tree/filelink -> outside/keep.txt
class FileTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = temp.Path();
        tree = base / "tree";
        outside = base / "outside";
        Write(tree / "a.txt", "aaa");
        Write(tree / ".hidden", "h");
        Write(tree / "ro.txt", "r");
        fs::permissions(tree / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
        Write(tree / "sub" / "b.txt", "bb");
        Write(tree / "sub" / "deep" / "c.txt", "c");
        Write(tree / "rodir" / "x.txt", "x");
        // The write bits go last, since x.txt could not be created in the folder without them.
        fs::permissions(tree / "rodir", fs::perms::owner_read | fs::perms::owner_exec);
        Write(outside / "keep.txt", "keep");
        fs::create_directory_symlink(outside, tree / "outlink");
        fs::create_symlink(outside / "keep.txt", tree / "filelink");
    }
    // Gives the folder its write bits back, so that its content can be removed when the temporary
    // folder goes. Some tests have deleted the tree by now, hence the check.
    void TearDown() override
    {
        std::error_code ignored;
        if (fs::exists(tree / "rodir"))
            fs::permissions(tree / "rodir", fs::perms::owner_all, ignored);
    }
    // Without an argument the result ends in a slash, as joining a path with an empty one adds a
    // separator.
    std::string T(const std::string& relative = "") const { return (tree / relative).string(); }

    TempFolder temp{"quilm-tree"};
    fs::path base, tree, outside;
};

// A global, because Visit is a plain function that cannot capture a test's own list; tests clear
// it before each visit.
std::vector<std::string> Visited;
void Visit(std::string path) { Visited.push_back(std::move(path)); }
} // namespace

TEST_F(FileTree, FolderEntriesAreTheFilesHiddenOnesIncluded)
{
    std::vector<SDirEntry> list;
    // A leftover entry: it must be gone afterwards, as this listing replaces the list instead of
    // appending to it.
    list.emplace_back("old", "entry", 0, 0, CTimeStamp(), CTimeStamp());
    ListFolderEntries(T() + "/", list);
    std::vector<std::string> names;
    for (const SDirEntry& e : list) {
        names.push_back(e.name);
        EXPECT_EQ(e.folder, T() + "/");
    }
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{".hidden", "a.txt", "filelink", "ro.txt"}));
    const auto a = std::find_if(list.begin(), list.end(), [](const SDirEntry& e) { return e.name == "a.txt"; });
    EXPECT_EQ(a->size, 3u);
    EXPECT_GE(a->modified.year, 2020);
    // Every listed file comes with its type entry, shared by files of the same extension.
    const auto ro0 = std::find_if(list.begin(), list.end(), [](const SDirEntry& e) { return e.name == "ro.txt"; });
    ASSERT_TRUE(a->fileType);
    EXPECT_EQ(a->fileType->GetKey(), "txt");
    EXPECT_EQ(a->fileType.Get(), ro0->fileType.Get());
    const auto ro = std::find_if(list.begin(), list.end(), [](const SDirEntry& e) { return e.name == "ro.txt"; });
    EXPECT_EQ(ro->attributes & PlatAttrReadOnly, PlatAttrReadOnly);

    ListFolderEntries(T("missing") + "/", list);
    EXPECT_TRUE(list.empty());
    ListFolderEntries(T("sub/deep") + "/", list);
    EXPECT_EQ(list.size(), 1u);
}

// The type entry of each file is the one the file-type manager gives for its own path, however
// many files of its extension come before it: one entry per extension, or per file for programs
// and icon files.
TEST_F(FileTree, EachListedFileHasTheTypeItsPathLooksUp)
{
    const std::vector<std::string> names = {"a.txt", "b.TXT", "c.txt", "p.exe", "q.exe", "plain", "x.y.txt", "d.Txt"};
    for (const std::string& name : names)
        Write(tree / "types" / name, "t");
    const std::string folder = T("types") + "/";
    std::vector<SDirEntry> list;
    std::vector<std::string> folders;
    ListFolderContents(folder, list, folders);
    ASSERT_EQ(list.size(), names.size());
    for (const SDirEntry& e : list) {
        SCOPED_TRACE(e.name);
        const std::string path = folder + e.name;
        // Pointers are compared, so an equal but separate type entry would fail.
        EXPECT_EQ(e.fileType.Get(), CFileTypeManager::Get(GetFileExtension(path), path, true).Get());
    }
    const auto named = [&](const char* name) {
        return std::find_if(list.begin(), list.end(), [&](const SDirEntry& e) { return e.name == name; })->fileType.Get();
    };
    // The extension is compared without regard to case; programs get an entry of their own
    // although they share one.
    EXPECT_EQ(named("a.txt"), named("b.TXT"));
    EXPECT_NE(named("p.exe"), named("q.exe"));
}

TEST_F(FileTree, OneLevelListingsAppendAndSkipLinkedFolders)
{
    std::vector<std::string> files = {"kept"};
    ListFiles(T(), files);
    ListFiles(T(), files);
    // One kept text and twice the four files of the top folder.
    EXPECT_EQ(files.size(), 9u);
    EXPECT_EQ(files[0], "kept");
    std::vector<std::string> folders;
    ListFolders(T(), folders);
    EXPECT_EQ(Sorted(folders), (std::vector<std::string>{"rodir", "sub"}));
    std::vector<std::string> entries;
    ListEntries(T("sub"), entries);
    EXPECT_EQ(Sorted(entries), (std::vector<std::string>{"b.txt", "deep"}));
    Visited.clear();
    VisitFolders(T(), Visit);
    EXPECT_EQ(Sorted(Visited), Sorted(folders));
    // No path, no listing (an empty text would otherwise name the root).
    ListFiles("", files);
    EXPECT_EQ(files.size(), 9u);
}

TEST_F(FileTree, RecursiveListingsGoDepthFirstAndNeverEnterLinks)
{
    // The recursive listings join names with backslashes, even below a start given with slashes.
    const std::string start = T() + "\\";
    std::vector<std::string> folders;
    ListFoldersRecursive(T(), folders, true);
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders[0], start);
    EXPECT_EQ(Sorted(folders), Sorted({start, start + "rodir\\", start + "sub\\", start + "sub\\deep\\"}));
    const auto sub = std::find(folders.begin(), folders.end(), start + "sub\\");
    EXPECT_LT(sub, std::find(folders.begin(), folders.end(), start + "sub\\deep\\"));

    std::vector<std::string> without;
    ListFoldersRecursive(T(), without, false);
    // These are rodir, sub and sub\deep: the start itself is left out and outlink is not entered.
    EXPECT_EQ(without.size(), 3u);

    std::vector<std::string> files, treeFolders;
    ListTreeRecursive(T(), files, treeFolders, false);
    EXPECT_EQ(Sorted(files), Sorted({start + ".hidden", start + "a.txt", start + "filelink", start + "ro.txt",
                                     start + "rodir\\x.txt", start + "sub\\b.txt", start + "sub\\deep\\c.txt"}));
    EXPECT_EQ(Sorted(treeFolders), Sorted(without));
    Visited.clear();
    VisitFilesRecursive(T(), Visit);
    EXPECT_EQ(Sorted(Visited), Sorted(files));
}

TEST_F(FileTree, CopyReplacesAndMoveRefusesExistingFiles)
{
    const std::string copy = (base / "copy").string();
    Write(base / "copy" / "sub" / "b.txt", "old");
    FailureList failures;
    // The result is true when the failure list is not empty, so false means success. The older
    // b.txt is overwritten.
    EXPECT_FALSE(CopyTree(T("sub"), copy + "/sub", failures));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Read(base / "copy" / "sub" / "b.txt"), "bb");
    EXPECT_EQ(Read(base / "copy" / "sub" / "deep" / "c.txt"), "c");

    // Both files of sub exist in the copy now: each move fails, is listed, and nothing goes.
    EXPECT_TRUE(MoveTree(T("sub"), copy + "/sub", failures, true));
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_TRUE(fs::exists(tree / "sub" / "b.txt"));
    EXPECT_TRUE(fs::exists(tree / "sub" / "deep" / "c.txt"));
    // Entries already in the list make the result true.
    EXPECT_TRUE(CopyTree(T("sub"), copy + "/again", failures));
}

TEST_F(FileTree, MoveFolderToRemovesTheEmptiedSource)
{
    FailureList failures;
    const std::string parent = (base / "moved").string();
    // The parent does not exist yet and is created; the folder keeps its own name below it.
    EXPECT_FALSE(MoveFolderTo(T("sub"), parent, failures));
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(fs::exists(tree / "sub"));
    EXPECT_EQ(Read(base / "moved" / "sub" / "deep" / "c.txt"), "c");

    // Trailing slashes must not lose the folder's name, and a source without write bits must not
    // block the copy of its file.
    EXPECT_FALSE(CopyFolderTo(T("rodir") + "/", parent + "/", failures));
    EXPECT_EQ(Read(base / "moved" / "rodir" / "x.txt"), "x");
}

TEST_F(FileTree, CopyingAFolderIntoItselfEnds)
{
    FailureList failures;
    EXPECT_FALSE(CopyFolderTo(T("sub"), T("sub"), failures));
    EXPECT_EQ(Read(tree / "sub" / "sub" / "deep" / "c.txt"), "c");
    // The copy lies inside its source; walking into it again would nest copies without end.
    EXPECT_FALSE(fs::exists(tree / "sub" / "sub" / "sub"));
}

TEST_F(FileTree, DeleteRemovesReadOnlyEntriesAndOnlyTheLinksThemselves)
{
    EXPECT_TRUE(DeleteFolderTree(T()));
    EXPECT_FALSE(fs::exists(tree));
    // The link outlink went with the tree, but the folder it points to keeps its file.
    EXPECT_EQ(Read(outside / "keep.txt"), "keep");
    EXPECT_FALSE(DeleteFolderTree(T()));
    EXPECT_FALSE(DeleteFolderTree(""));
}

TEST_F(FileTree, DeleteNeverFollowsALinkGiven)
{
    const std::string link = (base / "link").string();
    fs::create_directory_symlink(outside, link);
    // Here the link is the path given, not an entry met on the way: the call refuses and leaves
    // the target alone.
    EXPECT_FALSE(DeleteFolderTree(link));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(FileTree, ABindMountOfAnAncestorNeitherLoopsNorIsEmptied)
{
    // The mount makes the whole tree appear again inside sub/loop. Unlike a link it looks like an
    // ordinary folder, so a walk has to recognise it by other means.
    const fs::path loop = tree / "sub" / "loop";
    fs::create_directory(loop);
    if (mount(tree.c_str(), loop.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges";
    std::vector<std::string> files;
    ListFilesRecursive(T(), files);
    // The same seven files as without the mount; entering it would list them again.
    EXPECT_EQ(files.size(), 7u);
    EXPECT_FALSE(DeleteFolderTree(T()));
    // Unmounted before the checks, so that the clean-up of the temporary tree cannot reach its
    // files through the mount.
    umount2(loop.c_str(), MNT_DETACH);
    // The walk stopped at the mount: what it had not reached is still there.
    EXPECT_TRUE(fs::exists(tree / "sub"));
    EXPECT_EQ(Read(outside / "keep.txt"), "keep");
}

TEST(Shell, CommandLinesSplitIntoWords)
{
    // Quotes group blanks and may begin inside a word; an empty pair gives an empty word. A
    // backslash is dropped in front of a quote and otherwise kept, as in C:\dir\.
    const struct
    {
        std::string line;
        std::vector<std::string> words;
    } rows[] = {
        {"", {}},
        {"  prog  a\tb ", {"prog", "a", "b"}},
        {"prog \"two words\" x", {"prog", "two words", "x"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"\"", {"prog", ""}},
        {"prog say\\\"hi C:\\dir\\", {"prog", "say\"hi", "C:\\dir\\"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(SplitCommandLine(row.line), row.words);
    }
}

TEST_F(FileTree, ProgramsStartWithoutAShell)
{
    // A shell would split at the semicolon and expand $(e); the files must carry these characters
    // in their names. The check follows at once, so with true the call has to wait for touch to
    // finish.
    RunProgram("touch \"" + T("a b") + "\" " + T("c;d") + " " + T("$(e)"), true);
    EXPECT_TRUE(fs::exists(tree / "a b"));
    EXPECT_TRUE(fs::exists(tree / "c;d"));
    EXPECT_TRUE(fs::exists(tree / "$(e)"));
    // Neither an unknown program nor an empty line may throw or end the test run.
    RunProgram("quilm-no-such-program-anywhere", true);
    RunProgram("", false);
}

TEST(Shell, VolumeWithoutLabelIsLocalDisk)
{
    // The fallback also covers a path that does not exist and an empty one; for the root any
    // non-empty text will do.
    EXPECT_EQ(GetVolumeLabel("/no/such/volume"), "Local Disk");
    EXPECT_EQ(GetVolumeLabel(""), "Local Disk");
    EXPECT_FALSE(GetVolumeLabel("/").empty());
}
