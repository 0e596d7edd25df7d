/*
 * Loads a music group by passing the opened file to ReadAudioGroup with the Music kind, while
 * ReadGameFile does the opening, closing and error reporting.
 */
#include "_FileTypeClasses/FileTypes/CQmsHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "Fwk/FilePaths.h"
#include "_FileTypeClasses/FileTypes/AudioGroupReader.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

Sx<IGameData> CQmsHandler::Load(const Sx<CFileInfo>& info, INT)
{
    // The lambda may capture by reference because ReadGameFile runs it before returning, and never
    // for a null info.
    return ReadGameFile<DAudioGroup>("virtual Sx<IGameData> CQmsHandler::Load(Sx<CFileInfo>, INT)", info,
                                     [&](CFileIO& io, DAudioGroup& group) {
                                         (void)ReadAudioGroup(io, group, GetFolderPart(info->Path()),
                                                              AudioGroupKind::Music);
                                     });
}

QUILM_FILE_TYPE_READER(CQmsHandler)
