#pragma once
// Opening files safely, for the Linux backends: reads never block on a pipe or device and take
// only regular files; files the program creates are made anew and never through a link.

#include "Main/Types/QTypes.h"

#include <string>
#include <sys/types.h>

// A descriptor of the regular file at the native path, opened for reading without waiting on a
// pipe or device; -1 with errno set otherwise (EINVAL for anything but a regular file).
int PosixOpenRegularForReading(const std::string& native);

// A new file at the native path for writing, made exclusively: a stale entry of that name that
// is not a folder is removed first (a link itself, never its target), and a link planted in
// between makes the open fail. -1 with errno set on failure.
int PosixCreateExclusive(const std::string& native, mode_t mode);

// A lock file at the native path, opened for reading and writing and created when missing;
// never through a link (a link there is removed and the file made anew), and only a regular file
// owned by the user is taken. -1 with errno set on failure.
int PosixOpenLockFile(const std::string& native, mode_t mode);

// Whether the native path names a regular file owned by the user, links not followed; its
// permission bits go to `mode` when it does.
BIT PosixOwnRegularFile(const std::string& native, mode_t& mode);

// The whole text of the regular file at the native path; empty when it cannot be read or is
// not a regular file.
std::string PosixReadRegularFile(const std::string& native);
