#pragma once
// The one chunk list of the byte-image file types: chunk 1 holds a blob, the last one counts,
// any other chunk is skipped.

#include "_DataClasses/DByteImage.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

#include <vector>

// Reads the chunk list into `bytes`: empty when the list has no chunk 1.
can_throw_t ReadByteImageChunks(CFileIO& io, std::vector<U08>& bytes);

template <class T>
Sx<IGameData> LoadByteImageFile(const char* where, const Sx<CFileInfo>& info)
{
    return ReadGameFile<T>(where, info, [](CFileIO& io, T& image) {
        std::vector<U08> bytes;
        (void)ReadByteImageChunks(io, bytes);
        image.SetBytes(std::move(bytes));
    });
}
