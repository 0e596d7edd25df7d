#pragma once
// What the raw-input sources share (private to the platform layer): the waiting records, the
// table of present devices with their handles, device names, and the keyboard table that turns
// evdev key codes into the virtual key, make code and prefix flags of a keyboard record.

#include "Platform/PlatRawInput.h"

#include <array>
#include <deque>
#include <memory>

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

// Keyboard and mouse input from XInput 2 on a connection of its own (X11 backend).
class XInputSource
{
public:
    XInputSource();
    ~XInputSource();
    XInputSource(const XInputSource&) = delete;
    XInputSource& operator=(const XInputSource&) = delete;

    // Connects and lists the keyboards and mice; false without a display or XInput 2.
    BIT Open(U64 window, DeviceTable& devices);
    void Close(DeviceTable& devices);
    BIT IsOpen() const;
    // Turns the pending events into records; key repeats are made at the server's rate. Presses
    // and motion while the window lacks the focus are dropped, but never the release of what was
    // delivered down, and a pointer pressed on the window moves it until its buttons are up;
    // keys held when the focus goes are released. The cursor follows the motion device events,
    // warps included.
    void Pump(DeviceTable& devices, RecordQueue& records);
    void CursorPos(S32& x, S32& y) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
} // namespace PlatRawInput
