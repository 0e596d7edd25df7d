#pragma once
// The level category of the engine function library, on the runtime's current level: reset,
// fade and the runtime's pause switch, the level's events by exact name, its flag word in the
// slot store's section of the current level's LUCID, and its declared variables. Without a
// current level everything but the flag word changes nothing and reads 0, 0.0 or "". Main
// thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>
#include <string>
#include <string_view>


void level_start();
void level_stop();
void level_reset();
void level_fade(S64 duration);
void level_enter(S64 type, S64 where);
void level_exit(S64 type);
void level_raise_event(std::string_view event_name);
S64 level_respond_to_event(std::string_view event_name);
void level_set_flags(S64 flags);
S64 level_get_flags();
void level_set_variable_int(std::string_view name, S64 value);
S64 level_get_variable_int(std::string_view name);
void level_set_variable_flo(std::string_view name, F64 value);
F64 level_get_variable_flo(std::string_view name);
void level_set_variable_txt(std::string_view name, std::string value);
std::string level_get_variable_txt(std::string_view name);
void level_pause();
