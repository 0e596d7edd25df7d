#pragma once
// The game category of the engine function library: level changes and the game's end recorded
// for the end of the tick, the save operations, the game's and the global events, the two flag
// words kept in the save stores, the global and game variables by exact name, and the loading
// screen of the settings. Without game settings the functions change nothing and read 0, 0.0 or
// "". Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

class CConfigManager;
struct VariableDeclaration;


// What the game and the level functions share.
namespace EngineState
{
// A setter makes the variable of its type and sets that value; the others keep theirs. A getter
// reads the value of its own type whatever the variable's type. A null variable (no such name)
// changes nothing and reads 0, 0.0 or "".
void SetInt(VariableDeclaration* v, S64 value);
void SetFlo(VariableDeclaration* v, F64 value);
void SetTxt(VariableDeclaration* v, const std::string& value);
S64 GetInt(const VariableDeclaration* v);
F64 GetFlo(const VariableDeclaration* v);
std::string GetTxt(const VariableDeclaration* v);

// The place of the exact name in a list sorted in ascending byte order; -1 when absent.
S32 FindEvent(const std::vector<std::string>& names, std::string_view name);
// Event i is bit i mod 32 of word i / 32; -1 or a word the list lacks changes nothing, reads 0.
void SetEvent(std::vector<U32>& words, S32 index, BIT raised);
S64 IsEventRaised(const std::vector<U32>& words, S32 index);

// A flag word: element 0 of the section's "FLAGS!" key, its low 32 bits, 0 while missing.
void SetFlagWord(CConfigManager& store, const std::string& section, S64 flags);
S64 GetFlagWord(const CConfigManager& store, const std::string& section);
} // namespace EngineState

void game_start(S64 qgeid);
void game_stop();
void game_select_save_slot(S64 slot);
void game_create_saves_file();
S64 game_load_saves_file();
void game_save();
void game_load();
void game_save_to_slot(S64 slot);
void game_load_from_slot(S64 slot);
void game_goto_screen(S64 qgeid);
void game_goto_world_map(S64 qgeid);
void game_goto_level(S64 qgeid);
void game_set_loading_screen(S64 qgeid);
void game_preload_level(S64 qgeid);
void game_raise_event(std::string_view event_name);
S64 game_respond_to_event(std::string_view event_name);
void game_set_global_flags(S64 flags);
S64 game_get_global_flags();
void game_set_global_variable_int(std::string_view name, S64 value);
S64 game_get_global_variable_int(std::string_view name);
void game_set_global_variable_flo(std::string_view name, F64 value);
F64 game_get_global_variable_flo(std::string_view name);
void game_set_global_variable_txt(std::string_view name, std::string value);
std::string game_get_global_variable_txt(std::string_view name);
void game_set_flags(S64 flags);
S64 game_get_flags();
void game_set_variable_int(std::string_view name, S64 value);
S64 game_get_variable_int(std::string_view name);
void game_set_variable_flo(std::string_view name, F64 value);
F64 game_get_variable_flo(std::string_view name);
void game_set_variable_txt(std::string_view name, std::string value);
std::string game_get_variable_txt(std::string_view name);
void game_raise_global_event(std::string_view event_name);
S64 game_respond_to_global_event(std::string_view event_name);
void game_unraise_event(std::string_view event_name);
void game_unraise_global_event(std::string_view event_name);
