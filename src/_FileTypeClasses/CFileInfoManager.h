#pragma once
// The catalogue of every game file the program can load: container files anywhere under the
// program's folder, each entry of a bundle file, and the built-in fonts. It reads only headers
// and bundle directories; the file-type handlers read the rest. Records are never taken out
// while the program runs, so a catalogue index stays valid until Clear. Main thread only.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_FileTypeClasses/CFileInfo.h"

#include <string>
#include <vector>

namespace CFileInfoManager
{
// Builds the catalogue from scratch from the program's folder and starts watching it.
void ScanAll();
// The same with another folder in the program folder's place (a text ending in a separator).
void ScanAll(const std::string& folder);

// Reads one file's header (from the memory block when one is given) and adds its record, and
// for a bundle the records of its entries. A file that cannot be read is reported and skipped
// (false); one that vanished before it could be read counts as removed, without a report.
BIT ScanFile_(const std::string& path, const U08* data, U32 size);

// Adds a record, or merges it into the record of the same LUCID: a loose file wins over a
// bundle entry, a later-written loose file over an earlier one, the later-scanned bundle entry
// over an earlier one, and any new copy over a record whose file has gone.
void Add(CFileInfo record);

// Adds an in-memory record for data made without a file and returns the index it was given.
// An all-zero LUCID gets a freshly generated one. When the LUCID is catalogued already, the
// record merges and the index returned names no record.
S32 AddNew(const std::string& path, U32 type, const LUCID& id);

// Where AddNew takes fresh LUCIDs from (tests); null restores GenerateLUCID.
using LucidSource = LUCID (*)();
void SetLucidSource(LucidSource source);

// Once per logic tick: when the folder changed, marks records whose files have gone, and scans
// new, re-created and rewritten files. Costs one system call when nothing changed.
void Poll();

// A shared handle of the record; null for an index out of range or a removed record.
Sx<CFileInfo> GetInfo(S32 index);
// The catalogue index of the LUCID's or exact path's record; -1 for none or a removed one.
S32 FindLucid(const LUCID& id);
S32 FindPath(const std::string& path);
// When the record's own file is damaged (CFileInfo::IsDamaged) and another live file on disk
// declared its LUCID (a clash, logged once when seen), the record takes that file in its place
// and answers true; the damaged file becomes the twin, and neither a scan nor a later TakeTwin
// takes it until it changes. False when the file is not damaged or no other file is left.
BIT TakeTwin(S32 index);
// The number of records, removed ones included.
S32 Count();
// Whether a path names a place below the scanned folder: its part after the folder, with '\'
// read as a separator, is neither absolute nor has a ".." part. Game files are read only there.
BIT IsGamePath(const std::string& path);

// Every record of the type, in catalogue order, removed records included.
std::vector<Sx<CFileInfo>> ListByType(U32 type);
// Every record without a memory block whose path begins with `folder` (byte-wise), in catalogue
// order, removed records included; `skipBundles` leaves bundle files out (not their entries).
std::vector<Sx<CFileInfo>> ListByFolder(const std::string& folder, BIT skipBundles);

// Writes the catalogue to the log.
void Dump();
// Releases every record, empties both indexes and stops watching.
void Clear();
} // namespace CFileInfoManager
