/*
 * Loads a byte-image file as a DQxzFormat; the shared template does the reading and the table
 * number is not used.
 */
#include "_FileTypeClasses/FileTypes/CQliHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_DataClasses/DQxzFormat.h"
#include "_FileTypeClasses/FileTypes/ByteImageFile.h"

Sx<IGameData> CQliHandler::Load(const Sx<CFileInfo>& info, INT)
{
    return LoadByteImageFile<DQxzFormat>("virtual Sx<IGameData> CQliHandler::Load(Sx<CFileInfo>, INT)", info);
}

QUILM_FILE_TYPE_READER(CQliHandler)
