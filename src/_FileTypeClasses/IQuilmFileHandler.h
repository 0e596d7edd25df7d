#pragma once
// The interface of the file-type handlers: one small stateless object per type id, made for one
// Load or Make of the loaded-data registry and released after it.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/IGameData.h"
#include "_FileTypeClasses/CFileInfo.h"

constexpr const char* SaveRefusal = "Trying to save a file in QUILM Game Engine is prohibited.";

class IQuilmFileHandler
{
public:
    IQuilmFileHandler() = default;
    virtual ~IQuilmFileHandler() = default;
    IQuilmFileHandler(const IQuilmFileHandler&) = delete;
    IQuilmFileHandler& operator=(const IQuilmFileHandler&) = delete;

    // Builds a data object for a record that has no file behind it; null for types that
    // cannot be built that way.
    virtual Sx<IGameData> Make(const Sx<CFileInfo>& info, INT argument);

    // Reads the record's file into a new data object whose id is the record's index. A reading
    // handler reports its own failure and returns null; a refusing one throws.
    virtual Sx<IGameData> Load(const Sx<CFileInfo>& info, INT table) = 0;

    // The engine never writes a game file: always throws.
    virtual can_throw_t Save(const Sx<CFileInfo>& info, const Sx<IGameData>& data);
};
