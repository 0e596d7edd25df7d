#pragma once
// Folders of the platform: one level of entries, whole-tree deletion, volume labels. Paths are
// the system's UTF-8 paths (PlatNativePath applies).

#include "Main/Types/QTypes.h"

#include <string>
#include <string_view>
#include <vector>

// One entry of a folder, as the file system returns it. A link, and a folder on which another
// file system is mounted, carry PlatAttrLink (0x400): the folder walks never enter them.
struct PlatFolderEntry
{
    std::string name;
    U32 attributes = 0;
    U64 size = 0;
    U64 createdLocal = 0;  // file times in local time (birth time where the file system keeps it)
    U64 modifiedLocal = 0;
    U64 device = 0;        // device and inode tell a folder met twice on one walk
    U64 inode = 0;
};

// The entries of a folder in file-system order, without "." and ".."; false when the folder
// cannot be read.
BIT PlatListFolder(const std::string& folder, std::vector<PlatFolderEntry>& entries);

// The same entries handed over one at a time, for callers that keep them in a form of their own:
// Expect receives the number of names read (entries gone meanwhile are left out, so Add may be
// called fewer times); Add may take the entry's name.
class PlatFolderSink
{
public:
    virtual void Expect(std::size_t count) = 0;
    virtual void Add(PlatFolderEntry& entry) = 0;

protected:
    ~PlatFolderSink() = default;
};
BIT PlatVisitFolder(const std::string& folder, PlatFolderSink& sink);

// The device and inode of a folder, links followed; false when it cannot be read.
BIT PlatFolderIdentity(const std::string& folder, U64& device, U64& inode);

// Deletes a folder with everything in it, read-only entries included; true when the folder
// itself is gone. Works on descriptors, never follows a link (a link inside is removed, not its
// target), never enters another mount and refuses a folder met twice; stops at the first entry
// it cannot delete and leaves the rest.
BIT PlatDeleteTree(const std::string& folder);

// The label of the volume holding the path; empty when it has none or cannot be read.
std::string PlatVolumeLabel(const std::string& path);

// A volume of the computer level: its mount point with a final '/', and whether its label may be
// asked for (false for network and FUSE file systems, whose server could stall the query).
struct PlatVolume
{
    std::string root;
    BIT queryLabel = true;
    BIT operator==(const PlatVolume&) const = default;
};

// "/" first, then the mount points of device-backed, network and FUSE file systems of the mount
// table, each once, in table order; pseudo file systems are left out.
std::vector<PlatVolume> PlatListVolumes();
// The same from the text of a table in the kernel's mountinfo format; malformed lines are skipped.
std::vector<PlatVolume> PlatParseMountTable(std::string_view table);
