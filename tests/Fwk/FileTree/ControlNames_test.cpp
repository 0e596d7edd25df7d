// Names holding control characters are listed as they are, so every listed name opens its file.
#include "Fwk/CFileIO.h"
#include "Fwk/FileTree.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
const std::vector<std::string> ControlNames = {"tab\there.qlv", "new\nline.qlv", "esc\x1b[31m.qlv", "bell\a.txt"};

// Returns the bytes of the file; when loading throws, it records a test failure and returns what
// the buffer then holds.
std::string Contents(const std::string& path)
{
    CFileIO io;
    try {
        CanThrowScope scope;
        (void)io.Load(path);
    } catch (exception& e) {
        ADD_FAILURE() << e.message;
    }
    return {io.GetBuffer().begin(), io.GetBuffer().end()};
}

TEST(ControlNames, EveryListedNameOpensTheFileItNames)
{
    TempFolder temp{"quilm-names"};
    // The folder's name holds a tab too, so the recursive listing has to pass it through in its
    // paths.
    const std::filesystem::path sub = temp.Path() / "sub\tdir";
    std::filesystem::create_directories(sub);
    // Each file contains its own name, so a wrong name or a wrong file shows up as differing
    // contents.
    for (const std::string& name : ControlNames)
        std::ofstream(sub / name) << name;
    const std::string top = temp.Path().string() + "/";
    const std::string folder = (sub.string()) + "/";

    std::vector<std::string> names;
    ListFiles(folder, names);
    ASSERT_EQ(names.size(), ControlNames.size());
    for (const std::string& name : names)
        EXPECT_EQ(Contents(folder + name), name);

    std::vector<std::string> paths;
    ListFilesRecursive(top, paths);
    ASSERT_EQ(paths.size(), ControlNames.size());
    // Recursive paths may mix slashes and backslashes, so the name starts behind the last of
    // either.
    for (const std::string& path : paths)
        EXPECT_EQ(Contents(path), path.substr(path.find_last_of("/\\") + 1)) << path;

    std::vector<SDirEntry> entries;
    ListFolderEntries(folder, entries);
    ASSERT_EQ(entries.size(), ControlNames.size());
    for (const SDirEntry& entry : entries)
        EXPECT_EQ(Contents(folder + entry.name), entry.name);
}
} // namespace
