/*
 * Lists, identifies and deletes folders, and finds the mounted volumes and their labels. Listing,
 * deleting and the label search each read a folder's names whole through Folder, then walk them
 * with NameCursor and ask about each name relative to the open descriptor. The functions that take
 * a path refuse it when PlatStaysHome does, before touching the disk. Volumes come from the text
 * of the mount table, whose parsing is kept apart from its reading.
 */
#include "Platform/PlatFolders.h"

#include "Platform/Linux/PlatFileAttributes.h"
#include "Platform/PlatFiles.h"
#include "Platform/PlatLastError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace
{
constexpr U64 TicksPerSecond = 10'000'000;
// The 134,774 days between the two epochs, at 86,400 seconds each.
constexpr S64 SecondsFrom1601To1970 = 11'644'473'600;
constexpr const char* LabelFolder = "/dev/disk/by-label";

// Seconds east of UTC in force at that moment, summer time included, so two dates of one zone can
// differ; zero when the time cannot be broken down.
S64 LocalOffset(S64 seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

// Counts 100-nanosecond ticks since 1601: second 0 with 250 nanoseconds gives
// 116,444,736,000,000,002.
U64 FileTimeOf(S64 seconds, U32 nanoseconds)
{
    // A time before 1601 would make the sum negative and wrap to a huge value in the cast.
    if (seconds < -SecondsFrom1601To1970)
        return 0;
    return static_cast<U64>(seconds + SecondsFrom1601To1970) * TicksPerSecond + nanoseconds / 100;
}

// Local file times of one listing. Files made or copied together share their second, so the
// zone's offset of the last second asked for is kept for the next.
class LocalTimes
{
public:
    U64 Of(S64 seconds, U32 nanoseconds)
    {
        // Second 0 is a real time and also the initial value of seconds_, so known_ is what tells
        // an empty cache from a hit.
        if (!known_ || seconds != seconds_) {
            seconds_ = seconds;
            offset_ = LocalOffset(seconds);
            known_ = true;
        }
        // Zone offsets are whole seconds, so the nanoseconds pass through unchanged.
        return FileTimeOf(seconds + offset_, nanoseconds);
    }

private:
    S64 seconds_ = 0;
    S64 offset_ = 0;
    BIT known_ = false;
};

// Closes a descriptor (or a directory stream made from it) on every path out.
class Folder
{
public:
    // Takes ownership of the descriptor. A failed open may be passed in as it is: Open() then
    // answers false.
    explicit Folder(int fd) : fd_(fd) {}
    ~Folder()
    {
        if (stream_)
            closedir(stream_);
        else if (fd_ >= 0)
            close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int Fd() const { return fd_; }
    BIT Open() const { return fd_ >= 0; }

    // The names in the folder, "." and ".." left out, each ended by a zero byte; read whole
    // before anything changes it. `count` receives how many there are.
    BIT Names(std::string& names, std::size_t& count)
    {
        count = 0;
        // closedir closes the descriptor under the stream, so the stream gets a duplicate and fd_
        // stays usable for the calls relative to it. The two share one read position, which stands
        // at the end afterwards: read the names once per opened folder.
        const int copy = dup(fd_);
        if (copy < 0)
            return false;
        stream_ = fdopendir(copy);
        if (!stream_) {
            // The stream takes over the descriptor only when fdopendir succeeds.
            close(copy);
            return false;
        }
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // must be zero beforehand.
        errno = 0;
        while (const dirent* entry = readdir(stream_)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                // The extra byte is the name's own terminator: "ab" and "c" are stored as five
                // bytes, and count becomes 2.
                names.append(name.data(), name.size() + 1);
                ++count;
            }
        }
        // Taken before closedir, which may set errno itself.
        const BIT complete = errno == 0;
        closedir(stream_);
        stream_ = nullptr;
        return complete;
    }

private:
    int fd_;
    DIR* stream_ = nullptr;
};

// The names of a Folder::Names text, one at a time; null after the last.
class NameCursor
{
public:
    // Keeps pointers into the string, which must outlive the cursor and stay unchanged meanwhile.
    explicit NameCursor(const std::string& names) : at_(names.data()), end_(names.data() + names.size()) {}
    const char* Next()
    {
        if (at_ == end_)
            return nullptr;
        const char* name = at_;
        // Since each name carries its zero byte, the step after the last one lands exactly on
        // end_.
        at_ += std::strlen(name) + 1;
        return name;
    }

private:
    const char* at_;
    const char* end_;
};

// The mask tells whether the attribute is reported at all for this entry; where it is not, the
// answer is false.
BIT IsMountRoot(const struct statx& sx)
{
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

using Identity = std::pair<U64, U64>;

// Deletes everything in the open folder `fd`; `path` holds the identities of the folders being
// emptied, so a folder met again (a bind mount of an ancestor) ends the walk instead of looping.
BIT DeleteContents(int fd, std::vector<Identity>& path)
{
    struct stat self;
    if (fstat(fd, &self) != 0)
        return false;
    // Device and inode together name a folder whatever path led to it; an inode number alone
    // repeats across file systems.
    const Identity id{self.st_dev, self.st_ino};
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        PlatSetLastError(ELOOP);
        return false;
    }
    // A folder nobody may write keeps its entries; like the read-only mark of a file, it
    // does not stop the deletion.
    if (!(self.st_mode & S_IWUSR))
        fchmod(fd, (self.st_mode & 07777) | S_IWUSR);
    std::string names;
    std::size_t count = 0;
    // Folder closes what it holds, while fd belongs to the caller, hence the duplicate. Each level
    // of depth keeps both open until it returns.
    Folder folder(dup(fd));
    if (!folder.Open() || !folder.Names(names, count))
        return PlatFailWithErrno();
    path.push_back(id);
    NameCursor cursor(names);
    while (const char* name = cursor.Next()) {
        // Asked without following links, so a link to a folder is not taken for a folder and goes
        // to the plain unlink below.
        struct statx sx{};
        if (statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0)
            return PlatFailWithErrno();
        if (S_ISDIR(sx.stx_mode)) {
            // A mount inside the tree is never entered: removing it fails, and so does the walk.
            if (!IsMountRoot(sx)) {
                // O_NOFOLLOW makes the open fail if the name has become a link since the statx,
                // instead of leading out of the tree.
                Folder sub(openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!sub.Open() || !DeleteContents(sub.Fd(), path))
                    return PlatFailWithErrno();
            }
            if (unlinkat(fd, name, AT_REMOVEDIR) != 0)
                return PlatFailWithErrno();
        } else if (unlinkat(fd, name, 0) != 0) {
            // Links go as links: their targets are never touched.
            return PlatFailWithErrno();
        }
    }
    // Only ancestors may stand in the list, so a finished folder leaves it. A failure skips this,
    // which does no harm because it ends the whole walk.
    path.pop_back();
    return true;
}

std::string DecodeLabel(std::string_view escaped)
{
    // udev writes unsafe bytes of a label as \xHH.
    std::string label;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // Two digits must follow the x. In "My\x20Disk" the backslash is at 2, "20" gives 32, a
        // blank, and i moves to 5, so the loop goes on at the D.
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
            const std::string hex(escaped.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            // Both characters must be used up: "\x4g" stops after the 4, and the backslash is then
            // copied as it stands.
            if (end == hex.c_str() + 2) {
                label += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        label += escaped[i];
    }
    return label;
}
} // namespace

// Returns false only before the sink has been called, so a sink sees either nothing or a listing
// carried through to its end.
BIT PlatVisitFolder(const std::string& folder, PlatFolderSink& sink)
{
    if (!PlatStaysHome(folder))
        return false;
    Folder dir(open(PlatNativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string names;
    std::size_t count = 0;
    if (!dir.Open() || !dir.Names(names, count))
        return PlatFailWithErrno();
    // An upper limit: names whose statx fails are skipped below.
    sink.Expect(count);
    // One cache for each kind of time; in a shared one the two times of an entry would keep
    // pushing each other out.
    LocalTimes bornTimes, writeTimes;
    NameCursor cursor(names);
    while (const char* next = cursor.Next()) {
        // The view covers a zero-ended name in the list, so its data() can go to the system calls
        // as a C string.
        const std::string_view name(next);
        struct statx sx{};
        if (statx(dir.Fd(), name.data(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
            continue;  // gone since it was listed
        const BIT isLink = S_ISLNK(sx.stx_mode);
        struct stat target{};
        if (!isLink) {
            // What the name leads to is the entry itself: the statx answer says it all.
            target.st_mode = sx.stx_mode;
            target.st_size = static_cast<off_t>(sx.stx_size);
            target.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
            // Joined into the form stat gives, so that the pair compares equal to one from
            // PlatFolderIdentity.
            target.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
            target.st_ino = static_cast<ino_t>(sx.stx_ino);
        } else if (fstatat(dir.Fd(), name.data(), &target, 0) != 0) {
            target.st_mode = S_IFREG | 0644;  // a dangling link is listed as a file
        }
        PlatFolderEntry entry;
        // Type and rights are those of the link's target; the last argument marks an entry that is
        // a link or a mounted folder.
        entry.attributes = PlatAttributesOf(target, name, isLink || (S_ISDIR(sx.stx_mode) && IsMountRoot(sx)));
        entry.size = S_ISDIR(target.st_mode) ? 0 : static_cast<U64>(target.st_size);
        // Some file systems keep no birth time and leave its bit out of stx_mask; the modification
        // time stands in. For a link this is the link's own time, while the modification time
        // below is its target's.
        const statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
        entry.createdLocal = bornTimes.Of(born.tv_sec, born.tv_nsec);
        entry.modifiedLocal = writeTimes.Of(target.st_mtim.tv_sec, static_cast<U32>(target.st_mtim.tv_nsec));
        entry.device = target.st_dev;
        entry.inode = target.st_ino;
        entry.name = name;
        sink.Add(entry);
    }
    return true;
}

// Appends to what the list already holds, and leaves it unchanged when the folder cannot be read.
BIT PlatListFolder(const std::string& folder, std::vector<PlatFolderEntry>& entries)
{
    struct Append final : PlatFolderSink
    {
        std::vector<PlatFolderEntry>& list;
        explicit Append(std::vector<PlatFolderEntry>& to) : list(to) {}
        void Expect(std::size_t count) override { list.reserve(list.size() + count); }
        // The visitor builds a fresh entry for each name, so this one may be emptied by the move.
        void Add(PlatFolderEntry& entry) override { list.push_back(std::move(entry)); }
    } append(entries);
    return PlatVisitFolder(folder, append);
}

// Follows links, so a link and its target folder give the same pair. The outputs are written only
// on success.
BIT PlatFolderIdentity(const std::string& folder, U64& device, U64& inode)
{
    if (!PlatStaysHome(folder))
        return false;
    struct stat st;
    if (stat(PlatNativePath(folder).c_str(), &st) != 0)
        return PlatFailWithErrno();
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

BIT PlatDeleteTree(const std::string& folder)
{
    if (!PlatStaysHome(folder))
        return false;
    std::string native = PlatNativePath(folder);
    // With a trailing slash the system would follow a link despite O_NOFOLLOW below. A lone "/" is
    // kept.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    std::vector<Identity> path;
    {
        // A link given as the folder itself fails to open here, so neither it nor its target is
        // deleted. The block closes the folder before rmdir.
        Folder dir(open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir.Open() || !DeleteContents(dir.Fd(), path))
            return PlatFailWithErrno();
    }
    return rmdir(native.c_str()) == 0 || PlatFailWithErrno();
}

// Searches the label folder for the block device that holds the path; the name found there is the
// label. Empty when nothing matches or a call fails.
std::string PlatVolumeLabel(const std::string& path)
{
    if (!PlatStaysHome(path))
        return {};
    struct stat volume;
    if (stat(PlatNativePath(path).c_str(), &volume) != 0)
        return {};
    Folder labels(open(LabelFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string names;
    std::size_t count = 0;
    if (!labels.Open() || !labels.Names(names, count))
        return {};
    NameCursor cursor(names);
    while (const char* name = cursor.Next()) {
        struct stat device;
        // Entries here are links to device nodes, so they are followed. A node's st_rdev is the
        // device it stands for, which is compared with the st_dev of the path.
        if (fstatat(labels.Fd(), name, &device, 0) == 0 && S_ISBLK(device.st_mode) &&
            device.st_rdev == volume.st_dev)
            return DecodeLabel(name);
    }
    return {};
}

namespace
{
// A mount point's octal escapes (\040 blank, \011 tab, \012 line feed, \134 backslash) undone.
std::string UnescapeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
                // Three bits per digit: \040 gives 0, 32 and 0, together 32, a blank.
                out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// A run of blanks separates once, so no field is empty. The fields are views into the line and
// live only as long as its text.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ')
            ++at;
        if (at > start)
            fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// Every type beginning with "fuse" counts as remote, "fuse.sshfs" and "fuseblk" alike. The other
// names must match whole, which is why "nfs" and "nfs4" both stand in the list.
BIT IsRemoteType(std::string_view type)
{
    static constexpr std::string_view Network[] = {"nfs",  "nfs4", "cifs", "smb3",      "smbfs",  "ncpfs",
                                                   "afs",  "ceph", "9p",   "glusterfs", "lustre", "davfs"};
    if (type.starts_with("fuse"))
        return true;
    return std::find(std::begin(Network), std::end(Network), type) != std::end(Network);
}

void AddVolume(std::vector<PlatVolume>& volumes, const std::string& point, BIT queryLabel)
{
    // Drops relative points and "/" itself, which the parser puts in the list first.
    if (point.size() < 2 || point[0] != '/')
        return;
    // Roots are compared with their closing slash, "/mnt/usb" as "/mnt/usb/". Of several mounts on
    // one point the first listed stays, with its label choice.
    const std::string root = point[point.size() - 1] == '/' ? point : point + '/';
    for (const PlatVolume& v : volumes)
        if (v.root == root)
            return;
    volumes.push_back({root, queryLabel});
}
} // namespace

// The result always begins with "/", even for an empty table.
std::vector<PlatVolume> PlatParseMountTable(std::string_view table)
{
    std::vector<PlatVolume> volumes{{"/", true}};
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        // id parent major:minor root mount-point options [optional...] - type source options
        const std::vector<std::string_view> f = SplitFields(line);
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // The number of optional fields varies, so type and source are found from the dash. In "36
        // 35 8:1 / /mnt/usb rw - ext4 /dev/sdb1 rw" it is at 6, field 4 is the point, and the
        // result is "/mnt/usb/" with its label queried.
        if (f.size() < 5 || dash == f.end() || f.end() - dash < 3 || dash - f.begin() < 6)
            continue;
        const std::string_view type = dash[1], source = dash[2];
        const BIT remote = IsRemoteType(type);
        // Leaves out file systems without a device behind them, such as proc and tmpfs.
        if (!remote && !source.starts_with("/dev/"))
            continue;
        const std::string point = UnescapeMountField(f[4]);
        if (point == "/") {
            // The root already has its entry, so its line only settles whether a label is asked
            // for.
            volumes.front().queryLabel = !remote;
            continue;
        }
        AddVolume(volumes, point, !remote);
    }
    return volumes;
}

// If the table cannot be opened the text stays empty, and the parser still yields "/".
std::vector<PlatVolume> PlatListVolumes()
{
    std::string table;
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[8192];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            table.append(buffer, std::size_t(n));
        close(fd);
    }
    return PlatParseMountTable(table);
}
