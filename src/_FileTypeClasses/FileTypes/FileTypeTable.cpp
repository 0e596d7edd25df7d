#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_FileTypeClasses/FileTypes/CQapHandler.h"
#include "_FileTypeClasses/FileTypes/CQasHandler.h"
#include "_FileTypeClasses/FileTypes/CQliHandler.h"
#include "_FileTypeClasses/FileTypes/CQgsHandler.h"
#include "_FileTypeClasses/FileTypes/CQloHandler.h"
#include "_FileTypeClasses/FileTypes/CQlvHandler.h"
#include "_FileTypeClasses/FileTypes/CQmsHandler.h"
#include "_FileTypeClasses/FileTypes/CQptHandler.h"
#include "_FileTypeClasses/FileTypes/CQpxHandler.h"
#include "_FileTypeClasses/FileTypes/CQssHandler.h"
#include "_FileTypeClasses/FileTypes/CQsxHandler.h"
#include "_FileTypeClasses/FileTypes/CRefusingHandler.h"

#include <array>

namespace
{
template <class Handler>
Sx<IQuilmFileHandler> Make() { return Sx<IQuilmFileHandler>(SITE_NEW Handler()); }

template <const char* Refusal>
Sx<IQuilmFileHandler> Refuse() { return Sx<IQuilmFileHandler>(SITE_NEW CRefusingHandler(Refusal)); }

// One row per type id, in the order of the ids: the extension and the factory of its handler.
constexpr std::array<SFileType, FileTypeCount> FileTypes = {{
    {"qlm", &Refuse<QlmRefusal>},
    {"cql", &Refuse<CqlRefusal>},
    {"qgs", &Make<CQgsHandler>},
    {"qlv", &Make<CQlvHandler>},
    {"qpx", &Make<CQpxHandler>},
    {"qms", &Make<CQmsHandler>},
    {"qss", &Make<CQssHandler>},
    {"qph", nullptr},
    {"qpt", &Make<CQptHandler>},
    {"qlo", &Make<CQloHandler>},
    {"qas", &Make<CQasHandler>},
    {"qap", &Make<CQapHandler>},
    {"qts", &Make<CQpxHandler>},
    {"qbg", &Make<CQpxHandler>},
    {"qft", &Make<CQpxHandler>},
    {"qgl", &Make<CQlvHandler>},
    {"qsc", &Make<CQlvHandler>},
    {"qls", &Make<CQlvHandler>},
    {"qwm", &Make<CQlvHandler>},
    {"qdt", nullptr},
    {"qpb", &Make<CQptHandler>},
    {"qxo", &Refuse<ClipboardRefusal>},
    {"qxt", &Refuse<ClipboardRefusal>},
    {"qxp", &Refuse<ClipboardRefusal>},
    {"qsx", &Make<CQsxHandler>},
    {"qli", &Make<CQliHandler>},
    {"qxh", &Refuse<ClipboardRefusal>},
}};
} // namespace

std::string_view FileTypeExtension(U32 type) { return type < FileTypeCount ? FileTypes[type].extension : ""; }

S32 FileTypeOfExtension(std::string_view extension)
{
    for (U32 type = 0; type < FileTypeCount; ++type)
        if (extension == FileTypes[type].extension)
            return S32(type);
    return -1;
}

Sx<IQuilmFileHandler> MakeFileTypeHandler(U32 type)
{
    if (type >= FileTypeCount || FileTypes[type].makeHandler == nullptr)
        return {};
    return FileTypes[type].makeHandler();
}
