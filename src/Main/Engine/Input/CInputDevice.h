#pragma once
// One keyboard, mouse or HID device seen through raw input: its identity, for a HID device the
// parsed report description, one key state per key code, the motion accumulators and the typed
// texts. Owned by the input manager, in its attached or its remembered list; players only refer
// to it. Never copied or moved: its key states point into it. Main thread only.

#include "Fwk/CanThrow.h"
#include "Main/Engine/Input/CKeyState.h"
#include "Platform/PlatHidParser.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CFileIO;

class CInputDevice
{
public:
    // Longest description and manufacturer text kept, in bytes.
    static constexpr U32 TextLimit = 512;

    // Detection of a device new to this run: its registry texts and, for HID devices (kind 2),
    // its report description from the raw-input source.
    CInputDevice(U32 handle, U32 id, U32 kind, const std::string& name);
    ~CInputDevice();
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;

    // A device from its record in a device map, at the image's read cursor; the cursor moves
    // past the record. Throws the image's read failure; nothing is allocated for a preparsed
    // block longer than the rest of the image.
    static can_throw_tt<std::unique_ptr<CInputDevice>> LoadFrom(CFileIO& file);
    // Writes the device's record of the device map.
    void SaveTo(CFileIO& file) const;

    // Applies one raw-input record (header and body, `size` bytes); true for activity: a key
    // press, a button change, a wheel step. The record's own type picks the branch.
    BIT ParseInput(const U08* record, U32 size);
    // The key a keyboard record reports: its code (Shift, Ctrl and Alt as their left or right
    // key), the generic code of a modifier (for other keys the code again) and whether it went
    // down. False for a record too short or reporting no key.
    struct KeyReport
    {
        U32 code;
        U32 generic;
        BIT down;
    };
    static BIT ReadKeyReport(const U08* record, U32 size, KeyReport& report);
    // The per-tick latch: codes 191 down to 0, then the wheel keys are released.
    void Update();
    void ResetStates();
    // The typed lines (with "\r\n" for each numeric-pad Enter) or the typed text; the buffer
    // returned is emptied.
    std::string TakeText(BIT lines);
    // Marks a place in the input stream (the start of a tick, a press of a mouse button): what
    // the buffers hold now was typed before it.
    void MarkEarlierText();
    // Drops from one buffer what was typed before the last mark; what came after it stays.
    void DropEarlierText(BIT lines);

    // Moves the device onto a new raw-input handle.
    void Mirror(U32 handle, U32 id);
    void SetAttached(BIT value);
    BIT IsAttached() const { return attached_; }
    BIT WasAttached() const { return wasAttached_; }
    void SetMapIndex(S32 index) { mapIndex_ = index; }
    S32 MapIndex() const { return mapIndex_; }

    U32 Handle() const { return handle_; }
    U32 Id() const { return id_; }
    U32 Kind() const { return kind_; }
    std::string Name() const { return name_; }
    std::string Description() const { return description_; }
    std::string Manufacturer() const { return manufacturer_; }
    const std::string& NameRef() const { return name_; }
    U32 LastKey() const { return lastKey_; }
    CKeyState& KeyState(U32 code) { return keys_[code]; }
    const CKeyState& KeyState(U32 code) const { return keys_[code]; }
    // The capability records our parser found, at most 14 of each kind (HID devices; 0 else).
    U32 ButtonCapCount() const;
    U32 ValueCapCount() const;

    static std::string_view KeyName(U32 code) { return ::KeyName(code); }

private:
    // The report description of a HID device, parsed once, with its two capability tables.
    struct Hid
    {
        std::vector<U08> preparsed;
        PlatHidDescription parsed;
        PlatHidCaps caps{}; // as the parser or the device map gave it
        std::array<PlatHidCap, PlatHidCapTableSize> buttonCaps{};
        std::array<PlatHidCap, PlatHidCapTableSize> valueCaps{};
        U16 buttonCount = 0; // entries of the tables in use
        U16 valueCount = 0;
        std::array<U16, 128> usages{};
    };

    CInputDevice() = default;
    void MakeKeyStates_();
    void FillCapTables_();
    BIT ParseKeyboard_(const U08* record, U32 size);
    void HoldModifier_(U32 code, U16 makeCode, BIT down);
    BIT ModifierHeld_(U32 leftCode) const;
    BIT ParseMouse_(const U08* record, U32 size);
    BIT ParseHid_(const U08* record, U32 size);
    BIT ApplyValue_(const PlatHidCap& cap, U16 usage, U32 value, U32& sliders);

    std::array<CKeyState, KeyCount> keys_;
    U32 lastKey_ = 0;
    U32 handle_ = 0;
    U32 id_ = 0;
    S32 mapIndex_ = 0;
    std::string name_;
    std::string description_;
    std::string manufacturer_;
    U32 kind_ = 0;
    BIT attached_ = false;
    BIT wasAttached_ = false;
    std::unique_ptr<Hid> hid_; // kind 2 only
    S32 rawX_ = 0;
    S32 rawY_ = 0;
    // Last values of X, Y, Z, Rx, Ry, Rz, slider 1, dial, wheel, slider 2, rudder, throttle.
    std::array<S32, 12> values_{};
    std::string typedText_;
    std::string typedLines_;
    // The lengths of the typed text and lines typed before the last mark.
    std::size_t earlierText_ = 0;
    std::size_t earlierLines_ = 0;
    // The Shift, Ctrl and Alt keys down as of the last keyboard record (code << 16 | make code),
    // which typed characters read; the key states keep their own per-tick latch.
    std::array<U32, 8> heldModifiers_{};
    U32 heldModifierCount_ = 0;
};
