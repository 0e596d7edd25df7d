#pragma once
// The file-type entries of the program's file lists: one shared entry per extension, and one per
// program or icon file, kept for the whole process in one table sorted by key. Entries asked for
// with delayed loading come back at once with placeholder images and are finished by Poll, one
// per call: type entries before per-file entries, the newest first. Main thread only.

#include "Fwk/FileTypeInfo/CFileTypeEntry.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <string>

namespace CFileTypeManager
{
// The entry for the extension (or for the file, when the extension is "exe", "ico" or "icl" and
// the path is not empty), created on first use. Without delay it has its final images.
Sx<CFileTypeEntry> Get(const std::string& extension, const std::string& path, BIT delayed);
// Finishes at most one queued entry: 1 when it took one from a queue, 0 when both were empty.
INT Poll();
// Releases every entry of the table; the queues keep theirs.
void Clear();
// Removes the table's entry whose key equals the given entry's key, if there is one.
void Remove(const Sx<CFileTypeEntry>& entry);

// Number of entries in the table (tests).
INT TableSize();
// Compares two keys from byte `start`: 0 when a sorts before b, 1 when after, -1 when equal.
INT CompareKeyTails_(const CFileTypeEntry& a, const CFileTypeEntry& b, INT start, INT lengthA, INT lengthB);
} // namespace CFileTypeManager
