/*
 * Tests the path helpers in two groups: functions that work on the text of a path, checked through
 * tables, and functions that act on the disk, checked inside a temporary folder that TempTree
 * makes for each test. Paths are mostly passed with backslashes, while the results are checked
 * through std::filesystem with the system's own separator. The functions that create, delete,
 * rename, move or copy return true on failure, so EXPECT_FALSE marks the calls that succeed. Those
 * that take a FailureList append the source path of each file they could not handle.
 */
#include "Fwk/FilePaths.h"

#include "Platform/PlatLastError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder for one test, removed afterwards.
class TempTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a modifiable
        // string, and it holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "quilm-paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    // The system's form of a path under the tree, with the separator the system adds.
    std::string Sys(const std::string& relative) const { return root.string() + "\\" + relative; }
    fs::path root;
};
} // namespace

TEST(FilePaths, TakingPathsApart)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* title;
        const char* extension;
    };
    // Both slashes separate, and only a dot after the last separator starts an extension, so "a.b"
    // in a folder name is ignored. A path without a separator comes back whole as its own folder
    // part, and ".hidden" is an empty title with the extension "hidden".
    for (const Case& c : {Case{"archive.tar.gz", "archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
                          Case{"C:\\a.b\\file", "C:\\a.b\\", "file", "file", ""},
                          Case{".hidden", ".hidden", ".hidden", "", "hidden"},
                          Case{"file.txt", "file.txt", "file.txt", "file", "txt"},
                          Case{"C:/x/y.txt", "C:/x/", "y.txt", "y", "txt"},
                          Case{"/home/q\\dir/", "/home/q\\dir/", "", "", ""}}) {
        EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
    }

    struct Folder
    {
        const char* path;
        const char* parent;
        const char* name;
    };
    // What follows the last separator counts as a file name and is dropped first: "C:\Games\a.txt"
    // has the folder name "Games" and the parent "C:\". Where no level remains above, the parent
    // is "My Computer", but "Demo\" gives "Demo" for both.
    for (const Folder& c : {Folder{"C:\\Games\\Demo\\", "C:\\Games\\", "Demo"}, Folder{"C:\\Games\\", "C:\\", "Games"},
                            Folder{"C:\\", "My Computer", "C:"}, Folder{"Games", "My Computer", "Games"},
                            Folder{"C:\\Games\\a.txt", "C:\\", "Games"}, Folder{"Demo\\", "Demo", "Demo"},
                            Folder{"C:\\Games\\Demo\\a.txt", "C:\\Games\\", "Demo"}, Folder{"/home/", "/", "home"},
                            Folder{"/", "My Computer", ""}}) {
        EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(GetFolderName(c.path), c.name) << c.path;
    }
}

TEST(FilePaths, LongPathPrefix)
{
    EXPECT_EQ(AddLongPathPrefix(""), "\\\\?\\");
    EXPECT_EQ(AddLongPathPrefix("C:\\x"), "\\\\?\\C:\\x");
    // Adding the prefix twice changes nothing, so callers need not check for it first.
    EXPECT_EQ(AddLongPathPrefix("\\\\?\\C:\\x"), "\\\\?\\C:\\x");
    EXPECT_EQ(RemoveLongPathPrefix("\\\\?\\"), "");
    // Removal needs all four characters of the prefix; a text with just the first three is left
    // alone.
    EXPECT_EQ(RemoveLongPathPrefix("\\\\?C:"), "\\\\?C:");
    EXPECT_EQ(AddLongPathPrefixWide(u"a"), u"\\\\?\\a");
    EXPECT_EQ(RemoveLongPathPrefixWide(u"\\\\?\\a"), u"a");
}

TEST(FilePaths, ProgramLocationAndTheRelativeRule)
{
    const std::string program = GetModuleFilePath();
    const std::string folder = GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Ties the test to the name of its own executable, which must stay test_Fwk_Paths.
    EXPECT_EQ(program, folder + "test_Fwk_Paths");
    EXPECT_TRUE(FileExists(program));

    EXPECT_EQ(ProgramRelativePath(""), "");
    // A bare name without a separator is left as it is; the program folder is put in front only
    // when the path contains a separator and has no drive, long-path prefix or leading slash.
    EXPECT_EQ(ProgramRelativePath("x"), "x");
    EXPECT_EQ(ProgramRelativePath("data\\x"), folder + "data\\x");
    EXPECT_EQ(ProgramRelativePath("Saves\\"), folder + "Saves\\");
    EXPECT_EQ(ProgramRelativePath("C:x"), "C:x");
    EXPECT_EQ(ProgramRelativePath("\\\\?\\D:\\x"), "\\\\?\\D:\\x");
    EXPECT_EQ(ProgramRelativePath("/usr/lib"), "/usr/lib");
    // A relative name of the program itself is found beside it, whatever the current folder.
    const fs::path before = fs::current_path();
    // In / a lookup by the current folder would miss the program, so the name must be resolved
    // beside it, although ProgramRelativePath leaves a bare name unchanged.
    fs::current_path("/");
    EXPECT_TRUE(FileExists("test_Fwk_Paths"));
    fs::current_path(before);

    // One letter is kept before the colon, so "xx:" becomes "x:", and a digit there makes the
    // whole path empty. A leading dot stands for the program folder and two dots for its parent,
    // not for the current folder.
    EXPECT_EQ(NormalizePath("xx:\\Games\\a"), "x:\\Games\\a");
    EXPECT_EQ(NormalizePath("1:\\a"), "");
    EXPECT_EQ(NormalizePath(".\\data"), folder + "data");
    EXPECT_EQ(NormalizePath("..\\data"), GetParentFolder(folder) + "data");
    EXPECT_EQ(NormalizePath("plain"), "plain");
}

TEST(FilePaths, ExpandPath)
{
    setenv("QUILM_TEST_HOME", "/srv/q", 1);
    unsetenv("QUILM_TEST_UNSET");
    EXPECT_EQ(ExpandPath("%QUILM_TEST_HOME%\\Saves"), "/srv/q\\Saves");
    // A reference to a variable that is not set stays in the text, percent signs included.
    EXPECT_EQ(ExpandPath("a%QUILM_TEST_UNSET%b"), "a%QUILM_TEST_UNSET%b");
    // The first name is not set, so its opening percent sign is copied as text and the second one
    // is free to start the next reference, which does expand.
    EXPECT_EQ(ExpandPath("%QUILM_TEST_UNSET%QUILM_TEST_HOME%"), "%QUILM_TEST_UNSET/srv/q");
    EXPECT_EQ(ExpandPath("100%"), "100%");
    EXPECT_EQ(ExpandPath("%%x"), "%%x");
    // Relative paths join the program folder before the reference is expanded.
    EXPECT_FALSE(FolderExists("%QUILM_TEST_HOME%"));
}

TEST(FilePaths, NameCleaning)
{
    // The cleaners edit the text in place and return whether they count it as changed, which is
    // not the same as whether it differs.
    struct Case
    {
        BIT (*clean)(std::string&);
        const char* in;
        const char* out;
        BIT changed;
    };
    // Leading spaces go but trailing ones stay, and bytes outside ASCII are removed. Reserved
    // device names match as a prefix in any case, so "Console" and "nullify" become INVALID while
    // "Printer" does not. Lowering the extension's case or dropping a folder part returns false
    // although the text differs. The last dot splits name from extension and earlier ones are
    // removed, so "a.b.c" becomes "ab.c".
    const Case cases[] = {
        {SanitizeFileName, "  abc  ", "abc  ", true},
        {SanitizeFileName, "", "", false},
        {SanitizeFileName, "\xC3\xA9\xC3\xA8", "", true},
        {SanitizeFileName, "a<b>:c|d?*\"e/f\\g.h", "abcdefgh", true},
        {SanitizeFileName, "Console", "INVALID", true},
        {SanitizeFileName, "nullify", "INVALID", true},
        {SanitizeFileName, "com1x", "INVALID", true},
        {SanitizeFileName, "Printer", "Printer", false},
        {SanitizeFileName, "INVALID", "INVALID", false},
        {SanitizeFileName, " !#$%&'()+,-;=@[]^_`{}~", "!#$%&'()+,-;=@[]^_`{}~", true},
        {SanitizeFileExtension, "TXT", "txt", false},
        {SanitizeFileExtension, "t x.t", "txt", true},
        {SanitizeFileNameAndExtension, "Photo.JPG", "Photo.jpg", false},
        {SanitizeFileNameAndExtension, "my:file?.t x t", "myfile.txt", true},
        {SanitizeFileNameAndExtension, "con.txt", "INVALID.txt", true},
        {SanitizeFileNameAndExtension, "LPT0.txt", "INVALID.txt", true},
        {SanitizeFileNameAndExtension, "dir\\name", "name", false},
        {SanitizeFileNameAndExtension, "a.b.c", "ab.c", true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, as the cleaner writes into it.
        std::string text = c.in;
        EXPECT_EQ(c.clean(text), c.changed) << c.in << " gave " << text;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST_F(TempTree, ExistenceTestsAndFolders)
{
    WriteAll(root / "file.txt", "x");
    // To the system a backslash is an ordinary character in a name, so these calls work only
    // because the helpers translate it.
    EXPECT_TRUE(FileExists(Sys("file.txt")));
    EXPECT_FALSE(FolderExists(Sys("file.txt")));
    EXPECT_TRUE(FolderExists(root.string()));
    EXPECT_FALSE(FileExists(root.string()));
    EXPECT_FALSE(FileExists(Sys("missing")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FolderExists(""));

    EXPECT_FALSE(CreateFolder(Sys("one")));
    EXPECT_TRUE(CreateFolder(Sys("one\\two\\three"))); // parent missing
    // Unlike CreateFolder above, this makes each missing level and accepts a separator at the end.
    EXPECT_FALSE(CreateFolderPath(Sys("one\\two\\three\\")));
    EXPECT_TRUE(FolderExists(Sys("one\\two\\three")));
    EXPECT_FALSE(CreateFolderPath(Sys("one\\two"))); // existing levels are no failure
    // A file stands where a folder is needed, so the path cannot be made.
    EXPECT_TRUE(CreateFolderPath(Sys("file.txt\\sub")));

    // A folder is refused here, even an existing one; just files are deleted.
    EXPECT_TRUE(DeleteFileAt(Sys("one")));
    EXPECT_FALSE(DeleteFileAt(Sys("file.txt")));
    EXPECT_FALSE(fs::exists(root / "file.txt"));
    EXPECT_TRUE(DeleteFileAt(Sys("file.txt")));
    // The failures above leave a last error behind, which is cleared for the tests that follow.
    PlatSetLastError(0);
}

TEST_F(TempTree, WriteTimes)
{
    WriteAll(root / "old", "a");
    WriteAll(root / "new", "b");
    // Sets the gap explicitly, because two files written one after the other may carry the same
    // time.
    fs::last_write_time(root / "old", fs::last_write_time(root / "new") - std::chrono::hours(1));
    const U64 time = GetFileWriteTime(Sys("new"));
    // Times count in units of 100 ns, so one hour is 3600 * 10,000,000 = 36,000,000,000.
    EXPECT_EQ(GetFileWriteTime(Sys("old")) + 36'000'000'000ull, time);
    EXPECT_EQ(CompareFileWriteTimes(Sys("old"), Sys("new")), -1);
    EXPECT_EQ(CompareFileWriteTimes(Sys("new"), Sys("old")), 1);
    EXPECT_EQ(CompareFileWriteTimes(Sys("new"), Sys("new")), 0);
    // A missing file gives 0, which no comparison can tell from a real time of 0.
    EXPECT_EQ(GetFileWriteTime(Sys("missing")), 0u);
}

TEST_F(TempTree, RenameNeverReplaces)
{
    fs::create_directories(root / "old" / "inner");
    WriteAll(root / "a.txt", "a");
    WriteAll(root / "b.txt", "b");

    std::string newPath;
    // The new name stays in the same folder, and the path handed back has lost the separator the
    // old one ended with.
    EXPECT_FALSE(RenameFile(Sys("old\\"), "new", &newPath));
    EXPECT_EQ(newPath, Sys("new"));
    EXPECT_TRUE(fs::is_directory(root / "new" / "inner"));

    // The system's plain rename would silently replace b.txt, so the target has to be checked for;
    // both contents are read to prove that neither file was touched.
    EXPECT_TRUE(RenameFile(Sys("a.txt"), "b.txt", &newPath)); // target exists
    EXPECT_EQ(ReadAll(root / "b.txt"), "b");
    EXPECT_EQ(ReadAll(root / "a.txt"), "a");
    EXPECT_TRUE(RenameFile(Sys("missing"), "c.txt"));
    EXPECT_TRUE(RenameFile("", "c.txt"));

    // The folder may come with or without a separator at its end. The same file goes from a.txt
    // through c.txt to d.txt, so d.txt holds "a".
    EXPECT_FALSE(RenameInFolder(root.string(), "a.txt", "c.txt"));
    EXPECT_FALSE(RenameInFolder(root.string() + "/", "c.txt", "d.txt"));
    EXPECT_EQ(ReadAll(root / "d.txt"), "a");
    EXPECT_TRUE(RenameInFolder(root.string(), "d.txt", "b.txt"));
}

TEST_F(TempTree, MoveFailsOntoAnExistingFileAndListsTheSource)
{
    fs::create_directories(root / "dest");
    WriteAll(root / "a.txt", "a");
    WriteAll(root / "dest" / "a.txt", "old");

    FailureList failures;
    EXPECT_TRUE(MoveFileTo(Sys("a.txt"), Sys("dest\\a.txt"), failures));
    EXPECT_TRUE(MoveFileToFolder(Sys("a.txt"), Sys("dest"), failures));
    // Each failed call adds one entry, duplicates included, and names the source and not the
    // target.
    EXPECT_EQ(failures, (FailureList{Sys("a.txt"), Sys("a.txt")}));
    EXPECT_EQ(ReadAll(root / "dest" / "a.txt"), "old");

    EXPECT_FALSE(MoveFileTo(Sys("a.txt"), Sys("dest\\b.txt"), failures));
    EXPECT_EQ(ReadAll(root / "dest" / "b.txt"), "a");
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_TRUE(MoveFileTo(Sys("missing"), Sys("dest\\c.txt")));
    // The successful move added nothing, and the form without a list has nowhere to report to, so
    // the two entries remain.
    EXPECT_EQ(failures.size(), 2u);
}

TEST_F(TempTree, MoveAcrossDevicesCopiesThenRemoves)
{
    const fs::path other = "/dev/shm";
    struct stat a, b;
    // The system cannot rename across devices, so this path is tested only where st_dev differs;
    // on a single device the move would be a plain rename.
    if (stat(other.c_str(), &b) != 0 || stat(root.c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second device";
    // Borrows the unique name of the temporary folder, so that test runs at the same time do not
    // meet in the shared folder.
    const fs::path target = other / ("quilm-move-" + root.filename().string());
    WriteAll(root / "big.bin", std::string(300'000, 'q'));
    fs::permissions(root / "big.bin", fs::perms::owner_read | fs::perms::owner_write);
    // Read before the move, since a copy would otherwise get the time at which it was made;
    // permissions must be carried over as well.
    const U64 time = GetFileWriteTime(Sys("big.bin"));

    EXPECT_FALSE(MoveFileTo(Sys("big.bin"), target.string()));
    EXPECT_FALSE(fs::exists(root / "big.bin"));
    EXPECT_EQ(ReadAll(target), std::string(300'000, 'q'));
    EXPECT_EQ(GetFileWriteTime(target.string()), time);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Back onto an existing file: refused, both stay.
    WriteAll(root / "big.bin", "new");
    // Copying could overwrite the target where a rename check would not apply, so the refusal is
    // tested again on this path.
    EXPECT_TRUE(MoveFileTo(target.string(), Sys("big.bin")));
    EXPECT_TRUE(fs::exists(target));
    // A folder does not move between devices.
    fs::create_directories(root / "folder");
    EXPECT_TRUE(MoveFileTo(Sys("folder"), (other / ("quilm-dir-" + root.filename().string())).string()));
    EXPECT_TRUE(fs::is_directory(root / "folder"));
    // The target lies outside the temporary folder, so TearDown would not remove it.
    fs::remove(target);
}

TEST_F(TempTree, CopyReplacesAnExistingFile)
{
    fs::create_directories(root / "dest");
    WriteAll(root / "a.txt", "fresh");
    // Longer than the new content on purpose: a copy that did not shorten the file would leave "
    // and longer" after "fresh".
    WriteAll(root / "dest" / "a.txt", "stale and longer");
    fs::permissions(root / "a.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    FailureList failures;
    EXPECT_FALSE(CopyFileTo(Sys("a.txt"), Sys("dest\\a.txt"), failures));
    EXPECT_EQ(ReadAll(root / "dest" / "a.txt"), "fresh");
    EXPECT_EQ(fs::status(root / "dest" / "a.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The copy takes over the source's write time and permissions, so comparing the two files by
    // time finds them equal.
    EXPECT_EQ(GetFileWriteTime(Sys("dest\\a.txt")), GetFileWriteTime(Sys("a.txt")));
    EXPECT_FALSE(CopyFileToFolder(Sys("a.txt"), root.string() + "/dest/", failures));
    EXPECT_TRUE(failures.empty());

    // Failures: the file onto itself (which must not empty it), a folder, a missing source, a
    // destination that is a folder, a missing destination folder.
    EXPECT_TRUE(CopyFileTo(Sys("a.txt"), Sys("a.txt"), failures));
    // Opening the target for writing before noticing that it is the source would have emptied the
    // file.
    EXPECT_EQ(ReadAll(root / "a.txt"), "fresh");
    EXPECT_TRUE(CopyFileTo(Sys("dest"), Sys("copy"), failures));
    EXPECT_TRUE(CopyFileTo(Sys("missing"), Sys("copy"), failures));
    EXPECT_TRUE(CopyFileTo(Sys("a.txt"), Sys("dest"), failures));
    EXPECT_TRUE(CopyFileToFolder(Sys("a.txt"), Sys("nowhere"), failures));
    // Five failures in the order of the calls, each listed by its source, so a.txt appears three
    // times for three different reasons.
    EXPECT_EQ(failures, (FailureList{Sys("a.txt"), Sys("dest"), Sys("missing"), Sys("a.txt"), Sys("a.txt")}));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "dest"), fs::directory_iterator()), 1);
}
