#pragma once
// Framing of the game-file container: the 64-byte header, the bundle entry table, and a body
// (information block, chunk stream, chunk-length table, SHA-256 digest). What a file type keeps
// inside its chunks belongs to its handler; the chunk lists are walked with CFileIO directly.

#include "Fwk/CFileIO.h"
#include "Fwk/FileTypeIds.h"
#include "Fwk/LUCID.h"
#include "Fwk/SStampRecord.h"
#include "Main/Types/QTypes.h"

#include <memory>
#include <string>
#include <vector>

struct BITMAP;

constexpr const char* ContainerMagic = "QUILM";
constexpr U32 ContainerHeaderSize = 64;
constexpr U32 BundleEntrySize = 64;
constexpr U32 RemovedBundleEntry = 0xFFFFFFFFu;
constexpr U32 ContainerDigestSize = 32;

// Information block: four texts padded to their fields, then a 16 x 16 and a 32 x 32 icon.
constexpr U32 InfoBlockSize = 8192;
constexpr U32 InfoTextWidths[4] = {256, 256, 1280, 1280};
constexpr S32 InfoSmallIcon = 16;
constexpr S32 InfoLargeIcon = 32;
static_assert(InfoTextWidths[0] + InfoTextWidths[1] + InfoTextWidths[2] + InfoTextWidths[3] +
                  4 * (InfoSmallIcon * InfoSmallIcon + InfoLargeIcon * InfoLargeIcon) == InfoBlockSize);

struct SContainerBitmapDeleter
{
    void operator()(BITMAP* bitmap) const;
};
using ContainerBitmap = std::unique_ptr<BITMAP, SContainerBitmapDeleter>;

struct SInfoBlock
{
    std::string texts[4];   // texts[0] is the file's name; "NULL" where never set
    ContainerBitmap smallIcon;
    ContainerBitmap largeIcon;
};

// The 64-byte header: magic and value, identity, time stamps.
struct SContainerHeader
{
    U32 value;   // 0xFFFFFFFF: no container (wrong magic)
    LUCID id;
    SStampRecord stamps;

    BIT IsContainer() const { return value != 0xFFFFFFFFu; }
    // Low 16 bits not 0: a bundle with `value` entries; else a single file of type value >> 16.
    BIT IsBundle() const { return IsContainer() && (value & 0xFFFF) != 0; }
    U32 Type() const { return IsBundle() ? FileType::Cql : value >> 16; }
};

// One 64-byte entry of a bundle's table.
struct SBundleEntry
{
    U32 size;
    U32 type;    // RemovedBundleEntry, or the file type id in the low 8 bits
    LUCID id;
    SStampRecord stamps;

    BIT Removed() const { return type == RemovedBundleEntry; }
};

// Where a bundle entry's body lies in the bundle file. Offsets are summed in 64 bits, so a body
// that would start beyond 4 GiB cannot wrap onto earlier bytes.
struct SBundleBody
{
    U64 offset;
    U64 length;
    BIT removed;
};

// The header at the read position (the image must hold more than 8 bytes).
can_throw_tt<SContainerHeader> ReadContainerHeader(CFileIO& io);
// One bundle entry at the read position.
can_throw_tt<SBundleEntry> ReadBundleEntry(CFileIO& io);

// Reads the information block at the read position.
can_throw_tt<SInfoBlock> ReadInfoBlock(CFileIO& io);

// Body positions of a bundle's entries, in entry order: the bodies of entries that are not
// removed follow the entry table back to back; a removed entry's size is not counted.
std::vector<SBundleBody> BundleBodies(const std::vector<SBundleEntry>& entries);

// Opens a body's byte range (from the memory block when one is given, else from disk) and
// verifies its digest; the length cursor then points at the last length-table entry. A length
// of 0xFFFFFFFF means to the end of the file or block. A range
// that cannot lie inside a file of 32-bit size opens as an empty image, as any range past the
// end of the file does, and fails the digest check.
can_throw_t OpenContainerBody(CFileIO& io, const std::string& path, U64 offset, U64 length,
                              const U08* data = nullptr, U64 dataSize = 0);
