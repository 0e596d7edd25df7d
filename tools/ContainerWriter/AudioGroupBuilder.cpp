/*
 * Turns a group description into the bytes of a music or sound-effect group file in two steps.
 * GroupItems flattens the group, its tracks and their dynamics into one flat stream of chunks and
 * end marks, with DynamicPayload and the Append helpers building the payloads. WriteGroupFile then
 * replays that stream through a CFileIO behind a header and a blank information block. The steps
 * are separate, so a caller can alter the items before they are written.
 */
#include "ContainerWriter/AudioGroupBuilder.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Container.h"

namespace audiogroup
{
void AppendText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void AppendLucid(Bytes& out, const LUCID& id) { out.insert(out.end(), id.bytes.begin(), id.bytes.end()); }

void AppendU32(Bytes& out, U32 v)
{
    // Most significant byte first: 0x01020304 is appended as 01 02 03 04. The loop stops at 0, so
    // the unsigned shift never wraps.
    for (U32 shift = 32; shift > 0; shift -= 8)
        out.push_back(U08(v >> (shift - 8)));
}

Bytes DynamicPayload(const DynamicSpec& d, BIT music)
{
    Bytes out;
    if (music)
        AppendText(out, d.name);
    for (U32 v : {d.flags, d.format, d.loopStart, d.loopEnd, d.crossfade})
        AppendU32(out, v);
    // The flags were written above, so a reader already knows whether a LUCID or a text comes
    // here.
    if (d.flags & 1)
        AppendLucid(out, d.data);
    else
        AppendText(out, d.file);
    if (music && (d.flags & 8)) {
        AppendText(out, d.extension);
        AppendU32(out, U32(d.parts.size()));
        for (const auto& [id, name] : d.parts) {
            AppendLucid(out, id);
            AppendText(out, name);
        }
    }
    return out;
}

// A group with one track and one dynamic gives the ids 1 0 2 0 3 0 0 0: the last two zeros are
// empty lists, ending the dynamics and then the tracks.
std::vector<GroupItem> GroupItems(const GroupSpec& g)
{
    const BIT music = g.type == MusicType;
    std::vector<GroupItem> items;
    if (g.hasHeader) {
        Bytes word;
        AppendU32(word, g.word);
        items.push_back({1, word});
    }
    items.push_back({});
    if (!g.hasHeader)
        return items;
    // Stays true once a track has had a header, so a later track without one still gets its
    // dynamic lists.
    BIT seenHeader = false;
    for (const TrackSpec& t : g.tracks) {
        if (t.hasHeader) {
            Bytes header;
            AppendText(header, t.name);
            AppendText(header, t.author);
            AppendU32(header, t.flags);
            items.push_back({2, header});
            seenHeader = true;
        } else {
            // An empty list would end the sequence instead.
            items.push_back({8, {0xEE}});
        }
        items.push_back({});
        if (!seenHeader)
            continue;
        for (const DynamicSpec& d : t.dynamics) {
            items.push_back(d.hasChunk ? GroupItem{3, DynamicPayload(d, music)} : GroupItem{7, {0xEE, 0xEE}});
            items.push_back({});
        }
        items.push_back({});
    }
    items.push_back({});
    return items;
}

Bytes WriteGroupFile(U32 type, const LUCID& id, const std::vector<GroupItem>& items, const SStampRecord& stamps)
{
    CFileIO io;
    {
        CanThrowScope scope;
        (void)io.WriteHeader(ContainerMagic, type, 0, ContainerHeaderSize);
        io.WriteLUCID(id);
        io.WriteStamps(stamps);
        for (U32 i = 0; i < 4; ++i)
            io.WriteFixedString("NULL", InfoTextWidths[i]);
        (void)io.WriteRawBitmap(nullptr, InfoSmallIcon, InfoSmallIcon);
        (void)io.WriteRawBitmap(nullptr, InfoLargeIcon, InfoLargeIcon);
    }
    // Id 0 closes the current list and its payload is ignored.
    for (const GroupItem& item : items) {
        if (item.id == 0) {
            io.EndChunkList();
            continue;
        }
        io.BeginChunk(item.id);
        io.AppendBytes(item.payload);
    }
    io.FinishChunks();
    return io.GetBuffer();
}
} // namespace audiogroup
