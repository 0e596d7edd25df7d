#pragma once
// The config and resources categories of the engine function library. Config: one
// configuration file of the game's own in the program's "Saves" folder, opened into the
// runtime's script configuration store, its values read and written by section and key, saved
// back on request. A name a script gives keeps only its file-name part, and the path is checked
// to lie directly in the "Saves" folder before every read and write, so no name leads out of it.
// Resources: file type numbers of extensions, and the QGEID of a game file loaded or to load.
// Main thread only.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/QGEID.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>
#include <string>

// The bound of the script configuration store: its sections and keys, the bytes of their names
// and values as text, and the files the "Saves" folder may hold before config_save makes no new
// one. A setter beyond the bound stores nothing and writes one log line (until one succeeds).
constexpr U64 ScriptConfigMaxEntries = 32768;
constexpr U64 ScriptConfigMaxBytes = U64(2) << 20;
constexpr U64 ScriptConfigMaxFiles = 1024;


// The path config_open gives a script's name in the folder, or "" when the name has no file
// name to keep (empty, "." or ".."). The folder ends in its separator.
std::string ScriptConfigPath(const std::string& folder, const std::string& name);
// True when the path names an entry directly in the folder (not the folder itself, "." or "..").
BIT LiesDirectlyIn(const std::string& folder, const std::string& path);

S64 config_open(std::string file);
S64 config_save();
std::string config_set_text(std::string section, std::string variable, std::string str);
S64 config_set_hex(std::string section, std::string variable, S64 value);
S64 config_set_int(std::string section, std::string variable, S64 value);
F64 config_set_flo(std::string section, std::string variable, F64 value);
std::string config_get_text(std::string section, std::string variable, std::string def);
S64 config_get_hex(std::string section, std::string variable, S64 def);
S64 config_get_int(std::string section, std::string variable, S64 def);
F64 config_get_flo(std::string section, std::string variable, F64 def);
void config_delete(std::string section);
S64 config_getset_int(std::string section, std::string variable, S64 value);

U32 resources_get_filetype(std::string file_ext);
QGEID resources_get_engine_id(LUCID lucid, S64 type);
QGEID resources_load_engine_id(LUCID lucid, S64 type);
