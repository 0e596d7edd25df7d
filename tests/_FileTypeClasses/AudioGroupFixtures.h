#pragma once
// Music (qms) and sound-effect (qss) group files for the handler, audio-file and fuzz tests.
// Their chunk lists are lists of lists without heading chunks, so the group builder writes the
// id stream itself: through CFileIO's own chunk writes, checked against plain byte pushing
// over the independent container builder's pieces.

#include "Fwk/CFileIO.h"
#include "Fwk/Container.h"
#include "Fwk/ContainerBytes.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <string>
#include <utility>
#include <vector>

namespace fixtures
{
constexpr U32 MusicType = 5;
constexpr U32 SfxType = 6;

// One item of a group's chunk stream: a chunk, or with id 0 the end of a list.
struct GroupItem
{
    U32 id = 0;
    Bytes payload;
};

struct DynamicSpec
{
    std::string name = "layer";
    U32 flags = 0;
    U32 format = 0;
    U32 loopStart = 0;
    U32 loopEnd = 0;
    U32 crossfade = 0;
    LUCID data{};
    std::string file = "a.wav";
    std::string extension;
    std::vector<std::pair<LUCID, std::string>> parts;
    BIT hasChunk = true;   // false: a dynamic list holding only an unknown chunk
};

struct TrackSpec
{
    BIT hasHeader = true;   // false: a track list holding only an unknown chunk
    std::string name = "track";
    std::string author = "author";
    U32 flags = 0;
    std::vector<DynamicSpec> dynamics;
};

struct GroupSpec
{
    U32 type = MusicType;
    BIT hasHeader = true;
    U32 word = 0;
    std::vector<TrackSpec> tracks;
};

inline void AppendText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

inline void AppendLucid(Bytes& out, const LUCID& id) { out.insert(out.end(), id.bytes.begin(), id.bytes.end()); }

inline void AppendU32(Bytes& out, U32 v) { containerbytes::Be(out, v, 4); }

inline Bytes DynamicPayload(const DynamicSpec& d, BIT music)
{
    Bytes out;
    if (music)
        AppendText(out, d.name);
    for (U32 v : {d.flags, d.format, d.loopStart, d.loopEnd, d.crossfade})
        AppendU32(out, v);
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

// The id stream of a group: group list, then (with a group header) the track sequence.
inline std::vector<GroupItem> GroupItems(const GroupSpec& g)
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

// The same stream, byte by byte, with the length table and digest of the container format.
inline Bytes GroupFileBytes(U32 type, const LUCID& id, const std::vector<GroupItem>& items)
{
    Bytes out = {'Q', 'U', 'I', 'L', 'M', U08(type), 0, 0};
    containerbytes::HeaderTail(out, id, Stamp(1));
    Bytes body;
    for (U32 i = 0; i < 4; ++i)
        containerbytes::Field(body, "NULL", InfoTextWidths[i]);
    containerbytes::Icon(body, {}, InfoSmallIcon * InfoSmallIcon);
    containerbytes::Icon(body, {}, InfoLargeIcon * InfoLargeIcon);
    std::vector<U32> lengths;
    for (const GroupItem& item : items) {
        containerbytes::Be(body, item.id, 4);
        body.insert(body.end(), item.payload.begin(), item.payload.end());
        if (item.id != 0)
            lengths.push_back(U32(item.payload.size()));
    }
    for (std::size_t i = lengths.size(); i-- > 0;)
        containerbytes::Be(body, lengths[i], 4);
    U08 digest[32];
    SHA256(body.data(), body.size(), digest);
    body.insert(body.end(), digest, digest + 32);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The group file written with CFileIO's chunk writes, checked against the byte builder.
inline Bytes GroupFile(U32 type, const LUCID& id, const std::vector<GroupItem>& items)
{
    CFileIO io;
    {
        CanThrowScope scope;
        (void)io.WriteHeader(ContainerMagic, type, 0, ContainerHeaderSize);
        io.WriteLUCID(id);
        io.WriteStamps(Stamp(1));
        for (U32 i = 0; i < 4; ++i)
            io.WriteFixedString("NULL", InfoTextWidths[i]);
        (void)io.WriteRawBitmap(nullptr, InfoSmallIcon, InfoSmallIcon);
        (void)io.WriteRawBitmap(nullptr, InfoLargeIcon, InfoLargeIcon);
    }
    for (const GroupItem& item : items) {
        if (item.id == 0) {
            io.EndChunkList();
            continue;
        }
        io.BeginChunk(item.id);
        io.AppendBytes(item.payload);
    }
    io.FinishChunks();
    const Bytes bytes = io.GetBuffer();
    EXPECT_EQ(bytes, GroupFileBytes(type, id, items));
    return bytes;
}

inline Bytes GroupFile(const GroupSpec& g, const LUCID& id) { return GroupFile(g.type, id, GroupItems(g)); }
} // namespace fixtures
