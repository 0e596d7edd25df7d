#pragma once
// Reads a sound-effect (qss) file into a DAudioGroup.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQssHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
