#pragma once
// Reads a music (qms) file into a DAudioGroup.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQmsHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
