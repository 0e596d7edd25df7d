#pragma once
// The one chunk list of the byte-image file types: chunk 1 holds a blob, the last one counts,
// any other chunk is skipped.

#include "_DataClasses/DByteImage.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

can_throw_t ReadByteImageChunks(CFileIO& io, DByteImage& image);

template <class T>
Sx<IGameData> LoadByteImageFile(const char* where, const Sx<CFileInfo>& info)
{
    return ReadGameFile<T>(where, info, [](CFileIO& io, T& image) { (void)ReadByteImageChunks(io, image); });
}
