// Reads and writes on real folders with hostile entries: planted links at the temporary and
// lock files, pipes in place of files, and a user without $HOME.
#include "Platform/PlatFileIO.h"
#include "Platform/PlatRegistry.h"

#include "Support/TempConfigHome.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The pointer reaches into `text`: for a literal, the temporary string lasts only until the end of
// the full expression that makes the call.
const U08* Bytes(const std::string& text) { return reinterpret_cast<const U08*>(text.data()); }

// Runs `work` and fails the test when it does not end within two seconds (the pipe then gets a
// writer, so the stuck call returns and the test can end).
template <class Work>
void EndsPromptly(const std::string& fifo, Work work)
{
    // The async policy forces a thread of its own; a deferred task would never report ready and
    // would run only at the wait.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on " << fifo;
        // Without a reader, a non-blocking open for writing fails at once instead of hanging this
        // thread too. With one, the open lets the stuck reader go on, and the close gives it end
        // of file.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // `work` may hold references to the caller's locals, so it has to end before this returns.
    done.wait();
}
} // namespace

TEST(PlatFileSafety, PlantedLinkAtTheTemporaryFileIsNotWrittenThrough)
{
    TempFolder folder;
    const std::string victim = folder.File("victim.txt");
    folder.Put("victim.txt", "keep me");
    const std::string settings = folder.File("QUILM.ini");
    fs::create_symlink(victim, settings + ".quilm-new");
    const std::string text = "[Video]\nWidth=640\n";
    ASSERT_TRUE(PlatReplaceFile(settings, Bytes(text), text.size()));
    EXPECT_EQ(folder.Contents("victim.txt"), "keep me");
    EXPECT_EQ(folder.Contents("QUILM.ini"), text);
    // symlink_status looks at the entry itself, so a link left behind would count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(settings + ".quilm-new")));
}

TEST(PlatFileSafety, ALinkedTargetIsReplacedAndOnlyOurRegularFileGivesItsMode)
{
    TempFolder folder;
    folder.Put("other.txt", "other");
    ::chmod(folder.File("other.txt").c_str(), 0604);
    fs::create_symlink(folder.File("other.txt"), folder.File("QUILM.ini"));
    ASSERT_TRUE(PlatReplaceFile(folder.File("QUILM.ini"), Bytes("new"), 3));
    EXPECT_EQ(folder.Contents("other.txt"), "other");
    EXPECT_FALSE(fs::is_symlink(folder.File("QUILM.ini")));
    struct stat st;
    ASSERT_EQ(::stat(folder.File("QUILM.ini").c_str(), &st), 0);
    // The linked file's 0604 must not pass to the new file. The mask drops the file type bits and
    // keeps the permissions.
    EXPECT_NE(st.st_mode & 07777, 0604u);

    ::chmod(folder.File("QUILM.ini").c_str(), 0640);
    // Now the target is a regular file, and its 0640 has to survive the replacement.
    ASSERT_TRUE(PlatReplaceFile(folder.File("QUILM.ini"), Bytes("again"), 5));
    ASSERT_EQ(::stat(folder.File("QUILM.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(PlatFileSafety, APipeInPlaceOfAFileIsRefusedAtOnce)
{
    TempFolder folder;
    const std::string fifo = folder.File("QUILM.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so both
    // calls run under the time limit.
    EndsPromptly(fifo, [&] {
        std::vector<U08> bytes;
        EXPECT_EQ(PlatFileSize(fifo), -1);
        EXPECT_FALSE(PlatReadFileRange(fifo, 0, 1, bytes));
    });
}

class PlatRegistrySafety : public TempConfigHomeTest
{
};

TEST_F(PlatRegistrySafety, PlantedLinksAtTheNewAndLockFilesAreNotFollowed)
{
    TempFolder outside("quilm-outside");
    outside.Put("new.txt", "untouched");
    outside.Put("lock.txt", "untouched");
    const std::string store = PlatRegistryFile(PlatRegistryRoot::CurrentUser);
    // The links can only be planted once the store's folder exists.
    fs::create_directories(fs::path(store).parent_path());
    fs::create_symlink(outside.File("new.txt"), store + ".new");
    fs::create_symlink(outside.File("lock.txt"), store + ".lock");
    ASSERT_TRUE(PlatRegistryUpdate(PlatRegistryRoot::CurrentUser, [](std::string& text) {
        text = "[k]\nv=1\n";
        return true;
    }));
    EXPECT_EQ(outside.Contents("new.txt"), "untouched");
    EXPECT_EQ(outside.Contents("lock.txt"), "untouched");
    // This holds too when no lock file is left; it only rules out that the planted link is still
    // there.
    EXPECT_FALSE(fs::is_symlink(store + ".lock"));
    std::string text;
    ASSERT_TRUE(PlatRegistryRead(PlatRegistryRoot::CurrentUser, text));
    EXPECT_EQ(text, "[k]\nv=1\n");
}

TEST_F(PlatRegistrySafety, APipeAsTheStoreIsAReadFailureNotAHang)
{
    const std::string store = PlatRegistryFile(PlatRegistryRoot::LocalMachine);
    fs::create_directories(fs::path(store).parent_path());
    ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
    EndsPromptly(store, [&] {
        std::string text;
        EXPECT_FALSE(PlatRegistryRead(PlatRegistryRoot::LocalMachine, text));
    });
}

TEST_F(PlatRegistrySafety, WithoutHomeTheUsersOwnEntryIsUsedNeverASharedFolder)
{
    unsetenv("XDG_CONFIG_HOME");
    const char* saved = std::getenv("HOME");
    // Copied before unsetenv, which may invalidate the pointer getenv gave.
    const std::string home = saved ? saved : "";
    unsetenv("HOME");
    // With both variables unset, the expected folder comes from the password entry of the
    // effective user.
    const struct passwd* entry = getpwuid(geteuid());
    const std::string file = PlatRegistryFile(PlatRegistryRoot::CurrentUser);
    // HOME is put back before the assertions, because a failed ASSERT leaves the test at once and
    // later tests would run without it.
    if (saved)
        setenv("HOME", home.c_str(), 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(file, std::string(entry->pw_dir) + "/.config/quilm/registry-user.ini");
    EXPECT_FALSE(file.starts_with("/tmp/"));
}
