#include "_FileTypeClasses/FileTypes/GameFileReader.h"

#include "Fwk/Container.h"
#include "_FileTypeClasses/CFileInfoManager.h"

can_throw_t OpenGameFile(CFileIO& io, CFileInfo& info)
{
    if (info.GetData() == nullptr && !CFileInfoManager::IsGamePath(info.Path()))
        throw exception("Could not open \"" + info.Path() + "\": the path leaves the program's folder.");
    (void)OpenContainerBody(io, info.Path(), info.GetDataOffset(), info.GetEntrySize(), info.GetData(),
                            info.GetDataSize());
    (void)info.ReadInfoBlock(io);
    return {};
}

void ReportReadFailure(const char* where, const CFileInfo& info, const std::string& message)
{
    ReportError(where, "In file \"" + info.Path() + "\":\r\n\r\n" + message);
}
