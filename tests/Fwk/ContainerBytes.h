#pragma once
// A second, independent builder of container bytes: plain byte pushing from the format's
// tables and OpenSSL's SHA-256, sharing no code with CFileIO or the container writer, so a
// mistake in the writer cannot hide in both.

#include "ContainerWriter/ContainerWriter.h"

#include <openssl/sha.h>

#include <vector>

namespace containerbytes
{
using Bytes = std::vector<U08>;

inline void Be(Bytes& out, U64 v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        out.push_back(U08(v >> (8 * i)));
}

inline void Field(Bytes& out, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? U08(text[i]) : U08(0));
}

inline void Icon(Bytes& out, const std::vector<U32>& pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        Be(out, pixels.empty() ? 0x00FF00FFu : pixels[i], 4);
}

// Items in stream order; lengths collected in stream order.
inline void Items(Bytes& out, const std::vector<SChunkSpec>& chunks, std::vector<U32>& lengths)
{
    for (const SChunkSpec& c : chunks) {
        Be(out, c.id, 4);
        out.insert(out.end(), c.payload.begin(), c.payload.end());
        if (c.id != 0) // an end mark written as a chunk of id 0 has no length entry
            lengths.push_back(U32(c.payload.size()));
        if (c.headsList || !c.children.empty())
            Items(out, c.children, lengths);
    }
    Be(out, 0, 4);
}

inline Bytes Body(const SContainerSpec& s)
{
    Bytes out;
    Field(out, s.texts[0], 256);
    Field(out, s.texts[1], 256);
    Field(out, s.texts[2], 1280);
    Field(out, s.texts[3], 1280);
    Icon(out, s.smallIcon, 256);
    Icon(out, s.largeIcon, 1024);
    std::vector<U32> lengths;
    Items(out, s.chunks, lengths);
    for (std::size_t i = lengths.size(); i-- > 0;)
        Be(out, lengths[i], 4);
    U08 digest[32];
    SHA256(out.data(), out.size(), digest);
    out.insert(out.end(), digest, digest + 32);
    return out;
}

inline void HeaderTail(Bytes& out, const LUCID& id, const SStampRecord& stamps)
{
    out.insert(out.end(), id.bytes.begin(), id.bytes.end());
    out.insert(out.end(), stamps.bytes, stamps.bytes + 32);
}

inline Bytes File(const SContainerSpec& s)
{
    Bytes out = {'Q', 'U', 'I', 'L', 'M', U08(s.type), 0, 0};
    HeaderTail(out, s.id, s.stamps);
    const Bytes body = Body(s);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Bundle(const LUCID& id, const SStampRecord& stamps, const std::vector<SBundleEntrySpec>& entries)
{
    Bytes out = {'Q', 'U', 'I', 'L', 'M'};
    Be(out, entries.size(), 3);
    HeaderTail(out, id, stamps);
    Bytes bodies;
    for (const SBundleEntrySpec& e : entries) {
        const Bytes body = Body(e.body);
        Be(out, body.size(), 4);
        Be(out, e.removed ? 0xFFFFFFFFu : e.body.type, 4);
        HeaderTail(out, e.body.id, e.body.stamps);
        if (!e.removed)
            bodies.insert(bodies.end(), body.begin(), body.end());
    }
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}
} // namespace containerbytes
