// The input manager: start-up, shut-down, the per-tick step, device changes, the system
// combinations, capture and the device lists.
#include "Main/Engine/Input/CInputLocal.h"

#include "Fwk/FilePaths.h"
#include "Fwk/Log.h"
#include "Main/Engine/Input/KeyCodes.h"
#include "Platform/PlatRawInput.h"
#include "Platform/PlatWindow.h"

#include <algorithm>

namespace CInput
{
namespace Local
{
// Least-significant-digit radix sort on the 32-bit id, four bits a pass, eight passes, moving the
// owning pointers between two sets of 16 buckets. Each pass keeps the order the previous one left,
// which makes the result ascending: 0x21 and 0x12 leave pass 0 in that order, and pass 1 puts 0x12
// first. Devices with equal ids keep their list order, or come out reversed with
// `firstPassFromBack`.
void RadixSortById(DeviceList& list, BIT firstPassFromBack)
{
    std::array<DeviceList, 16> sets[2];
    auto digit = [](const CInputDevice& d, U32 pass) { return (d.Id() >> (4 * pass)) & 15; };
    if (firstPassFromBack)
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            sets[1][digit(**it, 0)].push_back(std::move(*it));
    else
        for (auto& device : list)
            sets[1][digit(*device, 0)].push_back(std::move(device));
    list.clear();
    // Pass 0 filled sets[1], so odd passes read sets[1] and even ones sets[0]. Pass 7 is odd and
    // writes sets[0], which is why the result is gathered from there; another number of passes
    // could end in the other set.
    for (U32 pass = 1; pass < 8; ++pass) {
        auto& from = sets[pass % 2];
        auto& to = sets[1 - pass % 2];
        for (DeviceList& bucket : from) {
            for (auto& device : bucket)
                to[digit(*device, pass)].push_back(std::move(device));
            // The moved-from pointers left here are null; without the clear, the pass after next
            // would dereference them.
            bucket.clear();
        }
    }
    for (DeviceList& bucket : sets[0])
        for (auto& device : bucket)
            list.push_back(std::move(device));
}

// Destroys from the last device to the first; a plain clear would leave the order to the library.
void DestroyDevices(DeviceList& list)
{
    for (size_t i = list.size(); i-- > 0;)
        list[i].reset();
    list.clear();
}

// Binary search, so the list must be ascending by id: sort it again after adding a device or
// changing an id. The list keeps ownership of the device returned.
CInputDevice* FindById(const DeviceList& list, U32 id)
{
    // Signed, since `high` becomes -1 for an empty list or an id below the first one.
    S64 low = 0, high = S64(list.size()) - 1;
    while (low <= high) {
        const S64 middle = (low + high) / 2;
        const U32 at = list[size_t(middle)]->Id();
        if (at < id)
            low = middle + 1;
        else if (id < at)
            high = middle - 1;
        else
            return list[size_t(middle)].get();
    }
    return nullptr;
}
} // namespace Local

namespace
{
using Local::S;

// Null until SetMessageHandler_ is called; Exit leaves it set.
MessageHandler Handler = nullptr;

// Keyboard without legacy messages and with the system keys, then mouse, joystick and game pad.
constexpr PlatRawInput::Registration Classes[4] = {
    {1, 6, PlatRawInput::RegisterNoLegacy | PlatRawInput::RegisterAppKeys},
    {1, 2, 0},
    {1, 4, 0},
    {1, 5, 0},
};
static_assert((PlatRawInput::RegisterNoLegacy | PlatRawInput::RegisterAppKeys) == 0x430);

// Players go first, while the devices still exist. The raw buffer is shrunk as well, because clear
// alone keeps its capacity.
void Release()
{
    Local::State& s = S();
    for (size_t i = s.players.size(); i-- > 0;)
        s.players[i].reset();
    s.players.clear();
    Local::DestroyDevices(s.attached);
    Local::DestroyDevices(s.remembered);
    s.rawBuffer.clear();
    s.rawBuffer.shrink_to_fit();
}
} // namespace

std::string DeviceMapFileName() { return GetFileTitle(GetModuleFilePath()) + ".xdq"; }

S32 Init(U64 window)
{
    Local::State& s = S();
    s.mapFile = DeviceMapFileName();
    s.autoLink = true;
    s.window = window;
    s.rawBuffer.assign(RawBufferSize, 0);
    // On failure `initialised` stays false, which makes a later Exit do nothing, so what was begun
    // is undone here.
    if (!PlatRawInput::Register(Classes, 4, window) || !PlatRawInput::RegisterNotification(window)) {
        PlatRawInput::Close();
        s.rawBuffer.clear();
        return 1;
    }
    s.players.resize(PlayerCount);
    for (U32 i = PlayerCount; i-- > 0;)
        s.players[i] = std::make_unique<CInputPlayer>(i);
    DefaultSysKeys();
    LoadDeviceMap(s.mapFile);
    s.initialised = true;
    return 0;
}

void Exit()
{
    Local::State& s = S();
    if (!s.initialised)
        return;
    // The map has to be saved before Release empties the players and the device lists.
    SaveDeviceMap(s.mapFile);
    PlatRawInput::Close();
    Release();
    s.initialised = false;
    s.captureTarget = s.captureFilter = 0;
    s.combo = 0;
    s.sysKeysHeld = false;
}

BIT IsInitialised() { return S().initialised; }

void SetMessageHandler_(MessageHandler handler) { Handler = handler; }

void PumpRawInput_()
{
    PlatRawInput::Pump();
    PlatMessage message;
    while (PlatWindow::PeekOnly(PlatMsg::Input, message)) {
        if (Handler)
            (void)Handler(message.id, message.wParam, message.lParam);
        else
            (void)OnRawInput(message.wParam, message.lParam);
    }
}

void Update()
{
    Local::State& s = S();
    // Marked before the pump, so that text already held can be told from what this tick's input
    // adds.
    for (const auto& device : s.attached)
        device->MarkEarlierText();
    PumpRawInput_();
    for (size_t i = s.attached.size(); i-- > 0;)
        s.attached[i]->Update();
    for (size_t i = s.players.size(); i-- > 0;) {
        s.players[i]->UpdateButtonText();
        s.players[i]->UpdatePointer();
    }
}

void OnDeviceChange(U64 eventCode)
{
    using namespace PlatRawInput;
    Local::State& s = S();
    if (!s.initialised)
        return;
    // Any other event leaves the attached flags as they are.
    if (eventCode != DeviceArrival && eventCode != DeviceQueryRemove && eventCode != DeviceRemovePending &&
        eventCode != DeviceRemoveComplete && eventCode != DeviceNodesChanged)
        return;
    std::vector<DeviceEntry> present;
    ListDevices(present);
    // Devices that are gone stay in the list with their links; one that comes back under a new
    // handle is found again by its name.
    for (auto& device : s.attached)
        device->SetAttached(false);
    // A present device whose handle is not in the list is passed over; none is created here.
    for (const DeviceEntry& entry : present)
        if (CInputDevice* device = FindDevice_(entry.handle))
            device->SetAttached(true);
}

void SetEnabled(BIT enabled) { S().enabled = enabled; }
BIT IsEnabled() { return S().enabled; }

void ResetAllStates()
{
    Local::State& s = S();
    for (size_t i = s.players.size(); i-- > 0;)
        s.players[i]->ResetStates();
}

// Keeps the held keys in `word`: bit 0 Ctrl, 1 Alt, 2 Delete, 3 Windows, 4 L, 5 F4. True only for
// the F4 press that asks for a close.
BIT Local::StepSystemCombo(U32& word, U32 code, BIT down)
{
    U32 bit;
    // Alt+F4 that reached the program (no window manager took it) is the window's close
    // command, as the system's default window procedure makes of it; a repeat is no new one.
    if (code == Key::F4) {
        // Tested before F4's own bit is set. With Alt held `word` is 2, so the first F4 press
        // returns true and leaves 0x22; a repeat finds 0x20 set and returns false until F4 is
        // released.
        const BIT close = down && (word & 2) && !(word & 0x20);
        word = down ? word | 0x20 : word & ~0x20u;
        return close;
    }
    switch (code) {
    case 85: bit = 4; break; // L
    case 44: case 48: case 49: bit = 3; break; // Windows keys
    case 59: bit = 2; break; // Delete
    case 46: case 52: case 53: bit = 0; break; // Ctrl
    case 47: case 54: case 55: bit = 1; break; // Alt
    default: return false;
    }
    word = down ? word | (1u << bit) : word & ~(1u << bit);
    return false;
}

void TrackSystemCombo(U32 code, BIT down)
{
    if (Local::StepSystemCombo(S().combo, code, down))
        PlatWindow::Post(PlatMsg::SysCommand, U64(PlatSysCommand::Close));
}

BIT TakeSystemCombo()
{
    U32& word = S().combo;
    // 7 is Ctrl, Alt and Delete together (1 + 2 + 4); 0x18 is Windows and L (8 + 16). Zeroing the
    // whole word keeps one combination from being reported twice.
    if ((word & 7) == 7 || (word & 0x18) == 0x18) {
        word = 0;
        return true;
    }
    return false;
}

void SetCaptureTarget(S32 player, S32 filter)
{
    S().captureTarget = player;
    S().captureFilter = filter;
}

// Only -1 counts as idle; the 0 set by ClearCaptureTarget and Exit does not.
BIT IsCaptureIdle() { return S().captureTarget == -1; }

void ClearCaptureTarget() { S().captureTarget = S().captureFilter = 0; }

S32 CaptureTarget() { return S().captureTarget; }

// Only the low two bits of `state` are passed on; without a player 0 nothing happens.
S32 FirstPlayerKey(U32 code, S32 state)
{
    if (CInputPlayer* p = Local::PlayerAt(0))
        p->ForceKeyState(code, state & 3);
    return 0;
}

// Every system key is emptied before the defaults are assigned, so earlier assignments do not
// survive. Keys 4 and 5 share code 56 and differ only in their modifiers.
void DefaultSysKeys()
{
    Local::State& s = S();
    s.sysKeys.fill(255);
    s.sysModifiers = 0;
    SetSysKey(1, 26, 0); // F11: full screen
    SetSysKey(4, 56, 4); // Alt+Print Screen
    SetSysKey(5, 56, 0); // Print Screen
}

CInputDevice* FindDevice_(U32 handle) { return Local::FindById(S().attached, handle); }
CInputDevice* FindRememberedDevice_(U32 id) { return Local::FindById(S().remembered, id); }
void SortDevices_() { Local::RadixSortById(S().attached, false); }
void SortRememberedDevices_() { Local::RadixSortById(S().remembered, true); }

// The list is ordered by id, not name, hence the linear scan; the last match wins. The index holds
// only until the list is next sorted or changed.
S32 FindDeviceIndex_(U32 type, const std::string& name)
{
    const Local::DeviceList& list = S().attached;
    for (size_t i = list.size(); i-- > 0;)
        if (list[i]->Kind() == type && list[i]->NameRef() == name)
            return S32(i);
    return -1;
}

// Asks for the length first, then for the name; a failure of either call gives an empty text.
std::string DeviceName_(U32 handle)
{
    using namespace PlatRawInput;
    U32 length = 0;
    if (DeviceInfo(handle, InfoKind::Name, nullptr, length) != 0 || length == 0)
        return {};
    std::string name(size_t(length) + 1, '\0');
    U32 room = length + 1;
    const U32 got = DeviceInfo(handle, InfoKind::Name, name.data(), room);
    if (got == 0 || got == Failed)
        return {};
    // The count may include the terminator: with length 5 and 6 copied, the name is cut back to 5.
    name.resize(std::min<size_t>(got, length));
    if (const size_t nul = name.find('\0'); nul != std::string::npos)
        name.resize(nul);
    return name;
}

U32 AttachedCount() { return U32(S().attached.size()); }
CInputDevice* AttachedDevice(U32 i) { return i < S().attached.size() ? S().attached[i].get() : nullptr; }
U32 RememberedCount() { return U32(S().remembered.size()); }
CInputDevice* RememberedDevice(U32 i) { return i < S().remembered.size() ? S().remembered[i].get() : nullptr; }
CInputPlayer* Player(U32 index) { return Local::PlayerAt(index); }
BIT IsAutoLinking() { return S().autoLink; }
} // namespace CInput
