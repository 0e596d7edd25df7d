#pragma once
// A generic reader of container bodies for tests and fuzzers: reads the information block and
// walks the chunk lists the way every loader does. Chunk ids with the top
// bit set head a sub-list (a convention of these fixtures only).

#include "Fwk/CFileIO.h"
#include "Main/Types/QTypes.h"
#include "Support/SealedBody.h"

#include <string>
#include <vector>

constexpr U32 HeadsSubList = 0x80000000u;

struct SWalkedChunk
{
    int depth;
    U32 id;
    std::vector<U08> payload;
    friend BIT operator==(const SWalkedChunk&, const SWalkedChunk&) = default;
};

struct SWalkedBody
{
    std::string texts[4];
    std::vector<SWalkedChunk> chunks;
    BIT tableUsedUp;   // the walk ended at the table's first byte with every entry consumed
};


// The image holds one body opened with OpenContainerBody (digest verified); the caller opens
// the handling scope.
SWalkedBody WalkBody(CFileIO& io, int maxDepth = 64);

// Reads the information block, then every item of the stream in order (ids, and the payloads of
// the chunks by the length table) whatever the nesting, until the read position meets the table.
// True when it ends exactly at the table's first byte with every entry consumed.
BIT WalkItems(CFileIO& io);
