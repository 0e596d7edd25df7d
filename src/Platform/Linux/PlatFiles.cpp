/*
 * Carries out file operations with POSIX calls for callers whose paths may use backslashes. The
 * operations test a path with PlatStaysHome, convert it with PlatNativePath and report failure
 * through errno, so cleanup after a failed call must not disturb that value. Copies, and moves
 * between devices, share the same helpers for opening the source and filling the new file. The
 * last part can collect standard error in memory until its destination is known: hold first, then
 * redirect or release, with two descriptors as the shared state.
 */
#include "Platform/PlatFiles.h"

#include "Platform/Linux/PlatFileAttributes.h"
#include "Platform/Linux/PosixFd.h"
#include "Platform/Linux/PosixOpen.h"
#include "Platform/Linux/PosixWrite.h"
#include "Platform/PlatLastError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr std::string_view LongPathPrefix = "\\\\?\\";
constexpr U64 TicksPerSecond = 10'000'000;
constexpr U64 SecondsFrom1601To1970 = 11'644'473'600;


// Copies all bytes of `in` to `out`, in the kernel where the file systems allow it.
BIT CopyContents(int in, int out)
{
    BIT kernelCopy = true;
    char buffer[1 << 16];
    for (;;) {
        if (kernelCopy) {
            // Null offsets make the call use and advance both descriptors' own positions, which is
            // what lets the read loop take over midway.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            // These errors mean that the kernel cannot copy between this pair of files; others
            // count as real failures.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernelCopy = false; // what was copied so far stays; read on from the same offsets
        }
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only part of the block, so the rest is offered again.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// Writes the whole of the open regular file `in` (described by `st`) to the new descriptor
// `out`, with its permissions and times; `sync` flushes it to disk.
BIT CopyIntoNew(int in, const struct stat& st, PosixFd& out, BIT sync)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The times are set after the contents because writing would renew the modification time. The
    // mask 07777 keeps the set-id and sticky bits along with the ordinary permissions.
    if (!CopyContents(in, out.Get()) || ::fchmod(out.Get(), st.st_mode & 07777) != 0 ||
        ::futimens(out.Get(), times) != 0 || (sync && ::fsync(out.Get()) != 0))
        return false;
    return out.Close();
}

// Opens a regular file for copying; anything else fails.
BIT OpenRegular(const std::string& path, int& fd, struct stat& st)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; the flag is cleared again once
    // the file is known to be regular. `fd` may hold an open descriptor even when the function
    // fails, so callers hand it to a PosixFd before they test the result.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

// rename without replacing; file systems that lack the flag get a test before the rename.
BIT RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st;
    // lstat, so that a link whose target is gone still counts as an existing name.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves a file to another device: copy beside nothing (the target must not exist), flush, then
// remove the source. A source that cannot be removed takes the copy back out again.
BIT MoveAcrossDevices(const std::string& from, const std::string& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    // Folders, links and special files are not carried across devices; the caller sees the
    // original EXDEV.
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return false;
    }
    int inFd = -1;
    BIT opened = OpenRegular(from, inFd, st);
    PosixFd in(inFd);
    if (!opened)
        return false;
    // O_EXCL refuses an existing target, so the cleanup below removes only a file made here. Mode
    // 0600 keeps other users out until the source's permissions are applied.
    PosixFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        return false;
    // The copy is flushed before the source is unlinked, so the data is not left only in memory.
    if (!CopyIntoNew(in.Get(), st, out, true) || ::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return false;
    }
    return true;
}
} // namespace

// Drops the long-path prefix and turns backslashes into slashes: `\\?\a\b` becomes "a/b".
// Converting a result again changes nothing, so passing an already native path is harmless.
std::string PlatNativePath(std::string_view path)
{
    if (path.starts_with(LongPathPrefix))
        path.remove_prefix(LongPathPrefix.size());
    std::string native(path);
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

namespace
{
std::string ModulePathOverride;
} // namespace

// An empty path ends the override and brings back the real program file.
void PlatSetModuleFilePath_(const std::string& path) { ModulePathOverride = path; }

BIT PlatModuleFilePath(std::string& path)
{
    if (!ModulePathOverride.empty()) {
        path = ModulePathOverride;
        return true;
    }
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n < 0)
        return PlatFailWithErrno();
    // readlink cuts a long result without an error, so a completely filled buffer is treated as
    // too long.
    if (size_t(n) == sizeof buffer) {
        PlatSetLastError(ENAMETOOLONG);
        return false;
    }
    path.assign(buffer, size_t(n));
    return true;
}

// Relative paths are tested against an empty folder, absolute ones only when they lie below the
// program's folder. With the program at /opt/q/app, "/opt/q/data" is tested, while "/opt/qq/x"
// shares the leading text but has no '/' after it and is accepted as being elsewhere. If the
// program's path is unknown, or it sits directly in "/", absolute paths are accepted.
BIT PlatStaysHome(std::string_view path)
{
    const std::string native = PlatNativePath(path);
    std::string folder;
    if (native.starts_with('/')) {
        // The running program's file never moves while it runs; a test's stand-in may change.
        static const std::string running = [] {
            char buffer[PATH_MAX];
            const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
            return n > 0 && size_t(n) < sizeof buffer ? std::string(buffer, size_t(n)) : std::string();
        }();
        folder = ModulePathOverride.empty() ? running : ModulePathOverride;
        const std::size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            return true;
        folder.resize(slash);
        if (!native.starts_with(folder) || (native.size() > folder.size() && native[folder.size()] != '/'))
            return true;   // not below the program's folder: a place the user chose
    }
    if (PlatStaysInside(folder, native))
        return true;
    // Both are set because some callers return false at once, while others still go through
    // PlatFailWithErrno.
    errno = EACCES;
    PlatSetLastError(EACCES);
    return false;
}

BIT PlatSetCurrentFolder(const std::string& path)
{
    return (PlatStaysHome(path) && ::chdir(PlatNativePath(path).c_str()) == 0) || PlatFailWithErrno();
}

BIT PlatLongPathName(const std::string& path, std::string& longPath, U32 maxLength)
{
    if (!PlatStaysHome(path))
        return false;
    char resolved[PATH_MAX];
    if (realpath(PlatNativePath(path).c_str(), resolved) == nullptr)
        return PlatFailWithErrno();
    const std::string full = resolved;
    // The limit counts bytes without a terminator, and `longPath` is written only on success.
    if (full.size() > maxLength) {
        PlatSetLastError(ENAMETOOLONG);
        return false;
    }
    longPath = full;
    return true;
}

BIT PlatGetFileAttributes(const std::string& path, U32& attributes)
{
    const std::string native = PlatNativePath(path);
    struct stat st, link;
    // This must come before the name search below, which relies on the path having at least one
    // character.
    if (native.empty()) {
        PlatSetLastError(ENOENT);
        return false;
    }
    if (!PlatStaysHome(native))
        return false;
    if (::stat(native.c_str(), &st) != 0)
        return PlatFailWithErrno();
    // Starting at size - 2 skips a trailing slash: in "dir/.cfg/" the search starts at 7 and finds
    // the slash at 3, and the name ends up as ".cfg".
    const size_t slash = native.find_last_of('/', native.size() - 2);
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string_view name = std::string_view(native).substr(nameAt);
    if (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    // The attributes describe the link's target; only the link bit comes from the name itself. A
    // link without a target has already failed at stat.
    attributes = PlatAttributesOf(st, name, ::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    return true;
}

BIT PlatGetFileStamp(const std::string& path, PlatFileStamp& stamp)
{
    struct stat st;
    if (!PlatStaysHome(path))
        return false;
    if (::stat(PlatNativePath(path).c_str(), &st) != 0)
        return PlatFailWithErrno();
    // Device and inode tell a replaced file from the old one. The change time also moves when a
    // program sets the modification time back.
    stamp = {U64(st.st_dev), U64(st.st_ino), U64(st.st_size), S64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
             S64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec, U32(st.st_mode)};
    return true;
}

BIT PlatGetFileWriteTime(const std::string& path, U64& fileTime)
{
    struct stat st;
    if (!PlatStaysHome(path))
        return false;
    if (::stat(PlatNativePath(path).c_str(), &st) != 0)
        return PlatFailWithErrno();
    // Counts 100 ns ticks since 1601. One second and 500 ns after 1970 gives 11,644,473,601 *
    // 10,000,000 + 5 = 116,444,736,010,000,005.
    fileTime = (U64(st.st_mtim.tv_sec) + SecondsFrom1601To1970) * TicksPerSecond + U64(st.st_mtim.tv_nsec) / 100;
    return true;
}

BIT PlatCreateFolder(const std::string& path)
{
    return (PlatStaysHome(path) && ::mkdir(PlatNativePath(path).c_str(), 0777) == 0) || PlatFailWithErrno();
}

BIT PlatDeleteFile(const std::string& path)
{
    return (PlatStaysHome(path) && ::unlink(PlatNativePath(path).c_str()) == 0) || PlatFailWithErrno();
}

BIT PlatRenameNoReplace(const std::string& from, const std::string& to)
{
    return (PlatStaysHome(from) && PlatStaysHome(to) && RenameNoReplace(PlatNativePath(from), PlatNativePath(to))) ||
           PlatFailWithErrno();
}

BIT PlatMoveFile(const std::string& from, const std::string& to)
{
    if (!PlatStaysHome(from) || !PlatStaysHome(to))
        return false;
    const std::string nativeFrom = PlatNativePath(from), nativeTo = PlatNativePath(to);
    if (RenameNoReplace(nativeFrom, nativeTo))
        return true;
    // Only a move between devices falls back to copying; an existing target fails here with
    // EEXIST.
    if (errno != EXDEV)
        return PlatFailWithErrno();
    return MoveAcrossDevices(nativeFrom, nativeTo) || PlatFailWithErrno();
}

BIT PlatCopyFile(const std::string& from, const std::string& to)
{
    if (!PlatStaysHome(from) || !PlatStaysHome(to))
        return false;
    const std::string nativeFrom = PlatNativePath(from), nativeTo = PlatNativePath(to);
    struct stat st, target;
    int inFd = -1;
    const BIT opened = OpenRegular(nativeFrom, inFd, st);
    PosixFd in(inFd);
    if (!opened)
        return PlatFailWithErrno();
    if (::stat(nativeTo.c_str(), &target) == 0) {
        // stat follows links, so a target that is a link or hard link to the source is recognised
        // too.
        if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
            PlatSetLastError(EINVAL); // a file copied onto itself would be emptied
            return false;
        }
        if (S_ISDIR(target.st_mode)) {
            PlatSetLastError(EISDIR);
            return false;
        }
    }
    // Written beside the target and renamed over it when complete.
    std::string temporary = nativeTo + ".quilm-XXXXXX";
    // mkostemp writes the chosen name into `temporary`, which the rename and the cleanup then use.
    // Being in the target's folder keeps the rename on one file system.
    PosixFd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.Get() < 0)
        return PlatFailWithErrno();
    if (!CopyIntoNew(in.Get(), st, out, false) || ::rename(temporary.c_str(), nativeTo.c_str()) != 0) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        PlatSetLastError(U32(error));
        return false;
    }
    return true;
}

namespace
{
int HeldInitial = -1;   // the initial standard error stream while a held one collects
int HeldBuffer = -1;    // the in-memory file that collects it

// Copies everything the held buffer collected to `fd`.
BIT CopyHeld(int fd)
{
    char buffer[1 << 14];
    for (off_t at = 0;;) {
        // pread leaves the file position alone; standard error shares that position and goes on
        // writing at it.
        const ssize_t n = ::pread(HeldBuffer, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!PosixWriteAll(fd, reinterpret_cast<const U08*>(buffer), U64(n)))
            return false;
        at += n;
    }
}

void DropHeld()
{
    ::close(HeldBuffer);
    ::close(HeldInitial);
    HeldBuffer = HeldInitial = -1;
}
} // namespace

BIT PlatHoldErrorStream()
{
    if (HeldBuffer >= 0)
        return true;
    // Text still buffered by stdio belongs to the initial stream, so it is flushed before the
    // switch.
    std::fflush(stderr);
    // Numbers from 3 up keep the duplicate out of the standard descriptors' places, should one of
    // them be closed.
    const int initial = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int buffer = ::memfd_create("quilm-log", MFD_CLOEXEC);
    if (initial < 0 || buffer < 0 || ::dup2(buffer, STDERR_FILENO) != STDERR_FILENO) {
        // Recorded before the closes below, which could change errno.
        PlatFailWithErrno();
        if (initial >= 0)
            ::close(initial);
        if (buffer >= 0)
            ::close(buffer);
        return false;
    }
    // Set only after the switch has worked, so HeldBuffer >= 0 means that both descriptors are
    // valid.
    HeldInitial = initial;
    HeldBuffer = buffer;
    return true;
}

BIT PlatRedirectErrorStream(const std::string& path)
{
    const int fd = PlatStaysHome(path) ? PosixCreateExclusive(PlatNativePath(path), 0644) : -1;
    // Appending keeps whole lines in order when child processes share the stream.
    if (fd < 0 || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
        PlatFailWithErrno();
        if (fd >= 0)
            ::close(fd);
        // If the file cannot be used, the held text goes back to the initial stream instead of
        // being lost.
        PlatReleaseErrorStream();
        return false;
    }
    // The flush moves stdio's remainder into the held buffer, and the copy then puts the earlier
    // text into the file before new output is directed there.
    std::fflush(stderr);
    if (HeldBuffer >= 0) {
        (void)CopyHeld(fd);
        DropHeld();
    }
    const BIT ok = ::dup2(fd, STDERR_FILENO) == STDERR_FILENO || PlatFailWithErrno();
    ::close(fd);
    return ok;
}

void PlatReleaseErrorStream()
{
    // Does nothing without a held stream, so the failure path of the redirect may call it in
    // either case.
    if (HeldBuffer < 0)
        return;
    std::fflush(stderr);
    (void)CopyHeld(HeldInitial);
    ::dup2(HeldInitial, STDERR_FILENO);
    // Comes last because it closes HeldInitial, which the copy and the dup2 above still need.
    DropHeld();
}
