#pragma once
// Reads a game settings file into a DGameSettings.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQgsHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
