/*
 * Serialises container descriptions into byte vectors through an in-memory CFileIO. A file is the
 * header start, then the LUCID and stamps from WriteHeaderRest, then the body from WriteBodyInto;
 * a bundle puts a table of entries between its header and the bodies. Chunk trees are written
 * depth first, and FinishChunks must come after the last list.
 */
#include "ContainerWriter/ContainerWriter.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Container.h"

#include <allegro.h>

#include <stdexcept>

namespace
{
void WriteIcon(CFileIO& io, const std::vector<U32>& pixels, S32 size)
{
    CanThrowScope scope;
    if (pixels.empty()) {
        (void)io.WriteRawBitmap(nullptr, size, size);
        return;
    }
    // The depth is fixed at 32 bits whatever the current colour depth, because the loop writes
    // each pixel as a whole U32. Pixel (3, 2) of a 16-pixel icon comes from index 2 * 16 + 3 = 35.
    BITMAP* bitmap = create_bitmap_ex(32, size, size);
    for (S32 y = 0; y < size; ++y)
        for (S32 x = 0; x < size; ++x)
            reinterpret_cast<U32*>(bitmap->line[y])[x] = pixels.at(std::size_t(y) * size + x);
    (void)io.WriteRawBitmap(bitmap, size, size);
    destroy_bitmap(bitmap);
}

// Each call ends its own list with one mark, so chunk 1 with child 2, followed by chunk 3, is
// written as 1, 2, end, 3, end.
void WriteChunks(CFileIO& io, const std::vector<SChunkSpec>& chunks)
{
    for (const SChunkSpec& chunk : chunks) {
        io.BeginChunk(chunk.id);
        io.AppendBytes(chunk.payload);
        if (chunk.headsList || !chunk.children.empty())
            WriteChunks(io, chunk.children);
    }
    io.EndChunkList();
}

void WriteBodyInto(CFileIO& io, const SContainerSpec& spec)
{
    for (int i = 0; i < 4; ++i)
        io.WriteFixedString(spec.texts[i], InfoTextWidths[i]);
    WriteIcon(io, spec.smallIcon, InfoSmallIcon);
    WriteIcon(io, spec.largeIcon, InfoLargeIcon);
    WriteChunks(io, spec.chunks);
    io.FinishChunks();
}

// The stamps are taken by value, so setting the saved time leaves the caller's description
// unchanged.
void WriteHeaderRest(CFileIO& io, const LUCID& id, SStampRecord stamps, BIT saveNow)
{
    // Like a save, the header gets the current time, unless the fixture pins one.
    if (saveNow && stamps.GetSaved().Packed() == 0) {
        CTimeStamp now;
        now.SetNow();
        stamps.SetSaved(now);
    }
    io.WriteLUCID(id);
    io.WriteStamps(stamps);
}
} // namespace

std::vector<U08> WriteContainerBody(const SContainerSpec& spec)
{
    CFileIO io;
    WriteBodyInto(io, spec);
    return io.GetBuffer();
}

std::vector<U08> WriteContainerFile(const SContainerSpec& spec)
{
    CFileIO io;
    {
        CanThrowScope scope;
        (void)io.WriteHeader(ContainerMagic, spec.type, 0, ContainerHeaderSize);
    }
    WriteHeaderRest(io, spec.id, spec.stamps, !spec.keepStamps);
    WriteBodyInto(io, spec);
    return io.GetBuffer();
}

std::vector<U08> WriteBundle(const LUCID& id, const SStampRecord& stamps,
                             const std::vector<SBundleEntrySpec>& entries)
{
    if (entries.empty() || entries.size() > 65535)
        throw std::invalid_argument("a bundle holds 1 to 65535 entries");
    CFileIO io;
    {
        CanThrowScope scope;
        (void)io.WriteHeader(ContainerMagic, FileType::Cql, U32(entries.size()), ContainerHeaderSize);
    }
    WriteHeaderRest(io, id, stamps, true);
    std::vector<std::vector<U08>> bodies;
    // The table comes before all bodies, so each body is built here for its size and kept until
    // the table is complete. With sizes 100, 50 (removed) and 70, the table lists all three, but
    // the third body starts 100 bytes after the first.
    for (const SBundleEntrySpec& entry : entries) {
        // A removed entry keeps the size field it had; its body bytes are gone.
        const std::vector<U08> body = WriteContainerBody(entry.body);
        io.WriteUBE(body.size(), 4);
        bodies.push_back(entry.removed ? std::vector<U08>() : body);
        io.WriteUBE(entry.removed ? RemovedBundleEntry : entry.body.type, 4);
        // Entry stamps are written as given, even with a saved time of 0; keepStamps is not
        // consulted here.
        WriteHeaderRest(io, entry.body.id, entry.body.stamps, false);
    }
    for (const std::vector<U08>& body : bodies)
        io.AppendBytes(body);
    return io.GetBuffer();
}
