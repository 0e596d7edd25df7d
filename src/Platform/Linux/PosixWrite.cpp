/*
 * Writes a buffer in pieces of at most 1 GiB, advancing by what each call took until nothing is
 * left.
 */
#include "Platform/Linux/PosixWrite.h"

#include <cerrno>
#include <unistd.h>

BIT PosixWriteAll(int fd, const U08* data, U64 size)
{
    while (size != 0) {
        const ssize_t n = ::write(fd, data, size > (U64(1) << 30) ? (U64(1) << 30) : size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= U64(n);
    }
    return true;
}
