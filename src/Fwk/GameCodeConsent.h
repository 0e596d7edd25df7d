#pragma once
// The user's leave for a game's own program code (object-engine and audio plug-in files, which
// run in the program with the user's rights): asked in a Yes/No box that names the game and the
// files, and kept in the settings store's [GameCode] section under the game's settings-file
// LUCID. The kept answer names each file by its name and the SHA-256 of its code, one entry per
// file name ("1:" or "0:", 64 lower-case hexadecimal digits, ":", the name; entries joined by
// "/"), so a file that changed, or another game's file under a borrowed LUCID, is asked about
// again. Headless, no one is asked: the [GameCode] key "HeadlessAnswer" answers (1 when
// missing), and that answer is not kept. Main thread only.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// The game that runs now: its settings file's LUCID as text and the name shown in the question.
// An empty LUCID is no game: code loaded outside a game (the built-in engines) is never asked about.
void SetGameCodeOwner(const std::string& lucidText, const std::string& name);

// A file of the game's code as the question names it: its path and the digest of its code.
struct GameCodeFile
{
    std::string path;
    std::string digest; // SHA-256 in lower-case hexadecimal
};
// The file with the digest of the bytes that will run.
GameCodeFile GameCodeFileOf(const std::string& path, const std::vector<U08>& code);
// The file with the digest of its bytes on disk (empty bytes when it cannot be read).
GameCodeFile GameCodeFileOf(const std::string& path);

// Whether the running game's own files may run, asking about the files not yet answered for the
// game with their present content.
BIT MayRunGameCode(const std::vector<GameCodeFile>& files);

// Test seam: the question asked in place of the message box (null: the box).
using GameCodeQuestion = S32 (*)(const std::string& text, const std::string& caption);
void SetGameCodeQuestion_(GameCodeQuestion ask);
