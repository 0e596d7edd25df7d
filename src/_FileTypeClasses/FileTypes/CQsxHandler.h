#pragma once
// Reads a byte-image file (the bytes of one qsx file) into a DQxzFormat.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQsxHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
