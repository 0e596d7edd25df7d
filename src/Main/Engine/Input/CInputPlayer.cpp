/*
 * Answers key and button queries for one player by routing each code to the device linked in that
 * code's slot. Buttons become keys through one map, and pressed keys become buttons again through
 * the reverse map. Device states are read live through the links, while the button text and the
 * click position are kept here and filled once a tick from those states.
 */
#include "Main/Engine/Input/CInputPlayer.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Log.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInputDevice.h"

namespace
{
// The key state that serves a code for a player, or null.
CKeyState* Served(const std::array<CInputDevice*, SlotCount>& links, U32 code)
{
    // An unmapped button holds NoKey, which is outside the table, so its queries end here and get
    // the neutral value.
    if (code >= KeyCount)
        return nullptr;
    CInputDevice* device = links[KeySlotTable[code]];
    return device ? &device->KeyState(code) : nullptr;
}
} // namespace

CInputPlayer::CInputPlayer(U32 index) : index_(index)
{
    // Zero is a valid index in both maps, so empty entries need their own marker.
    buttonKey_.fill(NoKey);
    keyButton_.fill(NoButton);
}

void CInputPlayer::LinkDevice(CInputDevice* device, U32 slot)
{
    if (slot >= SlotCount)
        return;
    if (CMain::Switches().inputDevices && device)
        LogLine("    LINK DEVICE $" + IntToHexText(device->Id(), 8) + " to Player #" + IntToHexText(index_, 1));
    links_[slot] = device;
}

void CInputPlayer::UnlinkDevice(U32 slot)
{
    if (slot >= SlotCount)
        return;
    // The old device's id is logged, so this must come before the link is cleared.
    if (CMain::Switches().inputDevices && links_[slot])
        LogLine("  UNLINK DEVICE $" + IntToHexText(links_[slot]->Id(), 8) + " from Player #" + IntToHexText(index_, 1));
    links_[slot] = nullptr;
}

void CInputPlayer::SetButtonKey(U32 button, U32 key)
{
    if (button >= PadButtonCount || key >= KeyCount)
        return;
    buttonKey_[button] = key;
    // The last button set wins: after buttons 1 and 2 both take key 70, this entry is 2 and
    // AnyButton reports 2.
    keyButton_[key] = button;
}

void CInputPlayer::ClearButton(U32 button)
{
    if (button >= PadButtonCount)
        return;
    // The key is read before its entry is overwritten below.
    if (const U32 key = buttonKey_[button]; key < KeyCount)
        keyButton_[key] = NoButton;
    buttonKey_[button] = NoKey;
}

can_throw_t CInputPlayer::ReadMaps(CFileIO& file)
{
    // Any byte is accepted, even a key of 200, so code that indexes by an entry must test its
    // range first.
    for (U32& entry : buttonKey_)
        entry = U32(file.ReadUBE(1).Value());
    for (U32& entry : keyButton_)
        entry = U32(file.ReadUBE(1).Value());
    return {};
}

void CInputPlayer::WriteMaps(CFileIO& file) const
{
    for (U32 entry : buttonKey_)
        file.WriteUBE(entry & 0xFF, 1);
    for (U32 entry : keyButton_)
        file.WriteUBE(entry & 0xFF, 1);
}

S32 CInputPlayer::Key(U32 code) const
{
    const CKeyState* k = Served(links_, code);
    return k ? k->IsDown() : 0;
}

S32 CInputPlayer::KeyState(U32 code) const
{
    const CKeyState* k = Served(links_, code);
    return k ? k->State() : 0;
}

BIT CInputPlayer::KeyReleaseRead(U32 code) const
{
    const CKeyState* k = Served(links_, code);
    // A tap read whole before one latch counts too: that latch makes the key Pressed while Raw is
    // already 0.
    return k && k->Kind() == KeyKind::Digital && k->IsDown() != 0 && k->Raw() == 0;
}

S32 CInputPlayer::KeyStateEx(U32 code) const
{
    const CKeyState* k = Served(links_, code);
    return k ? k->StateEx() : 0;
}

S32 CInputPlayer::KeyTime(U32 code) const
{
    const CKeyState* k = Served(links_, code);
    // Zero would mean pressed in this tick, so an unserved key needs a different answer.
    return k ? k->HoldTime() : CKeyState::NeverPressed;
}

void CInputPlayer::ForceKeyState(U32 code, S32 state)
{
    if (CKeyState* k = Served(links_, code))
        (void)k->Force(state & 3);
}

U32 CInputPlayer::AnyKey() const
{
    for (CInputDevice* device : links_) {
        if (!device)
            continue;
        // The last key may stem from an earlier tick; the Pressed test drops it once it is held or
        // released.
        const U32 key = device->LastKey();
        if (key < KeyCount && device->KeyState(key).State() == CKeyState::Pressed)
            return key;
    }
    return NoKey;
}

U32 CInputPlayer::AnyButton() const
{
    const U32 key = AnyKey();
    if (key == NoKey)
        return NoButton;
    const U32 button = keyButton_[key];
    return button < PadButtonCount ? button : NoButton;
}

std::string CInputPlayer::KeyText(BIT lines)
{
    CInputDevice* keyboard = links_[SlotKeyboard];
    return keyboard ? keyboard->TakeText(lines) : std::string();
}

void CInputPlayer::DropEarlierKeyText(BIT lines)
{
    if (CInputDevice* keyboard = links_[SlotKeyboard])
        keyboard->DropEarlierText(lines);
}

std::string CInputPlayer::ButtonText()
{
    std::string text;
    text.swap(buttonText_);
    return text;
}

void CInputPlayer::GetPosition(S32* x, S32* y) const
{
    // With either pointer null, neither value is written.
    if (x && y) {
        *x = pointerX_;
        *y = pointerY_;
    }
}

void CInputPlayer::SetPosition(S32 x, S32 y)
{
    pointerX_ = x;
    pointerY_ = y;
}

void CInputPlayer::ResetStates()
{
    buttonText_.clear();
    for (CInputDevice* device : links_)
        if (device)
            device->ResetStates();
}

void CInputPlayer::UpdateButtonText()
{
    // AnyButton yields one button, so a tick adds at most one name, without a separator.
    if (const U32 button = AnyButton(); button != NoButton)
        buttonText_ += PadButtonNames[button];
}

void CInputPlayer::UpdatePointer()
{
    // Pressed lasts one latch, so the position stays where the press began while the button is
    // held.
    if (KeyState(Key::LeftClick) == CKeyState::Pressed || KeyState(Key::RightClick) == CKeyState::Pressed)
        SetPosition(Key(Key::CursorX), Key(Key::CursorY));
}
