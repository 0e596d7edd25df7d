// The pad backend on Linux: hidraw nodes, and the device folder watched for nodes that come and go.
#include "Platform/Linux/PlatPadsHidraw.h"
#include "Platform/PlatLog.h"
#include "Platform/X11/PlatX11Background.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>

namespace PlatRawInput
{
namespace
{
// Stream bytes taken in one pump at most, so a flood cannot stall the main thread.
constexpr std::size_t ReadChunk = 4096;

// A file that is missing or unreadable gives an empty string, the same as an empty first line.
std::string FirstLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The manufacturer string of the USB device a sysfs device lies in, or empty.
std::string SysfsManufacturer(const std::string& device)
{
    char resolved[PATH_MAX];
    // Sysfs entries are largely links; only on the resolved path does cutting the last part lead
    // to the real parent device.
    if (!realpath(device.c_str(), resolved))
        return {};
    std::string path = resolved;
    // Climbs one folder a turn, eight at most: "/a/b" is tried, then "/a", and the empty rest ends
    // the loop.
    for (int depth = 0; depth < 8 && path.size() > 1; ++depth) {
        const std::string text = FirstLine(path + "/manufacturer");
        if (!text.empty())
            return text;
        path.resize(path.rfind('/'));
    }
    return {};
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A single read, repeated only when a signal interrupts it; it does not wait to fill the buffer.
// True with got at 0 means the end of the stream, and on false errno is still that of the read.
BIT ReadAll(int fd, U08* data, std::size_t size, ssize_t& got)
{
    do
        got = ::read(fd, data, size);
    while (got < 0 && errno == EINTR);
    return got >= 0;
}
} // namespace

// Only a missing phys counts as failure; the manufacturer may be empty even when the result is
// true. Both outputs are overwritten either way.
BIT InputNodeInfo(const std::string& node, std::string& phys, std::string& manufacturer)
{
    const std::string device = "/sys/class/input/" + BaseName(node) + "/device";
    phys = FirstLine(device + "/phys");
    manufacturer = SysfsManufacturer(device);
    return !phys.empty();
}

// Pads ---------------------------------------------------------------------------------------

HidStream::HidStream(int fd, const U08* descriptor, std::size_t length, Info info, BIT stream)
    : fd_(fd), info_(std::move(info)), blob_(PlatHidParser::MakeBlob(descriptor, length)),
      description_(blob_.data(), blob_.size()), stream_(stream)
{
    // The length counts a leading id byte even for a device without report ids, hence the
    // reportLength_ - 1 in Next_.
    PlatHidCaps caps{};
    if (description_.GetCaps(caps) == PlatHidStatus::Success)
        reportLength_ = caps.InputReportByteLength;
}

HidStream::~HidStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Page 1 is the HID standard's generic desktop page, where usage 4 is a joystick and 5 a game pad.
// A pad without input reports is refused, as there would be nothing to read.
BIT HidStream::IsPad() const
{
    PlatHidCaps caps{};
    return description_.GetCaps(caps) == PlatHidStatus::Success && caps.UsagePage == 1 &&
           (caps.Usage == 4 || caps.Usage == 5) && reportLength_ > 0;
}

// Gives the next report at the full reportLength_, its id byte first, or zero there when the
// device has no ids. The result points to report_, which the next call overwrites. Null means
// nothing more for now; gone_ tells whether it is for good.
std::vector<U08>* HidStream::Next_()
{
    if (gone_ || reportLength_ == 0)
        return nullptr;
    const BIT ids = description_.HasReportIds();
    if (!stream_) {
        // A node hands out one report per read, without the id byte when there are no ids.
        const std::size_t prefix = ids ? 0 : 1;
        // Without ids the data is read one byte further on, which leaves a zero in the id's place.
        report_.assign(prefix + ReadChunk, 0);
        ssize_t got = 0;
        if (!ReadAll(fd_, report_.data() + prefix, ReadChunk, got)) {
            // EAGAIN only means that no report is waiting; other errors mean that the device is
            // lost.
            gone_ = errno != EAGAIN && errno != EWOULDBLOCK;
            return nullptr;
        }
        if (got == 0) {
            gone_ = true;
            return nullptr;
        }
        report_.resize(reportLength_);
        // A short report is padded with zeros: with reportLength_ 9, no ids and 6 bytes read, data
        // fills 1 to 6 and zeros fill 7 and 8.
        if (prefix + std::size_t(got) < report_.size())
            std::fill(report_.begin() + std::ptrdiff_t(prefix + std::size_t(got)), report_.end(), 0);
        return &report_;
    }

    // A stream: cut the next whole report; when none is left, take what is waiting.
    for (;;) {
        while (start_ < pending_.size()) {
            // A stream has no marks between reports, so the length comes from the id at the front,
            // or is fixed when there are no ids: reportLength_ 9 then means 8 bytes, copied to 1
            // to 8.
            const std::size_t length = ids ? description_.InputReportLength(pending_[start_]) : std::size_t(reportLength_ - 1);
            if (length == 0) {
                ++start_; // an id the descriptor does not know: skip a byte
                continue;
            }
            // The start of a report stays in pending_ until a later read brings the rest.
            if (pending_.size() - start_ < length)
                break;
            report_.assign(reportLength_, 0);
            std::copy_n(pending_.begin() + std::ptrdiff_t(start_), length, report_.begin() + (ids ? 0 : 1));
            start_ += length;
            return &report_;
        }
        // Reached only when no whole report is left, so reports received before the end are handed
        // out before the stream counts as gone. A spent budget returns null without that mark, and
        // unread bytes wait.
        if (ended_ || budget_ == 0) {
            gone_ = ended_;
            return nullptr;
        }
        // Drops what has been handed out, so that pending_ holds at most a partial report before
        // it grows again.
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(start_));
        start_ = 0;
        U08 chunk[ReadChunk];
        ssize_t got = 0;
        if (!ReadAll(fd_, chunk, std::min(sizeof chunk, budget_), got)) {
            ended_ = errno != EAGAIN && errno != EWOULDBLOCK;
            // Keeps the next turn from reading again; it ends at the check above instead.
            budget_ = 0;
            continue;
        }
        if (got == 0)
            ended_ = true;
        pending_.insert(pending_.end(), chunk, chunk + got);
        budget_ -= std::size_t(got);
    }
}

// openError receives the error of the open alone. A node that opens but is no pad, or whose
// descriptor cannot be read, gives null with openError 0, so OpenPad_ does not log it.
std::unique_ptr<HidStream> OpenHidraw(const std::string& path, int* openError)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (openError)
        *openError = fd < 0 ? errno : 0;
    if (fd < 0)
        return nullptr;
    int size = 0;
    hidraw_report_descriptor descriptor{};
    hidraw_devinfo raw{};
    char text[256] = {};
    // The descriptor is copied into a fixed array of HID_MAX_DESCRIPTOR_SIZE bytes, so a larger
    // size is refused.
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        ::close(fd);
        return nullptr;
    }
    // The request reads this field to learn how many bytes to copy, so it must be set first.
    descriptor.size = U32(size);
    if (ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) {
        ::close(fd);
        return nullptr;
    }
    HidStream::Info info;
    // Ids, name and phys are optional: a failed request leaves its field as it was and the pad is
    // still opened.
    if (ioctl(fd, HIDIOCGRAWINFO, &raw) >= 0) {
        info.vendor = U16(raw.vendor);
        info.product = U16(raw.product);
    }
    // One byte less than the array, so that a zero always remains at the end.
    if (ioctl(fd, HIDIOCGRAWNAME(sizeof text - 1), text) >= 0)
        info.name = text;
    std::fill(std::begin(text), std::end(text), 0);
    if (ioctl(fd, HIDIOCGRAWPHYS(sizeof text - 1), text) >= 0)
        info.phys = text;
    info.manufacturer = SysfsManufacturer("/sys/class/hidraw/" + BaseName(path) + "/device");
    // From here the stream owns the descriptor: returning null below closes it through the
    // destructor.
    auto pad = std::make_unique<HidStream>(fd, descriptor.value, descriptor.size, std::move(info), false);
    if (!pad->IsPad())
        return nullptr;
    pad->path = path;
    return pad;
}

// The pad backend ----------------------------------------------------------------------------

HidrawPads::~HidrawPads()
{
    pads_.clear();
    // Unwatched before it is closed, since a closed number can be handed out again by the system
    // while still being watched.
    PlatX11Unwatch(watchSlot_);
    if (watch_ >= 0)
        ::close(watch_);
}

// Pads present at the start are listed without an announcement.
void HidrawPads::Start(DeviceTable& devices)
{
    // Set even if the folder cannot be opened, because DrainWatch_ opens new nodes only once this
    // is true.
    started_ = true;
    DIR* folder = opendir(devFolder_.c_str());
    if (!folder)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
        if (std::string_view(entry->d_name).starts_with("hidraw"))
            names.emplace_back(entry->d_name);
    closedir(folder);
    // readdir has no fixed order; sorting makes the order of the pads repeatable. It goes by text,
    // so "hidraw10" comes before "hidraw2".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        OpenPad_(devFolder_ + "/" + name, devices, false);
}

BIT HidrawPads::Watch()
{
    // A second call keeps the existing watch.
    if (watch_ >= 0)
        return true;
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0)
        return false;
    // IN_ATTRIB reports the change of rights after which a new node can be opened.
    if (inotify_add_watch(watch_, devFolder_.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE) < 0) {
        ::close(watch_);
        watch_ = -1;
        return false;
    }
    watchSlot_ = PlatX11Watch(watch_);
    return true;
}

void HidrawPads::Close(DeviceTable&)
{
    // The pads go without being removed from the device table here. The rest is reset so that
    // Watch and Start can run again.
    pads_.clear();
    PlatX11Unwatch(watchSlot_);
    watchSlot_ = -1;
    if (watch_ >= 0)
        ::close(watch_);
    watch_ = -1;
    started_ = false;
}

void HidrawPads::Pump(DeviceTable& devices, RecordQueue& records)
{
    // Comes before the loop because it may add and erase pads, which would invalidate the
    // iterator.
    DrainWatch_(devices);
    for (auto it = pads_.begin(); it != pads_.end();) {
        HidStream& pad = **it;
        const BIT present = pad.Read([&](const U08* report, U32 size) { records.PushHid(pad.handle, report, size); });
        if (present) {
            ++it;
            continue;
        }
        // pad refers to the object that erase destroys, so its handle must be used first.
        devices.Remove(pad.handle, true);
        it = pads_.erase(it);
    }
}

// Enters the pad in the device table and then keeps it in pads_, where Pump reads it. Returns the
// new handle, or 0 for null or a device that is no pad.
U32 HidrawPads::Attach_(std::unique_ptr<HidStream> pad, DeviceTable& devices, BIT announce)
{
    if (!pad || !pad->IsPad())
        return 0;
    const HidStream::Info& info = pad->Details();
    DeviceRecord record;
    record.type = TypeHid;
    // A device without a phys is named by its node instead.
    record.name = SyntheticName(TypeHid, info.vendor, info.product, info.phys.empty() ? BaseName(pad->path) : info.phys);
    record.preparsed = pad->Blob();
    record.description = info.name;
    record.manufacturer = info.manufacturer;
    pad->handle = devices.Add(std::move(record), announce);
    // Copied now, since pad is null after the move into the list.
    const U32 handle = pad->handle;
    pads_.push_back(std::move(pad));
    return handle;
}

void HidrawPads::OpenPad_(const std::string& path, DeviceTable& devices, BIT announce)
{
    // One new node can bring several events, its creation and then its change of rights, and may
    // also have been listed by Start; it is opened only once.
    if (std::any_of(pads_.begin(), pads_.end(), [&](const auto& p) { return p->path == path; }))
        return;
    int error = 0;
    std::unique_ptr<HidStream> pad = OpenHidraw(path, &error);
    // A node that exists but may not be read (hidraw nodes are root's unless a rule says
    // otherwise) would hide a pad without a word: say so once. A node gone since it was listed
    // is no news.
    if (error != 0 && error != ENOENT && std::find(toldNodes_.begin(), toldNodes_.end(), path) == toldNodes_.end()) {
        toldNodes_.push_back(path);
        const BIT denied = error == EACCES || error == EPERM;
        PlatLogLine("Pad node \"" + path + "\" cannot be opened: " + std::strerror(error) +
               (denied ? " (a udev rule can give access to hidraw nodes, see README.md)" : ""));
    }
    // pad may be null here; Attach_ then does nothing.
    Attach_(std::move(pad), devices, announce);
}

void HidrawPads::DrainWatch_(DeviceTable& devices)
{
    // Read only once the background thread saw the descriptor readable (every pump without it).
    if (watch_ < 0 || !PlatX11TakeWatchedInput(watchSlot_))
        return;
    // Aligned because the events are read in place as inotify_event structures.
    alignas(inotify_event) char buffer[4096];
    // One read may not take everything, so it goes on until the non-blocking descriptor has no
    // more.
    for (;;) {
        ++watchReads_;
        const ssize_t got = ::read(watch_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // len counts the name with its zero padding: a 16-byte header and "hidraw3" padded to
            // 16 make a step of 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // An event without a name concerns the folder itself.
            if (event->len == 0 || !std::string_view(event->name).starts_with("hidraw"))
                continue;
            const std::string path = devFolder_ + "/" + event->name;
            if (event->mask & IN_DELETE) {
                for (auto it = pads_.begin(); it != pads_.end(); ++it) {
                    if ((*it)->path == path) {
                        devices.Remove((*it)->handle, true);
                        // The erase makes the iterator invalid, so the loop must stop; OpenPad_
                        // keeps paths unique, so no second match is left behind.
                        pads_.erase(it);
                        break;
                    }
                }
            } else if (started_) {
                // Created nodes often become readable only when their rights are set.
                OpenPad_(path, devices, true);
            }
        }
    }
}

std::unique_ptr<PadSource> MakeHidrawPads(const std::string& devFolder) { return std::make_unique<HidrawPads>(devFolder); }
} // namespace PlatRawInput
