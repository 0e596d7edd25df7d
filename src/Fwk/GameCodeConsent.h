#pragma once
// The user's leave for a game's own program code (object-engine and audio plug-in files, which
// run in the program with the user's rights): asked in a Yes/No box that names the game and the
// files, and kept in the settings store's [GameCode] section under the game's settings-file
// LUCID. The kept answer names each file by its path within the game's folder and the SHA-256
// of its code, one entry per path ("1:" or "0:", 64 lower-case hexadecimal digits, ":", the path
// with '\' between its parts; entries joined by "/"), so a file that changed, or another game's
// file under a borrowed LUCID, is asked about again, and two files of one name in two folders
// keep an answer each. An answer kept under a file's name alone (as answers were kept before)
// still answers for a file of that name and code. Headless, no one is asked: the [GameCode] key
// "HeadlessAnswer" answers (1 when missing), and that answer is not kept. Main thread only.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// The game that runs now: its settings file's LUCID as text, the name shown in the question and
// its folder (ending in a separator; empty: the program's folder), within which its files are
// named. An empty LUCID is no game: code loaded outside a game (the built-in engines) is never
// asked about.
void SetGameCodeOwner(const std::string& lucidText, const std::string& name, const std::string& folder = "");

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
