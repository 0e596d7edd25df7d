// The folder rule on a real program folder holding hostile names and links: every file system
// call the platform makes on their behalf is recorded (the calls are interposed in this test
// program) and must stay inside the program folder.
#include "Platform/PlatFileIO.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatFolderList.h"
#include "Platform/PlatFolderWatch.h"
#include "Platform/PlatFolders.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::mutex Guard;
BIT Recording = false;
std::vector<std::string> Touched;

void Record(const char* path, int dirfd = AT_FDCWD)
{
    std::lock_guard lock(Guard);
    if (!Recording || path == nullptr)
        return;
    std::string text = path;
    if (dirfd != AT_FDCWD && !text.starts_with('/')) {
        char link[64], at[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = ::readlink(link, at, sizeof at - 1);
        text = std::string(at, n > 0 ? std::size_t(n) : 0) + "/" + text;
    }
    Touched.push_back(text);
}

template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
} // namespace

// The calls the platform's file code makes, recorded and passed on to the C library.
extern "C" {
int stat(const char* path, struct stat* st)
{
    Record(path);
    return Next<int (*)(const char*, struct stat*)>("stat")(path, st);
}
int lstat(const char* path, struct stat* st)
{
    Record(path);
    return Next<int (*)(const char*, struct stat*)>("lstat")(path, st);
}
int fstatat(int dirfd, const char* path, struct stat* st, int flags)
{
    Record(path, dirfd);
    return Next<int (*)(int, const char*, struct stat*, int)>("fstatat")(dirfd, path, st, flags);
}
int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* st)
{
    Record(path, dirfd);
    return Next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx")(dirfd, path, flags, mask, st);
}
int open(const char* path, int flags, ...)
{
    Record(path);
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...)
{
    Record(path, dirfd);
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return Next<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}
DIR* opendir(const char* path)
{
    Record(path);
    return Next<DIR* (*)(const char*)>("opendir")(path);
}
int inotify_add_watch(int fd, const char* path, uint32_t mask)
{
    Record(path);
    return Next<int (*)(int, const char*, uint32_t)>("inotify_add_watch")(fd, path, mask);
}
ssize_t readlink(const char* path, char* buffer, size_t size)
{
    if (std::string_view(path).starts_with("/proc/self/"))
        return Next<ssize_t (*)(const char*, char*, size_t)>("readlink")(path, buffer, size);
    Record(path);
    return Next<ssize_t (*)(const char*, char*, size_t)>("readlink")(path, buffer, size);
}
int mkdir(const char* path, mode_t mode)
{
    Record(path);
    return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}
}

namespace
{
namespace fs = std::filesystem;

// Whether a native path the platform handed to the system names a place inside `folder`: it
// begins with the folder and no part of it is "..".
BIT Inside(const std::string& path, const std::string& folder)
{
    if (!path.starts_with(folder))
        return false;
    return (path + "/").find("/../") == std::string::npos;
}

// The program folder of the issue's case: a folder and a file whose names map to a way out of it,
// links out of it (relative and absolute), and a link to a file inside it.
class PlatPathRule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = folder.File("program") + "/";
        fs::create_directories(program + "Games/real");
        const std::string up = R"(..\..\..\..\..\..\..\..\..\..\..\..\)";
        fs::create_directories(program + "Games/" + up + "usr");
        std::ofstream(program + "Games/" + up + "usr/x.qgs") << "x";
        std::ofstream(program + "Games/" + up + R"(etc\passwd)") << "x";
        std::ofstream(program + "Games/real/game.qgs") << "QUILM";
        fs::create_directories(folder.File("outside/deep"));
        std::ofstream(folder.File("outside/secret.qgs")) << "secret";
        fs::create_directory_symlink("../../outside", program + "Games/relative");
        fs::create_directory_symlink(folder.File("outside"), program + "Games/absolute");
        fs::create_symlink("../../outside/secret.qgs", program + "Games/secret.qgs");
        fs::create_symlink(program + "Games/real/game.qgs", program + "Games/inside.qgs");
        fs::create_directory_symlink("/usr", program + "Games/usr");
        PlatSetModuleFilePath_(program + "QUILM");
    }
    void TearDown() override { PlatSetModuleFilePath_(""); }

    void StartRecording()
    {
        std::lock_guard lock(Guard);
        Touched.clear();
        Recording = true;
    }
    std::vector<std::string> StopRecording()
    {
        std::lock_guard lock(Guard);
        Recording = false;
        return Touched;
    }

    TempFolder folder{"quilm-rule"};
    std::string program;
};

TEST_F(PlatPathRule, WatchListingAndFileCallsNeverLeaveTheProgramFolder)
{
    StartRecording();
    PlatFolderWatch watch;
    ASSERT_TRUE(watch.Open(program));
    std::vector<std::string> paths;
    ASSERT_TRUE(PlatListFilesRecursive(program, paths));
    for (const std::string& path : paths) {
        U32 attributes = 0;
        PlatFileStamp stamp;
        U64 time = 0;
        (void)PlatGetFileAttributes(path, attributes);
        (void)PlatGetFileStamp(path, stamp);
        (void)PlatGetFileWriteTime(path, time);
        (void)PlatFileSize(path);
    }
    // Names made here as the catalogue and a setting would make them.
    const std::string usr = program + R"(Games\..\..\..\..\..\..\..\..\..\..\..\..\usr)";
    U32 attributes = 0;
    EXPECT_FALSE(PlatGetFileAttributes(usr, attributes));
    EXPECT_FALSE(PlatGetFileAttributes(program + "..\\outside\\secret.qgs", attributes));
    EXPECT_FALSE(PlatGetFileAttributes(program + "Games/absolute/secret.qgs", attributes));
    EXPECT_FALSE(PlatGetFileAttributes(program + "Games/relative/deep", attributes));
    EXPECT_FALSE(PlatGetFileAttributes(program + "Games/secret.qgs", attributes));
    EXPECT_FALSE(PlatGetFileAttributes(program + "Games/usr/bin", attributes));
    EXPECT_EQ(PlatFileSize(program + "Games/secret.qgs"), -1);
    EXPECT_FALSE(PlatCreateFolder(program + "Games/absolute/made"));
    EXPECT_FALSE(PlatReplaceFile(program + "Games/relative/deep/new.sav", reinterpret_cast<const U08*>("x"), 1));
    std::vector<PlatFolderEntry> entries;
    EXPECT_FALSE(PlatListFolder(usr, entries));
    EXPECT_FALSE(PlatDeleteTree(program + "Games/absolute/deep"));
    std::string resolved;
    EXPECT_FALSE(PlatLongPathName(program + "Games/relative", resolved, 4096));
    const std::vector<std::string> touched = StopRecording();

    ASSERT_FALSE(touched.empty());
    for (const std::string& path : touched)
        EXPECT_TRUE(Inside(path, program)) << path;
    // What stays inside still answers: the real file, and the link to it.
    EXPECT_NE(std::find(paths.begin(), paths.end(), program + "Games/real/game.qgs"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), program + "Games/inside.qgs"), paths.end());
    EXPECT_EQ(std::find(paths.begin(), paths.end(), program + "Games/secret.qgs"), paths.end());
    EXPECT_EQ(PlatFileSize(program + "Games/inside.qgs"), 5);
    EXPECT_TRUE(fs::is_empty(folder.File("outside/deep")));
    EXPECT_TRUE(fs::exists(folder.File("outside/deep")));
}

TEST_F(PlatPathRule, AFolderNamedLikeASeparatorIsNotWalkedAgainAndAgain)
{
    // Mapped, "real/\" and "real/\.\" are "real/" itself: walked, each would hold itself.
    fs::create_directories(program + "Games/real/\\");
    fs::create_directories(program + "Games/real/\\.\\");
    StartRecording();
    PlatFolderWatch watch;
    ASSERT_TRUE(watch.Open(program));
    const std::vector<std::string> touched = StopRecording();
    EXPECT_LT(touched.size(), 40u);
    for (const std::string& path : touched)
        EXPECT_TRUE(Inside(path, program)) << path;
}

TEST_F(PlatPathRule, TheRuleItself)
{
    const std::string root = program;
    struct Case
    {
        std::string path;
        BIT inside;
    };
    const Case cases[] = {
        {root, true},
        {root + "Games/real/game.qgs", true},
        {root + "Games\\real\\game.qgs", true},
        {root + "Games/missing/deeper/file", true},   // nothing there to follow
        {root + "Games/inside.qgs", true},            // an absolute link to a file inside
        {root + "Games/../QUILM", false},             // a ".." part, even one that stays
        {root + "Games\\..\\..\\outside", false},
        {root + "/etc/passwd", false},                // absolute below the folder
        {root + "\\etc\\passwd", false},
        {root + "Games/relative", false},
        {root + "Games/relative/secret.qgs", false},
        {root + "Games/absolute/deep", false},
        {root + "Games/secret.qgs", false},
        {root + "Games/usr", false},
        {folder.File("outside/secret.qgs"), false},   // not below the folder at all
        {root.substr(0, root.size() - 1) + "2/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatStaysInside(root, c.path), c.inside) << c.path;

    // A link cycle ends the walk.
    fs::create_symlink("loop2", program + "Games/loop1");
    fs::create_symlink("loop1", program + "Games/loop2");
    EXPECT_FALSE(PlatStaysInside(root, root + "Games/loop1/x"));
    // Relative links that step up and back down stay inside.
    fs::create_directory_symlink("../Games/real", program + "Games/back");
    EXPECT_TRUE(PlatStaysInside(root, root + "Games/back/game.qgs"));

    // The program's own rule: paths elsewhere are the user's choice, below the folder the rule.
    EXPECT_TRUE(PlatStaysHome(folder.File("outside/secret.qgs")));
    EXPECT_FALSE(PlatStaysHome(root + "Games/secret.qgs"));
    EXPECT_TRUE(PlatStaysHome(root + "Games/inside.qgs"));
}
} // namespace
