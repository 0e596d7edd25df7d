#pragma once
// Reads a physics set file (qpt and qpb) into a DPhysics.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CFileIO;
class DPhysics;

class CQptHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;

    // The chunk lists after the information block: the cell size, then the nested lists of sets
    // and items. Throws `exception` on a read failure.
    static void ReadChunks(CFileIO& io, DPhysics& physics);
};
