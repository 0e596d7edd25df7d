#pragma once
// Reads a level file (types qlv, qgl, qsc, qls and qwm alike) into a BLevel: the header with the
// paths, the settings, and one layer per layer chunk, each read by its chunk reader. A level of
// more than MaxLevelPlanes layers that are not objects (tile maps, backgrounds, backings,
// compositions, physics maps) is refused: each is drawn over the whole view at every frame, and
// no level may hold the program's frames for 2 s. Nearly all of a frame of full-view backings is
// the renderer filling their pixels, about 0.18 ms a plane idle. On two cores shared with a full
// load of other work a plane cost 0.26 to 1.7 ms: 4,095 planes held the frames for 1.1 to 7 s,
// 3,072 for 0.9 to 1.5 s, 2,047 for 0.7 to 1.2 s and 1,535 for 0.5 to 0.9 s. At 1,536 a frame
// stays under 2 s at up to 1.3 ms a plane, and a level of 1,100 tile maps still loads.

#include "_FileTypeClasses/IQuilmFileHandler.h"

constexpr U32 MaxLevelPlanes = 1536;

class CQlvHandler final : public IQuilmFileHandler
{
public:
    // The layers load the files they name into the table, table 2 into table 1.
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
