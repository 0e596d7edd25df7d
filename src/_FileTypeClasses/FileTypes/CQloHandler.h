#pragma once
// Object-engine files: Load reads the plug-in library image of chunk 1 into a new engine and binds
// it; Make builds one of the engines built into the program.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQloHandler final : public IQuilmFileHandler
{
public:
    // Binds built-in engine `number` when it is 0 or more; a negative number leaves it unbound.
    Sx<IGameData> Make(const Sx<CFileInfo>& info, INT number) override;
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
