#pragma once
// The highscore category of the engine function library: the runtime's high-score table, its
// wanted length (the count), entries by position, the ordered insertion of a new score and
// clearing. A position is valid below both the count and the table's length. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>
#include <string>


// The most entries highscore_set_count lets the table grow to.
inline constexpr U32 MaxHighScoreEntries = 65535;

void highscore_set_count(S64 how_many);
void highscore_set_entry(S64 which, S64 score, std::string name);
S64 highscore_get_entry_score(S64 which);
std::string highscore_get_entry_name(S64 which);
void highscore_check_and_add(S64 score, std::string name);
void highscore_reset_all();
