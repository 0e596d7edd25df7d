/*
 * Flattens a container body into records that tests can compare, parents before their sub-lists.
 * The information block has to be read first, since the chunks follow it.
 */
#include "Support/ContainerWalk.h"

#include "Fwk/Container.h"
#include "Libs/7zCrypto/7zCrypto.h"

#include <algorithm>

#include <utility>

namespace
{
void WalkList(CFileIO& io, int depth, int maxDepth, std::vector<SWalkedChunk>& out)
{
    while (io.ChunksRemain().Value()) {
        const U32 id = io.ReadChunkHeader().Value();
        const U32 at = io.GetReadPos();
        (void)io.SkipChunk();
        // SkipChunk moves the read position past the payload, so the positions before and after it
        // bound the copied bytes.
        const std::vector<U08>& bytes = io.GetBuffer();
        out.push_back({depth, id, std::vector<U08>(bytes.begin() + at, bytes.begin() + io.GetReadPos())});
        if ((id & HeadsSubList) && depth < maxDepth)
            WalkList(io, depth + 1, maxDepth, out);
    }
}
} // namespace

SWalkedBody WalkBody(CFileIO& io, int maxDepth)
{
    SWalkedBody body;
    SInfoBlock info = std::move(ReadInfoBlock(io).Value());
    for (int i = 0; i < 4; ++i)
        body.texts[i] = info.texts[i];
    WalkList(io, 0, maxDepth, body.chunks);
    // Lengths are taken from the table backwards, four bytes each; once all are used the cursor
    // rests one entry below its start.
    body.tableUsedUp = io.LengthCursor() + 4 == S64(io.GetReadPos());
    return body;
}

BIT WalkItems(CFileIO& io)
{
    (void)ReadInfoBlock(io).Value();
    while (S64(io.GetReadPos()) < io.LengthCursor() + 4)
        if (io.ReadChunkHeader().Value() != 0)
            (void)io.SkipChunk();
    return io.LengthCursor() + 4 == S64(io.GetReadPos());
}
