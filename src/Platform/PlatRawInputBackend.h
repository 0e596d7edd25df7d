#pragma once
// What the raw-input sources share (private to the platform layer): the waiting records, the
// table of present devices with their handles, device names, the keyboard table that turns evdev
// key codes into the virtual key, make code and prefix flags of a keyboard record, the pads'
// report streams, and what a keyboards-and-mice backend and a pad backend supply.

#include "Platform/PlatHidParser.h"
#include "Platform/PlatRawInput.h"

#include <array>
#include <deque>
#include <memory>
#include <string>

namespace PlatRawInput
{
// The records waiting for their messages, oldest first.
class RecordQueue
{
public:
    // Queues the record and posts its PlatMsg::Input. The oldest records go when too many wait
    // (their messages were never handled, as while the display is suspended).
    S64 Push(const void* bytes, U32 size);
    S64 Push(const std::vector<U08>& bytes) { return Push(bytes.data(), U32(bytes.size())); }
    template <class Record>
    S64 Push(const Record& record)
    {
        return Push(&record, U32(sizeof record));
    }
    // A HID record of one report.
    S64 PushHid(U32 device, const U08* report, U32 size);
    U32 GetData(S64 record, void* buffer, U32& size);
    void Visit(const std::function<void(const U08*, U32)>& visit) const
    {
        for (const Record& r : records_)
            visit(r.Data(), r.size);
    }
    void Clear() { records_.clear(); }
    std::size_t Size() const { return records_.size(); }

    static constexpr std::size_t MaxWaiting = 8192;

private:
    // Keyboard and mouse records are kept in place, longer ones on the heap.
    struct Record
    {
        S64 number;
        U32 size;
        std::array<U08, 64> small;
        std::vector<U08> large;
        const U08* Data() const { return size <= small.size() ? small.data() : large.data(); }
        U08* Data() { return size <= small.size() ? small.data() : large.data(); }
    };
    Record& Add_(U32 size);

    std::deque<Record> records_;
    S64 next_ = 1;
};

// The present devices in order of arrival. Handles come from one counter that never repeats.
class DeviceTable
{
public:
    // Gives the device a new handle, which is returned; posts DeviceArrival when `announce`.
    U32 Add(DeviceRecord device, BIT announce);
    // Posts DeviceRemoveComplete when `announce` and the device was there.
    void Remove(U32 handle, BIT announce);
    const DeviceRecord* Find(U32 handle) const;
    void List(std::vector<DeviceEntry>& devices) const;
    U32 Info(U32 handle, InfoKind kind, void* buffer, U32& size) const;
    BIT Text(const std::string& instancePath, const std::string& valueName, std::string& text) const;
    void Clear() { devices_.clear(); }

private:
    std::vector<DeviceRecord> devices_;
    // Shared by every table of the process, so no two sources ever hand out the same handle.
    static U32 next_;
};

// The stable name of a device: "\\?\HID#VID_vvvv&PID_pppp[&KBD|&MOU]#<port>#{linux}", where the
// port is the physical path with every character but letters, digits and ".:-_" made '_'.
std::string SyntheticName(U32 type, U32 vendor, U32 product, const std::string& port);

// Records with their size field set.
KeyboardRecord KeyRecordOf(U32 device, U16 virtualKey, U16 makeCode, U16 flags, U32 message);
MouseRecord MouseRecordOf(U32 device, U16 buttonFlags, std::int16_t buttonData, S32 lastX, S32 lastY, BIT absolute);

// The two-step copy of GetData and DeviceInfo.
U32 CopyOut(const void* data, U32 length, void* buffer, U32& size);

struct KeyInfo
{
    U08 virtualKey;
    U08 makeCode;
    U16 flags; // KeyE0, KeyE1
};
// The keyboard record fields of an evdev key code with Num Lock on or off; false for keys a
// keyboard record has no virtual key for.
BIT EvdevKey(U32 code, BIT numLock, KeyInfo& key);

// One pad: a hidraw node, or any descriptor that gives the same bytes. A node gives one report
// per read; a stream (a pipe) is cut into reports by the lengths its descriptor declares.
class HidStream
{
public:
    struct Info
    {
        U32 vendor = 0;
        U32 product = 0;
        std::string phys;         // physical path, e.g. "usb-0000:00:14.0-2/input0"
        std::string name;         // the product's name
        std::string manufacturer;
    };

    // Takes the descriptor `fd` (closed by the destructor) and the report descriptor.
    HidStream(int fd, const U08* descriptor, std::size_t length, Info info, BIT stream);
    ~HidStream();
    HidStream(const HidStream&) = delete;
    HidStream& operator=(const HidStream&) = delete;

    // The top-level collection is a joystick (page 1, usage 4) or a game pad (1, 5).
    BIT IsPad() const;
    const Info& Details() const { return info_; }
    const std::vector<U08>& Blob() const { return blob_; }
    const PlatHidDescription& Description() const { return description_; }
    U16 ReportLength() const { return reportLength_; }

    // Reads every waiting report, each beginning with its report id (0 when the descriptor
    // declares none) and padded or cut to the input report length, and hands it to `take`.
    // False once the device is gone (end of stream, or the node was removed).
    template <class Take>
    BIT Read(Take&& take)
    {
        budget_ = MaxBytesPerRead;
        std::vector<U08>* report = nullptr;
        while ((report = Next_()))
            take(report->data(), U32(report->size()));
        return !gone_;
    }

    U32 handle = 0;
    std::string path; // the node's path; empty for other descriptors

private:
    std::vector<U08>* Next_();

    int fd_;
    Info info_;
    std::vector<U08> blob_;
    PlatHidDescription description_;
    U16 reportLength_ = 0;
    BIT stream_;
    BIT gone_ = false;
    // Stream bytes taken in one Read at most, so a flood cannot stall the main thread.
    static constexpr std::size_t MaxBytesPerRead = 1 << 20;

    std::vector<U08> pending_; // stream bytes; those before start_ are used
    std::size_t start_ = 0;
    std::size_t budget_ = 0;
    BIT ended_ = false;        // the stream ended; what it sent is still cut
    std::vector<U08> report_;
};

// What a keyboards-and-mice backend supplies: the devices listed in the source's table and their
// events turned into records.
class KeysAndMiceSource
{
public:
    virtual ~KeysAndMiceSource() = default;
    // Lists the keyboards and mice for the window; false when the backend cannot serve them.
    virtual BIT Open(U64 window, DeviceTable& devices) = 0;
    virtual void Close(DeviceTable& devices) = 0;
    virtual BIT IsOpen() const = 0;
    virtual void Pump(DeviceTable& devices, RecordQueue& records) = 0;
    // Takes in all the display has sent so far, for the next pump to turn into records.
    virtual void Sync() = 0;
    virtual void CursorPos(S32& x, S32& y) const = 0;
};

// What a pad backend supplies: the joysticks and game pads listed in the source's table, their
// reports queued as HID records, and pads that come and go.
class PadSource
{
public:
    virtual ~PadSource() = default;
    // Lists the pads present, unannounced; pads that come later are opened and announced.
    virtual void Start(DeviceTable& devices) = 0;
    // Watches for pads that come and go; false when it cannot.
    virtual BIT Watch() = 0;
    virtual void Pump(DeviceTable& devices, RecordQueue& records) = 0;
    virtual void Close(DeviceTable& devices) = 0;
    // Serves a pad read from any descriptor (announced as an arrival); its handle, or 0 when the
    // stream describes no joystick or game pad.
    virtual U32 Attach(std::unique_ptr<HidStream> pad, DeviceTable& devices) = 0;
    // System reads of the watch's notifications so far.
    virtual U64 WatchReads() const = 0;
};

// The rows of the two tables in PlatRawInput.cpp, each {name, available, create}, in the order
// they are tried; the first available row of each serves the source.
struct KeysAndMiceRow
{
    const char* name;
    BIT (*available)();
    std::unique_ptr<KeysAndMiceSource> (*create)();
};
struct PadSourceRow
{
    const char* name;
    BIT (*available)();
    std::unique_ptr<PadSource> (*create)(const std::string& devFolder);
};

// Keyboard and mouse input from XInput 2 on a connection of its own (X11/PlatRawInputX11.cpp).
class XInputSource final : public KeysAndMiceSource
{
public:
    XInputSource();
    ~XInputSource() override;
    XInputSource(const XInputSource&) = delete;
    XInputSource& operator=(const XInputSource&) = delete;

    // Connects and lists the keyboards and mice; false without a display or XInput 2.
    BIT Open(U64 window, DeviceTable& devices) override;
    void Close(DeviceTable& devices) override;
    BIT IsOpen() const override;
    // Turns the pending events into records; key repeats are made at the server's rate. Presses
    // and motion while the window lacks the focus are dropped, but never the release of what was
    // delivered down, and a pointer pressed on the window moves it until its buttons are up;
    // keys held when the focus goes are released. The cursor follows the motion device events,
    // warps included.
    void Pump(DeviceTable& devices, RecordQueue& records) override;
    // A round trip to the server: every event it made before is then in this connection's queue,
    // whether the background thread has seen the socket readable or not.
    void Sync() override;
    void CursorPos(S32& x, S32& y) const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Joysticks and game pads from the hidraw nodes of a device folder, watched for nodes that come
// and go (Linux/PlatPadsHidraw.cpp).
std::unique_ptr<PadSource> MakeHidrawPads(const std::string& devFolder);

// The system's source: keyboards and mice from the first available row of the one table, pads
// from the first available row of the other, both listed in one device table and queued as one
// record queue. Tests make their own with a device folder of their own.
class SystemSource final : public Source
{
public:
    explicit SystemSource(std::string devFolder = "/dev");
    ~SystemSource() override;

    BIT Register(const Registration* classes, U32 count, U64 window) override;
    BIT RegisterNotification(U64 window) override;
    void Close() override;
    void Pump() override;
    void PumpAll() override;
    U32 GetData(S64 record, void* buffer, U32& size) override;
    void VisitWaiting(const std::function<void(const U08*, U32)>& visit) const override { records_.Visit(visit); }
    void ListDevices(std::vector<DeviceEntry>& devices) override;
    U32 DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size) override;
    BIT DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text) override;
    void CursorPos(S32& x, S32& y) override;

    // Serves a pad read from any descriptor (announced as an arrival); its handle, or 0 when
    // the descriptor describes no joystick or game pad.
    U32 AttachPad(std::unique_ptr<HidStream> pad) { return pads_->Attach(std::move(pad), devices_); }
    // System reads of the pad watch's notifications so far.
    U64 WatchReads() const { return pads_->WatchReads(); }

private:
    DeviceTable devices_;
    RecordQueue records_;
    std::unique_ptr<KeysAndMiceSource> keysAndMice_;
    std::unique_ptr<PadSource> pads_;
    BIT wantPads_ = false;
};
} // namespace PlatRawInput
