#pragma once
// The steps every reading handler shares: open the record's body, check its digest, read the
// information block back into the record, make the object and let the type read its chunks.
// Any failure is reported once, naming the file, and gives the null handle.

#include "Fwk/CFileIO.h"
#include "Libs/Nvwa/debug_new.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/IGameData.h"
#include "_FileTypeClasses/CFileInfo.h"

#include <string>

// Opens the body of the record's file, verifies its digest and reads the information block into
// the record; the read position then stands on the first chunk list.
can_throw_t OpenGameFile(CFileIO& io, CFileInfo& info);

// Reports a failed read under the handler's signature text, naming the record's path.
void ReportReadFailure(const char* where, const CFileInfo& info, const std::string& message);

// `readChunks(CFileIO&, T&)` walks the chunk lists into the new object.
template <class T, class ReadChunks>
Sx<IGameData> ReadGameFile(const char* where, const Sx<CFileInfo>& info, ReadChunks&& readChunks)
{
    if (!info)
        return {};
    CFileIO io;
    try {
        CanThrowScope scope;
        (void)OpenGameFile(io, *info);
        T* object = SITE_NEW T();
        Sx<IGameData> held(object);
        readChunks(io, *object);
        io.Close();
        object->SetId(info->GetIndex());
        return held;
    } catch (exception& e) {
        io.Close();
        ReportReadFailure(where, *info, e.message);
        return {};
    }
}
