/*
 * Leaves the whole load to LoadByteImageFile, instantiated for DQxzFormat; the table number is
 * ignored and cannot change the result.
 */
#include "_FileTypeClasses/FileTypes/CQsxHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_DataClasses/DQxzFormat.h"
#include "_FileTypeClasses/FileTypes/ByteImageFile.h"

Sx<IGameData> CQsxHandler::Load(const Sx<CFileInfo>& info, INT)
{
    return LoadByteImageFile<DQxzFormat>("virtual Sx<IGameData> CQsxHandler::Load(Sx<CFileInfo>, INT)", info);
}

QUILM_FILE_TYPE_READER(CQsxHandler)
