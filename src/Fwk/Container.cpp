/*
 * Reads the container's framing field by field from the image's read position, which each read
 * moves on, so the statements must keep the stored order. BundleBodies then works out from the
 * entries alone where the bodies lie, and its offsets and lengths are in the form
 * OpenContainerBody takes.
 */
#include "Fwk/Container.h"

#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

void SContainerBitmapDeleter::operator()(BITMAP* bitmap) const { DestroyBitmap(bitmap); }

can_throw_tt<SInfoBlock> ReadInfoBlock(CFileIO& io)
{
    SInfoBlock block;
    for (int i = 0; i < 4; ++i)
        block.texts[i] = io.ReadFixedString(InfoTextWidths[i]).Value();
    block.smallIcon.reset(io.ReadRawBitmap(InfoSmallIcon, InfoSmallIcon).Value());
    block.largeIcon.reset(io.ReadRawBitmap(InfoLargeIcon, InfoLargeIcon).Value());
    return block;
}

can_throw_tt<SContainerHeader> ReadContainerHeader(CFileIO& io)
{
    SContainerHeader header;
    header.value = io.ReadHeader(ContainerMagic);
    header.id = io.ReadLUCID();
    header.stamps = io.ReadStamps();
    return header;
}

can_throw_tt<SBundleEntry> ReadBundleEntry(CFileIO& io)
{
    SBundleEntry entry;
    entry.size = U32(io.ReadUBE(4));
    entry.type = U32(io.ReadUBE(4));
    entry.id = io.ReadLUCID();
    entry.stamps = io.ReadStamps();
    return entry;
}

std::vector<SBundleBody> BundleBodies(const std::vector<SBundleEntry>& entries)
{
    std::vector<SBundleBody> bodies;
    // Removed entries still occupy a table row, so they count here. With sizes 100, 50 (removed)
    // and 30, the table ends at 64 + 3 * 64 = 256, and the bodies start at 256, 356 (length 0) and
    // 356.
    U64 next = ContainerHeaderSize + U64(BundleEntrySize) * entries.size();
    for (const SBundleEntry& entry : entries) {
        bodies.push_back({next, entry.Removed() ? 0 : entry.size, entry.Removed()});
        if (!entry.Removed())
            next += entry.size;
    }
    return bodies;
}

can_throw_t OpenContainerBody(CFileIO& io, const std::string& path, U64 offset, U64 length,
                              const U08* data, U64 dataSize)
{
    constexpr U64 Limit = 0xFFFFFFFFu;
    const BIT toTheEnd = length == Limit;
    // Tested before the casts to U32, which would drop the upper bits: offset 0xFFFFFF00 with
    // length 0x200 ends at 0x100000100. The to-the-end length is a marker, so it is not added.
    if (offset > Limit || (!toTheEnd && offset + length > Limit)) {
        // Past the end of any file the image can hold: the same outcome as a range past the end.
        if (data != nullptr && dataSize != 0)
            (void)io.Open(path, Limit, 1, data, dataSize);
        else
            (void)io.LoadRange_(path, Limit, 1);
    } else {
        (void)io.Open(path, U32(offset), U32(length), data, dataSize);
    }
    (void)io.CheckSHA256(0);
    return {};
}
