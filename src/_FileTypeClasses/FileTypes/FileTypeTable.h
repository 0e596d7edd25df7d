#pragma once
// The game-file types 0 to 26: each id's extension and the factory of its handler. A type whose
// reader is not part of the engine has no factory.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"

#include <string_view>

constexpr U32 FileTypeCount = 27;

using HandlerFactory = Sx<IQuilmFileHandler> (*)();

struct SFileType
{
    const char* extension;
    HandlerFactory makeHandler;   // null: no handler
};

// The extension of a type id; empty above 26.
std::string_view FileTypeExtension(U32 type);
// The type id of a lower-case extension; -1 for none.
S32 FileTypeOfExtension(std::string_view extension);
// A new handler for the type id; null for a type without one and for ids above 26.
Sx<IQuilmFileHandler> MakeFileTypeHandler(U32 type);
