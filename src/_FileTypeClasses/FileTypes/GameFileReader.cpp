#include "_FileTypeClasses/FileTypes/GameFileReader.h"

#include "Fwk/Container.h"

can_throw_t OpenGameFile(CFileIO& io, CFileInfo& info)
{
    (void)OpenContainerBody(io, info.Path(), info.GetDataOffset(), info.GetEntrySize(), info.GetData(),
                            info.GetDataSize());
    (void)info.ReadInfoBlock(io);
    return {};
}

void ReportReadFailure(const char* where, const CFileInfo& info, const std::string& message)
{
    ReportError(where, "In file \"" + info.Path() + "\":\r\n\r\n" + message);
}
