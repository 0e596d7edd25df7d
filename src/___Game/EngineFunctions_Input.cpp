#include "___Game/EngineFunctions_Input.h"

#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"

namespace {

constexpr EngineFunctionBinding Bindings[] = {
    BindEngineFunction<0x0102, &input_keytext>(),
    BindEngineFunction<0x0202, &input_btntext>(),
    BindEngineFunction<0x0302, &input_keyname>(),
    BindEngineFunction<0x0402, &input_btnname>(),
    BindEngineFunction<0x0502, &input_akey>(),
    BindEngineFunction<0x0602, &input_abtn>(),
    BindEngineFunction<0x0702, &input_ckey>(),
    BindEngineFunction<0x0802, &input_keyascii>(),
    BindEngineFunction<0x0902, &input_btn>(),
    BindEngineFunction<0x0A02, &input_qbtn>(),
    BindEngineFunction<0x0B02, &input_dqbtn>(),
    BindEngineFunction<0x0C02, &input_key>(),
    BindEngineFunction<0x0D02, &input_qkey>(),
    BindEngineFunction<0x0E02, &input_dqkey>(),
    BindEngineFunction<0x0F02, &input_keytime>(),
    BindEngineFunction<0x1002, &input_btntime>(),
    BindEngineFunction<0x1102, &input_btnkey>(),
    BindEngineFunction<0x1202, &input_position>(),
    BindEngineFunction<0x1302, &input_keyaxis>(),
    BindEngineFunction<0x1402, &input_btnaxis>(),
    BindEngineFunction<0x1502, &input_sysname>(),
    BindEngineFunction<0x1602, &input_sys>(),
    BindEngineFunction<0x1702, &input_qsys>(),
};
static_assert(BindingsFitCategory(Bindings, 2));

} // namespace

std::span<const EngineFunctionBinding> InputEngineFunctions() { return Bindings; }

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
    S32 game[2] = {0, 0};
    CRender::ScreenToGame(game);
    return {game[0], game[1]};
}

S32 input_keyaxis(U32 key) { return S32(CInput::KeyAxis(key)); }
S32 input_btnaxis(U32 button, U32 player) { return S32(CInput::ButtonAxis(button, player)); }
std::string input_sysname(U32 syskey) { return CInput::SysKeyName(syskey); }
S32 input_sys(U32 syskey) { return CInput::SysKey(syskey); }
S32 input_qsys(U32 syskey) { return CInput::SysKeyState(syskey); }
