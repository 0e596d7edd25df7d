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

// One row per type id, in the order of FileTypeIds.h: the extension and the factory of its
// handler, null for a type without a reader.
constexpr std::array<SFileType, FileTypeCount> FileTypes = {{
    {FileType::Qlm, "qlm", &Refuse<QlmRefusal>},
    {FileType::Cql, "cql", &Refuse<CqlRefusal>},
    {FileType::Qgs, "qgs", &Make<CQgsHandler>},
    {FileType::Qlv, "qlv", &Make<CQlvHandler>},
    {FileType::Qpx, "qpx", &Make<CQpxHandler>},
    {FileType::Qms, "qms", &Make<CQmsHandler>},
    {FileType::Qss, "qss", &Make<CQssHandler>},
    {FileType::Qph, "qph", nullptr},
    {FileType::Qpt, "qpt", &Make<CQptHandler>},
    {FileType::Qlo, "qlo", &Make<CQloHandler>},
    {FileType::Qas, "qas", &Make<CQasHandler>},
    {FileType::Qap, "qap", &Make<CQapHandler>},
    {FileType::Qts, "qts", &Make<CQpxHandler>},
    {FileType::Qbg, "qbg", &Make<CQpxHandler>},
    {FileType::Qft, "qft", &Make<CQpxHandler>},
    {FileType::Qgl, "qgl", &Make<CQlvHandler>},
    {FileType::Qsc, "qsc", &Make<CQlvHandler>},
    {FileType::Qls, "qls", &Make<CQlvHandler>},
    {FileType::Qwm, "qwm", &Make<CQlvHandler>},
    {FileType::Qdt, "qdt", nullptr},
    {FileType::Qpb, "qpb", &Make<CQptHandler>},
    {FileType::Qxo, "qxo", &Refuse<ClipboardRefusal>},
    {FileType::Qxt, "qxt", &Refuse<ClipboardRefusal>},
    {FileType::Qxp, "qxp", &Refuse<ClipboardRefusal>},
    {FileType::Qsx, "qsx", &Make<CQsxHandler>},
    {FileType::Qli, "qli", &Make<CQliHandler>},
    {FileType::Qxh, "qxh", &Refuse<ClipboardRefusal>},
}};

constexpr BIT RowsFollowTheIds()
{
    for (U32 type = 0; type < FileTypeCount; ++type)
        if (FileTypes[type].type != type || FileTypes[type].extension == nullptr)
            return false;
    return true;
}
static_assert(RowsFollowTheIds(), "the file-type rows follow the ids of FileTypeIds.h, one row each");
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
