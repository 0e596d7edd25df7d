/*
 * Opens, creates and reads files through descriptors, with the type of an existing file checked by
 * fstat after the open, so a name that changes in between cannot mislead the check. The whole-file
 * read goes through the same regular-file open. A descriptor returned here belongs to the caller,
 * who must close it.
 */
#include "Platform/Linux/PosixOpen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int PosixOpenRegularForReading(const std::string& native)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    // Regular files never block; reads then behave as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int PosixCreateExclusive(const std::string& native, mode_t mode)
{
    struct stat st;
    // A folder is left in place, so the exclusive open below fails.
    if (::lstat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(native.c_str()) != 0)
        return -1;
    return ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int PosixOpenLockFile(const std::string& native, mode_t mode)
{
    // Bounds the retries when other processes keep changing the name between two calls.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(native.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ELOOP) {
            // ENOENT means the link is already gone, which serves as well.
            if (::unlink(native.c_str()) != 0 && errno != ENOENT)
                return -1;
            continue;
        }
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd < 0 && errno == EEXIST)
                continue;   // another process made it first
        }
        if (fd < 0)
            return -1;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            errno = EPERM;
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    errno = ELOOP;
    return -1;
}

BIT PosixOwnRegularFile(const std::string& native, mode_t& mode)
{
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Keeps the set-id and sticky bits along with the nine permission bits.
    mode = st.st_mode & 07777;
    return true;
}

std::string PosixReadRegularFile(const std::string& native)
{
    const int fd = PosixOpenRegularForReading(native);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Appends by count, so zero bytes in the file are kept.
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return text;
}
