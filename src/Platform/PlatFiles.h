#pragma once
// Single files and folders of the platform. Paths are the system's UTF-8 paths: PlatNativePath
// turns them into this platform's form, and every function here applies it and PlatStaysHome. Each function
// returns true when it succeeded; a failure leaves its code in the last-error slot.

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>

// Attribute bits of PlatGetFileAttributes.
constexpr U32 PlatAttrReadOnly = 0x01;
constexpr U32 PlatAttrHidden = 0x02;
constexpr U32 PlatAttrFolder = 0x10;
constexpr U32 PlatAttrNormal = 0x80;
constexpr U32 PlatAttrLink = 0x400;

// The one place where a system path becomes a native one: the long-path prefix "\\?\" goes, and
// every '\' becomes '/'.
std::string PlatNativePath(std::string_view path);

// Whether the native form of a path taken below some folder stays below it: not absolute and
// without a ".." part once every '\' has become '/'.
BIT PlatStaysBelow(std::string_view relativePath);

// The folder rule of every path a game file, a folder name or a setting gives: `path` is `folder`
// or below it, the part below passes PlatStaysBelow, and no link along that part leads out of
// the folder (links are followed by hand, so nothing outside the folder is looked at). An empty
// folder is the current one, below which a relative path must stay.
BIT PlatStaysInside(std::string_view folder, std::string_view path);

// The rule for the program's own folder, which every call here and every file read or made
// applies: a path below the program's folder (a relative one: below the current folder) stays
// inside it, else the call fails with EACCES. A path elsewhere is one the user chose.
BIT PlatStaysHome(std::string_view path);

// The full path of the running program file.
BIT PlatModuleFilePath(std::string& path);
// Test seam: a program file path answered in place of the running one (empty: the running one).
void PlatSetModuleFilePath_(const std::string& path);

BIT PlatSetCurrentFolder(const std::string& path);

// Attributes of what the path names, links followed (PlatAttrLink tells that the name itself is a
// link). False when nothing answers under that name.
BIT PlatGetFileAttributes(const std::string& path, U32& attributes);

// What tells one state of a file from another: a change of contents, mode, owner or identity
// (a new file under the name) changes it.
struct PlatFileStamp
{
    U64 device = 0, inode = 0, size = 0;
    S64 modified = 0, changed = 0;
    U32 mode = 0;
    BIT operator==(const PlatFileStamp&) const = default;
};
// The stamp of what the path names, links followed.
BIT PlatGetFileStamp(const std::string& path, PlatFileStamp& stamp);

// Last-write time as a file time (100 ns units since 1601, UTC).
BIT PlatGetFileWriteTime(const std::string& path, U64& fileTime);

// The full, resolved form of an existing path (links followed, "." and ".." gone); false when
// nothing answers under that name or the result is longer than `maxLength` bytes.
BIT PlatLongPathName(const std::string& path, std::string& longPath, U32 maxLength);
// One folder; its parent must exist.
BIT PlatCreateFolder(const std::string& path);
// One file (not a folder).
BIT PlatDeleteFile(const std::string& path);
// Renames a file or folder; fails when the target exists and never copies between devices.
BIT PlatRenameNoReplace(const std::string& from, const std::string& to);
// Moves a file or folder; fails when the target exists. A file on another device is copied,
// flushed to disk and then removed; a folder is never moved between devices.
BIT PlatMoveFile(const std::string& from, const std::string& to);
// Copies a file with its permissions and write time, replacing an existing target file. The
// target is replaced only once the whole copy is written, so a failed copy leaves it as it was.
BIT PlatCopyFile(const std::string& from, const std::string& to);

// Points the standard error stream at an in-memory file that collects what is written until the
// stream is redirected or released; the initial stream is kept aside meanwhile.
BIT PlatHoldErrorStream();
// Points the standard error stream at a new file made in place of any old one (never through a
// link), which first receives what a held stream collected. On failure the stream stays where it
// was (a held stream is released).
BIT PlatRedirectErrorStream(const std::string& path);
// Gives what a held stream collected to the initial stream and points the standard error stream
// back at it; nothing when no stream is held.
void PlatReleaseErrorStream();
