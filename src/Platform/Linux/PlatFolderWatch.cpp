#include "Platform/PlatFolderWatch.h"

#include "Platform/PlatFiles.h"
#include "Platform/X11/PlatX11Background.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
constexpr U32 FolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                             IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

std::string WithSeparator(std::string text)
{
    if (!text.empty() && text.back() != '/' && text.back() != '\\')
        text += '/';
    return text;
}
} // namespace

BIT PlatFolderWatch::Open(const std::string& folder)
{
    Close();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return false;
    root_ = WithSeparator(folder);
    WatchTree_(root_);
    if (folders_.empty()) {
        Close();
        return false;
    }
    slot_ = PlatX11Watch(fd_);
    return true;
}

void PlatFolderWatch::Close()
{
    PlatX11Unwatch(slot_);
    slot_ = -1;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    folders_.clear();
}

void PlatFolderWatch::WatchTree_(const std::string& folder)
{
    std::unordered_set<S32> walked;
    WatchTree_(folder, walked);
}

void PlatFolderWatch::WatchTree_(const std::string& folder, std::unordered_set<S32>& walked)
{
    // A name that the separators' mapping turns into a way out (a folder named `..\..\usr`),
    // or a link leaving the tree, is never watched nor walked.
    if (!PlatStaysInside(root_, folder))
        return;
    const std::string native = PlatNativePath(folder);
    const S32 wd = ::inotify_add_watch(fd_, native.c_str(), FolderEvents);
    if (wd < 0 || !walked.insert(wd).second)
        return;
    folders_[wd] = folder;
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // A name holding '\' names another place once the separators are mapped (a folder
        // named "\" would be the folder itself): no path of the system names it, and it is
        // not walked.
        if ((name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) || std::strchr(name, '\\'))
            continue;
        BIT isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::lstat((native + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            WatchTree_(folder + name + "/", walked);
    }
    ::closedir(dir);
}

BIT PlatFolderWatch::Drain(std::vector<std::string>& touched)
{
    if (fd_ < 0 || !PlatX11TakeWatchedInput(slot_))
        return false;
    BIT changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ++reads_;
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;   // EAGAIN: the queue is empty
        }
        changed = true;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Folders made while the queue was full have no watch yet.
                WatchTree_(root_);
                continue;
            }
            if (event->mask & IN_IGNORED) {
                folders_.erase(event->wd);
                continue;
            }
            const auto folder = folders_.find(event->wd);
            if (folder == folders_.end() || event->len == 0)
                continue;
            const std::string path = folder->second + event->name;
            if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    WatchTree_(path + "/");
            } else if (event->mask & (IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE)) {
                touched.push_back(path);
            }
        }
    }
    return changed;
}
