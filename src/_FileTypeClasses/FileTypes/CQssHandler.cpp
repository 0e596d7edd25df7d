/*
 * Loads a sound-effect group by passing the opened file to ReadAudioGroup with the Sfx kind, while
 * ReadGameFile does the opening, closing and error reporting.
 */
#include "_FileTypeClasses/FileTypes/CQssHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "Fwk/FilePaths.h"
#include "_FileTypeClasses/FileTypes/AudioGroupReader.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

Sx<IGameData> CQssHandler::Load(const Sx<CFileInfo>& info, INT)
{
    // A null info returns before the lambda runs, so info->Path() is reached only with a record
    // behind it.
    return ReadGameFile<DAudioGroup>("virtual Sx<IGameData> CQssHandler::Load(Sx<CFileInfo>, INT)", info,
                                     [&](CFileIO& io, DAudioGroup& group) {
                                         (void)ReadAudioGroup(io, group, GetFolderPart(info->Path()),
                                                              AudioGroupKind::Sfx);
                                     });
}

QUILM_FILE_TYPE_READER(CQssHandler)
