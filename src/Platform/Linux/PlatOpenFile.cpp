/*
 * Recovers an open file's path from its link under /proc/self/fd, refusing files already deleted.
 */
#include "Platform/PlatOpenFile.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> PlatPathOfOpenFile(S64 descriptor)
{
    struct stat facts{};
    if (descriptor < 0 || descriptor > 0x7FFFFFFF || fstat(int(descriptor), &facts) != 0 || facts.st_nlink == 0)
        return std::nullopt;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", int(descriptor));
    std::string path(4096, '\0');
    const ssize_t length = readlink(link, path.data(), path.size());
    // readlink cuts a long path without an error, so a full buffer counts as failure. Pipes and
    // sockets give no leading slash.
    if (length <= 0 || size_t(length) >= path.size() || path[0] != '/')
        return std::nullopt;
    path.resize(size_t(length));
    return path;
}
