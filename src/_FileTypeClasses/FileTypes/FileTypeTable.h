#pragma once
// The game-file types of FileTypeIds.h: each id's extension and the factory of its handler. A
// type whose reader is not part of the engine has no factory.

#include "Fwk/FileTypeIds.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"

#include <string_view>

constexpr U32 FileTypeCount = FileType::Count;

using HandlerFactory = Sx<IQuilmFileHandler> (*)();

struct SFileType
{
    U32 type;
    const char* extension;
    HandlerFactory makeHandler;   // null: no handler
};

// The extension of a type id; empty from FileTypeCount on.
std::string_view FileTypeExtension(U32 type);
// The type id of a lower-case extension; -1 for none.
S32 FileTypeOfExtension(std::string_view extension);
// A new handler for the type id; null for a type without one and from FileTypeCount on.
Sx<IQuilmFileHandler> MakeFileTypeHandler(U32 type);

// The factory of a reader class named by a row of QUILM_FILE_TYPES. Each reader's own .cpp defines
// it with QUILM_FILE_TYPE_READER(C<Ext>Handler), so the table needs no reader's header; a row
// whose reader has none fails to link.
template <class Handler>
Sx<IQuilmFileHandler> MakeFileTypeReader();
#define QUILM_FILE_TYPE_READER(Handler)                 \
    template <>                                         \
    Sx<IQuilmFileHandler> MakeFileTypeReader<Handler>() \
    {                                                   \
        return Sx<IQuilmFileHandler>(SITE_NEW Handler()); \
    }
