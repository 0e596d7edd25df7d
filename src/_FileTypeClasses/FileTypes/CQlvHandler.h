#pragma once
// Reads a level file (types qlv, qgl, qsc, qls and qwm alike) into a BLevel: the header with the
// paths, the settings, and one layer per layer chunk, each read by its chunk reader.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQlvHandler final : public IQuilmFileHandler
{
public:
    // The layers load the files they name into the table, table 2 into table 1.
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
