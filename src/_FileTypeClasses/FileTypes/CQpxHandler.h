#pragma once
// Reads the sprite family (sprites, tile sets, backgrounds, bitmap fonts) into a DSprite.

#include "_FileTypeClasses/IQuilmFileHandler.h"

class CQpxHandler final : public IQuilmFileHandler
{
public:
    // Into data table 3 every frame becomes a thumbnail: 32 x 32 for tile sets, else 64 x 64.
    Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) override;
};
