/*
 * Forwards each script query to the input manager or the renderer and holds no state of its own.
 * Most functions only convert the result to the type scripts receive; input_keyascii also limits
 * the range of keys, and input_position asks the renderer.
 */
#include "___Game/EngineFunctions_Input.h"

#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"

// Compared with 0 before any narrowing, so a value such as 2^32, whose low 32 bits are all 0,
// still turns formatting on.
std::string input_keytext(S64 formatting, U32 player) { return CInput::KeyText(formatting != 0, player); }
std::string input_btntext(U32 player) { return CInput::ButtonText(player); }
std::string input_keyname(U32 key) { return CInput::KeyName(key); }
std::string input_btnname(U32 button) { return CInput::ButtonName(button); }
S32 input_akey(U32 player) { return S32(CInput::AnyKey(player)); }
S32 input_abtn(U32 player) { return S32(CInput::AnyButton(player)); }
S32 input_ckey(U32 ascii) { return S32(CInput::KeyFromChar(ascii)); }

std::string input_keyascii(U32 key)
{
    // The manager also answers the keys 128 to 191 with shifted characters; scripts get none.
    return key >= 64 && key <= 126 ? CInput::CharFromKey(key) : std::string();
}

// In these queries the code comes first and the player second. Both are U32, so swapped arguments
// would compile without an error.
S32 input_btn(U32 button, U32 player) { return CInput::Button(button, player); }
S32 input_qbtn(U32 button, U32 player) { return CInput::ButtonState(button, player); }
S32 input_dqbtn(U32 button, U32 player) { return CInput::ButtonStateEx(button, player); }
S32 input_key(U32 key, U32 player) { return CInput::Key(key, player); }
S32 input_qkey(U32 key, U32 player) { return CInput::KeyState(key, player); }
S32 input_dqkey(U32 key, U32 player) { return CInput::KeyStateEx(key, player); }
S32 input_keytime(U32 key, U32 player) { return CInput::KeyTime(key, player); }
S32 input_btntime(U32 button, U32 player) { return CInput::ButtonTime(button, player); }
S32 input_btnkey(U32 button, U32 player) { return S32(CInput::ButtonKey(button, player)); }

std::array<S64, 2> input_position(U32)
{
    // The array is handed over to be overwritten in place. The player parameter has no name
    // because it is not used: every player gets the same position.
    S32 game[2] = {0, 0};
    CRender::ScreenToGame(game);
    return {game[0], game[1]};
}

S32 input_keyaxis(U32 key) { return S32(CInput::KeyAxis(key)); }
S32 input_btnaxis(U32 button, U32 player) { return S32(CInput::ButtonAxis(button, player)); }
std::string input_sysname(U32 syskey) { return CInput::SysKeyName(syskey); }
S32 input_sys(U32 syskey) { return CInput::SysKey(syskey); }
S32 input_qsys(U32 syskey) { return CInput::SysKeyState(syskey); }
