#pragma once
// Music (qms) and sound-effect (qss) group files for the handler, audio-file and fuzz tests: the
// group builder's files, checked against plain byte pushing over the independent container
// builder's pieces.

#include "ContainerWriter/AudioGroupBuilder.h"
#include "Fwk/Container.h"
#include "Fwk/ContainerBytes.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <string>
#include <utility>
#include <vector>

namespace fixtures
{
using audiogroup::AppendLucid;
using audiogroup::AppendText;
using audiogroup::AppendU32;
using audiogroup::DynamicPayload;
using audiogroup::DynamicSpec;
using audiogroup::GroupItem;
using audiogroup::GroupItems;
using audiogroup::GroupSpec;
using audiogroup::MusicType;
using audiogroup::SfxType;
using audiogroup::TrackSpec;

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

// The group file written by the builder, checked against the byte builder.
inline Bytes GroupFile(U32 type, const LUCID& id, const std::vector<GroupItem>& items)
{
    const Bytes bytes = audiogroup::WriteGroupFile(type, id, items, Stamp(1));
    EXPECT_EQ(bytes, GroupFileBytes(type, id, items));
    return bytes;
}

inline Bytes GroupFile(const GroupSpec& g, const LUCID& id) { return GroupFile(g.type, id, GroupItems(g)); }
} // namespace fixtures
