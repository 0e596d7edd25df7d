#pragma once
// One of the nine input players: three device links (mouse, keyboard, pad), the two maps between
// its 32 pad buttons and the key codes, the pointer taken at clicks and the text of the buttons
// pressed. Made and owned by the input manager; the linked devices belong to the manager too.
// Main thread only.

#include "Fwk/CanThrow.h"
#include "Main/Engine/Input/KeyCodes.h"

#include <array>
#include <string>

class CFileIO;
class CInputDevice;

class CInputPlayer
{
public:
    explicit CInputPlayer(U32 index);
    CInputPlayer(const CInputPlayer&) = delete;
    CInputPlayer& operator=(const CInputPlayer&) = delete;

    U32 Index() const { return index_; }

    // Links (slot 0..2). The device stays the manager's; the player only refers to it.
    void LinkDevice(CInputDevice* device, U32 slot);
    void UnlinkDevice(U32 slot);
    CInputDevice* LinkedDevice(U32 slot) const { return slot < SlotCount ? links_[slot] : nullptr; }

    // Maps. A key may stay listed for two buttons: setting one button does not clear the other.
    void SetButtonKey(U32 button, U32 key);
    void ClearButton(U32 button);
    U32 ButtonKey(U32 button) const { return button < PadButtonCount ? buttonKey_[button] : NoKey; }
    U32 KeyButton(U32 key) const { return key < KeyCount ? keyButton_[key] : NoButton; }
    // 32 button-to-key bytes, then 192 key-to-button bytes; values are stored as read, each at
    // once, so a failure leaves the entries before it replaced.
    can_throw_t ReadMaps(CFileIO& file);
    void WriteMaps(CFileIO& file) const;

    // Key queries through the device in the code's slot; neutral values when unserved.
    S32 Key(U32 code) const;
    S32 KeyState(U32 code) const;
    // Down as latched while its device has delivered the release since: the next tick's latch
    // makes the key released.
    BIT KeyReleaseRead(U32 code) const;
    S32 KeyStateEx(U32 code) const;
    S32 KeyTime(U32 code) const;
    void ForceKeyState(U32 code, S32 state);
    S32 Button(U32 button) const { return Key(ButtonKey(button)); }
    S32 ButtonState(U32 button) const { return KeyState(ButtonKey(button)); }
    S32 ButtonStateEx(U32 button) const { return KeyStateEx(ButtonKey(button)); }
    S32 ButtonTime(U32 button) const { return KeyTime(ButtonKey(button)); }
    // The key pressed this tick on the first linked device, slots 0, 1, 2 in order; NoKey else.
    U32 AnyKey() const;
    U32 AnyButton() const;

    // The keyboard's typed lines or typed text, emptied by the call.
    std::string KeyText(BIT lines);
    // Drops what the keyboard typed before this tick (or before its last press of a mouse button)
    // from the buffer KeyText reads.
    void DropEarlierKeyText(BIT lines);
    // The short names of the buttons pressed since the last call, emptied by the call.
    std::string ButtonText();
    void GetPosition(S32* x, S32* y) const;
    void SetPosition(S32 x, S32 y);
    // Empties the button text and resets every linked device's key states and texts.
    void ResetStates();

    static std::string_view ButtonName(U32 button) { return PadButtonName(button); }

    // Per tick, after every device latched.
    void UpdateButtonText();
    void UpdatePointer();

private:
    U32 index_;
    std::string buttonText_;
    std::array<U32, PadButtonCount> buttonKey_;
    std::array<U32, KeyCount> keyButton_;
    std::array<CInputDevice*, SlotCount> links_{};
    S32 pointerX_ = -1;
    S32 pointerY_ = -1;
};
