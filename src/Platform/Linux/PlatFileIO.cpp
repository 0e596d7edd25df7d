/*
 * Reads regular files through an open descriptor and replaces files whole by way of a temporary
 * neighbour. Size and bytes are both taken from the one descriptor, so they belong to the same
 * file even if its name is reused meanwhile. A read hands over its bytes only when complete, so a
 * failed one leaves the caller's buffer alone. A replacement is written, flushed and closed before
 * the rename, so the old content stays in place until then.
 */
#include "Platform/PlatFileIO.h"
#include "Platform/PlatFiles.h"

#include "Platform/Linux/PosixFd.h"
#include "Platform/Linux/PosixOpen.h"
#include "Platform/Linux/PosixWrite.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int OpenRegularForReading(const std::string& path)
{
    if (!PlatStaysHome(path)) {
        errno = EACCES;
        return -1;
    }
    return PosixOpenRegularForReading(PlatNativePath(path));
}
} // namespace

S64 PlatFileSize(const std::string& path)
{
    PosixFd file(OpenRegularForReading(path));
    if (file.Get() < 0)
        return -1;
    struct stat st;
    return ::fstat(file.Get(), &st) == 0 ? S64(st.st_size) : -1;
}

namespace
{
// Succeeds only with exactly `length` bytes: pread may deliver fewer, hence the loop, and reaching
// the end of the file early is a failure. `between` runs after each read except the last, and its
// false abandons the read.
BIT ReadAt(int fd, U64 offset, U64 length, std::vector<U08>& out, BIT (*between)() = nullptr)
{
    // In blocks, the bytes are also cleared block by block before they are read into.
    std::vector<U08> bytes;
    if (between)
        bytes.reserve(length);
    else
        bytes.resize(length);
    U64 done = 0;
    while (done < length) {
        const U64 block = between ? std::min(length - done, PlatReadBlock) : length - done;
        if (bytes.size() < done + block)
            bytes.resize(done + block);
        const ssize_t n = ::pread(fd, bytes.data() + done, block, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += U64(n);
        if (between && done < length && !between())
            return false;
    }
    out.swap(bytes);
    return true;
}
} // namespace

BIT PlatReadFileRange(const std::string& path, U64 offset, U64 length, std::vector<U08>& out)
{
    PosixFd file(OpenRegularForReading(path));
    return file.Get() >= 0 && ReadAt(file.Get(), offset, length, out);
}

S64 PlatReadFileSpan(const std::string& path, U64 offset, U64 length, U64 limit, std::vector<U08>& out,
                     BIT (*between)())
{
    PosixFd file(OpenRegularForReading(path));
    struct stat st;
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0)
        return -1;
    const U64 size = U64(st.st_size);
    const BIT toEnd = length == PlatToEndOfFile;
    // The subtraction is reached only when offset <= size, so it cannot wrap. Size 100, offset 90,
    // length 20: 20 <= 10 is false, so it does not fit.
    const BIT fits = offset <= size && (toEnd || length <= size - offset);
    const U64 want = !fits ? 0 : toEnd ? size - offset : length;
    // Not an error: the caller gets the real size with an empty buffer, while -1 stands for a
    // failed open or read.
    if (!fits || want > limit) {
        out.clear();
        return S64(size);
    }
    return ReadAt(file.Get(), offset, want, out, between) ? S64(size) : -1;
}

BIT PlatReplaceFile(const std::string& systemPath, const U08* data, U64 size)
{
    const std::string path = PlatNativePath(systemPath);
    if (!PlatStaysHome(path))
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return false;
    // Only a regular file of ours hands on its mode; a link is replaced, never written through.
    mode_t mode = 0;
    const BIT keepMode = PosixOwnRegularFile(path, mode);
    const std::string temporary = path + ".quilm-new";
    BIT ok;
    {
        PosixFd file(PosixCreateExclusive(temporary, 0666));
        if (file.Get() < 0)
            return false;
        ok = PosixWriteAll(file.Get(), data, size) && (!keepMode || ::fchmod(file.Get(), mode) == 0) &&
             ::fsync(file.Get()) == 0;
        // Close comes first in the expression so that it runs even after a failed write.
        ok = file.Close() && ok;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}
