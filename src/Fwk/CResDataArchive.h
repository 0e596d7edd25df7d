#pragma once
// The GUI archive: the toolkit's markup and images carried inside the program, made to look like
// a folder beside it. Files on disk under the same relative path win (CFileIO::Load and LoadPNG
// look there first). One table for the process, filled at start-up, emptied at shut-down; main
// thread only.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"

#include <string>

class CFileIO;
struct BITMAP;

namespace CResDataArchive
{
// Builds the table from an archive block: a count, then per entry a 0-terminated name with '\'
// separators, a length and the data. The block must stay valid for the rest of the process; the
// table keeps pointers into it. A truncated block keeps the entries in front of the damage.
void Init(const U08* data, U64 size);
void Release();

// Index of the entry for a path (relative to the program folder, or absolute under it), or -1.
// Names match byte for byte: case and separators must be the entry's own.
S32 Find(const std::string& path);
S32 EntryCount();

// Copies the entry's bytes into the image and resets its chunk state.
can_throw_t LoadInto(CFileIO& image, const std::string& path);

// Decodes the entry as a 32-bit bitmap (the caller destroys it); null when there is no entry.
can_throw_tt<BITMAP*> LoadPNG(const std::string& path);

// Packs every file under the toolkit folder "RavenGUI" beside the program into an archive file at
// `target`, names relative to the program folder; nothing when the folder does not exist. The
// engine itself never calls it: the build packs the built-in archive.
can_throw_t Build(const std::string& target);
} // namespace CResDataArchive
