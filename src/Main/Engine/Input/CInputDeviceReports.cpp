// Input devices: how keyboard, mouse and HID records become key states and typed text.
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"

#include "Platform/PlatRawInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
namespace Raw = PlatRawInput;

// Windows virtual-key codes to key codes; NoKey for the rest.
constexpr std::array<U08, 256> VirtualKeyTable = [] {
    std::array<U08, 256> t{};
    t.fill(U08(NoKey));
    constexpr std::pair<U08, U08> single[] = {
        {0x08, 57},  {0x09, 13},  {0x0C, 117}, {0x0D, 8},   {0x10, 45},  {0x11, 46},  {0x12, 47},  {0x13, 40},
        {0x14, 43},  {0x1B, 14},  {0x20, 100}, {0x21, 62},  {0x22, 63},  {0x23, 61},  {0x24, 60},  {0x25, 9},
        {0x26, 11},  {0x27, 10},  {0x28, 12},  {0x2C, 56},  {0x2D, 58},  {0x2E, 59},  {0x5B, 48},  {0x5C, 49},
        {0x5D, 15},  {0x6A, 124}, {0x6B, 122}, {0x6D, 123}, {0x6E, 126}, {0x6F, 125}, {0x90, 42},  {0x91, 41},
        {0xBA, 107}, {0xBB, 103}, {0xBC, 104}, {0xBD, 102}, {0xBE, 105}, {0xBF, 106}, {0xC0, 101}, {0xDB, 109},
        {0xDC, 111}, {0xDD, 110}, {0xDE, 108},
    };
    for (auto [vk, code] : single)
        t[vk] = code;
    struct Run
    {
        U08 vk, count, code;
    };
    // Digits, letters, numeric-pad digits, F1..F24, the left and right modifiers.
    constexpr Run runs[] = {{0x30, 10, 64}, {0x41, 26, 74}, {0x60, 10, 112}, {0x70, 24, 16}, {0xA0, 6, 50}};
    for (const Run& r : runs)
        for (U08 i = 0; i < r.count; ++i)
            t[r.vk + i] = U08(r.code + i);
    return t;
}();
static_assert(VirtualKeyTable[0x5A] == 99 && VirtualKeyTable[0x87] == 39 && VirtualKeyTable[0xA5] == 55 &&
              VirtualKeyTable[0xFF] == NoKey);

// Navigation keys without the E0 prefix come from the numeric pad with Num Lock off.
constexpr U32 NumPadKey(U32 code)
{
    switch (code) {
    case 58: return 112; // Insert
    case 61: return 113; // End
    case 12: return 114; // Down
    case 63: return 115; // Page Dn
    case 9: return 116;  // Left
    case 10: return 118; // Right
    case 60: return 119; // Home
    case 11: return 120; // Up
    case 62: return 121; // Page Up
    case 59: return 126; // Delete
    default: return code;
    }
}

template <class T>
T At(const U08* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

S32 Saturate(S64 v)
{
    return S32(std::clamp<S64>(v, std::numeric_limits<S32>::min(), std::numeric_limits<S32>::max()));
}

// A field value scaled from its logical range to the signed or the unsigned 16-bit range. An
// empty range gives the bottom of the range.
S32 Scale(S64 value, S64 logicalMin, S64 logicalMax, BIT isSigned)
{
    const S64 d = value - logicalMin;
    const S64 r = logicalMax - logicalMin;
    const F64 low = isSigned ? -32768.0 : 0.0;
    if (r == 0)
        return S32(low);
    const F64 scaled = std::trunc(F64(d) / F64(r) * 65535.0 + low);
    return S32(std::clamp(scaled, low, low + 65535.0));
}

// What a value usage drives: key, accumulator and scale.
struct ValueTarget
{
    U32 key;
    U32 accumulator;
    BIT isSigned;
};
constexpr U32 HatUsage = 57, SliderUsage = 54;

BIT TargetOf(U16 usage, U32 slider, ValueTarget& t)
{
    if (usage >= 48 && usage <= 53)
        t = {Key::AxisX + (usage - 48u), usage - 48u, true};
    else if (usage == SliderUsage && slider == 0)
        t = {Key::Slider1, 6, false};
    else if (usage == SliderUsage && slider == 1)
        t = {Key::Slider2, 9, false};
    else if (usage == 55)
        t = {Key::Dial, 7, false};
    else if (usage == 56)
        t = {Key::Wheel, 8, false};
    else if (usage == 186)
        t = {Key::Rudder, 10, true};
    else if (usage == 187)
        t = {Key::Throttle, 11, false};
    else
        return false;
    return true;
}

// The directions of a hat position, in the order up, right, down, left.
struct HatDirections
{
    BIT up, right, down, left;
};

HatDirections Hat(U32 value, BIT fourWay)
{
    if (fourWay) {
        switch (value) {
        case 0: return {true, false, false, false};
        case 1: return {false, true, false, false};
        case 2: return {false, false, true, false};
        case 3: return {false, false, false, true};
        default: return {};
        }
    }
    constexpr HatDirections eight[8] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0},
                                        {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}};
    return value < 8 ? eight[value] : HatDirections{};
}
} // namespace

BIT CInputDevice::ParseInput(const U08* record, U32 size)
{
    if (size < sizeof(Raw::RecordHeader))
        return false;
    switch (At<U32>(record, offsetof(Raw::RecordHeader, type))) {
    case Raw::TypeKeyboard: return ParseKeyboard_(record, size);
    case Raw::TypeMouse: return ParseMouse_(record, size);
    case Raw::TypeHid: return ParseHid_(record, size);
    default: return false;
    }
}

BIT CInputDevice::ReadKeyReport(const U08* record, U32 size, KeyReport& report)
{
    if (size < sizeof(Raw::KeyboardRecord) || At<U32>(record, offsetof(Raw::RecordHeader, type)) != Raw::TypeKeyboard)
        return false;
    constexpr std::size_t body = offsetof(Raw::KeyboardRecord, keyboard);
    const U16 makeCode = At<U16>(record, body + offsetof(Raw::KeyboardBody, makeCode));
    const U16 flags = At<U16>(record, body + offsetof(Raw::KeyboardBody, flags));
    const U16 virtualKey = At<U16>(record, body + offsetof(Raw::KeyboardBody, virtualKey));
    const U32 message = At<U32>(record, body + offsetof(Raw::KeyboardBody, message));
    if (makeCode == Raw::KeyOverrun)
        return false;
    const U32 code = VirtualKeyTable[virtualKey & 0xFF];
    if (code > 127)
        return false;
    const BIT e0 = (flags & Raw::KeyE0) != 0;
    U32 final = code;
    const BIT modifier = code == Key::Shift || code == Key::Ctrl || code == Key::Alt;
    if (modifier) {
        // The right Shift key sends no E0: it reads as the left one.
        constexpr U32 left[] = {Key::LeftShift, Key::LeftCtrl, Key::LeftAlt};
        final = left[code - Key::Shift] + (e0 ? 1 : 0);
    } else if (e0) {
        final = code == Key::Enter ? Key::NumEnter : code == 106 ? 125 : code;
    } else {
        final = NumPadKey(code);
    }
    report = {final, modifier ? code : final, (message & ~4u) == Raw::KeyDownMessage};
    return true;
}

BIT CInputDevice::ParseKeyboard_(const U08* record, U32 size)
{
    KeyReport key;
    if (!ReadKeyReport(record, size, key))
        return false;
    const BIT down = key.down;
    const U32 final = key.code;
    // A modifier's generic key follows too.
    if (key.generic != final)
        (void)keys_[key.generic].Set(down);
    (void)keys_[final].Set(down);
    CInput::TrackSystemCombo(final, down);
    if (final >= Key::LeftShift && final <= Key::RightAlt)
        HoldModifier_(final, At<U16>(record, offsetof(Raw::KeyboardRecord, keyboard) + offsetof(Raw::KeyboardBody, makeCode)),
                      down);
    if (!down)
        return false;

    // A character takes the modifiers held at its own press, however many records one tick
    // brings; Caps Lock changes nothing.
    if (ModifierHeld_(Key::LeftCtrl) || ModifierHeld_(Key::LeftAlt))
        return true;
    if (final >= Key::FirstText) {
        const U32 shifted = ModifierHeld_(Key::LeftShift) ? 1 : 0;
        if (const char c = KeyCharTable[shifted * 64 + final - Key::FirstText]) {
            typedText_ += c;
            typedLines_ += c;
        }
    }
    if (final == Key::NumEnter)
        typedLines_ += "\r\n";
    return true;
}

// A modifier key is one of its side's codes and its make code: the right Shift key, which
// reads as the left one, is told apart by its make code, so releasing one Shift key while the
// other stays down leaves Shift held.
void CInputDevice::HoldModifier_(U32 code, U16 makeCode, BIT down)
{
    const U32 id = code << 16 | makeCode;
    const auto end = heldModifiers_.begin() + heldModifierCount_;
    const auto found = std::find(heldModifiers_.begin(), end, id);
    if (down && found == end && heldModifierCount_ < heldModifiers_.size())
        heldModifiers_[heldModifierCount_++] = id;
    else if (!down && found != end)
        *found = heldModifiers_[--heldModifierCount_];
}

// Shift, Ctrl or Alt by its left code: either side counts.
BIT CInputDevice::ModifierHeld_(U32 leftCode) const
{
    for (U32 i = 0; i < heldModifierCount_; ++i)
        if ((heldModifiers_[i] >> 16) - leftCode < 2)
            return true;
    return false;
}

BIT CInputDevice::ParseMouse_(const U08* record, U32 size)
{
    if (size < sizeof(Raw::MouseRecord))
        return false;
    constexpr std::size_t body = offsetof(Raw::MouseRecord, mouse);
    const U16 motion = At<U16>(record, body + offsetof(Raw::MouseBody, flags));
    const U16 f = At<U16>(record, body + offsetof(Raw::MouseBody, buttonFlags));
    const std::int16_t wheel = At<std::int16_t>(record, body + offsetof(Raw::MouseBody, buttonData));
    const S32 lastX = At<S32>(record, body + offsetof(Raw::MouseBody, lastX));
    const S32 lastY = At<S32>(record, body + offsetof(Raw::MouseBody, lastY));

    BIT activity = (f & 0x3FF) != 0;
    if (!activity && (f & Raw::MouseWheel))
        activity = wheel != 0;
    for (U32 i = 1; i <= 5; ++i) {
        const U32 downBit = 1u << (2 * (i - 1)), upBit = downBit << 1;
        if (f & (downBit | upBit))
            (void)keys_[i].Set((f & downBit) != 0);
    }
    const BIT wheelStep = (f & Raw::MouseWheel) != 0;
    (void)keys_[Key::WheelMinus].Set(wheelStep && wheel < 0);
    (void)keys_[Key::WheelPlus].Set(wheelStep && wheel > 0);
    if (motion & Raw::MouseAbsolute) {
        rawX_ = lastX;
        rawY_ = lastY;
    } else {
        rawX_ = Saturate(S64(rawX_) + lastX);
        rawY_ = Saturate(S64(rawY_) + lastY);
    }
    (void)keys_[Key::RawMouseX].Set(rawX_);
    (void)keys_[Key::RawMouseY].Set(rawY_);
    S32 x = 0, y = 0;
    Raw::CursorPos(x, y);
    (void)keys_[Key::CursorX].Set(x);
    (void)keys_[Key::CursorY].Set(y);
    return activity;
}

// Only the first report of a record is read. A capability whose field lies in reports of
// another id is skipped, so a pad that sends its buttons and its axes in separate reports
// works; a device without button capabilities reads its values all the same.
BIT CInputDevice::ParseHid_(const U08* record, U32 size)
{
    if (!hid_ || size < Raw::HidDataOffset)
        return false;
    const U32 reportSize = At<U32>(record, offsetof(Raw::HidRecordHeader, hid) + offsetof(Raw::HidBody, sizeHid));
    if (U64(reportSize) > U64(size) - Raw::HidDataOffset)
        return false;
    const U08* report = record + Raw::HidDataOffset;
    Hid& h = *hid_;
    BIT activity = false;

    if (h.buttonCount > 0) {
        const PlatHidCap& first = h.buttonCaps[0];
        U32 count = U32(h.usages.size());
        const PlatHidStatus status =
            h.parsed.GetUsages(PlatHidReportType::Input, first.UsagePage, 0, h.usages.data(), count, report, reportSize);
        if (status == PlatHidStatus::Success) {
            U32 mask = 0;
            for (U32 i = 0; i < count && i < h.usages.size(); ++i) {
                const S32 n = S32(h.usages[i]) - S32(first.Range.UsageMin);
                if (n >= 0 && n < 32)
                    mask |= 1u << n;
            }
            for (U32 b = 0; b < 32; ++b)
                activity |= keys_[Key::Button0 + b].Set(S32((mask >> b) & 1));
        } else if (status != PlatHidStatus::IncompatibleReportId) {
            return false;
        }
    }

    // Each capability reads its own field, so fields sharing a usage (several sliders) read
    // apart; a range capability reads one field per usage of its range.
    U32 sliders = 0;
    for (U32 i = 0; i < h.valueCount; ++i) {
        const PlatHidCap& cap = h.valueCaps[i];
        const U32 usages = cap.IsRange ? std::min<U32>(U32(cap.Range.UsageMax) - cap.Range.UsageMin + 1, cap.ReportCount) : 1;
        for (U32 k = 0; k < usages; ++k) {
            const U16 usage = U16(cap.Range.UsageMin + k);
            U32 value = 0;
            const PlatHidStatus status =
                cap.IsRange ? h.parsed.GetUsageValue(PlatHidReportType::Input, cap.UsagePage, 0, usage, value, report, reportSize)
                            : h.parsed.GetCapValue(PlatHidReportType::Input, cap, value, report, reportSize);
            if (status == PlatHidStatus::IncompatibleReportId) {
                sliders += usage == SliderUsage;
                continue;
            }
            if (status != PlatHidStatus::Success)
                return false;
            activity |= ApplyValue_(cap, usage, value, sliders);
        }
    }
    return activity;
}

// Drives the keys of one value field; true when a half-state or hat key changed.
BIT CInputDevice::ApplyValue_(const PlatHidCap& cap, U16 usage, U32 value, U32& sliders)
{
    if (usage == HatUsage) {
        const BIT fourWay = S64(cap.LogicalMax) - 3 == S64(cap.LogicalMin);
        const HatDirections d = Hat(value, fourWay);
        BIT changed = keys_[Key::PadUp].Set(d.up);
        changed |= keys_[Key::PadRight].Set(d.right);
        changed |= keys_[Key::PadDown].Set(d.down);
        changed |= keys_[Key::PadLeft].Set(d.left);
        return changed;
    }
    ValueTarget t{};
    const BIT driven = TargetOf(usage, sliders, t);
    sliders += usage == SliderUsage;
    if (!driven)
        return false;

    // The parser gives a field's bits zero-extended; with a negative logical minimum they hold
    // a two's-complement number.
    const S64 v = cap.LogicalMin < 0 ? S64(PlatHidSignExtend(value, cap.BitSize)) : S64(value);
    S32& acc = values_[t.accumulator];
    acc = cap.IsAbsolute ? Saturate(v) : Saturate(S64(acc) + v);
    const S32 scaled = Scale(acc, cap.LogicalMin, cap.LogicalMax, t.isSigned);
    (void)keys_[t.key].Set(scaled);
    if (usage > 53)
        return false;
    const U32 half = Key::AxisHalves + 2 * (usage - 48u);
    BIT changed = keys_[half].Set(scaled < -16384);
    changed |= keys_[half + 1].Set(scaled > 16383);
    return changed;
}
