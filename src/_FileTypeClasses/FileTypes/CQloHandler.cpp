#include "_FileTypeClasses/FileTypes/CQloHandler.h"

#include "_DataClasses/DObjectEngineImage.h"
#include "_FileTypeClasses/FileTypes/ByteImageFile.h"

Sx<IGameData> CQloHandler::Load(const Sx<CFileInfo>& info, INT)
{
    return LoadByteImageFile<DObjectEngineImage>("virtual Sx<IGameData> CQloHandler::Load(Sx<CFileInfo>, INT)", info);
}
