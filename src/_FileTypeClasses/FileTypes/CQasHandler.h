#pragma once
// Reads a byte-image file (the bytes of one audio file) into a DEmbeddedAudio.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQasHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
