/*
 * Walks the chunk list until a header of 0, replacing the bytes at each chunk 1.
 */
#include "_FileTypeClasses/FileTypes/ByteImageFile.h"

can_throw_t ReadByteImageChunks(CFileIO& io, std::vector<U08>& bytes)
{
    bytes.clear();
    for (U32 id; (id = io.ReadChunkHeader().Value()) != 0;) {
        if (id == 1)
            bytes = io.ReadBlob().Value();
        else
            (void)io.SkipChunk();
    }
    return {};
}
