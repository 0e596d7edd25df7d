#pragma once
// The steps every reading handler shares: open the record's body, check its digest, read the
// information block back into the record, make the object and let the type read its chunks.
// Any failure is reported once, naming the file, and gives the null handle.

#include "Fwk/CFileIO.h"
#include "Libs/Nvwa/debug_new.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/IGameData.h"
#include "_DataClasses/SpeedRule.h"
#include "_DataClasses/VariableDeclaration.h"
#include "_FileTypeClasses/CFileInfo.h"

#include <string>
#include <vector>

// Opens the body of the record's file, verifies its digest and reads the information block into
// the record; the read position then stands on the first chunk list. The record's damaged mark
// says whether that failed.
can_throw_t OpenGameFile(CFileIO& io, CFileInfo& info);

// Reports a failed read under the handler's signature text, naming the record's path.
void ReportReadFailure(const char* where, const CFileInfo& info, const std::string& message);

// The counted lists of the settings chunks of games and levels. A count is an S32: 0 or below
// means none; more records of the smallest size than bytes are left is the read failure, given
// before anything is reserved.
can_throw_tt<U32> ReadCount(CFileIO& io, U64 minRecordSize);
// A count, then that many U64, appended.
can_throw_t ReadWords(CFileIO& io, std::vector<U64>& words);
// A count, then that many 64-byte speed rules, appended.
can_throw_t ReadSpeedRules(CFileIO& io, std::vector<SpeedRule>& rules);
// A count, then that many texts appended to the names; the event bits then hold one clear bit
// for every name the list holds, whatever chunk brought it.
can_throw_t ReadEventNames(CFileIO& io, std::vector<std::string>& names, std::vector<U32>& bits);
// A count, then that many declared variables (name, flags, type, integer, float, text), appended.
can_throw_t ReadVariables(CFileIO& io, std::vector<VariableDeclaration>& variables);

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
