#pragma once
// Whole-file reads and writes for the in-memory file image. Paths are the system's paths,
// turned into native ones with PlatNativePath.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

// Size of the file in bytes, or -1 when it cannot be opened for reading (folders included).
S64 PlatFileSize(const std::string& path);

// Replaces `out` with `length` bytes from `offset`; false when the file cannot be opened or
// holds fewer bytes than asked for. `out` is left unchanged on failure.
BIT PlatReadFileRange(const std::string& path, U64 offset, U64 length, std::vector<U08>& out);

// Length for PlatReadFileSpan: everything from the offset to the end of the file.
inline constexpr U64 PlatToEndOfFile = ~U64(0);

// Opens the file once, learns its size from that descriptor and reads `length` bytes from
// `offset` (or to the end with PlatToEndOfFile). A range the file does not hold, or one longer
// than `limit`, leaves `out` empty. The file's size, or -1 when it cannot be opened or read
// (`out` unchanged then). A long read is made in blocks of PlatReadBlock bytes with `between`
// called after each; its false ends the read as a failed one.
inline constexpr U64 PlatReadBlock = U64(16) << 20;
S64 PlatReadFileSpan(const std::string& path, U64 offset, U64 length, U64 limit, std::vector<U08>& out,
                     BIT (*between)() = nullptr);

// Writes the bytes to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`, so a failed or short write never leaves a truncated file. The file keeps the mode of
// the file it replaces. False on any failure, with the temporary file removed.
BIT PlatReplaceFile(const std::string& path, const U08* data, U64 size);
