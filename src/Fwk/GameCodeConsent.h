#pragma once
// The user's leave for a game's own program code (object-engine and audio plug-in files, which
// run in the program with the user's rights): asked once per game in a Yes/No box that names the
// game and the files, and kept in the settings store's [GameCode] section under the game's
// settings-file LUCID ("1" yes, "0" no). Headless, no one is asked: the [GameCode] key
// "HeadlessAnswer" answers (1 when missing), and that answer is not kept. Main thread only.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// The game that runs now: its settings file's LUCID as text and the name shown in the question.
// An empty LUCID is no game: code loaded outside a game (the built-in engines) is never asked about.
void SetGameCodeOwner(const std::string& lucidText, const std::string& name);

// Whether the running game's own files may run, asking the first time for the game.
BIT MayRunGameCode(const std::vector<std::string>& files);

// Test seam: the question asked in place of the message box (null: the box).
using GameCodeQuestion = S32 (*)(const std::string& text, const std::string& caption);
void SetGameCodeQuestion_(GameCodeQuestion ask);
