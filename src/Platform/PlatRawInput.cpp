// The current raw-input source and what every source shares: waiting records, the device table,
// names and the keyboard table.
#include "Platform/PlatRawInputBackend.h"
#include "Platform/PlatWindow.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace PlatRawInput
{
namespace
{
// Borrowed, not owned: an installed source must stay alive until SetSource is called with another
// one or with null.
Source* Installed = nullptr;

BIT Always() { return true; }
std::unique_ptr<KeysAndMiceSource> MakeX11KeysAndMice() { return std::make_unique<XInputSource>(); }

// The backend rows of the system's source, in the order they are tried; the first available of
// each table serves. A backend whose open fails (no display) serves nothing, and registering
// keyboards or mice with a window then fails.
constexpr std::array<KeysAndMiceRow, 1> KeysAndMiceRows = {{
    {"x11", Always, MakeX11KeysAndMice},
}};
constexpr std::array<PadSourceRow, 1> PadRows = {{
    {"hidraw", Always, MakeHidrawPads},
}};
static_assert(KeysAndMiceRows.back().available == Always && PadRows.back().available == Always,
              "the last row of each table always serves");

// The result is a reference into the table passed in, which must therefore outlive it and must not
// be empty. The last row is the answer even when its own check says no.
template <class Rows>
auto FirstAvailable(const Rows& rows) -> decltype(rows.back())
{
    for (const auto& row : rows)
        if (row.available())
            return row;
    return rows.back();
}

// The process's source unless a test installs its own with SetSource.
Source& ChosenSource()
{
    // Built at the first call, which Current makes only while nothing is installed: a test that
    // installs its source first does not construct the system's.
    static SystemSource source;
    return source;
}

// Goes through memcpy because an offset in a byte buffer need not be aligned for T. The caller
// sizes the buffer: offset + sizeof(T) must lie within it.
template <class T>
void Put(std::vector<U08>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Starts zero-filled, so the header's wParam and every field not set later read as 0. The size
// must cover at least the 16-byte header.
std::vector<U08> Record(U32 type, U32 device, std::size_t size)
{
    std::vector<U08> bytes(size);
    Put(bytes, offsetof(RecordHeader, type), type);
    Put(bytes, offsetof(RecordHeader, size), U32(size));
    Put(bytes, offsetof(RecordHeader, device), device);
    return bytes;
}

// Without regard to ASCII case, as registry keys and value names match.
BIT SameText(std::string_view a, std::string_view b)
{
    // Folds A to Z by arithmetic, not by locale, so the result is the same under every setting;
    // other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Keyboard table by evdev key code: virtual key, make code, flags. Keys of the numeric pad that
// change with Num Lock have their Num Lock form here and their navigation form below.
struct KeyRow
{
    U08 virtualKey;
    U08 makeCode;
    U16 flags;
};
// One more than the highest code set below: the last function key is at 183 + 11 = 194.
constexpr std::size_t KeyRows = 195;

// Evaluated at compile time. Rows that are not set stay all zero, and a virtual key of 0 is how
// EvdevKey knows a code it cannot translate.
constexpr std::array<KeyRow, KeyRows> MakeKeyTable()
{
    std::array<KeyRow, KeyRows> t{};
    const auto set = [&](std::size_t code, U08 vk, U08 make, U16 flags = 0) { t[code] = {vk, make, flags}; };
    // Codes 1..88 are the scan codes of the main block.
    constexpr U08 Main[89] = {
        0,    0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xBD, 0xBB, 0x08, 0x09, // 0-15
        'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0x11, 'A',  'S',  // 16-31
        'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0x10, 0xDC, 'Z',  'X',  'C',  'V',  // 32-47
        'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0x10, 0x6A, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74, // 48-63
        0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x67, 0x68, 0x69, 0x6D, 0x64, 0x65, 0x66, 0x6B, 0x61, // 64-79
        0x62, 0x63, 0x60, 0x6E, 0,    0,    0xE2, 0x7A, 0x7B};                                         // 80-88
    // Here the make code is the evdev code itself: code 30 gets 'A' and make code 30 (0x1E). Zero
    // entries are skipped, so their rows keep the no-key mark.
    for (std::size_t code = 1; code < 89; ++code)
        if (Main[code])
            set(code, Main[code], U08(code));
    set(96, 0x0D, 0x1C, KeyE0);  // numeric-pad Enter
    set(97, 0x11, 0x1D, KeyE0);  // right Ctrl
    set(98, 0x6F, 0x35, KeyE0);  // numeric-pad divide
    set(99, 0x2C, 0x37, KeyE0);  // Print Screen
    set(100, 0x12, 0x38, KeyE0); // right Alt
    set(102, 0x24, 0x47, KeyE0); // Home
    set(103, 0x26, 0x48, KeyE0); // Up
    set(104, 0x21, 0x49, KeyE0); // Page Up
    set(105, 0x25, 0x4B, KeyE0); // Left
    set(106, 0x27, 0x4D, KeyE0); // Right
    set(107, 0x23, 0x4F, KeyE0); // End
    set(108, 0x28, 0x50, KeyE0); // Down
    set(109, 0x22, 0x51, KeyE0); // Page Down
    set(110, 0x2D, 0x52, KeyE0); // Insert
    set(111, 0x2E, 0x53, KeyE0); // Delete
    set(119, 0x13, 0x1D, KeyE1); // Pause
    set(125, 0x5B, 0x5B, KeyE0); // left Windows
    set(126, 0x5C, 0x5C, KeyE0); // right Windows
    set(127, 0x5D, 0x5D, KeyE0); // Applications
    // Listed because they do not run on evenly: the last one jumps from 0x6E to 0x76, while the
    // virtual keys simply count up from 0x7C.
    constexpr U08 FunctionMakes[12] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
    for (std::size_t i = 0; i < 12; ++i)
        set(183 + i, U08(0x7C + i), FunctionMakes[i]); // F13..F24
    return t;
}
constexpr std::array<KeyRow, KeyRows> KeyTable = MakeKeyTable();
// Samples from separate parts of the table: an entry missing or added before code 30 would move
// 'A', and the last function key, 0x7C + 11 = 0x87, must land on the final row.
static_assert(KeyTable.size() == KeyRows && KeyTable[30].virtualKey == 'A' && KeyTable[54].makeCode == 0x36 &&
              KeyTable[194].virtualKey == 0x87);

// The numeric pad with Num Lock off: navigation keys without the E0 prefix.
struct PadRow
{
    U08 code;
    U08 virtualKey;
};
constexpr std::array<PadRow, 11> NumLockOff = {{{71, 0x24}, {72, 0x26}, {73, 0x21}, {75, 0x25}, {76, 0x0C}, {77, 0x27},
                                                {79, 0x23}, {80, 0x28}, {81, 0x22}, {82, 0x2D}, {83, 0x2E}}};
static_assert(NumLockOff.size() == 11);
} // namespace

Source& Current() { return Installed ? *Installed : ChosenSource(); }

void SetSource(Source* source) { Installed = source; }

// Cuts at the last '#', drops the first four characters and turns each remaining '#' into '\':
// "\\?\HID#VID_01A2&PID_0003#1-2#{linux}" gives "HID\VID_01A2&PID_0003\1-2". The length is tested
// after the cut, so a name with fewer than four characters before its last '#' also gives an empty
// path.
std::string InstancePath(const std::string& name)
{
    std::string path = name;
    const std::size_t hash = path.rfind('#');
    if (hash != std::string::npos)
        path.resize(hash);
    if (path.size() < 4)
        return {};
    path.erase(0, 4);
    std::replace(path.begin(), path.end(), '#', '\\');
    return path;
}

KeyboardRecord KeyRecordOf(U32 device, U16 virtualKey, U16 makeCode, U16 flags, U32 message)
{
    KeyboardRecord r{};
    r.header = {TypeKeyboard, U32(sizeof r), device, 0};
    r.keyboard.makeCode = makeCode;
    r.keyboard.flags = flags;
    r.keyboard.virtualKey = virtualKey;
    r.keyboard.message = message;
    return r;
}

// The wheel rotation is stored as its 16-bit pattern: -120 becomes 0xFF88, and a reader must cast
// it back to a signed 16-bit value.
MouseRecord MouseRecordOf(U32 device, U16 buttonFlags, std::int16_t buttonData, S32 lastX, S32 lastY, BIT absolute)
{
    MouseRecord r{};
    r.header = {TypeMouse, U32(sizeof r), device, 0};
    r.mouse.flags = absolute ? MouseAbsolute : 0;
    r.mouse.buttonFlags = buttonFlags;
    r.mouse.buttonData = U16(buttonData);
    r.mouse.lastX = lastX;
    r.mouse.lastY = lastY;
    return r;
}

// Copies the object's memory as it is, so T must be a plain record of fixed layout, without
// pointers or owned data.
template <class T>
std::vector<U08> BytesOf(const T& record)
{
    const U08* p = reinterpret_cast<const U08*>(&record);
    return {p, p + sizeof record};
}

// Releasing an extended key gives flags KeyE0 | KeyBreak = 0x0003 with KeyUpMessage. The
// system-key messages are not chosen here; KeyRecordOf takes the message from its caller.
std::vector<U08> MakeKeyRecord(U32 device, U16 virtualKey, U16 makeCode, BIT extended, BIT down)
{
    return BytesOf(KeyRecordOf(device, virtualKey, makeCode, U16((extended ? KeyE0 : 0) | (down ? 0 : KeyBreak)),
                               down ? KeyDownMessage : KeyUpMessage));
}

std::vector<U08> MakeMouseRecord(U32 device, U16 buttonFlags, std::int16_t buttonData, S32 lastX, S32 lastY, BIT absolute)
{
    return BytesOf(MouseRecordOf(device, buttonFlags, buttonData, lastX, lastY, absolute));
}

// Holds exactly one report: 8 report bytes make a record of 24 + 8 = 32. With size 0 the report
// pointer is not read and may be null.
std::vector<U08> MakeHidRecord(U32 device, const U08* report, U32 size)
{
    std::vector<U08> bytes = Record(TypeHid, device, HidDataOffset + std::size_t(size));
    Put(bytes, offsetof(HidRecordHeader, hid) + offsetof(HidBody, sizeHid), size);
    Put(bytes, offsetof(HidRecordHeader, hid) + offsetof(HidBody, count), U32(1));
    if (size)
        std::memcpy(bytes.data() + HidDataOffset, report, size);
    return bytes;
}

// The two-step read shared by records and device facts. A null buffer is a size query; a buffer
// that is too small gives Failed and leaves `size` as it was, so the caller must query again to
// learn the needed length. Empty data copies nothing and returns 0, the same number a size query
// returns.
U32 CopyOut(const void* data, U32 length, void* buffer, U32& size)
{
    if (!buffer) {
        size = length;
        return 0;
    }
    if (size < length)
        return Failed;
    if (length)
        std::memcpy(buffer, data, length);
    return length;
}

// Records ------------------------------------------------------------------------------------

RecordQueue::Record& RecordQueue::Add_(U32 size)
{
    // Bounds the memory used when no one reads: the oldest record gives way. Its posted message
    // stays in the queue, and GetData then answers Failed for that number.
    if (records_.size() >= MaxWaiting)
        records_.pop_front();
    Record& r = records_.emplace_back();
    r.number = next_++;
    r.size = size;
    // Short records live in the fixed array inside the record; only longer ones need a heap block.
    // Data() must be used to reach the bytes in either case.
    if (size > r.small.size())
        r.large.resize(size);
    return r;
}

S64 RecordQueue::Push(const void* bytes, U32 size)
{
    Record& r = Add_(size);
    if (size)
        std::memcpy(r.Data(), bytes, size);
    // Posted after the bytes are in place; the message carries the number by which GetData finds
    // the record.
    PlatWindow::Post(PlatMsg::Input, 0, r.number);
    return r.number;
}

// Same layout as MakeHidRecord, but header and report are written straight into the queued record,
// with no temporary vector for each report.
S64 RecordQueue::PushHid(U32 device, const U08* report, U32 size)
{
    Record& r = Add_(HidDataOffset + size);
    HidRecordHeader header{{TypeHid, HidDataOffset + size, device, 0}, {size, 1}};
    std::memcpy(r.Data(), &header, sizeof header);
    if (size)
        std::memcpy(r.Data() + HidDataOffset, report, size);
    PlatWindow::Post(PlatMsg::Input, 0, r.number);
    return r.number;
}

U32 RecordQueue::GetData(S64 record, void* buffer, U32& size)
{
    // Numbers grow along the queue. The pump reads the oldest record nearly always: it is tried
    // first, as a search of the deque costs more than the copy.
    const auto found = !records_.empty() && records_.front().number >= record
                           ? records_.begin()
                           : std::lower_bound(records_.begin(), records_.end(), record,
                                              [](const Record& r, S64 n) { return r.number < n; });
    // Either search can stop at a newer record when the wanted one was dropped or already read, so
    // the number is compared once more.
    if (found == records_.end() || found->number != record)
        return Failed;
    // A size query or a failed copy leaves the record waiting, so the caller can come back with a
    // large enough buffer.
    const U32 result = CopyOut(found->Data(), found->size, buffer, size);
    // Once a record has been read, it and every older one are done with.
    if (buffer && result != Failed)
        records_.erase(records_.begin(), found + 1);
    return result;
}

// Devices ------------------------------------------------------------------------------------

U32 DeviceTable::next_ = 0x10000;

// Overwrites whatever handle the caller filled in. The counter is shared by every table of the
// process, and on overflow it restarts at 0x10000, so 0 stays free for input made without a
// device.
U32 DeviceTable::Add(DeviceRecord device, BIT announce)
{
    device.handle = next_++;
    if (next_ == 0)
        next_ = 0x10000;
    const U32 handle = device.handle;
    devices_.push_back(std::move(device));
    if (announce)
        PlatWindow::Post(PlatMsg::DeviceChange, DeviceArrival);
    return handle;
}

// An unknown handle changes nothing and is not announced, so a second removal of the same device
// posts no message.
void DeviceTable::Remove(U32 handle, BIT announce)
{
    const std::size_t removed = std::erase_if(devices_, [&](const DeviceRecord& d) { return d.handle == handle; });
    if (announce && removed)
        PlatWindow::Post(PlatMsg::DeviceChange, DeviceRemoveComplete);
}

// The pointer leads into the vector: use it before the next Add, Remove or Clear, which may move
// or destroy the record.
const DeviceRecord* DeviceTable::Find(U32 handle) const
{
    const auto found = std::find_if(devices_.begin(), devices_.end(), [&](const DeviceRecord& d) { return d.handle == handle; });
    return found == devices_.end() ? nullptr : &*found;
}

void DeviceTable::List(std::vector<DeviceEntry>& devices) const
{
    devices.clear();
    for (const DeviceRecord& d : devices_)
        devices.push_back({d.handle, d.type});
}

U32 DeviceTable::Info(U32 handle, InfoKind kind, void* buffer, U32& size) const
{
    const DeviceRecord* device = Find(handle);
    if (!device)
        return Failed;
    if (kind == InfoKind::Name)
        return CopyOut(device->name.data(), U32(device->name.size()), buffer, size);
    // Any kind other than Name ends here. A device without a report description has an empty
    // vector, so the answer is length 0, not Failed.
    return CopyOut(device->preparsed.data(), U32(device->preparsed.size()), buffer, size);
}

// The first device whose path matches decides: an unknown value name fails at once, without a look
// at later devices. `text` is written only on success.
BIT DeviceTable::Text(const std::string& instancePath, const std::string& valueName, std::string& text) const
{
    for (const DeviceRecord& d : devices_) {
        if (!SameText(InstancePath(d.name), instancePath))
            continue;
        if (SameText(valueName, "DeviceDesc"))
            text = d.description;
        else if (SameText(valueName, "Mfg"))
            text = d.manufacturer;
        else
            return false;
        return true;
    }
    return false;
}

// Depends on nothing but its arguments, so the same device in the same port is named alike in
// every run. An empty port becomes "0".
std::string SyntheticName(U32 type, U32 vendor, U32 product, const std::string& port)
{
    constexpr char Hex[] = "0123456789ABCDEF";
    const auto hex4 = [&](U32 v) {
        std::string s(4, '0');
        // Fills the digits from the right: 0x1A2 gives '2', 'A', '1' and leaves a leading '0',
        // "01A2".
        for (int i = 3; i >= 0; --i, v >>= 4)
            s[std::size_t(i)] = Hex[v & 15];
        return s;
    };
    std::string clean = port.empty() ? std::string("0") : port;
    // A '#' in the port would add a separator to the name and shift the parts that InstancePath
    // works on, so it becomes '_' like every other character outside the kept set: "usb-1/input0"
    // gives "usb-1_input0".
    for (char& c : clean) {
        const BIT keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == ':' || c == '-' || c == '_';
        if (!keep)
            c = '_';
    }
    const char* kind = type == TypeKeyboard ? "&KBD" : type == TypeMouse ? "&MOU" : "";
    return "\\\\?\\HID#VID_" + hex4(vendor & 0xFFFF) + "&PID_" + hex4(product & 0xFFFF) + kind + "#" + clean + "#{linux}";
}

// False for codes beyond the table and for rows without a virtual key; `key` is then untouched.
BIT EvdevKey(U32 code, BIT numLock, KeyInfo& key)
{
    if (code >= KeyRows || KeyTable[code].virtualKey == 0)
        return false;
    const KeyRow& row = KeyTable[code];
    key = {row.virtualKey, row.makeCode, row.flags};
    // Only the virtual key changes: code 71 gives 0x67 with Num Lock and 0x24 without, both with
    // make code 0x47 and no flags. The separate Home key, code 102, shares 0x24 and 0x47 but
    // carries KeyE0, which tells the two apart.
    if (!numLock)
        for (const PadRow& pad : NumLockOff)
            if (pad.code == code)
                key.virtualKey = pad.virtualKey;
    return true;
}

// The system's source ------------------------------------------------------------------------

SystemSource::SystemSource(std::string devFolder)
    : keysAndMice_(FirstAvailable(KeysAndMiceRows).create()), pads_(FirstAvailable(PadRows).create(devFolder))
{
}

// Closes while the device table and queue still exist, since both backends are handed the table as
// they close.
SystemSource::~SystemSource() { Close(); }

// Classes outside usage page 1 are skipped without an error. When keyboards and mice cannot be
// opened the call fails before the pads start, though a wish for pads is already noted.
BIT SystemSource::Register(const Registration* classes, U32 count, U64 window)
{
    BIT keysOrMice = false;
    for (U32 i = 0; i < count; ++i) {
        if (classes[i].usagePage != 1)
            continue;
        keysOrMice |= classes[i].usage == 6 || classes[i].usage == 2;
        // Kept from call to call until Close: a later registration of keyboards alone still starts
        // the pads.
        wantPads_ |= classes[i].usage == 4 || classes[i].usage == 5;
    }
    // Without a window (no display) only pads are served.
    if (keysOrMice && window != 0 && !keysAndMice_->Open(window, devices_))
        return false;
    if (wantPads_)
        pads_->Start(devices_);
    return true;
}

// Only the pad backend is asked to watch; the window is not used.
BIT SystemSource::RegisterNotification(U64) { return pads_->Watch(); }

// The backends go first because they are given the device table; only then are the waiting records
// and the devices dropped. Clearing wantPads_ lets a later Register begin afresh.
void SystemSource::Close()
{
    keysAndMice_->Close(devices_);
    pads_->Close(devices_);
    wantPads_ = false;
    records_.Clear();
    devices_.Clear();
}

// Keyboards and mice are gathered before pads, so within one pump their records get the lower
// numbers whatever the real order of the events was.
void SystemSource::Pump()
{
    keysAndMice_->Pump(devices_, records_);
    pads_->Pump(devices_, records_);
}

// The sync must come first: it brings in what the devices had already sent, which Pump then
// gathers. Only the keyboard and mouse backend needs it.
void SystemSource::PumpAll()
{
    keysAndMice_->Sync();
    Pump();
}

U32 SystemSource::GetData(S64 record, void* buffer, U32& size) { return records_.GetData(record, buffer, size); }

void SystemSource::ListDevices(std::vector<DeviceEntry>& devices) { devices_.List(devices); }

U32 SystemSource::DeviceInfo(U32 handle, InfoKind kind, void* buffer, U32& size)
{
    return devices_.Info(handle, kind, buffer, size);
}

BIT SystemSource::DeviceText(const std::string& instancePath, const std::string& valueName, std::string& text)
{
    return devices_.Text(instancePath, valueName, text);
}

// Comes from the keyboard and mouse backend, so it has no connection to the pads.
void SystemSource::CursorPos(S32& x, S32& y) { keysAndMice_->CursorPos(x, y); }
} // namespace PlatRawInput
