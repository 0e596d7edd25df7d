#include "Platform/PlatRegistry.h"

#include "Platform/PlatLastError.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace
{
constexpr const char* StoreNames[] = {"registry-user.ini", "registry-machine.ini"};

std::string StoreFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::string(config) + "/quilm/";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/quilm/";
}

// Creates the folder and its parents, private to the user.
BIT MakeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at < folder.size(); ++at) {
        if (folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return PlatFailWithErrno();
    }
    return true;
}

BIT ReadAll(int fd, std::string& text)
{
    text.clear();
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return PlatFailWithErrno();
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

BIT ReadFile(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        text.clear();
        return errno == ENOENT || PlatFailWithErrno();
    }
    const BIT read = ReadAll(fd, text);
    close(fd);
    return read;
}

// Writes the whole text to a temporary file beside the store, flushes it and renames it over.
BIT ReplaceFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return PlatFailWithErrno();
    BIT written = true;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    written = written && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        PlatFailWithErrno();
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
} // namespace

std::string PlatRegistryFile(PlatRegistryRoot root) { return StoreFolder() + StoreNames[static_cast<int>(root)]; }

BIT PlatRegistryRead(PlatRegistryRoot root, std::string& text) { return ReadFile(PlatRegistryFile(root), text); }

BIT PlatRegistryUpdate(PlatRegistryRoot root, const std::function<BIT(std::string&)>& edit)
{
    const std::string path = PlatRegistryFile(root);
    if (!MakeFolders(StoreFolder()))
        return false;
    const int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return PlatFailWithErrno();
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            PlatFailWithErrno();
            close(lock);
            return false;
        }
    }
    std::string text;
    BIT done = ReadFile(path, text);
    if (done && edit(text))
        done = ReplaceFile(path, text);
    close(lock);  // releases the lock
    return done;
}
