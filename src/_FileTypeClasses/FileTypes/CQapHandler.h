#pragma once
// Reads an audio plug-in file into a DAudioPlugin: chunk 1 holds a count and that many records
// of an image blob and a NUL-ended name; several chunks 1 add up in file order.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQapHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
