/*
 * Exercises the shim's file calls by handle (query, set and open by id) against real files, then
 * checks the outcome independently through POSIX calls and std::filesystem. Each test works in a
 * fresh temporary folder that the fixture makes and removes, and passes an ordinary descriptor,
 * owned by a small closing wrapper, as the handle. Failures are read from the platform layer's
 * last-error slot, which the tests clear beforehand where a stale value could mislead them.
 * Variable-length records go through helpers: one packs rename requests into bytes, another
 * unpacks chained folder entries, and a third fills in id descriptors. Several tests depend on the
 * order of their steps, because one descriptor or folder position carries over from step to step.
 */
#include "Platform/PlatLastError.h"
#include "nordshim/NordShim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace nordshim;
namespace fs = std::filesystem;

namespace
{
// The Unix epoch on the Windows file-time scale, which counts 100 ns ticks from the start of 1601:
// 11644473600 seconds times 10000000.
constexpr LARGE_INTEGER UnixEpochTicks = 116444736000000000;

// Seconds become 10000000 ticks each and nanoseconds are divided by 100, dropping the remainder: 1
// s and 250 ns give the epoch plus 10000002.
LARGE_INTEGER Ticks(const timespec& t) { return UnixEpochTicks + t.tv_sec * 10000000LL + t.tv_nsec / 100; }

// Sole owner of a descriptor: it is closed when the object goes out of scope, and copying is
// deleted so that no number is closed twice. A negative number, such as a failed open returns, is
// held but never closed.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The shim's handle is the descriptor number itself, so this lends the value without giving up
    // ownership.
    HANDLE h() const { return fd_; }
    int fd() const { return fd_; }

private:
    int fd_;
};

class ShimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the real folder
        // name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "nordshimXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // The error-code overloads keep clean-up from throwing. The owner's permissions on the
        // folder are put back first, since removal has to list it and delete from it.
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    // Creates or truncates a file below the test's folder, making parent folders as needed, so
    // "x/y/deep.txt" works directly. The writing descriptor is closed on return, and callers open
    // their own with the access they need.
    fs::path MakeFile(const std::string& name, const std::string& content = "hello")
    {
        const fs::path path = root / name;
        fs::create_directories(path.parent_path());
        Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        EXPECT_EQ(write(fd.fd(), content.data(), content.size()), ssize_t(content.size()));
        return path;
    }

    static int Open(const fs::path& path, int flags = O_RDONLY) { return open(path.c_str(), flags | O_CLOEXEC); }

    // Calls and returns the last error the call left (0 when it left none).
    template <class Call>
    static DWORD ErrorOf(Call call, bool expectSuccess)
    {
        // Clearing the slot first means the value returned was left by this call. For an expected
        // success, a result of 0 therefore also shows that the call did not touch the slot.
        PlatSetLastError(0);
        EXPECT_EQ(bool(call()), expectSuccess);
        return PlatGetLastError();
    }

    // The records count names in bytes and do not rely on a terminator, so the length is halved to
    // UTF-16 units: 14 bytes make 7 characters.
    static std::u16string Name(const WCHAR* text, DWORD bytes) { return std::u16string(text, bytes / 2); }

    fs::path root;
};

// Runs a table of get and set calls to pin which check wins when several things are wrong, then
// tries a bad handle and a null buffer.
TEST_F(ShimTest, ClassAndSizeChecksComeFirst)
{
    const fs::path file = MakeFile("a.txt");
    Fd fd(Open(file, O_RDWR));
    alignas(8) std::uint8_t buffer[256] = {};
    struct Row
    {
        bool get;
        // Held as a plain integer so that rows can name values outside the usual classes, such as
        // -1 and 13.
        std::int32_t infoClass;
        DWORD size;
        std::int32_t hint; // priority hint placed in the buffer
        DWORD error;       // 0: succeeds
    };
    // Most of the size rows sit one byte below the record's minimum. For FileBasicInfo, 39 is
    // refused and 40 succeeds, which fixes the limit exactly. The first row has both a class that
    // cannot be queried and size 0, and must report the class.
    const Row rows[] = {
        {true, FileRenameInfo, 0, 0, ERROR_INVALID_PARAMETER},  // class before size
        {true, FileIoPriorityHintInfo, 256, 0, ERROR_INVALID_PARAMETER},
        {true, -1, 256, 0, ERROR_INVALID_PARAMETER},
        {true, 13, 256, 0, ERROR_INVALID_PARAMETER},
        {true, FileBasicInfo, 39, 0, ERROR_BAD_LENGTH},
        {true, FileBasicInfo, 40, 0, 0},
        {true, FileStandardInfo, 23, 0, ERROR_BAD_LENGTH},
        {true, FileNameInfo, 7, 0, ERROR_BAD_LENGTH},
        {true, FileStreamInfo, 31, 0, ERROR_BAD_LENGTH},
        {true, FileCompressionInfo, 15, 0, ERROR_BAD_LENGTH},
        {true, FileAttributeTagInfo, 7, 0, ERROR_BAD_LENGTH},
        {true, FileIdBothDirectoryInfo, 111, 0, ERROR_BAD_LENGTH},
        {false, FileStreamInfo, 256, 0, ERROR_INVALID_PARAMETER},
        {false, FileRenameInfo, 23, 0, ERROR_BAD_LENGTH}, // the 64-bit record is 24 bytes
        {false, FileDispositionInfo, 0, 0, ERROR_BAD_LENGTH},
        {false, FileIoPriorityHintInfo, 2, 7, ERROR_BAD_LENGTH}, // hint not read
        {false, FileIoPriorityHintInfo, 4, 3, ERROR_INVALID_PARAMETER},
        {false, FileIoPriorityHintInfo, 4, 2, 0},
        {false, FileIoPriorityHintInfo, 4, -1, ERROR_INVALID_PARAMETER}, // refused by the native call
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.get ? "get " : "set ") << row.infoClass << " size " << row.size);
        // Written again for every row, because an earlier successful query may have overwritten
        // the start of the shared buffer.
        std::memcpy(buffer, &row.hint, sizeof row.hint);
        const auto infoClass = FILE_INFO_BY_HANDLE_CLASS(row.infoClass);
        const DWORD error = ErrorOf(
            [&] {
                return row.get ? GetFileInformationByHandleEx(fd.h(), infoClass, buffer, row.size)
                               : SetFileInformationByHandle(fd.h(), infoClass, buffer, row.size);
            },
            row.error == 0);
        EXPECT_EQ(error, row.error);
    }
    FILE_BASIC_INFO basic;
    EXPECT_EQ(ErrorOf([&] { return GetFileInformationByHandleEx(987654, FileBasicInfo, &basic, sizeof basic); }, false),
              ERROR_INVALID_HANDLE);
    // The size of 40 passes the length check, so the null pointer is what gets refused.
    EXPECT_EQ(ErrorOf([&] { return GetFileInformationByHandleEx(fd.h(), FileBasicInfo, nullptr, 40); }, false),
              ERROR_INVALID_PARAMETER);
}

TEST_F(ShimTest, BasicInfoMatchesStatAndSetsTimes)
{
    const fs::path file = MakeFile("times.txt");
    // The first entry is the access time and the second the write time. Both nanosecond parts are
    // multiples of 100, so nothing is lost when they are turned into ticks.
    const timespec set[2] = {{1000000000, 123456700}, {1200000000, 987654300}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), set, 0), 0);
    Fd fd(Open(file, O_RDWR));
    struct stat st{};
    // The expected times are taken from the file itself, because the change time is set by the
    // system and cannot be chosen through utimensat.
    ASSERT_EQ(fstat(fd.fd(), &st), 0);

    FILE_BASIC_INFO basic{};
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(basic.LastAccessTime, Ticks(st.st_atim));
    EXPECT_EQ(basic.LastWriteTime, Ticks(st.st_mtim));
    EXPECT_EQ(basic.ChangeTime, Ticks(st.st_ctim));
    // Worked out by hand as a check on the Ticks helper: 1200000000 s give 12000000000000000 ticks
    // and 987654300 ns give 9876543 more.
    EXPECT_EQ(basic.LastWriteTime, UnixEpochTicks + 12000000009876543LL);
    EXPECT_EQ(basic.FileAttributes, FILE_ATTRIBUTE_NORMAL);

    // New access and write times; 0 keeps the creation and change times.
    FILE_BASIC_INFO change{};
    // Five ticks past the epoch are 500 ns, which is why the access time below reads 0 seconds and
    // 500 nanoseconds. The write time's 15000000000000000 ticks are 1500000000 whole seconds.
    change.LastAccessTime = UnixEpochTicks + 5;
    change.LastWriteTime = UnixEpochTicks + 15000000000000000LL;
    ASSERT_TRUE(SetFileInformationByHandle(fd.h(), FileBasicInfo, &change, sizeof change));
    ASSERT_EQ(fstat(fd.fd(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 0);
    EXPECT_EQ(st.st_atim.tv_nsec, 500);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);

    // Creation and change times cannot be set; passing back the current ones is fine.
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileBasicInfo, &basic, sizeof basic));
    // Relies on the fresh query just before it: the previous set moved the file's change time, so
    // a record read earlier would no longer hold the current values.
    FILE_BASIC_INFO same = basic;
    // The epoch itself is a non-zero tick count, so it is a real time to set and not the 0 that
    // means keep.
    same.LastWriteTime = UnixEpochTicks;
    EXPECT_TRUE(SetFileInformationByHandle(fd.h(), FileBasicInfo, &same, sizeof same));
    FILE_BASIC_INFO creation{};
    // One second later than the current creation time, with every other field 0, so the creation
    // time is the only change asked for.
    creation.CreationTime = basic.CreationTime + 10000000;
    EXPECT_EQ(ErrorOf([&] { return SetFileInformationByHandle(fd.h(), FileBasicInfo, &creation, 40); }, false),
              ERROR_NOT_SUPPORTED);

    // The read-only mark is the owner's write permission.
    FILE_BASIC_INFO readOnly{};
    // The time fields stay 0 and are therefore kept; only the attributes are applied.
    readOnly.FileAttributes = FILE_ATTRIBUTE_READONLY;
    ASSERT_TRUE(SetFileInformationByHandle(fd.h(), FileBasicInfo, &readOnly, sizeof readOnly));
    ASSERT_EQ(fstat(fd.fd(), &st), 0);
    // Marking read-only must remove the write bits of owner, group and others, while the way back
    // below is only required to restore the owner's.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(basic.FileAttributes, FILE_ATTRIBUTE_READONLY);
    // The normal attribute carries no read-only mark, so setting it gives write permission back.
    // The descriptor still works here because POSIX checks the file's permissions at open.
    readOnly.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ASSERT_TRUE(SetFileInformationByHandle(fd.h(), FileBasicInfo, &readOnly, sizeof readOnly));
    ASSERT_EQ(fstat(fd.fd(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);

    MakeFile(".hidden");
    Fd hidden(Open(root / ".hidden"));
    Fd folder(Open(root, O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(GetFileInformationByHandleEx(hidden.h(), FileBasicInfo, &basic, sizeof basic));
    // A leading dot in the name is what marks a file hidden, and the hidden attribute then stands
    // alone, without the normal one.
    EXPECT_EQ(basic.FileAttributes, FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(GetFileInformationByHandleEx(folder.h(), FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(basic.FileAttributes, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(ShimTest, StandardCompressionAndTagInfo)
{
    // 3000 is not a multiple of 512, so the end of file and the allocated size cannot coincide by
    // accident.
    const fs::path file = MakeFile("sizes.bin", std::string(3000, 'x'));
    Fd fd(Open(file));
    struct stat st{};
    ASSERT_EQ(fstat(fd.fd(), &st), 0);
    FILE_STANDARD_INFO standard{};
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileStandardInfo, &standard, sizeof standard));
    EXPECT_EQ(standard.EndOfFile, 3000);
    // st_blocks counts units of 512 bytes whatever block size the file system uses.
    EXPECT_EQ(standard.AllocationSize, st.st_blocks * 512);
    EXPECT_EQ(standard.NumberOfLinks, 1u);
    EXPECT_FALSE(standard.DeletePending);
    EXPECT_FALSE(standard.Directory);
    FILE_COMPRESSION_INFO compression{};
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileCompressionInfo, &compression, sizeof compression));
    EXPECT_EQ(compression.CompressedFileSize, 3000);
    EXPECT_EQ(compression.CompressionFormat, 0);

    Fd folder(Open(root, O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(GetFileInformationByHandleEx(folder.h(), FileStandardInfo, &standard, sizeof standard));
    EXPECT_TRUE(standard.Directory);
    // A folder reports 0 here, even though stat may give a directory a size of its own.
    EXPECT_EQ(standard.EndOfFile, 0);

    ASSERT_EQ(symlink("sizes.bin", (root / "link").c_str()), 0);
    // O_NOFOLLOW with O_PATH yields a descriptor for the link itself. Without O_NOFOLLOW the open
    // would reach sizes.bin, and without O_PATH it would fail on the link.
    Fd link(open((root / "link").c_str(), O_PATH | O_NOFOLLOW));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    ASSERT_TRUE(GetFileInformationByHandleEx(link.h(), FileAttributeTagInfo, &tag, sizeof tag));
    EXPECT_EQ(tag.FileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(tag.ReparseTag, IO_REPARSE_TAG_SYMLINK);
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileAttributeTagInfo, &tag, sizeof tag));
    EXPECT_EQ(tag.ReparseTag, 0u);

    // Unlinking removes the last name while the open descriptor keeps the file alive, and that
    // state is what the query must report as a pending delete.
    unlink(file.c_str());
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileStandardInfo, &standard, sizeof standard));
    EXPECT_TRUE(standard.DeletePending);
}

// Follows one file through 100, 5000 and 10 bytes. Each refused call must leave the size as it
// was.
TEST_F(ShimTest, EndOfFileAndAllocation)
{
    const fs::path file = MakeFile("size.bin", std::string(100, 'x'));
    Fd fd(Open(file, O_RDWR));
    FILE_END_OF_FILE_INFO end{5000};
    ASSERT_TRUE(SetFileInformationByHandle(fd.h(), FileEndOfFileInfo, &end, sizeof end));
    EXPECT_EQ(fs::file_size(file), 5000u);
    end.EndOfFile = -1;
    EXPECT_EQ(ErrorOf([&] { return SetFileInformationByHandle(fd.h(), FileEndOfFileInfo, &end, 8); }, false),
              ERROR_INVALID_PARAMETER);

    FILE_ALLOCATION_INFO allocation{1 << 20}; // reserves without growing the file
    ASSERT_TRUE(SetFileInformationByHandle(fd.h(), FileAllocationInfo, &allocation, sizeof allocation));
    EXPECT_EQ(fs::file_size(file), 5000u);
    allocation.AllocationSize = 10; // below the end: the file is cut
    ASSERT_TRUE(SetFileInformationByHandle(fd.h(), FileAllocationInfo, &allocation, sizeof allocation));
    EXPECT_EQ(fs::file_size(file), 10u);

    // The default flags open for reading only, so this second handle to the same file lacks the
    // access that a size change needs.
    Fd readOnly(Open(file));
    end.EndOfFile = 1;
    EXPECT_EQ(ErrorOf([&] { return SetFileInformationByHandle(readOnly.h(), FileEndOfFileInfo, &end, 8); }, false),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(fs::file_size(file), 10u);
}

TEST_F(ShimTest, NameAndStreams)
{
    // The two escaped bytes are the UTF-8 form of one character, which must come back as the
    // single UTF-16 unit U+00E4.
    const fs::path file = MakeFile("sub/n\xC3\xA4me.txt", "12345");
    Fd fd(Open(file));
    alignas(8) std::uint8_t buffer[8192];
    auto* name = reinterpret_cast<FILE_NAME_INFO*>(buffer);
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileNameInfo, buffer, sizeof buffer));
    // Only the end of the name is compared in full, since the temporary folder differs from run to
    // run. The rest is checked by form: a leading backslash and no forward slash.
    const std::u16string got = Name(name->FileName, name->FileNameLength);
    const std::u16string tail = u"\\sub\\n\u00E4me.txt";
    EXPECT_TRUE(got.ends_with(tail));
    EXPECT_EQ(got[0], u'\\');
    EXPECT_EQ(got.find(u'/'), std::u16string::npos);

    // A buffer too small gets the start of the name and the full length.
    const DWORD fullLength = name->FileNameLength;
    // Wiped so that the text compared after the short call must have been written by that call.
    std::memset(buffer, 0, sizeof buffer);
    // Ten bytes are 4 for the length field and 6 for text, hence the three characters compared
    // below.
    EXPECT_EQ(ErrorOf([&] { return GetFileInformationByHandleEx(fd.h(), FileNameInfo, buffer, 10); }, false),
              ERROR_MORE_DATA);
    EXPECT_EQ(name->FileNameLength, fullLength);
    EXPECT_EQ(std::u16string(name->FileName, 3), got.substr(0, 3));

    auto* stream = reinterpret_cast<FILE_STREAM_INFO*>(buffer);
    ASSERT_TRUE(GetFileInformationByHandleEx(fd.h(), FileStreamInfo, buffer, sizeof buffer));
    EXPECT_EQ(stream->NextEntryOffset, 0u);
    EXPECT_EQ(stream->StreamSize, 5);
    EXPECT_EQ(Name(stream->StreamName, stream->StreamNameLength), u"::$DATA");
    // 32 bytes pass the minimum-size check but cannot hold the entry: 24 bytes before the name
    // plus 14 for "::$DATA" make 38. The error is therefore about more data, not a bad length.
    EXPECT_EQ(ErrorOf([&] { return GetFileInformationByHandleEx(fd.h(), FileStreamInfo, buffer, 32); }, false),
              ERROR_MORE_DATA);

    // A folder has no streams: the query returns no byte and fails with end of file.
    Fd folder(Open(root, O_RDONLY | O_DIRECTORY));
    EXPECT_EQ(ErrorOf([&] { return GetFileInformationByHandleEx(folder.h(), FileStreamInfo, buffer, sizeof buffer); },
                      false),
              ERROR_HANDLE_EOF);
}

// A rename record of the 64-bit layout followed by its name.
std::vector<std::uint8_t> RenameRecord(const std::u16string& name, bool replace, HANDLE root = 0)
{
    // Room for the fixed part, the name and a two-byte terminator. The name starts at byte 20, so
    // a one-character name gives 24 bytes, and the next line raises anything shorter to the full
    // record size.
    std::vector<std::uint8_t> bytes(offsetof(FILE_RENAME_INFO, FileName) + name.size() * 2 + 2, 0);
    bytes.resize(std::max(bytes.size(), sizeof(FILE_RENAME_INFO)));
    FILE_RENAME_INFO head{};
    head.ReplaceIfExists = replace;
    head.RootDirectory = root;
    // Counted in bytes and without the terminator that follows the name in the buffer.
    head.FileNameLength = DWORD(name.size() * 2);
    // Copies only the fields before the name, so that the record's own name member and padding
    // stay out of the bytes.
    std::memcpy(bytes.data(), &head, offsetof(FILE_RENAME_INFO, FileName));
    std::memcpy(bytes.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), name.size() * 2);
    return bytes;
}

// One descriptor is renamed over and over. It follows the file, so each step starts from wherever
// the last successful one left it, and the steps cannot be reordered freely.
TEST_F(ShimTest, RenameRules)
{
    const fs::path file = MakeFile("old.txt", "A");
    MakeFile("taken.txt", "B");
    fs::create_directory(root / "dest");
    Fd fd(Open(file));
    const auto rename = [&](const std::vector<std::uint8_t>& record) {
        std::vector<std::uint8_t> copy = record;
        return SetFileInformationByHandle(fd.h(), FileRenameInfo, copy.data(), DWORD(copy.size()));
    };

    ASSERT_TRUE(rename(RenameRecord(u"new.txt", false))); // a bare name stays in the folder
    EXPECT_TRUE(fs::exists(root / "new.txt"));
    EXPECT_FALSE(fs::exists(file));

    // The refusal must leave the file as new.txt, because the replacing rename that follows still
    // has to move it away from that name.
    EXPECT_EQ(ErrorOf([&] { return rename(RenameRecord(u"taken.txt", false)); }, false), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(rename(RenameRecord(u"taken.txt", true)));
    EXPECT_FALSE(fs::exists(root / "new.txt"));

    Fd dest(Open(root / "dest", O_RDONLY | O_DIRECTORY));
    // With a folder handle in the record the name is taken relative to that folder, so the file
    // moves into dest.
    ASSERT_TRUE(rename(RenameRecord(u"inner\u00FC.txt", false, dest.h())));
    EXPECT_TRUE(fs::exists(root / "dest" / "inner\xC3\xBC.txt"));

    // An absolute path in the records' style, with backslashes in place of the slashes.
    std::u16string full = fs::path(root / "dest" / "back.txt").u16string();
    std::replace(full.begin(), full.end(), u'/', u'\\');
    ASSERT_TRUE(rename(RenameRecord(full, false)));
    EXPECT_TRUE(fs::exists(root / "dest" / "back.txt"));

    // A name longer than the record says is refused before anything happens.
    std::vector<std::uint8_t> lying = RenameRecord(u"x", false);
    const DWORD tooLong = 400;
    // The record claims 400 bytes of name while the whole buffer is 24 bytes long, so believing it
    // would read past the end.
    std::memcpy(lying.data() + offsetof(FILE_RENAME_INFO, FileNameLength), &tooLong, sizeof tooLong);
    EXPECT_EQ(ErrorOf([&] { return rename(lying); }, false), ERROR_INVALID_PARAMETER);
    // The folder part of this name does not exist. The next case is a name made of nothing but
    // terminators, which leaves no name at all.
    EXPECT_EQ(ErrorOf([&] { return rename(RenameRecord(u"nothere\\x.txt", false)); }, false), 3u);
    EXPECT_EQ(ErrorOf([&] { return rename(RenameRecord(std::u16string(2, u'\0'), false)); }, false), 123u);
    // The trailing zero is included in the counted length and must not become part of the name. A
    // bare name stays in the file's current folder, which by now is dest.
    ASSERT_TRUE(rename(RenameRecord(std::u16string(u"last.txt") + u'\0', false))); // a counted terminator
    EXPECT_TRUE(fs::exists(root / "dest" / "last.txt"));
}

// Deletion takes effect during the call, while the handle is still open, rather than when it is
// closed. Only an empty folder can be removed this way.
TEST_F(ShimTest, DispositionDeletesAtOnce)
{
    const fs::path file = MakeFile("gone.txt");
    fs::create_directories(root / "full" / "child");
    fs::create_directory(root / "empty");
    Fd fd(Open(file));
    Fd full(Open(root / "full", O_RDONLY | O_DIRECTORY));
    Fd empty(Open(root / "empty", O_RDONLY | O_DIRECTORY));
    FILE_DISPOSITION_INFO keep{false};
    FILE_DISPOSITION_INFO remove{true};
    // Asking to keep a file that is not deleted succeeds and changes nothing; the same request
    // after deletion is refused.
    EXPECT_TRUE(SetFileInformationByHandle(fd.h(), FileDispositionInfo, &keep, 1));
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(SetFileInformationByHandle(fd.h(), FileDispositionInfo, &remove, 1));
    EXPECT_FALSE(fs::exists(file));
    // Deletion cannot be withdrawn, and a deleted file cannot be deleted again.
    EXPECT_EQ(ErrorOf([&] { return SetFileInformationByHandle(fd.h(), FileDispositionInfo, &keep, 1); }, false),
              ERROR_NOT_SUPPORTED);
    EXPECT_EQ(ErrorOf([&] { return SetFileInformationByHandle(fd.h(), FileDispositionInfo, &remove, 1); }, false),
              ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(ErrorOf([&] { return SetFileInformationByHandle(full.h(), FileDispositionInfo, &remove, 1); }, false),
              ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(SetFileInformationByHandle(empty.h(), FileDispositionInfo, &remove, 1));
    EXPECT_FALSE(fs::exists(root / "empty"));
}

// A copy of the fields the tests compare, so results stay valid after the enumeration buffer is
// reused.
struct Listed
{
    std::u16string name;
    LARGE_INTEGER id;
    DWORD attributes;
    LARGE_INTEGER size;
};

// Walks the chained entries that a successful enumeration call left in the buffer. The buffer must
// hold at least one entry, since the first is read before any end check.
std::vector<Listed> Entries(const std::uint8_t* buffer)
{
    std::vector<Listed> out;
    for (const std::uint8_t* at = buffer;;) {
        const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        out.push_back({std::u16string(entry->FileName, entry->FileNameLength / 2), entry->FileId,
                       entry->FileAttributes, entry->EndOfFile});
        // Each offset counts from the current entry, not from the buffer's start, and 0 marks the
        // last one.
        if (!entry->NextEntryOffset)
            return out;
        // Entries hold 64-bit fields, so each following one must start on an 8-byte boundary.
        EXPECT_EQ(entry->NextEntryOffset % 8, 0u);
        at += entry->NextEntryOffset;
    }
}

TEST_F(ShimTest, EnumerationWithTinyBuffersAndRestart)
{
    // No name here is longer than four characters. An entry's name starts at byte 104, so "dddd"
    // with its 8 bytes fills the 112-byte buffer exactly.
    const std::set<std::u16string> files = {u"a", u"bb", u"ccc", u"dddd", u"e.tx", u"ffff"};
    for (const std::u16string& name : files)
        MakeFile(fs::path(name).string(), "xyz");
    fs::create_directory(root / "dir");
    std::set<std::u16string> expected = files;
    expected.insert({u".", u"..", u"dir"});
    Fd folder(Open(root, O_RDONLY | O_DIRECTORY));

    // A 112-byte buffer holds one entry with a name of up to four characters.
    alignas(8) std::uint8_t tiny[112];
    std::vector<std::u16string> seen;
    PlatSetLastError(0);
    while (GetFileInformationByHandleEx(folder.h(), FileIdBothDirectoryInfo, tiny, sizeof tiny)) {
        const std::vector<Listed> entries = Entries(tiny);
        ASSERT_EQ(entries.size(), 1u);
        seen.push_back(entries[0].name);
        if (entries[0].name == u"dir") {
            EXPECT_EQ(entries[0].attributes, FILE_ATTRIBUTE_DIRECTORY);
        } else if (entries[0].name == u"bb") {
            EXPECT_EQ(entries[0].size, 3);
        }
        // Nine names are expected, so this bound stops an enumeration that never reaches its end.
        ASSERT_LT(seen.size(), 20u);
    }
    EXPECT_EQ(PlatGetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(std::set<std::u16string>(seen.begin(), seen.end()), expected);
    // The set comparison hides repeats, so the count is checked as well to show that no entry came
    // twice.
    EXPECT_EQ(seen.size(), expected.size());

    // The restart class begins again from the first entry, and later calls continue from there.
    ASSERT_TRUE(GetFileInformationByHandleEx(folder.h(), FileIdBothDirectoryRestartInfo, tiny, sizeof tiny));
    EXPECT_EQ(Entries(tiny)[0].name, seen[0]);
    alignas(8) std::uint8_t big[8192];
    // Continues after the one entry the restart returned, now with room for the remaining eight in
    // a single call. They must come in the same order as before.
    ASSERT_TRUE(GetFileInformationByHandleEx(folder.h(), FileIdBothDirectoryInfo, big, sizeof big));
    std::vector<std::u16string> rest;
    for (const Listed& entry : Entries(big))
        rest.push_back(entry.name);
    EXPECT_EQ(rest, std::vector<std::u16string>(seen.begin() + 1, seen.end()));

    // A file is not a folder.
    Fd file(Open(root / "a"));
    EXPECT_EQ(ErrorOf([&] { return GetFileInformationByHandleEx(file.h(), FileIdBothDirectoryInfo, big, 8192); }, false),
              ERROR_INVALID_PARAMETER);
}

TEST_F(ShimTest, EntryTooLargeForTheBufferIsKeptForTheNextCall)
{
    // 27 characters take 54 bytes, so the entry needs 104 + 54 = 158 bytes: too many for the
    // 112-byte buffer, but within the 160 given on the retry.
    MakeFile("a-rather-long-file-name.txt");
    Fd folder(Open(root, O_RDONLY | O_DIRECTORY));
    alignas(8) std::uint8_t tiny[112];
    alignas(8) std::uint8_t big[1024];
    std::set<std::u16string> seen;
    // Folder order is not fixed, so the long name may turn up at any call. The limit of ten calls
    // keeps a stuck enumeration from looping forever.
    for (int calls = 0; calls < 10; ++calls) {
        PlatSetLastError(0);
        if (GetFileInformationByHandleEx(folder.h(), FileIdBothDirectoryInfo, tiny, sizeof tiny)) {
            seen.insert(Entries(tiny)[0].name);
        } else if (PlatGetLastError() == ERROR_MORE_DATA) {
            // Uses the continuing class rather than the restart one, so the entry that did not fit
            // must be offered again instead of skipped.
            ASSERT_TRUE(GetFileInformationByHandleEx(folder.h(), FileIdBothDirectoryInfo, big, 160));
            const std::vector<Listed> entries = Entries(big);
            ASSERT_EQ(entries.size(), 1u);
            seen.insert(entries[0].name);
        } else {
            EXPECT_EQ(PlatGetLastError(), ERROR_NO_MORE_FILES);
            break;
        }
    }
    EXPECT_EQ(seen, (std::set<std::u16string>{u".", u"..", u"a-rather-long-file-name.txt"}));
}

// The defaults form a valid descriptor of 24 bytes; the error table overrides the type or the size
// to spoil one property at a time.
FILE_ID_DESCRIPTOR Descriptor(LARGE_INTEGER id, FILE_ID_TYPE type = FileIdType, DWORD size = 24)
{
    FILE_ID_DESCRIPTOR descriptor{};
    descriptor.dwSize = size;
    descriptor.Type = type;
    descriptor.FileId = id;
    return descriptor;
}

TEST_F(ShimTest, OpenByIdRoundTrip)
{
    const fs::path file = MakeFile("listed.txt", "content");
    const fs::path deep = MakeFile("x/y/deep.txt", "deep");
    Fd folder(Open(root, O_RDONLY | O_DIRECTORY));

    // An id seen by enumeration opens the same file.
    alignas(8) std::uint8_t big[8192];
    ASSERT_TRUE(GetFileInformationByHandleEx(folder.h(), FileIdBothDirectoryRestartInfo, big, sizeof big));
    // Zero serves as "not found", so the assertion after the loop also catches a listing that
    // lacks the file.
    LARGE_INTEGER id = 0;
    for (const Listed& entry : Entries(big))
        if (entry.name == u"listed.txt")
            id = entry.id;
    ASSERT_NE(id, 0);
    FILE_ID_DESCRIPTOR descriptor = Descriptor(id);
    Fd opened(int(OpenFileById(folder.h(), &descriptor, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, 0)));
    ASSERT_GE(opened.fd(), 0);
    // Zero-filled and longer than the content, so the 7 bytes read are followed by a terminator
    // for the string comparison.
    char text[16] = {};
    EXPECT_EQ(read(opened.fd(), text, sizeof text), 7);
    EXPECT_STREQ(text, "content");
    EXPECT_NE(fcntl(opened.fd(), F_GETFD) & FD_CLOEXEC, 0); // never inherited

    // An id never listed is found below the hint's folder; a write open can change the file.
    struct stat st{};
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    // The id is the inode number, so stat can supply one that no enumeration has returned through
    // this handle.
    descriptor = Descriptor(LARGE_INTEGER(st.st_ino));
    Fd writer(int(OpenFileById(folder.h(), &descriptor, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, FILE_FLAG_OVERLAPPED)));
    ASSERT_GE(writer.fd(), 0);
    // Cutting the file to 2 bytes only works if the handle was really opened for writing.
    FILE_END_OF_FILE_INFO end{2};
    ASSERT_TRUE(SetFileInformationByHandle(writer.h(), FileEndOfFileInfo, &end, sizeof end));
    EXPECT_EQ(fs::file_size(deep), 2u);

    // A renamed file is still found by its id.
    fs::rename(file, root / "x" / "moved.txt");
    descriptor = Descriptor(id);
    Fd again(int(OpenFileById(folder.h(), &descriptor, GENERIC_READ, 3, nullptr, 0)));
    ASSERT_GE(again.fd(), 0);
    ASSERT_EQ(fstat(again.fd(), &st), 0);
    // The inode number survives a rename within a file system, so an equal number shows that the
    // moved file was opened.
    EXPECT_EQ(LARGE_INTEGER(st.st_ino), id);
}

TEST_F(ShimTest, OpenByIdErrors)
{
    MakeFile("f.txt");
    struct stat st{};
    ASSERT_EQ(stat((root / "f.txt").c_str(), &st), 0);
    Fd folder(Open(root, O_RDONLY | O_DIRECTORY));
    constexpr DWORD Shared = FILE_SHARE_READ | FILE_SHARE_WRITE;
    struct Row
    {
        const char* what;
        FILE_ID_DESCRIPTOR descriptor;
        bool null;
        DWORD share;
        DWORD flags;
        DWORD error;
    };
    const LARGE_INTEGER id = LARGE_INTEGER(st.st_ino);
    // Each row departs from a working call in a single respect, so its error can be put down to
    // that one cause.
    const Row rows[] = {
        {"null descriptor", Descriptor(id), true, Shared, 0, ERROR_INVALID_PARAMETER},
        {"size 23", Descriptor(id, FileIdType, 23), false, Shared, 0, ERROR_INVALID_PARAMETER},
        {"id type 2", Descriptor(id, FILE_ID_TYPE(2)), false, Shared, 0, ERROR_INVALID_PARAMETER},
        {"object id", Descriptor(id, ObjectIdType), false, Shared, 0, ERROR_NOT_SUPPORTED},
        {"delete on close", Descriptor(id), false, Shared, FILE_FLAG_DELETE_ON_CLOSE, ERROR_NOT_SUPPORTED},
        {"exclusive share", Descriptor(id), false, FILE_SHARE_READ, 0, ERROR_NOT_SUPPORTED},
        {"unknown id", Descriptor(id + 1000000007), false, Shared, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PlatSetLastError(0);
        EXPECT_EQ(OpenFileById(folder.h(), row.null ? nullptr : &row.descriptor, GENERIC_READ, row.share, nullptr,
                               row.flags),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(PlatGetLastError(), row.error);
    }
    const FILE_ID_DESCRIPTOR good = Descriptor(id);
    // The slot is not cleared here, but the last row left a different error in it, so the value
    // checked next must come from this call.
    EXPECT_EQ(OpenFileById(-5, &good, GENERIC_READ, Shared, nullptr, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(PlatGetLastError(), ERROR_INVALID_HANDLE);
    // Success leaves the last error as it was.
    PlatSetLastError(1234);
    Fd opened(int(OpenFileById(folder.h(), &good, 0, Shared, nullptr, FILE_FLAG_SEQUENTIAL_SCAN)));
    EXPECT_GE(opened.fd(), 0);
    EXPECT_EQ(PlatGetLastError(), 1234u);
}

TEST_F(ShimTest, ThreadsEnumerateAndOpenByIdAtOnce)
{
    for (int i = 0; i < 20; ++i)
        MakeFile("f" + std::to_string(i));
    std::vector<std::thread> threads;
    // Each thread increments only its own element and the vector never grows, so no lock is
    // needed. The totals are read after the joins.
    std::vector<int> opened(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A separate open gives each thread its own position in the folder, so the
            // enumerations cannot take entries from one another.
            Fd folder(Open(root, O_RDONLY | O_DIRECTORY));
            alignas(8) std::uint8_t buffer[4096];
            // Only the first call restarts; the loop then switches to the continuing class,
            // without which it would list the beginning forever.
            auto infoClass = FileIdBothDirectoryRestartInfo;
            while (GetFileInformationByHandleEx(folder.h(), infoClass, buffer, sizeof buffer)) {
                infoClass = FileIdBothDirectoryInfo;
                for (const Listed& entry : Entries(buffer)) {
                    const FILE_ID_DESCRIPTOR descriptor = Descriptor(entry.id);
                    const HANDLE file = OpenFileById(folder.h(), &descriptor, GENERIC_READ, 3, nullptr, 0);
                    // A failed open is not reported at once; it shows up as a total below 22 after
                    // the threads have ended.
                    if (file != INVALID_HANDLE_VALUE) {
                        ++opened[size_t(t)];
                        close(int(file));
                    }
                }
            }
            EXPECT_EQ(PlatGetLastError(), ERROR_NO_MORE_FILES); // each thread has its own slot
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int count : opened)
        EXPECT_EQ(count, 22); // every file, the folder itself and its parent
}
} // namespace
