#pragma once
// The raw-input source: one record per keyboard event, mouse event or HID report of every input
// device, each announced on the main thread's message queue as PlatMsg::Input (lParam = the
// record's number) and read with GetData while its message is handled. Keyboards and mice come
// from XInput 2 raw events on a connection of our own, game pads and joysticks from hidraw
// nodes; device arrival and removal post PlatMsg::DeviceChange (wParam = one of the DeviceEvent
// codes). Without a display only the pads are served.
//
// Devices are named by handles: 32-bit numbers from a counter that never repeats in a run, so a
// device plugged in again gets a new one. Names are stable interface paths of the form
// "\\?\HID#VID_vvvv&PID_pppp#<port>#{linux}": the same device in the same port gets the same
// name in every run. Their descriptions are served read-only through the registry:
// RegistryGetString (Fwk/Registry.h) of HKEY_LOCAL_MACHINE
// "System\CurrentControlSet\Enum\" + instance path, values "DeviceDesc" and "Mfg", answers from
// this source (DeviceText below), where the instance path is the name cut before its last '#',
// without its first four characters, with '\' for every other '#'.
//
// Use: Register the device classes for the main window (PlatWindow::Handle()) and
// RegisterNotification; then each pump calls Pump, takes the PlatMsg::Input messages with
// PlatWindow::PeekOnly and reads each record with GetData (a size query, then the copy). Held
// keys repeat as new key-down records at the display's repeat rate.
//
// Main thread only. Tests install a scripted source (ScriptedSource below) with SetSource; the
// system source itself (SystemSource, Platform/PlatRawInputBackend.h) also reads pads from any
// descriptor, so recorded descriptors and reports can come through pipes.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlatRawInput
{
// Records -------------------------------------------------------------------------------------
// Little-endian; the layout is fixed (offsets below). Handles are 32-bit counter values, never
// addresses.

inline constexpr U32 TypeMouse = 0;
inline constexpr U32 TypeKeyboard = 1;
inline constexpr U32 TypeHid = 2;

struct RecordHeader
{
    U32 type;    // TypeMouse, TypeKeyboard or TypeHid
    U32 size;    // bytes of the whole record, header included
    U32 device;  // the device's handle; 0 for input made without a device
    U32 wParam;  // always 0 (input while the window is in the foreground)
};

// Keyboard messages.
inline constexpr U32 KeyDownMessage = 0x0100;
inline constexpr U32 KeyUpMessage = 0x0101;
inline constexpr U32 SysKeyDownMessage = 0x0104; // a key pressed while Alt is down
inline constexpr U32 SysKeyUpMessage = 0x0105;
// Keyboard flags.
inline constexpr U16 KeyBreak = 0x0001; // a release
inline constexpr U16 KeyE0 = 0x0002;    // an extended key (the E0 prefix of its make code)
inline constexpr U16 KeyE1 = 0x0004;
// A make code of this value reports a keyboard overrun.
inline constexpr U16 KeyOverrun = 0x00FF;

struct KeyboardBody
{
    U16 makeCode;    // the key's scan code without its prefix
    U16 flags;       // KeyBreak, KeyE0, KeyE1
    U16 reserved;
    U16 virtualKey;  // the key's virtual-key code; Shift, Ctrl and Alt as their generic codes
    U32 message;     // one of the keyboard messages
    U32 extraInformation;
};

// Mouse flags.
inline constexpr U16 MouseAbsolute = 0x0001; // lastX/lastY are positions in 0..65535
// Mouse button flags: down and up bits of the five buttons, then the wheel.
inline constexpr U16 MouseLeftDown = 0x0001;
inline constexpr U16 MouseLeftUp = 0x0002;
inline constexpr U16 MouseRightDown = 0x0004;
inline constexpr U16 MouseRightUp = 0x0008;
inline constexpr U16 MouseMiddleDown = 0x0010;
inline constexpr U16 MouseMiddleUp = 0x0020;
inline constexpr U16 MouseButton4Down = 0x0040;
inline constexpr U16 MouseButton4Up = 0x0080;
inline constexpr U16 MouseButton5Down = 0x0100;
inline constexpr U16 MouseButton5Up = 0x0200;
inline constexpr U16 MouseWheel = 0x0400;    // buttonData holds the signed rotation
inline constexpr std::int16_t WheelNotch = 120;       // one notch away from the user (forward)

struct MouseBody
{
    U16 flags;        // MouseAbsolute
    U16 reserved;
    U16 buttonFlags;  // the Mouse* button flags
    U16 buttonData;   // with MouseWheel: the rotation as a signed 16-bit value
    U32 rawButtons;
    S32 lastX;        // relative motion, or the absolute position
    S32 lastY;
    U32 extraInformation;
};

struct HidBody
{
    U32 sizeHid;      // bytes of one report
    U32 count;        // reports that follow
    // U08 rawData[sizeHid * count]; each report begins with its report id (0 when the device
    // has none) and is as long as the device's input report length.
};

struct KeyboardRecord
{
    RecordHeader header;
    KeyboardBody keyboard;
};

struct MouseRecord
{
    RecordHeader header;
    MouseBody mouse;
};

struct HidRecordHeader
{
    RecordHeader header;
    HidBody hid;
};

static_assert(sizeof(RecordHeader) == 16 && offsetof(RecordHeader, device) == 8 &&
              offsetof(RecordHeader, wParam) == 12);
static_assert(sizeof(KeyboardRecord) == 32 && offsetof(KeyboardRecord, keyboard) == 16);
static_assert(offsetof(KeyboardBody, flags) == 2 && offsetof(KeyboardBody, virtualKey) == 6 &&
              offsetof(KeyboardBody, message) == 8);
static_assert(sizeof(MouseRecord) == 40 && offsetof(MouseRecord, mouse) == 16);
static_assert(offsetof(MouseBody, buttonFlags) == 4 && offsetof(MouseBody, buttonData) == 6 &&
              offsetof(MouseBody, lastX) == 12 && offsetof(MouseBody, lastY) == 16);
static_assert(sizeof(HidRecordHeader) == 24 && offsetof(HidRecordHeader, hid) == 16 &&
              offsetof(HidBody, count) == 4);
// HID report bytes start here.
inline constexpr U32 HidDataOffset = 24;
// No record is longer.
inline constexpr U32 MaxRecordSize = 65536;

// Registration --------------------------------------------------------------------------------

// One device class to receive: usage page 1 with usage 6 (keyboard), 2 (mouse), 4 (joystick) or
// 5 (game pad).
struct Registration
{
    U16 usagePage;
    U16 usage;
    U32 flags;
};
// Flags of a registration: the keyboard's key messages and system keys go to raw input only.
inline constexpr U32 RegisterNoLegacy = 0x0030;
inline constexpr U32 RegisterAppKeys = 0x0400;

// Device-change codes (wParam of PlatMsg::DeviceChange).
inline constexpr U32 DeviceArrival = 0x8000;
inline constexpr U32 DeviceQueryRemove = 0x8001;
inline constexpr U32 DeviceRemovePending = 0x8003;
inline constexpr U32 DeviceRemoveComplete = 0x8004;
inline constexpr U32 DeviceNodesChanged = 0x0018;

// One entry of the device list.
struct DeviceEntry
{
    U32 handle;
    U32 type; // TypeMouse, TypeKeyboard or TypeHid
};
static_assert(sizeof(DeviceEntry) == 8);

// What DeviceInfo reads.
enum class InfoKind : U08
{
    Name,          // the device's name, without a terminating NUL; size counts characters
    PreparsedData, // HID devices: the report description for PlatHidParser.h; size counts bytes
};

// Answer of GetData and DeviceInfo when the handle is unknown or the buffer too small.
inline constexpr U32 Failed = 0xFFFFFFFF;

// The source -----------------------------------------------------------------------------------

class Source
{
public:
    virtual ~Source() = default;
    // Starts delivering the given classes to the window. False when the system cannot (no
    // XInput 2 on the display, for example).
    virtual BIT Register(const Registration* classes, U32 count, U64 window) = 0;
    // Starts posting device changes. False when that cannot be watched.
    virtual BIT RegisterNotification(U64 window) = 0;
    // Stops both and forgets the waiting records.
    virtual void Close() = 0;
    // Gathers what the devices sent since the last pump into records, posting one
    // PlatMsg::Input per record and one PlatMsg::DeviceChange per arrival or removal; reads the
    // cursor position once.
    virtual void Pump() = 0;
    // Pump, after making sure that all the devices had sent before the call is there to gather,
    // however recent (for the X server's keyboards and mice, a round trip): the moment a modal
    // box is answered divides its input from the program's.
    virtual void PumpAll() { Pump(); }
    // With a null buffer: `size` receives the size of the record and the result is 0. With a
    // buffer of `size` bytes: the record is copied and its size returned. Failed when the record
    // is gone (older records are dropped once a later one has been read) or does not fit.
    virtual U32 GetData(S64 record, void* buffer, U32& size) = 0;
    // Hands each record not yet read to `visit`, oldest first; they stay to be read.
    virtual void VisitWaiting(const std::function<void(const U08* record, U32 size)>& visit) const = 0;
    // The present devices, in the order they arrived.
    virtual void ListDevices(std::vector<DeviceEntry>& devices) = 0;
    // Same two-step form as GetData.
    virtual U32 DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size) = 0;
    // "DeviceDesc" or "Mfg" of an instance path (see the top of this file). False when unknown.
    virtual BIT DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text) = 0;
    // The desktop cursor position as of the last pump.
    virtual void CursorPos(S32& x, S32& y) = 0;
};

// The current source: the platform's own unless a test installed one.
Source& Current();
// Installs a replacement (nullptr restores the platform's own). The caller keeps ownership.
void SetSource(Source* source);

// Forwarders to the current source.
inline BIT Register(const Registration* classes, U32 count, U64 window) { return Current().Register(classes, count, window); }
inline BIT RegisterNotification(U64 window) { return Current().RegisterNotification(window); }
inline void Close() { Current().Close(); }
inline void Pump() { Current().Pump(); }
inline void PumpAll() { Current().PumpAll(); }
inline U32 GetData(S64 record, void* buffer, U32& size) { return Current().GetData(record, buffer, size); }
inline void VisitWaiting(const std::function<void(const U08*, U32)>& visit) { Current().VisitWaiting(visit); }
inline void ListDevices(std::vector<DeviceEntry>& devices) { Current().ListDevices(devices); }
inline U32 DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size) { return Current().DeviceInfo(handle, kind, buffer, size); }
inline BIT DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text)
{
    return Current().DeviceText(instancePath, valueName, text);
}
inline void CursorPos(S32& x, S32& y) { Current().CursorPos(x, y); }

// The instance path of a device name as the registry sees it (see the top of this file); empty
// for a name of fewer than four characters.
std::string InstancePath(const std::string& name);

// The headless and scripted source -------------------------------------------------------------
// Serves devices and records that its owner adds; registration succeeds unless refused. Records
// are posted to the message queue as they are added.

// What a source knows of one device.
struct DeviceRecord
{
    U32 handle = 0;
    U32 type = TypeKeyboard;
    std::string name;
    std::vector<U08> preparsed; // HID devices
    std::string description;    // "DeviceDesc"
    std::string manufacturer;   // "Mfg"
};

class ScriptedSource : public Source
{
public:
    using Device = DeviceRecord;

    ScriptedSource();
    ~ScriptedSource() override;
    ScriptedSource(const ScriptedSource&) = delete;
    ScriptedSource& operator=(const ScriptedSource&) = delete;

    // Registration and notification fail while refused.
    void RefuseRegistration(BIT refuse) { refuse_ = refuse; }
    BIT IsRegistered() const { return registered_; }

    // Adds a device with a new handle, which is returned. Posts DeviceArrival when `announce`.
    U32 AddDevice(Device device, BIT announce = false);
    // Removes the device; posts DeviceRemoveComplete when `announce`.
    void RemoveDevice(U32 handle, BIT announce = false);
    // A record's bytes as they are to be read; posts PlatMsg::Input. Returns the record number.
    S64 PushRecord(std::vector<U08> bytes);
    // Builders of records for a device.
    S64 PushKey(U32 device, U16 virtualKey, U16 makeCode, BIT extended, BIT down);
    S64 PushMouse(U32 device, U16 buttonFlags, std::int16_t buttonData, S32 lastX, S32 lastY, BIT absolute = false);
    S64 PushHid(U32 device, const std::vector<U08>& report);
    void SetCursor(S32 x, S32 y) { cursorX_ = x, cursorY_ = y; }
    // Records waiting to be read.
    std::size_t Waiting() const;

    BIT Register(const Registration* classes, U32 count, U64 window) override;
    BIT RegisterNotification(U64 window) override;
    void Close() override;
    void Pump() override {}
    U32 GetData(S64 record, void* buffer, U32& size) override;
    void VisitWaiting(const std::function<void(const U08*, U32)>& visit) const override;
    void ListDevices(std::vector<DeviceEntry>& devices) override;
    U32 DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size) override;
    BIT DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text) override;
    void CursorPos(S32& x, S32& y) override { x = cursorX_, y = cursorY_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    S32 cursorX_ = 0;
    S32 cursorY_ = 0;
    BIT refuse_ = false;
    BIT registered_ = false;
};

// Builds a record's bytes (the size field is set from the body).
std::vector<U08> MakeKeyRecord(U32 device, U16 virtualKey, U16 makeCode, BIT extended, BIT down);
std::vector<U08> MakeMouseRecord(U32 device, U16 buttonFlags, std::int16_t buttonData, S32 lastX, S32 lastY, BIT absolute);
std::vector<U08> MakeHidRecord(U32 device, const U08* report, U32 size);
} // namespace PlatRawInput
