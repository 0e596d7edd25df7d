#include "_FileTypeClasses/FileTypes/ByteImageFile.h"

can_throw_t ReadByteImageChunks(CFileIO& io, DByteImage& image)
{
    for (U32 id; (id = io.ReadChunkHeader().Value()) != 0;) {
        if (id == 1)
            image.SetBytes(io.ReadBlob().Value());
        else
            (void)io.SkipChunk();
    }
    return {};
}
