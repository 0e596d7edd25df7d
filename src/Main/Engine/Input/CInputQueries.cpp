// The input queries and setters: arguments are checked, gated queries answer neutrally while
// input is disabled, and the rest is the player's.
#include "Main/Engine/Input/CInputLocal.h"

#include "Fwk/StringUtils.h"

namespace CInput
{
namespace
{
using Local::PlayerAt;
using Local::S;

constexpr S32 NoTime = CKeyState::NeverPressed;

// The player for a gated query: null while input is disabled, for a number above 8 and before
// start-up.
CInputPlayer* Gated(U32 player) { return S().enabled ? PlayerAt(player) : nullptr; }

// A gated query of the player, or its neutral value.
template <class R, class Arg>
R Ask(U32 player, R neutral, R (CInputPlayer::*query)(Arg) const, Arg arg)
{
    const CInputPlayer* p = Gated(player);
    return p ? (p->*query)(arg) : neutral;
}

// System key n's required modifiers are all down on player 0 (or it needs none).
BIT ModifiersDown(U32 n)
{
    const U32 m = U32(S().sysModifiers >> (3 * n)) & 7;
    constexpr U32 keys[3] = {::Key::Shift, ::Key::Ctrl, ::Key::Alt};
    for (U32 bit = 0; bit < 3; ++bit)
        if ((m >> bit) & 1 && Key(keys[bit], 0) == 0)
            return false;
    return true;
}
} // namespace

std::string KeyText(BIT lines, U32 player)
{
    if (player >= PlayerCount)
        return "ERROR";
    CInputPlayer* p = Gated(player);
    return p ? p->KeyText(lines) : std::string();
}

void DropEarlierKeyText(BIT lines, U32 player)
{
    if (player < PlayerCount)
        if (CInputPlayer* p = Gated(player))
            p->DropEarlierKeyText(lines);
}

std::string ButtonText(U32 player)
{
    if (player >= PlayerCount)
        return "ERROR";
    CInputPlayer* p = Gated(player);
    return p ? p->ButtonText() : std::string();
}

std::string KeyName(U32 key) { return std::string(::KeyName(key)); }
std::string ButtonName(U32 button) { return std::string(PadButtonName(button)); }

U32 AnyKey(U32 player)
{
    const CInputPlayer* p = Gated(player);
    return p ? p->AnyKey() : NoKey;
}

U32 AnyButton(U32 player)
{
    const CInputPlayer* p = Gated(player);
    return p ? p->AnyButton() : NoButton;
}

U32 KeyFromChar(U32 character) { return character >= 32 && character <= 127 ? CharKeyTable[character - 32] : NoKey; }

// Keys 128..191 give the character of key - 64 typed with Shift. A table entry of 0 gives a
// text of one NUL character.
std::string CharFromKey(U32 key)
{
    return key >= 64 && key < KeyCount ? std::string(1, KeyCharTable[key - 64]) : std::string();
}

S32 Button(U32 button, U32 player) { return Ask(player, S32(0), &CInputPlayer::Button, button); }
S32 ButtonState(U32 button, U32 player) { return Ask(player, S32(0), &CInputPlayer::ButtonState, button); }
S32 ButtonStateEx(U32 button, U32 player) { return Ask(player, S32(0), &CInputPlayer::ButtonStateEx, button); }
S32 Key(U32 key, U32 player) { return Ask(player, S32(0), &CInputPlayer::Key, key); }
S32 KeyState(U32 key, U32 player) { return Ask(player, S32(0), &CInputPlayer::KeyState, key); }
S32 KeyStateEx(U32 key, U32 player) { return Ask(player, S32(0), &CInputPlayer::KeyStateEx, key); }
S32 KeyTime(U32 key, U32 player) { return Ask(player, S32(NoTime), &CInputPlayer::KeyTime, key); }
S32 ButtonTime(U32 button, U32 player) { return Ask(player, S32(NoTime), &CInputPlayer::ButtonTime, button); }

// A player above 8 answers 0, not the 255 of an unmapped button.
U32 ButtonKey(U32 button, U32 player)
{
    if (player >= PlayerCount)
        return 0;
    CInputPlayer* p = PlayerAt(player);
    return p ? p->ButtonKey(button) : NoKey;
}

BIT Position(S32* x, S32* y, U32 player)
{
    CInputPlayer* p = PlayerAt(player);
    if (!p || !x || !y)
        return false;
    p->GetPosition(x, y);
    return *x >= 0 && *y >= 0;
}

S32 PositionX(U32 player)
{
    S32 x = 0, y = 0;
    if (CInputPlayer* p = PlayerAt(player))
        p->GetPosition(&x, &y);
    return x;
}

S32 PositionY(U32 player)
{
    S32 x = 0, y = 0;
    if (CInputPlayer* p = PlayerAt(player))
        p->GetPosition(&x, &y);
    return y;
}

U32 KeyAxis(U32 key) { return key >= 144 && key <= 155 ? 132 + (key - 144) / 2 : NoKey; }

U32 ButtonAxis(U32 button, U32 player) { return KeyAxis(ButtonKey(button, player)); }

std::string SysKeyName(U32 sysKey) { return sysKey < SysKeyCount ? KeyName(S().sysKeys[sysKey]) : "NULL"; }

// A system key without modifiers fires whatever else is held.
S32 SysKey(U32 sysKey)
{
    if (sysKey >= SysKeyCount || !S().enabled || S().sysKeysHeld || !ModifiersDown(sysKey))
        return 0;
    return Key(S().sysKeys[sysKey], 0);
}

S32 SysKeyState(U32 sysKey)
{
    if (sysKey >= SysKeyCount || !S().enabled || S().sysKeysHeld || !ModifiersDown(sysKey))
        return 0;
    return KeyState(S().sysKeys[sysKey], 0);
}

U64 SysKeyModifiers() { return S().sysModifiers; }
void SetSysKeyModifiers(U64 word) { S().sysModifiers = word; }
U32 SysKeyCode(U32 sysKey) { return sysKey < SysKeyCount ? S().sysKeys[sysKey] : NoKey; }
void HoldSysKeys(BIT held) { S().sysKeysHeld = held; }

void SetSysKey(U32 sysKey, U32 key, U32 modifiers)
{
    if (sysKey >= SysKeyCount)
        return;
    Local::State& s = S();
    s.sysKeys[sysKey] = key;
    const U32 shift = 3 * sysKey;
    s.sysModifiers = (s.sysModifiers & ~(U64(7) << shift)) | (U64(modifiers & 7) << shift);
}

void ClearSysKey(U32 sysKey)
{
    if (sysKey < SysKeyCount)
        S().sysKeys[sysKey] = NoKey;
}

void SetButtonKey(U32 player, U32 button, U32 key)
{
    if (CInputPlayer* p = PlayerAt(player))
        p->SetButtonKey(button, key);
}

void ClearButtonKey(U32 player, U32 button)
{
    if (CInputPlayer* p = PlayerAt(player))
        p->ClearButton(button);
}

void UnlinkDevice(U32 player, U32 slot)
{
    if (CInputPlayer* p = PlayerAt(player))
        p->UnlinkDevice(slot);
}

std::string LinkedDeviceName(U32 player, U32 slot)
{
    CInputPlayer* p = PlayerAt(player);
    if (!p)
        return {};
    const CInputDevice* device = p->LinkedDevice(slot);
    return device ? IntToHexText(device->Id(), 8) + ": " + device->Description() : "NULL";
}
} // namespace CInput
