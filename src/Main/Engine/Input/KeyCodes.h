#pragma once
// The 192 input key codes: their names, kinds and device slots, the pad buttons' names and the
// two character tables of typed text. Constant data, usable from any thread.

#include "Main/Types/QTypes.h"

#include <array>
#include <string_view>

// A key code 0..191; NoKey wherever a code is stored and none is meant.
using KeyCode = U32;
inline constexpr U32 KeyCount = 192;
inline constexpr U32 NoKey = 255;
inline constexpr U32 PadButtonCount = 32;
inline constexpr U32 NoButton = 255;

// Key codes the input layer names.
namespace Key
{
inline constexpr KeyCode LeftClick = 1, RightClick = 2, WheelMinus = 6, WheelPlus = 7, Enter = 8;
inline constexpr KeyCode F4 = 19, Windows = 44, Shift = 45, Ctrl = 46, Alt = 47;
inline constexpr KeyCode LeftShift = 50, RightShift = 51, LeftCtrl = 52, RightCtrl = 53, LeftAlt = 54, RightAlt = 55;
inline constexpr KeyCode FirstText = 64, NumEnter = 127;
inline constexpr KeyCode CursorX = 128, CursorY = 129, RawMouseX = 130, RawMouseY = 131;
inline constexpr KeyCode AxisX = 132, Slider1 = 138, Dial = 139, Wheel = 140, Slider2 = 141, Rudder = 142, Throttle = 143;
inline constexpr KeyCode AxisHalves = 144, PadLeft = 156, PadRight = 157, PadUp = 158, PadDown = 159;
inline constexpr KeyCode Button0 = 160;
} // namespace Key

// How a key state reads its raw value.
enum class KeyKind : U32
{
    Digital = 0,  // 0 up, anything else down; edge states
    Signed = 1,   // -32768..32767
    Unsigned = 2, // 0..65535
    Position = 3, // any 32-bit value; -1 before the first latch
};

constexpr KeyKind KindOfKey(KeyCode code)
{
    if (code >= 128 && code <= 131)
        return KeyKind::Position;
    if ((code >= 132 && code <= 137) || code == 142)
        return KeyKind::Signed;
    if ((code >= 138 && code <= 141) || code == 143)
        return KeyKind::Unsigned;
    return KeyKind::Digital;
}

// A player's three device links; the number equals the raw-input type of the device there.
enum DeviceSlot : U32
{
    SlotMouse = 0,
    SlotKeyboard = 1,
    SlotPad = 2,
};
inline constexpr U32 SlotCount = 3;

// The slot through which a player reads each key code.
inline constexpr std::array<U32, KeyCount> KeySlotTable = [] {
    std::array<U32, KeyCount> t{};
    for (U32 c = 0; c < KeyCount; ++c)
        t[c] = (c >= 1 && c <= 7) || (c >= 128 && c <= 131) ? SlotMouse : c <= 127 ? SlotKeyboard : SlotPad;
    return t;
}();

inline constexpr std::array<std::string_view, KeyCount> KeyNames = {
    "Any Key", "Left Click", "Right Click", "Middle Click", "4th Click", "5th Click", "Scroll Minus",
    "Scroll Plus", "Enter", "Left", "Right", "Up", "Down", "TAB Key", "Escape Key", "Menu/Cmd. Key",
    "F1 Key", "F2 Key", "F3 Key", "F4 Key", "F5 Key", "F6 Key", "F7 Key", "F8 Key", "F9 Key", "F10 Key",
    "F11 Key", "F12 Key", "F13 Key", "F14 Key", "F15 Key", "F16 Key", "F17 Key", "F18 Key", "F19 Key",
    "F20 Key", "F21 Key", "F22 Key", "F23 Key", "F24 Key", "Pause/Break", "Scroll Lock", "Num Lock",
    "Caps Lock", "Windows Key", "Shift", "Ctrl", "Alt", "Left WinKey", "Right WinKey", "Left Shift",
    "Right Shift", "Left Ctrl", "Right Ctrl", "Left Alt", "Right Alt", "Print Screen", "Backspace",
    "Insert", "Delete", "Home", "End", "Page Up", "Page Dn", "0 Key", "1 Key", "2 Key", "3 Key", "4 Key",
    "5 Key", "6 Key", "7 Key", "8 Key", "9 Key", "A Key", "B Key", "C Key", "D Key", "E Key", "F Key",
    "G Key", "H Key", "I Key", "J Key", "K Key", "L Key", "M Key", "N Key", "O Key", "P Key", "Q Key",
    "R Key", "S Key", "T Key", "U Key", "V Key", "W Key", "X Key", "Y Key", "Z Key", "Spacebar",
    "Grave Key", "- Key", "= Key", ", Key", ". Key", "/ Key", "; Key", "' Key", "[ Key", "] Key",
    "\\ Key", "NUM 0", "NUM 1", "NUM 2", "NUM 3", "NUM 4", "NUM 5", "NUM 6", "NUM 7", "NUM 8", "NUM 9",
    "NUM ADD", "NUM SUBTRACT", "NUM MULTIPLY", "NUM DIVIDE", "NUM DECPOINT", "NUM ENTER",
    "Gbl. Cursor X", "Gbl. Cursor Y", "Raw Mouse X", "Raw Mouse Y", "X Axis", "Y Axis", "Z Axis",
    "Rx Axis", "Ry Axis", "Rz Axis", "Slider 1", "Dial", "Wheel", "Slider 2", "Rudder", "Throttle",
    "X- Axis State", "X+ Axis State", "Y- Axis State", "Y+ Axis State", "Z- Axis State",
    "Z+ Axis State", "Rx- Axis State", "Rx+ Axis State", "Ry- Axis State", "Ry+ Axis State",
    "Rz- Axis State", "Rz+ Axis State", "D-Pad Left", "D-Pad Right", "D-Pad Up", "D-Pad Down",
    "Button 0", "Button 1", "Button 2", "Button 3", "Button 4", "Button 5", "Button 6", "Button 7",
    "Button 8", "Button 9", "Button 10", "Button 11", "Button 12", "Button 13", "Button 14",
    "Button 15", "Button 16", "Button 17", "Button 18", "Button 19", "Button 20", "Button 21",
    "Button 22", "Button 23", "Button 24", "Button 25", "Button 26", "Button 27", "Button 28",
    "Button 29", "Button 30", "Button 31",
};
static_assert(KeyNames.size() == KeyCount && KeyNames[191] == "Button 31");

inline constexpr std::array<std::string_view, PadButtonCount> PadButtonLongNames = {
    "Start", "Select", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "A", "B",
    "X", "Y", "L", "R", "L2", "R2", "C-Up", "C-Down",
    "C-Left", "C-Right", "C", "Z", "ZL", "ZR", "1", "2",
    "+", "-", "Home", "Cross", "Circle", "Triangle", "Square", "POWER",
};
static_assert(PadButtonLongNames.size() == PadButtonCount);

inline constexpr std::array<std::string_view, PadButtonCount> PadButtonNames = {
    "$ST", "$SL", "$u", "$d", "$l", "$r", "$A", "$B",
    "$X", "$Y", "$L", "$R", "$L2", "$R2", "$cu", "$cd",
    "$cl", "$cr", "$C", "$Z", "$ZL", "$ZR", "$1", "$2",
    "$+", "$-", "$HOME", "$x", "$c", "$t", "$s", "$POWER",
};
static_assert(PadButtonNames.size() == PadButtonCount);

// The characters of keys 64..127: entry c - 64 typed without Shift, entry c with Shift; 0 none.
inline constexpr std::array<char, 128> KeyCharTable = {
    // 64..127 without Shift
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',                                     // digits
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', // letters
    'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',                                          //
    ' ', '`', '-', '=', ',', '.', '/', ';', '\'', '[', ']', '\\',                         // 100..111
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-', '*', '/', '.', 0,        // pad
    // 64..127 with Shift
    ')', '!', '@', '#', '$', '%', '^', '&', '*', '(',                                     //
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', //
    'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',                                          //
    ' ', '~', '_', '+', '<', '>', '?', ':', '"', '{', '}', '|',                           //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                       //
};
static_assert(KeyCharTable[74 - 64] == 'a' && KeyCharTable[111 - 64] == '\\' && KeyCharTable[122 - 64] == '+' &&
              KeyCharTable[127 - 64] == 0 && KeyCharTable[64] == ')' && KeyCharTable[111] == '|');

// The key of each character 32..127 (index character - 32): the main keyboard's key (64..111)
// that types it without Shift, failing that the one that types it with Shift; NoKey for none.
inline constexpr std::array<U08, 96> CharKeyTable = [] {
    std::array<U08, 96> t{};
    for (U32 ch = 32; ch < 128; ++ch) {
        U32 key = NoKey;
        for (U32 half = 0; half < 2 && key == NoKey; ++half)
            for (U32 c = 64; c <= 111 && key == NoKey; ++c)
                if (U32(U08(KeyCharTable[c - 64 + 64 * half])) == ch)
                    key = c;
        t[ch - 32] = U08(key);
    }
    return t;
}();
static_assert(CharKeyTable['a' - 32] == 74 && CharKeyTable['A' - 32] == 74 && CharKeyTable['+' - 32] == 103);
static_assert(CharKeyTable[127 - 32] == NoKey);

// The name of a key code; "NULL" beyond the code space.
constexpr std::string_view KeyName(U32 code) { return code < KeyCount ? KeyNames[code] : "NULL"; }
// The long name of a pad button; "ERROR" beyond the 32 buttons.
constexpr std::string_view PadButtonName(U32 button) { return button < PadButtonCount ? PadButtonLongNames[button] : "ERROR"; }
