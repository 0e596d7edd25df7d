// Raw-input translation: reading a record, finding or making its device, automatic linking of
// player 0's mouse and keyboard, and device capture for the input dialog.
#include "Main/Engine/Input/CInputLocal.h"

#include "Platform/PlatRawInput.h"
#include "Platform/PlatWindow.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace CInput
{
namespace
{
using Local::S;
} // namespace

S64 OnRawInput(U64, S64 lParam)
{
    ReadAndParse_(lParam);
    return 0;
}

void ReadAndParse_(S64 record)
{
    Local::State& s = S();
    // After Exit nothing is parsed and no released buffer is touched.
    if (!s.initialised || s.rawBuffer.size() < RawBufferSize)
        return;
    U32 size = 0;
    if (ReadRawInput_(s.rawBuffer.data(), record, size))
        ParseRawInput_(s.rawBuffer.data(), size);
}

BIT ReadRawInput_(U08* buffer, S64 record, U32& size)
{
    size = 0;
    U32 wanted = 0;
    if (PlatRawInput::GetData(record, nullptr, wanted) != 0 || wanted > RawBufferSize)
        return false;
    const U32 got = PlatRawInput::GetData(record, buffer, wanted);
    if (got == PlatRawInput::Failed || got == 0 || got > wanted)
        return false;
    size = got;
    return true;
}

BIT LeftClickWaitingIn(S32 left, S32 top, S32 right, S32 bottom)
{
    namespace Raw = PlatRawInput;
    Local::State& s = S();
    if (!s.initialised || s.players.empty())
        return false;
    const auto inside = [&](S32 x, S32 y) { return x >= left && x < right && y >= top && y < bottom; };
    Raw::Pump();
    S32 x = 0, y = 0;
    Raw::CursorPos(x, y);
    // Records are judged with the cursor as of the pump, as parsing them does.
    const BIT cursorIn = inside(x, y);
    const CInputPlayer& first = *s.players[0];
    S32 px = -1, py = -1;
    first.GetPosition(&px, &py);
    // A press read and held there, whose release may have been read too (it latches next tick).
    BIT armed = first.Key(::Key::LeftClick) != 0 && inside(px, py);
    BIT clicked = armed && first.KeyReleaseRead(::Key::LeftClick) && cursorIn;
    Raw::VisitWaiting([&](const U08* record, U32 size) {
        Raw::RecordHeader header;
        if (size < sizeof(Raw::MouseRecord))
            return;
        std::memcpy(&header, record, sizeof header);
        if (header.type != Raw::TypeMouse)
            return;
        U16 flags = 0;
        std::memcpy(&flags, record + offsetof(Raw::MouseRecord, mouse) + offsetof(Raw::MouseBody, buttonFlags),
                    sizeof flags);
        if (flags & Raw::MouseLeftDown)
            armed = cursorIn;
        if (flags & Raw::MouseLeftUp) {
            clicked |= armed && cursorIn;
            armed = false;
        }
    });
    return clicked;
}

BIT LeftReleaseRead()
{
    const Local::State& s = S();
    return s.initialised && !s.players.empty() && s.players[0]->KeyReleaseRead(::Key::LeftClick);
}

void ForgetInputOfABox()
{
    Local::State& s = S();
    if (!s.initialised)
        return;
    // Called as the box is answered: all that came in up to then was the box's, its answer
    // included, though the watch of the input may not have seen the last of it yet.
    PlatRawInput::PumpAll();
    // A buffer of its own: a box may come up while a record is being parsed.
    std::vector<U08> buffer(RawBufferSize);
    PlatMessage message;
    U32 size = 0;
    while (PlatWindow::PeekOnly(PlatMsg::Input, message))
        (void)ReadRawInput_(buffer.data(), message.lParam, size);
    ResetAllStates();
}

BIT CloseKeyWaiting(U32 exitKey)
{
    namespace Raw = PlatRawInput;
    Local::State& s = S();
    if (!s.initialised || s.players.empty())
        return false;
    Raw::Pump();
    const CInputDevice* keyboard = s.players[0]->LinkedDevice(SlotKeyboard);
    // Until player 0 has a keyboard, the first one that shows activity becomes its own.
    const BIT anyKeyboard = !keyboard && s.autoLink;
    const U32 key = exitKey < SysKeyCount && !s.sysKeysHeld ? s.sysKeys[exitKey] : NoKey;
    const BIT keyboardKey = key < KeyCount && KeySlotTable[key] == SlotKeyboard;
    // The exit key and the modifiers on trial: the waiting records set them as parsing would,
    // and a latch then tells what the next tick makes of them.
    constexpr U32 codes[4] = {::Key::Shift, ::Key::Ctrl, ::Key::Alt, 0};
    std::array<CKeyState, 4> trial{};
    for (U32 i = 0; i < 4; ++i) {
        const U32 code = i < 3 ? codes[i] : keyboardKey ? key : 0;
        trial[i] = keyboard ? keyboard->KeyState(code).Trial() : CKeyState();
    }
    U32 combo = s.combo;
    BIT close = false;
    Raw::VisitWaiting([&](const U08* record, U32 size) {
        CInputDevice::KeyReport report;
        if (size < sizeof(Raw::RecordHeader) || !CInputDevice::ReadKeyReport(record, size, report))
            return;
        Raw::RecordHeader header;
        std::memcpy(&header, record, sizeof header);
        if (header.device == 0)
            return;
        close |= Local::StepSystemCombo(combo, report.code, report.down);
        const CInputDevice* device = FindDevice_(header.device);
        if (!(device ? device == keyboard : anyKeyboard))
            return;
        for (U32 i = 0; i < 4; ++i)
            if (i < 3 ? report.generic == codes[i] : keyboardKey && (report.code == key || report.generic == key))
                (void)trial[i].Set(report.down ? 1 : 0);
    });
    if (close || !keyboardKey)
        return close;
    for (CKeyState& k : trial)
        k.Latch();
    // As the GUI takes it: gone down in that tick, not as a double press, with its modifiers.
    const U32 required = U32(s.sysModifiers >> (3 * exitKey)) & 7;
    BIT modifiersDown = true;
    for (U32 i = 0; i < 3; ++i)
        modifiersDown &= !((required >> i) & 1) || trial[i].IsDown() != 0;
    return modifiersDown && trial[3].StateEx() == CKeyState::Pressed;
}

CInputDevice* AdoptRememberedDevice_(const std::string& name, U32 handle)
{
    Local::State& s = S();
    for (auto it = s.remembered.begin(); it != s.remembered.end(); ++it) {
        if ((*it)->NameRef() != name)
            continue;
        CInputDevice* device = it->get();
        device->Mirror(handle, handle);
        s.attached.push_back(std::move(*it));
        s.remembered.erase(it);
        SortDevices_();
        return device;
    }
    return nullptr;
}

void ParseRawInput_(const U08* record, U32 size)
{
    Local::State& s = S();
    if (size < sizeof(PlatRawInput::RecordHeader))
        return;
    PlatRawInput::RecordHeader header;
    std::memcpy(&header, record, sizeof header);
    if (header.device == 0)
        return;

    CInputDevice* device = FindDevice_(header.device);
    if (!device) {
        const std::string name = DeviceName_(header.device);
        device = AdoptRememberedDevice_(name, header.device);
        if (!device) {
            // A device plugged in again comes with a new handle: it is found by type and name.
            const S32 index = FindDeviceIndex_(header.type, name);
            if (index >= 0) {
                device = s.attached[size_t(index)].get();
                device->SetAttached(true);
                device->Mirror(header.device, header.device);
            } else {
                s.attached.push_back(std::make_unique<CInputDevice>(header.device, header.device, header.type, name));
                device = s.attached.back().get();
                device->SetAttached(true);
            }
            SortDevices_();
        }
    }

    const BIT activity = device->ParseInput(record, size);
    const U32 kind = device->Kind();
    // A press of the left or right button can give an edit box the keyboard in this tick: what
    // the keyboards typed before it in the stream counts as typed before the click.
    if (kind == PlatRawInput::TypeMouse && size >= sizeof(PlatRawInput::MouseRecord)) {
        U16 flags = 0;
        std::memcpy(&flags,
                    record + offsetof(PlatRawInput::MouseRecord, mouse) + offsetof(PlatRawInput::MouseBody, buttonFlags),
                    sizeof flags);
        if (flags & (PlatRawInput::MouseLeftDown | PlatRawInput::MouseRightDown))
            for (const auto& other : s.attached)
                if (other->Kind() == PlatRawInput::TypeKeyboard)
                    other->MarkEarlierText();
    }
    if (s.autoLink && (kind == PlatRawInput::TypeMouse || kind == PlatRawInput::TypeKeyboard)) {
        if (!activity)
            return;
        CInputPlayer& first = *s.players[0];
        if (!first.LinkedDevice(kind))
            first.LinkDevice(device, kind);
        if (first.LinkedDevice(SlotMouse) && first.LinkedDevice(SlotKeyboard))
            s.autoLink = false;
    }
    if (!activity)
        return;
    // The dialog arms players 1..8; any other value links nothing.
    if (s.captureTarget > 0 && (s.captureFilter == 3 || U32(s.captureFilter) == kind)) {
        if (CInputPlayer* target = Local::PlayerAt(U32(s.captureTarget)); target && kind < SlotCount) {
            target->LinkDevice(device, kind);
            s.captureTarget = -1;
        }
    }
}
} // namespace CInput
