// Changes to one open file: times and read-only mark, name, deletion, sizes, I/O priority.

#include "NtNative.h"
#include "NtSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nordshim
{
namespace
{
constexpr LARGE_INTEGER UnixEpochTicks = 116444736000000000;
// A tick is 100 ns, the unit of Windows file times.
constexpr LARGE_INTEGER TicksPerSecond = 10000000;

// 0 leaves a time alone; -1 and -2 (stop and resume automatic updates) have no Linux
// counterpart and leave it alone as well.
bool KeepsTime(LARGE_INTEGER ticks) { return ticks == 0 || ticks == -1 || ticks == -2; }

// Converts 1601-based ticks to a timespec for futimens, the reverse of FileTime in NtSupport.cpp.
// UTIME_OMIT tells the kernel to leave that one time unchanged.
timespec UnixTime(LARGE_INTEGER ticks)
{
    if (KeepsTime(ticks))
        return {0, UTIME_OMIT};
    const LARGE_INTEGER since = ticks - UnixEpochTicks;
    LARGE_INTEGER seconds = since / TicksPerSecond;
    LARGE_INTEGER rest = since % TicksPerSecond;
    // Division truncates toward zero, but tv_nsec may not be negative, so times before 1970 borrow
    // a second. One tick before the epoch gives 0 s and -1 tick, which becomes -1 s and 9999999
    // ticks, or 999999900 ns.
    if (rest < 0) {
        --seconds;
        rest += TicksPerSecond;
    }
    return {time_t(seconds), long(rest * 100)};
}

// Reads errno, so it has to be called straight after the failing call, before anything else can
// overwrite it.
NTSTATUS Errno() { return StatusFromErrno(errno); }

// An O_PATH descriptor permits no data access whatever its access mode bits say, so it is ruled
// out separately. A failed fcntl counts as not writable.
bool Writable(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && !(flags & O_PATH) && (flags & O_ACCMODE) != O_RDONLY;
}

// The file's current path, checked to still name the same file.
NTSTATUS CurrentPath(int fd, const FileFacts& facts, std::string& path)
{
    // Rename and unlink work on paths, not descriptors, so the path is looked up and then checked
    // by device and inode. This rejects a path that now belongs to another file, and a deleted
    // file, for which Linux adds " (deleted)" to the link text.
    std::optional<std::string> found = PathOfDescriptor(fd);
    FileFacts there;
    if (!found || facts.links == 0 || StatEntry(AT_FDCWD, found->c_str(), there) < 0 ||
        there.device != facts.device || there.inode != facts.inode)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    path = std::move(*found);
    return STATUS_SUCCESS;
}

// Applies times first, then the read-only mark. The unsupported times are tested before anything
// is changed, so that refusal leaves the file as it was. Creation and change times equal to those
// in facts pass, which lets a caller write back a record it has just queried.
NTSTATUS SetBasic(int fd, const FileFacts& facts, const FILE_BASIC_INFO& record)
{
    // Linux sets no birth or change time: only a request that leaves them as they are is served.
    if ((!KeepsTime(record.CreationTime) && record.CreationTime != facts.created) ||
        (!KeepsTime(record.ChangeTime) && record.ChangeTime != facts.changed))
        return STATUS_NOT_SUPPORTED;
    if (!KeepsTime(record.LastAccessTime) || !KeepsTime(record.LastWriteTime)) {
        // If just one of the two times is to be set, the other goes in as UTIME_OMIT.
        const timespec times[2] = {UnixTime(record.LastAccessTime), UnixTime(record.LastWriteTime)};
        if (futimens(fd, times) != 0)
            return Errno();
    }
    // Zero attributes mean no change. A link is skipped because Linux does not use the permission
    // bits of links.
    if (record.FileAttributes == 0 || facts.isSymlink())
        return STATUS_SUCCESS;
    const mode_t mode = facts.mode & 07777;
    // Read-only removes write permission for everyone; clearing it gives write back to the owner
    // alone. So 0664 becomes 0444, and then 0644. A mode the owner can already write is kept,
    // which agrees with AttributesOf, where the owner's bit decides.
    const mode_t wanted = (record.FileAttributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(0222)
                          : (mode & S_IWUSR)                                ? mode
                                                                            : mode | S_IWUSR;
    if (wanted != mode && fchmod(fd, wanted) != 0)
        return Errno();
    return STATUS_SUCCESS;
}

// Moves the file to the name that follows the fixed record in the buffer. Unless ReplaceIfExists
// is set, RENAME_NOREPLACE makes the kernel refuse an existing target within the rename itself,
// and EEXIST comes back as STATUS_OBJECT_NAME_COLLISION.
NTSTATUS Rename(int fd, const FileFacts& facts, const void* info, DWORD size)
{
    FILE_RENAME_INFO record;
    std::memcpy(&record, info, sizeof record);
    constexpr std::uint64_t NameAt = offsetof(FILE_RENAME_INFO, FileName);
    // FileNameLength is in bytes and comes from the caller: it must be even to form whole UTF-16
    // units, and the name must end within size. The sum is made in 64 bits so that a huge length
    // cannot wrap past the test.
    if (record.FileNameLength == 0 || record.FileNameLength % 2 != 0 ||
        NameAt + std::uint64_t(record.FileNameLength) > size)
        return STATUS_INVALID_PARAMETER;
    std::u16string wide(record.FileNameLength / 2, u'\0');
    std::memcpy(wide.data(), static_cast<const std::uint8_t*>(info) + NameAt, record.FileNameLength);
    std::string target = Utf16ToUtf8(wide);
    for (char& c : target)
        if (c == '\\')
            c = '/';
    while (!target.empty() && target.back() == '\0') // a terminator counted into the length
        target.pop_back();
    // A zero left inside the name would cut it short at c_str() and rename to something other than
    // what was asked.
    if (target.empty() || target.find('\0') != std::string::npos)
        return STATUS_OBJECT_NAME_INVALID;

    std::string source;
    if (NTSTATUS status = CurrentPath(fd, facts, source); status < 0)
        return status;
    int folder = AT_FDCWD;
    // A root handle makes the target relative to that folder. Without one, a target starting with
    // '/' is used as it stands, and any other is put beside the source: "/srv/a/x" renamed to "y"
    // becomes "/srv/a/y".
    if (record.RootDirectory != 0) {
        if (!DescriptorOf(record.RootDirectory, folder))
            return STATUS_INVALID_HANDLE;
    } else if (target[0] != '/') {
        // A bare name renames the file within its own folder.
        target = source.substr(0, source.find_last_of('/') + 1) + target;
    }
    // The source was just found: a missing name is the target's folder.
    if (renameat2(AT_FDCWD, source.c_str(), folder, target.c_str(), record.ReplaceIfExists ? 0 : RENAME_NOREPLACE) != 0)
        return errno == ENOENT ? STATUS_OBJECT_PATH_NOT_FOUND : Errno();
    return STATUS_SUCCESS;
}

// Linux has no delete-on-close: a deletion takes effect at once and cannot be withdrawn.
NTSTATUS Dispose(int fd, const FileFacts& facts, const FILE_DISPOSITION_INFO& record)
{
    // Asking to keep a file that still has a link is already satisfied; once the last link is
    // gone, the request cannot be met.
    if (!record.DeleteFile)
        return facts.links == 0 ? STATUS_NOT_SUPPORTED : STATUS_SUCCESS;
    std::string path;
    if (NTSTATUS status = CurrentPath(fd, facts, path); status < 0)
        return status;
    // Removing a folder that is not empty may fail with EEXIST instead of ENOTEMPTY. The shared
    // table would turn EEXIST into a name collision, so it is handled here.
    if (unlinkat(AT_FDCWD, path.c_str(), facts.isDirectory() ? AT_REMOVEDIR : 0) != 0)
        return errno == EEXIST ? STATUS_DIRECTORY_NOT_EMPTY : Errno();
    // The inode number can be reused for a new file, so the remembered path must not outlive this
    // one.
    ForgetFileId(facts.device, facts.inode);
    return STATUS_SUCCESS;
}

// Serves both the allocation and the end-of-file request. An allocation below the current length
// truncates; one at or above it reserves blocks and keeps the length. For a 1000-byte file, an
// allocation of 4096 leaves the length at 1000, while 500 cuts it to 500.
NTSTATUS Resize(int fd, const FileFacts& facts, LARGE_INTEGER size, bool allocationOnly)
{
    // Negative sizes must go before the cast to unsigned below, which would make them huge.
    if (size < 0)
        return STATUS_INVALID_PARAMETER;
    if (facts.isDirectory())
        return STATUS_INVALID_PARAMETER;
    if (!Writable(fd))
        return STATUS_ACCESS_DENIED;
    // fallocate rejects a length of 0, so an empty file asked to reserve nothing skips the call.
    if (allocationOnly && std::uint64_t(size) >= facts.size) {
        // Reserving space is advisory: a file system that cannot reserve leaves the file as it is.
        if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP)
            return Errno();
        return STATUS_SUCCESS;
    }
    return ftruncate(fd, size) == 0 ? STATUS_SUCCESS : Errno();
}

// I/O priority is per thread on Linux: the hint applies to the calling thread, not the handle.
NTSTATUS SetIoPriority(const FILE_IO_PRIORITY_HINT_INFO& record)
{
    // These values belong to the kernel's ioprio interface, for which the C library has no
    // wrapper, hence the raw syscall. The class sits above bit 13 and the level below it: low is
    // (2 << 13) | 7 = 16391, with 7 the weakest best-effort level.
    constexpr int IoprioWhoProcess = 1;
    constexpr int ClassShift = 13;
    constexpr int ClassBestEffort = 2;
    constexpr int ClassIdle = 3;
    int priority = 0; // follow the thread's CPU priority
    switch (record.PriorityHint) {
    case IoPriorityHintVeryLow: priority = ClassIdle << ClassShift; break;
    case IoPriorityHintLow: priority = (ClassBestEffort << ClassShift) | 7; break;
    case IoPriorityHintNormal: break;
    default: return STATUS_INVALID_PARAMETER;
    }
    return syscall(SYS_ioprio_set, IoprioWhoProcess, 0, priority) == 0 ? STATUS_SUCCESS : Errno();
}

// Copies the record out, so the caller's buffer need not be aligned for it.
template <class Record>
Record Read(const void* info)
{
    Record record;
    std::memcpy(&record, info, sizeof record);
    return record;
}

struct MinimumSize
{
    std::int32_t infoClass;
    DWORD bytes;
};

// Doubles as the list of supported classes: one without a row is refused before the switch. A new
// class needs both a row here and a case there, since a row alone would report success and do
// nothing.
constexpr MinimumSize SetMinimums[] = {
    {FileBasicInformation, sizeof(FILE_BASIC_INFO)},
    {FileRenameInformation, sizeof(FILE_RENAME_INFO)},
    {FileDispositionInformation, sizeof(FILE_DISPOSITION_INFO)},
    {FileAllocationInformation, sizeof(FILE_ALLOCATION_INFO)},
    {FileEndOfFileInformation, sizeof(FILE_END_OF_FILE_INFO)},
    {FileIoPriorityHintInformation, sizeof(FILE_IO_PRIORITY_HINT_INFO)},
};
} // namespace

// Checks handle, class, buffer and size in that order, then takes the facts and hands over to one
// handler. The facts describe the file before the change, and the handlers rely on that.
// Information stays 0, as nothing is returned in the buffer.
NTSTATUS NtSetInformationFile(HANDLE file, IO_STATUS_BLOCK& io, const void* info, DWORD size,
                              std::int32_t infoClass)
{
    io = {};
    int fd = -1;
    FileFacts facts;
    if (!DescriptorOf(file, fd))
        return io.Status = STATUS_INVALID_HANDLE;
    const MinimumSize* minimum = nullptr;
    for (const MinimumSize& row : SetMinimums)
        if (row.infoClass == infoClass)
            minimum = &row;
    if (!minimum || !info)
        return io.Status = STATUS_INVALID_PARAMETER;
    if (size < minimum->bytes)
        return io.Status = STATUS_INFO_LENGTH_MISMATCH;
    if (NTSTATUS status = StatFile(fd, facts); status < 0)
        return io.Status = status;
    NTSTATUS status = STATUS_SUCCESS;
    switch (infoClass) {
    case FileBasicInformation: status = SetBasic(fd, facts, Read<FILE_BASIC_INFO>(info)); break;
    // Rename gets the raw buffer and its size because the name runs on past the fixed record.
    case FileRenameInformation: status = Rename(fd, facts, info, size); break;
    case FileDispositionInformation: status = Dispose(fd, facts, Read<FILE_DISPOSITION_INFO>(info)); break;
    case FileAllocationInformation:
        status = Resize(fd, facts, Read<FILE_ALLOCATION_INFO>(info).AllocationSize, true);
        break;
    case FileEndOfFileInformation:
        status = Resize(fd, facts, Read<FILE_END_OF_FILE_INFO>(info).EndOfFile, false);
        break;
    case FileIoPriorityHintInformation: status = SetIoPriority(Read<FILE_IO_PRIORITY_HINT_INFO>(info)); break;
    }
    return io.Status = status;
}
} // namespace nordshim
