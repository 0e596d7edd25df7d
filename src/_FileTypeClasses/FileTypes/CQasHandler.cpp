/*
 * Loads a byte-image file as a DEmbeddedAudio; the shared template does the reading and the table
 * number is not used.
 */
#include "_FileTypeClasses/FileTypes/CQasHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_DataClasses/DEmbeddedAudio.h"
#include "_FileTypeClasses/FileTypes/ByteImageFile.h"

Sx<IGameData> CQasHandler::Load(const Sx<CFileInfo>& info, INT)
{
    return LoadByteImageFile<DEmbeddedAudio>("virtual Sx<IGameData> CQasHandler::Load(Sx<CFileInfo>, INT)", info);
}

QUILM_FILE_TYPE_READER(CQasHandler)
