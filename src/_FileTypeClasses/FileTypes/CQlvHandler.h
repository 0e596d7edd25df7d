#pragma once
// Reads a level file (types qlv, qgl, qsc, qls and qwm alike) into a BLevel: the header with the
// paths, the settings, and one layer per layer chunk, each read by its chunk reader. A level of
// more than MaxLevelLayers layers is refused: every layer costs time at each load, entry, tick
// and frame, and no level may hold the program's frames for seconds.

#include "_FileTypeClasses/IQuilmFileHandler.h"

constexpr U32 MaxLevelLayers = 4096;

class CQlvHandler final : public IQuilmFileHandler
{
public:
    // The layers load the files they name into the table, table 2 into table 1.
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
