#pragma once
// Change notification on a folder tree: one watch per folder, folders created later join the
// watch as their events arrive, and draining never blocks. Owned by its single user; main
// thread only.

#include "Main/Types/QTypes.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PlatFolderWatch
{
public:
    PlatFolderWatch() = default;
    ~PlatFolderWatch() { Close(); }
    PlatFolderWatch(const PlatFolderWatch&) = delete;
    PlatFolderWatch& operator=(const PlatFolderWatch&) = delete;

    // Watches the folder and every folder below it for names that appear, vanish or move, and
    // for files written and closed. False when the system refuses; Drain then never reports.
    BIT Open(const std::string& folder);
    void Close();
    BIT IsOpen() const { return fd_ >= 0; }

    // Takes every pending event without waiting. True when anything changed. `touched` receives
    // the paths of files that were created, written or moved in (the watched folder's text
    // followed by the path below it); it stays short when the system's queue overflowed, in
    // which case only the true result tells that something changed.
    // The descriptor is read only once the X11 background thread saw it readable (every time
    // without the thread).
    BIT Drain(std::vector<std::string>& touched);

    // System reads of the notification descriptor so far.
    U64 Reads() const { return reads_; }

private:
    void WatchTree_(const std::string& folder);
    // `walked` holds the watches met in this walk: a folder met again is not walked again.
    void WatchTree_(const std::string& folder, std::unordered_set<S32>& walked);

    S32 fd_ = -1;
    int slot_ = -1;   // the background thread's watch of fd_
    U64 reads_ = 0;
    std::unordered_map<S32, std::string> folders_;   // watch id -> folder text ending in a separator
    std::string root_;
};
