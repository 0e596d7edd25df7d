/*
 * Tests functions that are bound by name at their first call. The shell32 binders find no library
 * and throw; the others map an embedded shim library from memory and forward to it. Mapped
 * libraries are counted through /proc/self/maps, which shows when the shim is loaded, shared and
 * freed. Replacing the image source makes binding fail on purpose. Bindings last for the whole
 * process, so the fixture unloads the shim before and after each test and gives the test a small
 * open file to work on.
 */
#include "Libs/sysmf/sysmf.h"
#include "Platform/PlatLastError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nordshim;
namespace fs = std::filesystem;

namespace
{
// Distinct in-memory library files mapped into the process now.
size_t MappedLibraries()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> inodes;
    // One library appears on several lines, one for each mapped segment. These share an inode, so
    // the set counts the library once.
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/memfd:quilm-library") == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        inodes.insert(inode);
    }
    return inodes.size();
}

// Returns the message of the thrown exception, or an empty string if the call came back normally.
// A test expecting "" therefore checks that binding worked, not that the call itself succeeded.
// Exceptions of other types pass through.
std::string FailureOf(const std::function<void()>& call)
{
    try {
        CanThrowScope scope;
        call();
    } catch (const exception& failure) {
        return failure.message;
    }
    return "";
}

class SysmfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts with nothing mapped or bound, whatever an earlier test in this process did.
        UnloadShimLibrary();
        path = fs::temp_directory_path() / ("sysmf_" + std::to_string(getpid()) + ".txt");
        // The temporary stream closes at the end of this statement, so all twelve bytes are in the
        // file before it is opened below.
        std::ofstream(path) << "twelve bytes";
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        close(fd);
        fs::remove(path);
        UnloadShimLibrary();
    }

    fs::path path;
    int fd = -1;
};

TEST_F(SysmfTest, ShellBindersHaveNoLibrary)
{
    // Each message has to name its own function; a binder that returned instead of throwing would
    // give "" and fail the comparison.
    const struct
    {
        std::function<void()> call;
        const char* message;
    } rows[] = {
        {[] { sysmf::ILCreateFromPathW(u"/tmp"); }, "Could not load shell32.dll to find ILCreateFromPathW()"},
        {[] { sysmf::SHChangeNotifyRegister(nullptr, 0, 0, 0, 0, nullptr); },
         "Could not load shell32.dll to find SHChangeNotifyRegister()"},
        {[] { sysmf::SHChangeNotifyDeregister(1); }, "Could not load shell32.dll to find SHChangeNotifyDeregister()"},
        {[] { sysmf::SHChangeNotification_Lock(nullptr, 0, nullptr, nullptr); },
         "Could not load shell32.dll to find SHChangeNotification_Lock()"},
        {[] { sysmf::SHChangeNotification_Unlock(nullptr); },
         "Could not load shell32.dll to find SHChangeNotification_Unlock()"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FailureOf(row.call), row.message);
}

TEST_F(SysmfTest, ShimBindersMapTheEmbeddedLibraryOnceAndForward)
{
    ASSERT_EQ(MappedLibraries(), 0u);
    UnloadShimLibrary(); // nothing bound yet: nothing to do

    FILE_ID_DESCRIPTOR tooShort{};
    tooShort.dwSize = 23;
    // Cleared first, so the error code found afterwards must come from this call.
    PlatSetLastError(0);
    HANDLE opened = 0;
    // Binding succeeds and the shim itself refuses the descriptor, so there is no exception, only
    // an invalid handle and an error code.
    EXPECT_EQ(FailureOf([&] { opened = sysmf::OpenFileById(fd, &tooShort, GENERIC_READ, 3, nullptr, 0); }), "");
    EXPECT_EQ(opened, INVALID_HANDLE_VALUE);
    EXPECT_EQ(PlatGetLastError(), ERROR_INVALID_PARAMETER); // reported by the shim into the program's slot
    EXPECT_EQ(MappedLibraries(), 1u);

    // Cuts the twelve-byte file to five bytes. The result is read back through the shim and also
    // from the file system, so two shim functions that were wrong in the same way would not pass.
    FILE_END_OF_FILE_INFO end{5};
    FILE_STANDARD_INFO standard{};
    BIT set = false, got = false;
    EXPECT_EQ(FailureOf([&] {
                  set = sysmf::SetFileInformationByHandle(fd, FileEndOfFileInfo, &end, sizeof end);
                  got = sysmf::GetFileInformationByHandleEx(fd, FileStandardInfo, &standard, sizeof standard);
              }),
              "");
    EXPECT_TRUE(set);
    EXPECT_TRUE(got);
    EXPECT_EQ(standard.EndOfFile, 5);
    EXPECT_EQ(fs::file_size(path), 5u);
    EXPECT_EQ(MappedLibraries(), 1u); // the same mapped library serves every binder

    PlatSetLastError(0);
    // A query the shim does not accept fails by its return value and error code, without throwing.
    EXPECT_EQ(FailureOf([&] { got = sysmf::GetFileInformationByHandleEx(fd, FileRenameInfo, &standard, 0); }), "");
    EXPECT_FALSE(got);
    EXPECT_EQ(PlatGetLastError(), ERROR_INVALID_PARAMETER);

    // Unloading frees the library and forgets the bindings; the next call binds afresh.
    UnloadShimLibrary();
    EXPECT_EQ(MappedLibraries(), 0u);
    UnloadShimLibrary();
    EXPECT_EQ(FailureOf([&] { got = sysmf::GetFileInformationByHandleEx(fd, FileStandardInfo, &standard, 24); }), "");
    EXPECT_TRUE(got);
    EXPECT_EQ(MappedLibraries(), 1u);
}

namespace
{
// Image hands out a pointer into this vector, so its bytes must stay in place while a test has
// Image set as the source.
std::vector<U08> ImageBytes;
SResData Image() { return {ImageBytes.data(), U32(ImageBytes.size())}; }

// Each shim binder's failure, from one call.
std::vector<std::string> ShimFailures(int fd)
{
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    FILE_STANDARD_INFO standard{};
    return {FailureOf([&] { (void)sysmf::SetFileInformationByHandle(fd, FileStandardInfo, &standard, sizeof standard); }),
            FailureOf([&] { (void)sysmf::GetFileInformationByHandleEx(fd, FileStandardInfo, &standard, sizeof standard); }),
            FailureOf([&] { (void)sysmf::OpenFileById(fd, &id, GENERIC_READ, 3, nullptr, 0); })};
}
} // namespace

TEST_F(SysmfTest, ShimBindersThatCannotBindThrowTheirMessageOnEveryCall)
{
    struct Case
    {
        const char* label;
        std::vector<U08> image;
        std::vector<std::string> messages;
    };
    std::ifstream library(SYSMF_FIXTURE_NO_EXPORTS, std::ios::binary);
    const std::vector<U08> noExports{std::istreambuf_iterator<char>(library), {}};
    ASSERT_GT(noExports.size(), 64u);
    // Two failures are told apart: an image that cannot be loaded gives "Could not load", and one
    // that loads but lacks the function gives "Could not locate".
    const Case cases[] = {
        {"a Windows image is refused",
         {'M', 'Z', 0x90, 0, 3, 0, 0, 0},
         {"Could not load [INTERNAL MEMORY] nordshim.dll to find SetFileInformationByHandle()",
          "Could not load [INTERNAL MEMORY] nordshim.dll to find GetFileInformationByHandleEx()",
          "Could not load [INTERNAL MEMORY] nordshim.dll to find OpenFileById()"}},
        {"an empty image is refused", {}, {
          "Could not load [INTERNAL MEMORY] nordshim.dll to find SetFileInformationByHandle()",
          "Could not load [INTERNAL MEMORY] nordshim.dll to find GetFileInformationByHandleEx()",
          "Could not load [INTERNAL MEMORY] nordshim.dll to find OpenFileById()"}},
        {"a library without the exports",
         noExports,
         {"Could not locate SetFileInformationByHandle()", "Could not locate GetFileInformationByHandleEx()",
          "Could not locate OpenFileById()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Must come before the new image is used: a library still mapped would go on serving the
        // binders and the new source would not be asked.
        UnloadShimLibrary();
        ImageBytes = c.image;
        sysmf::SetShimImageSource_(Image);
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(ShimFailures(fd), c.messages) << "round " << round;
        // A library that loads stays mapped although none of the functions were found in it, and
        // six failed calls, two rounds of three, still map it only once. A refused image leaves
        // nothing mapped.
        EXPECT_EQ(MappedLibraries(), c.image == noExports ? 1u : 0u);
    }
    // With the built-in image again, the next call binds: a failure cached nothing.
    UnloadShimLibrary();
    sysmf::SetShimImageSource_(nullptr);
    FILE_STANDARD_INFO standard{};
    BIT got = false;
    EXPECT_EQ(FailureOf([&] { got = sysmf::GetFileInformationByHandleEx(fd, FileStandardInfo, &standard, sizeof standard); }),
              "");
    EXPECT_TRUE(got);
}

TEST_F(SysmfTest, PathFromHandle)
{
    const char16_t* found = GetPathFromHandle(fd);
    ASSERT_NE(found, nullptr);
    // The temporary directory may be reached through a symbolic link, so the expected path is
    // resolved first.
    EXPECT_EQ(std::u16string(found), fs::canonical(path).u16string());

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A pipe is a valid descriptor without a path in the file system; the two numbers tried after
    // it are not open at all.
    EXPECT_EQ(GetPathFromHandle(pipeEnds[0]), nullptr);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_EQ(GetPathFromHandle(-1), nullptr);
    EXPECT_EQ(GetPathFromHandle(1 << 30), nullptr);
    // The descriptor stays open after its file is removed. TearDown removes the path again, which
    // is harmless because removing a missing file is not an error.
    fs::remove(path);
    EXPECT_EQ(GetPathFromHandle(fd), nullptr); // deleted
}
} // namespace
