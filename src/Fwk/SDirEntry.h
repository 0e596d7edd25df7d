#pragma once
// One file of a folder listing, owned by the caller's list.

#include "Fwk/CTimeStamp.h"
#include "Fwk/FileTypeInfo/CFileTypeEntry.h"
#include "RGUI/Sx/Sx.h"
#include "Main/Types/QTypes.h"

#include <string>

class SDirEntry
{
public:
    SDirEntry(std::string folder, std::string name, U64 size, U32 attributes, CTimeStamp created,
              CTimeStamp modified);
    // The same with the file's type entry already looked up (a listing shares one per extension).
    SDirEntry(std::string folder, std::string name, U64 size, U32 attributes, CTimeStamp created, CTimeStamp modified,
              Sx<CFileTypeEntry> fileType);

    std::string folder;  // the listed folder as the caller gave it, with its trailing separator
    std::string name;
    U64 size = 0;
    U32 attributes = 0;
    CTimeStamp created;  // local time
    CTimeStamp modified; // local time
    // The file's type entry, possibly still with placeholder images that the file-type manager
    // finishes later.
    Sx<CFileTypeEntry> fileType;
};
