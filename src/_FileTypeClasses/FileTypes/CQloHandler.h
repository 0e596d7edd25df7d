#pragma once
// Reads a byte-image file (the bytes of one object-engine library) into a DObjectEngineImage.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQloHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
