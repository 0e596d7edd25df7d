#pragma once
// Reads a byte-image file (the bytes of one qli file) into a DQxzFormat.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQliHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
