#pragma once
// The input category of the engine function library: the nine players' keys, buttons, axes,
// typed texts and the system keys, each a query of the input manager. Arguments count by their
// low 32 bits, compared unsigned; `formatting` counts by all 64. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>
#include <string>


std::string input_keytext(S64 formatting, U32 player);
std::string input_btntext(U32 player);
std::string input_keyname(U32 key);
std::string input_btnname(U32 button);
S32 input_akey(U32 player);
S32 input_abtn(U32 player);
S32 input_ckey(U32 ascii);
// The unshifted character of the keys 64 to 126; an empty text for every other code.
std::string input_keyascii(U32 key);
S32 input_btn(U32 button, U32 player);
S32 input_qbtn(U32 button, U32 player);
S32 input_dqbtn(U32 button, U32 player);
S32 input_key(U32 key, U32 player);
S32 input_qkey(U32 key, U32 player);
S32 input_dqkey(U32 key, U32 player);
S32 input_keytime(U32 key, U32 player);
S32 input_btntime(U32 button, U32 player);
S32 input_btnkey(U32 button, U32 player);
// The desktop cursor in game coordinates, whatever the player.
std::array<S64, 2> input_position(U32 player);
S32 input_keyaxis(U32 key);
S32 input_btnaxis(U32 button, U32 player);
std::string input_sysname(U32 syskey);
S32 input_sys(U32 syskey);
S32 input_qsys(U32 syskey);
