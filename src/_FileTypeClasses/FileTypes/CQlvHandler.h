#pragma once
// Reads a level file (types qlv, qgl, qsc, qls and qwm alike) into a BLevel: the header with the
// paths, the settings, and one layer per layer chunk, each read by its chunk reader. A level of
// more than MaxLevelPlanes layers that are not objects (tile maps, backgrounds, backings,
// compositions, physics maps) is refused: each is drawn over the whole view at every frame, and
// no level may hold the program's frames for seconds. In the running program the frames stood
// still for at most 0.15 s with 1,023 full-view planes, 0.7 to 0.8 s with 4,095 (also on two
// cores), 1 to 3.3 s with 8,191 and 4 to 8 s with 12,287 to 16,383 on a loaded machine: the
// bound lies below where 2 s begins. Objects have no bound of their own.

#include "_FileTypeClasses/IQuilmFileHandler.h"

constexpr U32 MaxLevelPlanes = 4096;

class CQlvHandler final : public IQuilmFileHandler
{
public:
    // The layers load the files they name into the table, table 2 into table 1.
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
