#pragma once
// Reads a level file (types qlv, qgl, qsc, qls and qwm alike) into a BLevel: the header with the
// paths, the settings, and one layer per layer chunk, each read by its chunk reader. A level of
// more than MaxLevelPlanes layers that are not objects (tile maps, backgrounds, backings,
// compositions, physics maps) is refused: each is drawn over the whole view at every frame, and
// no level may hold the program's frames for seconds. 1,024 of them were measured at 0.08 to
// 0.12 s a frame, so a frame would stand still for 2 s from about 17,000 on. Objects have no
// bound of their own.

#include "_FileTypeClasses/IQuilmFileHandler.h"

constexpr U32 MaxLevelPlanes = 16384;

class CQlvHandler final : public IQuilmFileHandler
{
public:
    // The layers load the files they name into the table, table 2 into table 1.
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
