// Opening a file by its id. Linux opens by inode number only with privileges the program does
// not have, so the id is found by path: first where a folder enumeration last saw it, else by a
// bounded search of the tree below the volume hint's folder, never leaving its file system.

#include "NtNative.h"
#include "NtSupport.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nordshim
{
namespace
{
// The "." and ".." entries count as well, so a tree of many small folders uses up the budget
// sooner.
constexpr size_t SearchBudget = 100000; // entries looked at before giving up

// Owns one descriptor and closes it when the scope ends, which covers the early returns below. It
// cannot be copied, since two owners would close the same number twice, the second time perhaps
// hitting a file opened since.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Inode numbers repeat across file systems and are reused after a deletion, so a path counts only
// when it has both the device and the inode at this moment.
bool Names(const std::string& path, std::uint64_t device, std::uint64_t inode)
{
    FileFacts facts;
    return StatEntry(AT_FDCWD, path.c_str(), facts) >= 0 && facts.device == device && facts.inode == inode;
}

// Walks the tree with a stack of folders still to read, which avoids recursion. Only entries below
// the root are compared, not the root itself. An empty result means either that nothing matched or
// that the budget ran out.
std::optional<std::string> Search(const std::string& root, std::uint64_t device, std::uint64_t inode)
{
    std::vector<std::string> pending{root};
    size_t budget = SearchBudget;
    alignas(dirent64) char chunk[32768];
    while (!pending.empty() && budget > 0) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        // A folder that cannot be opened is skipped. O_NOFOLLOW keeps the walk from entering a
        // symbolic link that has taken the folder's place since it was listed.
        Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        const std::string prefix = folder == "/" ? folder : folder + "/";
        ssize_t got;
        while (budget > 0 && (got = getdents64(fd.get(), chunk, sizeof chunk)) > 0) {
            for (ssize_t at = 0; at < got && budget > 0; --budget) {
                const auto* raw = reinterpret_cast<const dirent64*>(chunk + at);
                at += raw->d_reclen;
                if (!std::strcmp(raw->d_name, ".") || !std::strcmp(raw->d_name, ".."))
                    continue;
                std::string path = prefix + raw->d_name;
                // The listed number is a cheap first test that saves a stat for most entries.
                // Names then settles it, because a mount point can be listed with the inode of the
                // folder it covers.
                if (raw->d_ino == inode && Names(path, device, inode))
                    return path;
                FileFacts facts;
                // Some file systems list no type, so DT_UNKNOWN has to be looked up too. The
                // device test keeps the walk out of other mounts.
                if ((raw->d_type == DT_DIR || raw->d_type == DT_UNKNOWN) &&
                    StatEntry(fd.get(), raw->d_name, facts) >= 0 && facts.isDirectory() && facts.device == device)
                    pending.push_back(std::move(path));
            }
        }
    }
    return std::nullopt;
}

int OpenFlags(const OpenByIdRequest& request, const FileFacts& target)
{
    constexpr DWORD ReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
    constexpr DWORD WriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
    int flags = O_CLOEXEC | O_NOCTTY;
    // With the reparse option the link itself is opened, which Linux allows only as an O_PATH
    // descriptor; without it the open follows the link to its target.
    if (target.isSymlink())
        return (request.createOptions & FILE_OPEN_REPARSE_POINT) ? flags | O_PATH | O_NOFOLLOW : flags | O_RDONLY;
    // Linux refuses to open a folder for writing, so the requested rights play no part here.
    if (target.isDirectory())
        return flags | O_RDONLY | O_DIRECTORY;
    const bool reads = request.desiredAccess & ReadRights;
    const bool writes = request.desiredAccess & WriteRights;
    // GENERIC_ALL counts as both reading and writing and gives O_RDWR. A request for attributes
    // alone has neither and gives O_RDONLY.
    flags |= writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (request.createOptions & FILE_WRITE_THROUGH)
        flags |= O_DSYNC;
    if (request.createOptions & FILE_NO_INTERMEDIATE_BUFFERING)
        flags |= O_DIRECT;
    return flags;
}
} // namespace

NTSTATUS NtCreateFileById(HANDLE& result, IO_STATUS_BLOCK& io, const OpenByIdRequest& request)
{
    io = {};
    result = INVALID_HANDLE_VALUE;
    int hint = -1;
    FileFacts volume;
    if (!DescriptorOf(request.volumeHint, hint))
        return io.Status = STATUS_INVALID_HANDLE;
    if (!(request.createOptions & FILE_OPEN_BY_FILE_ID) || !request.id)
        return io.Status = STATUS_INVALID_PARAMETER;
    if (NTSTATUS status = StatFile(hint, volume); status < 0)
        return io.Status = status;
    // Linux has no object ids, cannot delete on close and cannot keep other openers out.
    constexpr DWORD SharedFully = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (request.idLength != sizeof(std::uint64_t) || (request.createOptions & FILE_DELETE_ON_CLOSE) ||
        (request.shareAccess & SharedFully) != SharedFully)
        return io.Status = STATUS_NOT_SUPPORTED;
    // The id arrives as untyped bytes, so it is copied and no alignment is assumed. Its file
    // system is taken from the volume hint.
    std::uint64_t inode = 0;
    std::memcpy(&inode, request.id, sizeof inode);

    std::optional<std::string> path = RecallFileId(volume.device, inode);
    // A remembered path may since have been renamed, deleted or given to another file. Such an
    // entry is dropped and the search below takes over.
    if (path && !Names(*path, volume.device, inode)) {
        ForgetFileId(volume.device, inode);
        path.reset();
    }
    if (!path) {
        std::optional<std::string> hintPath = PathOfDescriptor(hint);
        if (hintPath && volume.inode == inode) {
            path = hintPath;
        } else if (hintPath) {
            // A hint that is a file stands for its folder: "/data/a.txt" becomes "/data". For
            // "/a.txt" the slash is at 0 and one character is kept, giving "/" and not an empty
            // path.
            if (!volume.isDirectory()) {
                const size_t slash = hintPath->find_last_of('/');
                hintPath->erase(slash == 0 ? 1 : slash);
            }
            path = Search(*hintPath, volume.device, inode);
        }
        if (!path)
            return io.Status = STATUS_INVALID_PARAMETER;
        RememberFileId(volume.device, inode, *path);
    }

    FileFacts target;
    if (NTSTATUS status = StatEntry(AT_FDCWD, path->c_str(), target); status < 0)
        return io.Status = status;
    const int flags = OpenFlags(request, target);
    // For anything but a link, O_NOFOLLOW makes the open fail if a link was put at the path after
    // the look-up.
    Descriptor fd(open(path->c_str(), flags | (target.isSymlink() ? 0 : O_NOFOLLOW)));
    // O_PATH needs no read permission on the file, and its descriptor can still be queried with
    // fstat. Nothing is closed here, as the first open failed, so errno below is that of the
    // second open.
    if (fd.get() < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDONLY && !(request.desiredAccess & FILE_READ_DATA))
        fd.reset(open(path->c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW)); // attributes only
    if (fd.get() < 0)
        return io.Status = StatusFromErrno(errno);
    FileFacts opened;
    // A link is left out because its descriptor may belong to the target, which has another inode.
    if (!target.isSymlink() &&
        (StatFile(fd.get(), opened) < 0 || opened.inode != inode || opened.device != volume.device))
        return io.Status = STATUS_INVALID_PARAMETER; // replaced between look-up and open
    // Both calls are only advice to the page cache, so their results are ignored.
    if (request.createOptions & FILE_RANDOM_ACCESS)
        posix_fadvise(fd.get(), 0, 0, POSIX_FADV_RANDOM);
    if (request.createOptions & FILE_SEQUENTIAL_ONLY)
        posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Ownership passes to the caller only now; on each earlier return result is still
    // INVALID_HANDLE_VALUE.
    result = fd.release();
    return io.Status = STATUS_SUCCESS;
}
} // namespace nordshim
