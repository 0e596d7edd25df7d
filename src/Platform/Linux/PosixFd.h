#pragma once
// A file descriptor closed on every path out, for the Linux backends.

#include "Main/Types/QTypes.h"

#include <unistd.h>

class PosixFd
{
public:
    explicit PosixFd(int fd) : fd_(fd) {}
    ~PosixFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PosixFd(const PosixFd&) = delete;
    PosixFd& operator=(const PosixFd&) = delete;
    int Get() const { return fd_; }
    // Closes now, reporting whether the last writes reached the file.
    BIT Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};
