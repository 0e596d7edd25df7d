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
    body.tableUsedUp = io.LengthCursor() + 4 == S64(io.GetReadPos());
    return body;
}

std::vector<U08> SealedBody(const U08* data, std::size_t size)
{
    std::vector<U08> body(InfoBlockSize, 0);
    for (U32 i = 0, at = 0; i < 4; at += InfoTextWidths[i], ++i)
        std::copy_n("NULL", 4, body.begin() + at);
    for (std::size_t at = 3072; at < InfoBlockSize; at += 4)
        body[at + 1] = 0xFF, body[at + 3] = 0xFF;
    body.insert(body.end(), data, data + size);
    body.resize(body.size() + 32);
    Sha256OfBuffer(body.data() + body.size() - 32, body.data(), body.size() - 32);
    return body;
}
