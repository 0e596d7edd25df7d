/*
 * Keeps each registry root as one text file in the user's configuration folder and hands callers
 * its whole text. An update takes an exclusive lock on a separate file, reads the store, lets the
 * callback edit the text and swaps in a complete new file. Reads take no lock: because of the
 * rename they open either the old text or the new one, not a half-written mix.
 */
#include "Platform/PlatRegistry.h"

#include "Platform/Linux/PosixOpen.h"
#include "Platform/PlatLastError.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace
{
// Indexed by the value of PlatRegistryRoot, so the order must match that enum.
constexpr const char* StoreNames[] = {"registry-user.ini", "registry-machine.ini"};

// The user's home: $HOME, else the user's entry in the password database; empty when neither
// names an absolute folder.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Empty when the user has no folder of their own: the store then fails to open.
std::string StoreFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::string(config) + "/quilm/";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config/quilm/";
}

// Creates the folder and its parents, private to the user.
BIT MakeFolders(const std::string& folder)
{
    // Each slash after the first ends one folder to create: "/home/u/.config/quilm/" gives /home,
    // /home/u, /home/u/.config and then quilm, which is made only because of the trailing slash.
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
    // Without a store folder the path is a bare file name, which would otherwise be looked up in
    // the working directory.
    if (path.front() != '/') {
        text.clear();
        PlatSetLastError(ENOENT);
        return false;
    }
    const int fd = PosixOpenRegularForReading(path);
    if (fd < 0) {
        text.clear();
        // A store that does not exist yet reads as empty text and counts as success, so the first
        // update can create it.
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
    // Writers of one store share this temporary name, so the caller must hold the store's lock.
    const int fd = PosixCreateExclusive(temporary, 0600);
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
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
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
    const std::string folder = StoreFolder();
    if (folder.empty()) {
        PlatSetLastError(ENOENT);
        return false;
    }
    const std::string path = PlatRegistryFile(root);
    if (!MakeFolders(folder))
        return false;
    // The lock has its own file because the rename replaces the store: a lock on the store would
    // stay with the old file.
    const int lock = PosixOpenLockFile(path + ".lock", 0600);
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
    // A failed read skips the edit, so an unreadable store is not replaced. When `edit` returns
    // false nothing is written, yet the update still succeeds.
    BIT done = ReadFile(path, text);
    if (done && edit(text))
        done = ReplaceFile(path, text);
    close(lock);  // releases the lock
    return done;
}
