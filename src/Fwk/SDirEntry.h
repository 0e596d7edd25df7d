#pragma once
// One file of a folder listing, owned by the caller's list.

#include "Fwk/CTimeStamp.h"
#include "Main/Types/QTypes.h"

#include <string>

class SDirEntry
{
public:
    SDirEntry(std::string folder, std::string name, U64 size, U32 attributes, CTimeStamp created,
              CTimeStamp modified);

    std::string folder;  // the listed folder as the caller gave it, with its trailing separator
    std::string name;
    U64 size = 0;
    U32 attributes = 0;
    CTimeStamp created;  // local time
    CTimeStamp modified; // local time
    // TODO: the file-type entry of the file joins here once the file-type manager exists.
};
