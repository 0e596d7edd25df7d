#pragma once
// The system clipboard (the X11 CLIPBOARD selection), owned on behalf of the main window.
// Contents are a set of formats, each a named block of bytes; the names are the selection's
// target names. While this process owns the clipboard it answers other programs from
// PlatClipboardServe, so the contents last only as long as the process (or a clipboard
// manager's copy). Without a display the clipboard is private to the process.

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>
#include <vector>

// Standard formats: UTF-8 text, a list of file URIs, the copy-or-cut marker with the same
// list, a PNG image.
inline constexpr std::string_view PlatClipText = "UTF8_STRING";
inline constexpr std::string_view PlatClipUriList = "text/uri-list";
inline constexpr std::string_view PlatClipCopiedFiles = "x-special/gnome-copied-files";
inline constexpr std::string_view PlatClipPng = "image/png";

struct PlatClipFormat
{
    std::string name;
    std::vector<U08> bytes;
};

// Empties the clipboard and puts these formats on it, together.
void PlatClipboardSet(std::vector<PlatClipFormat> formats);
// Empties the clipboard: what was on it, ours or another program's, is gone.
void PlatClipboardEmpty();
// Whether the clipboard holds the format.
BIT PlatClipboardHas(std::string_view format);
// The bytes of a format; false when the clipboard does not hold it (or its owner did not answer).
BIT PlatClipboardGet(std::string_view format, std::vector<U08>& bytes);
// Answers other programs' requests for our contents, waiting up to waitMs for the first event
// (0: only what is pending). Called from the main loop's message pump.
void PlatClipboardServe(S32 waitMs);
