// The folder watch and the tree listing on a real temporary folder with real notifications.
#include "Platform/PlatFolderList.h"
#include "Platform/PlatFolderWatch.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
BIT Has(const std::vector<std::string>& paths, const std::string& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

TEST(PlatFolderWatch, ReportsNamesAndWatchesNewFolders)
{
    TempFolder folder("quilm-watch");
    // The root ends in a separator, so names can be appended to it directly.
    const std::string root = folder.File("");
    PlatFolderWatch watch;
    ASSERT_TRUE(watch.Open(root));
    std::vector<std::string> touched;
    // Nothing has changed since Open, so there is nothing to report yet.
    EXPECT_FALSE(watch.Drain(touched));

    folder.Put("a.qas", "x");
    EXPECT_TRUE(watch.Drain(touched));
    EXPECT_TRUE(Has(touched, root + "a.qas"));
    EXPECT_FALSE(watch.Drain(touched));   // drained

    // Two levels appear at once, and the drain comes before the file is written, so b.qas is found
    // only if the new inner folder is watched by then.
    std::filesystem::create_directories(folder.File("sub/deeper"));
    EXPECT_TRUE(watch.Drain(touched));
    touched.clear();
    folder.Put("sub/deeper/b.qas", "y");
    EXPECT_TRUE(watch.Drain(touched));
    EXPECT_TRUE(Has(touched, root + "sub/deeper/b.qas"));

    std::filesystem::remove(folder.File("a.qas"));
    // Cleared by hand, so that the checks below see nothing but what the next drain adds.
    touched.clear();
    EXPECT_TRUE(watch.Drain(touched));
    EXPECT_TRUE(touched.empty());   // a vanished name is a change, not a file to read

    watch.Close();
    EXPECT_FALSE(watch.IsOpen());
    // A change made after Close must go unreported, although the folder still exists.
    folder.Put("c.qas", "z");
    EXPECT_FALSE(watch.Drain(touched));
}

TEST(PlatFolderWatch, MissingFolderIsRefused)
{
    PlatFolderWatch watch;
    EXPECT_FALSE(watch.Open("/nonexistent/quilm/folder/"));
    std::vector<std::string> touched;
    EXPECT_FALSE(watch.Drain(touched));
}

TEST(PlatFolderList, ListsRegularFilesInByteOrder)
{
    TempFolder folder("quilm-list");
    const std::string root = folder.File("");
    // Made out of order on purpose: by byte value 'A' (0x41) sorts before 'a' (0x61) and 'b'
    // (0x62). The empty folder adds no path.
    folder.Put("b", "1");
    std::filesystem::create_directories(folder.File("a/c"));
    folder.Put("a/c/z", "2");
    folder.Put("A", "3");
    std::filesystem::create_directories(folder.File("empty"));
    std::vector<std::string> paths;
    ASSERT_TRUE(PlatListFilesRecursive(root, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{root + "A", root + "a/c/z", root + "b"}));
    // Without the trailing separator the same paths come back.
    ASSERT_TRUE(PlatListFilesRecursive(root.substr(0, root.size() - 1), paths));
    EXPECT_EQ(paths.size(), 3u);
    // A plain file is refused as a root, and the three paths left from the call before must be
    // gone.
    EXPECT_FALSE(PlatListFilesRecursive(folder.File("b"), paths));
    EXPECT_TRUE(paths.empty());
}
} // namespace
