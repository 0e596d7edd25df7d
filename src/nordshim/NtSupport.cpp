/*
 * Gathers what Linux knows about a file and puts it in Windows terms. Both stat functions go
 * through one statx helper that fills FileFacts, from which attributes are then derived, and
 * failures pass through one errno table. Paths come from /proc: a descriptor's link gives the
 * file's path, and the mount table gives the mount point for the mount id found by statx. A
 * process-wide map from device and inode to path, guarded by a mutex, is shared by the remember,
 * recall and forget functions.
 */
#include "NtSupport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace nordshim
{
namespace
{
struct ErrnoStatus
{
    int error;
    NTSTATUS status;
};

// The array size must equal the number of rows: a larger one would add zeroed rows that map error
// 0 to STATUS_SUCCESS.
constexpr std::array<ErrnoStatus, 18> ErrnoStatuses{{
    {EBADF, STATUS_INVALID_HANDLE},
    {ENOENT, STATUS_OBJECT_NAME_NOT_FOUND},
    {ENOTDIR, STATUS_OBJECT_PATH_NOT_FOUND},
    {EACCES, STATUS_ACCESS_DENIED},
    {EPERM, STATUS_ACCESS_DENIED},
    {EEXIST, STATUS_OBJECT_NAME_COLLISION},
    {EXDEV, STATUS_NOT_SAME_DEVICE},
    {ENOTEMPTY, STATUS_DIRECTORY_NOT_EMPTY},
    {EISDIR, STATUS_FILE_IS_A_DIRECTORY},
    {ENOSPC, STATUS_DISK_FULL},
    {EDQUOT, STATUS_DISK_FULL},
    {EROFS, STATUS_MEDIA_WRITE_PROTECTED},
    {ENAMETOOLONG, STATUS_NAME_TOO_LONG},
    {EMFILE, STATUS_TOO_MANY_OPENED_FILES},
    {ENOMEM, STATUS_NO_MEMORY},
    {EINVAL, STATUS_INVALID_PARAMETER},
    {EOPNOTSUPP, STATUS_NOT_SUPPORTED},
    {EIO, STATUS_IO_DEVICE_ERROR},
}};

// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr LARGE_INTEGER UnixEpochTicks = 116444736000000000;

// Whole ticks are kept and the rest dropped: 1 s and 250 ns after 1970 is the epoch plus 10000002.
// Times before 1970 work too, as tv_sec is then negative and tv_nsec still counts forward.
LARGE_INTEGER FileTime(const struct statx_timestamp& t)
{
    return UnixEpochTicks + t.tv_sec * 10000000 + t.tv_nsec / 100;
}

// Fills facts only when statx succeeds; on failure they are left as they were.
NTSTATUS Statx(int fd, const char* name, int flags, FileFacts& facts)
{
    struct statx sx{};
    if (statx(fd, name, flags | AT_STATX_SYNC_AS_STAT,
              STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &sx) != 0)
        return StatusFromErrno(errno);
    // Major and minor are packed into one number for comparing and as a map key: 8 and 1 give
    // 0x800000001.
    facts.device = (std::uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    facts.inode = sx.stx_ino;
    facts.mode = sx.stx_mode;
    facts.links = sx.stx_nlink;
    facts.size = sx.stx_size;
    // statx counts blocks in units of 512 bytes whatever the file system's block size, so 8 blocks
    // are 4096 bytes.
    facts.allocated = sx.stx_blocks * 512;
    facts.accessed = FileTime(sx.stx_atime);
    facts.written = FileTime(sx.stx_mtime);
    facts.changed = FileTime(sx.stx_ctime);
    // Linux keeps no birth time on some file systems: the change time is the nearest stand-in.
    facts.created = (sx.stx_mask & STATX_BTIME) ? FileTime(sx.stx_btime) : facts.changed;
    // Zero stands for a mount id the kernel did not report.
    facts.mountId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    return STATUS_SUCCESS;
}

// Octal escapes of the mount table ("\040" for a blank): a backslash and three octal digits, the
// first of them 0 to 3; anything else is kept as it is.
std::string Unescape(std::string_view text)
{
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // All three digits must lie within the text before they are read. A first digit of at most
        // 3 keeps the value within a byte: "\377" is 255, and "\040" is 4 * 8 = 32.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            octal(text[i + 2]) && octal(text[i + 3])) {
            out += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// 65536 entries, after which RememberFileId empties the map.
constexpr size_t FileIdMemoryLimit = 1 << 16;

struct FileIdMemory
{
    // Held for each access to paths, whose key is the pair of device and inode.
    std::mutex lock;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> paths;
};

FileIdMemory& Memory()
{
    static FileIdMemory memory;
    return memory;
}
} // namespace

NTSTATUS StatusFromErrno(int error)
{
    for (const ErrnoStatus& row : ErrnoStatuses)
        if (row.error == error)
            return row.status;
    // ENFILE, the system-wide limit on open files, shares the status of the per-process limit
    // EMFILE. Any other unlisted error is reported as a general failure.
    return error == ENFILE ? STATUS_TOO_MANY_OPENED_FILES : STATUS_UNSUCCESSFUL;
}

bool DescriptorOf(HANDLE handle, int& fd)
{
    // A range check alone: the descriptor may still be closed, which shows up at its first use. fd
    // is not touched on failure.
    if (handle < 0 || handle > 0x7FFFFFFF)
        return false;
    fd = int(handle);
    return true;
}

BOOL FileFacts::isDirectory() const { return S_ISDIR(mode); }
BOOL FileFacts::isSymlink() const { return S_ISLNK(mode); }

// With AT_EMPTY_PATH and an empty name, statx describes the descriptor's own file.
NTSTATUS StatFile(int fd, FileFacts& facts) { return Statx(fd, "", AT_EMPTY_PATH, facts); }

NTSTATUS StatEntry(int folder, const char* name, FileFacts& facts)
{
    return Statx(folder, name, AT_SYMLINK_NOFOLLOW, facts);
}

DWORD AttributesOf(const FileFacts& facts, std::string_view name)
{
    DWORD attributes = 0;
    if (facts.isDirectory())
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(facts.mode & S_IWUSR) && !facts.isSymlink())
        attributes |= FILE_ATTRIBUTE_READONLY;
    // Follows the Unix habit of hiding dot files: ".profile" is hidden, "." and ".." are not.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (facts.isSymlink())
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used when no other bit is set.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::optional<std::string> PathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string path(4096, '\0');
    const ssize_t length = readlink(link, path.data(), path.size());
    // readlink cuts a long path without an error, so a full buffer is treated as a failure. Pipes
    // and sockets have link texts such as "pipe:[123]", and the test for a leading '/' turns them
    // away.
    if (length <= 0 || size_t(length) >= path.size() || path[0] != '/')
        return std::nullopt;
    path.resize(size_t(length));
    return path;
}

std::optional<std::string> MountPointIn(std::string_view table, std::uint64_t mountId)
{
    constexpr size_t LineLimit = 8192;   // longer lines are read in pieces, each taken as a line
    char line[LineLimit];
    while (!table.empty()) {
        const size_t end = table.find('\n');
        // Takes the line with its newline, but leaves one byte of the buffer for the terminator
        // sscanf needs.
        const size_t length = std::min(end == std::string_view::npos ? table.size() : end + 1, LineLimit - 1);
        std::memcpy(line, table.data(), length);
        line[length] = 0;
        table.remove_prefix(length);
        // "<mount id> <parent id> <major:minor> <root> <mount point> ..."
        unsigned long long id = 0;
        char point[4096];
        // The starred fields are skipped and not counted, so 2 means that both the id and the
        // mount point were read. The width 4095 leaves room for the terminator in point.
        if (std::sscanf(line, "%llu %*u %*s %*s %4095s", &id, point) == 2 && id == mountId)
            return Unescape(point);
    }
    return std::nullopt;
}

// Reads the table afresh on each call, so later mounts are seen. A read error other than EINTR
// ends the loop, and whatever was read so far is searched.
std::optional<std::string> MountPointOf(std::uint64_t mountId)
{
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string table;
    char buffer[1 << 14];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        table.append(buffer, size_t(n));
    }
    ::close(fd);
    return MountPointIn(table, mountId);
}

// "/a/b" gives "b", a name without a slash is returned whole, and a path ending in a slash gives
// an empty view. The result points into path and must not outlive it.
std::string_view LastComponent(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void RememberFileId(std::uint64_t device, std::uint64_t inode, std::string path)
{
    FileIdMemory& memory = Memory();
    std::lock_guard guard(memory.lock);
    // Dropping everything at the limit keeps memory bounded without tracking age; a lost entry
    // merely makes RecallFileId find nothing.
    if (memory.paths.size() >= FileIdMemoryLimit)
        memory.paths.clear();
    memory.paths[{device, inode}] = std::move(path);
}

std::optional<std::string> RecallFileId(std::uint64_t device, std::uint64_t inode)
{
    FileIdMemory& memory = Memory();
    std::lock_guard guard(memory.lock);
    const auto found = memory.paths.find({device, inode});
    if (found == memory.paths.end())
        return std::nullopt;
    // The copy is made while the lock is held, so a later clear or erase cannot affect the caller.
    return found->second;
}

void ForgetFileId(std::uint64_t device, std::uint64_t inode)
{
    FileIdMemory& memory = Memory();
    std::lock_guard guard(memory.lock);
    // Erasing an id that was not remembered does nothing, so callers need not check first.
    memory.paths.erase({device, inode});
}
} // namespace nordshim
