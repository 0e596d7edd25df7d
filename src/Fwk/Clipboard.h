#pragma once
// The clipboard operations of the program: byte blobs with a kind tag under the program's own
// format, text, file lists with their copy-or-cut marker, and bitmaps. Main thread only; the
// main loop's pump answers other programs while we own the clipboard (PlatClipboardServe).

#include "Fwk/FilePaths.h"
#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>
#include <vector>

struct BITMAP;

// The program's own format: the blob's bytes followed by the kind, a little-endian U32.
inline constexpr std::string_view ClipboardBlobFormat = "BrindlecastCFzGENERICBINARYDATAv00000000";
// Kind 0 is never stored: it stands for this one, on writing and on reading.
inline constexpr U32 ClipboardAnyKind = 0xFFFFFFFF;
// The kind of button profiles.
inline constexpr U32 ClipboardKindButtonProfile = 1234;

// Puts the bytes with their kind on the clipboard; an empty blob puts nothing.
void ClipboardPutBlob(const std::vector<U08>& bytes, U32 kind);
// The bytes of a blob of that kind; empty when the clipboard holds none, another kind, or a
// block too short for its tag.
std::vector<U08> ClipboardGetBlob(U32 kind);

void ClipboardPutText(const std::string& text);
// The text on the clipboard without its control characters (tabs and line breaks go too);
// "[NULL]" when there is no text.
std::string ClipboardGetText();

// File lists: absolute paths, %VARIABLES% expanded; relative paths name places under the
// program's folder.
BIT ClipboardHasFiles();
BIT ClipboardFilesCut();
void ClipboardGetFiles(std::vector<std::string>& list);
void ClipboardPutFiles(const std::vector<std::string>& paths, BIT cut);
// Copies (or, when they were cut, moves) the listed files and folders into the destination,
// creating it; failures go to `failures`. The clipboard is empty afterwards.
void ClipboardPasteFiles(std::string destination, FailureList& failures);

// Puts the bitmap on the clipboard as an opaque PNG image; 0 on success, 1 on failure.
S32 ClipboardPutBitmap(BITMAP* bitmap);
