/*
 * Expands the list QUILM_FILE_TYPES twice: first to declare each reader's factory, then to build a
 * constant table with one row per type id. Lookups by id index the table directly, which a
 * compile-time check permits by tying each row's position to its id. The lookup by extension scans
 * the rows.
 */
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_FileTypeClasses/FileTypes/CRefusingHandler.h"

#include <array>

// Each reader class a row names, and its factory, defined beside the class.
#define QUILM_FILE_TYPE_DECLARE_Reads(Handler) \
    class Handler;                             \
    template <>                                \
    Sx<IQuilmFileHandler> MakeFileTypeReader<Handler>();
// Refusing rows and rows without a reader need no factory declared, so both expand to nothing.
#define QUILM_FILE_TYPE_DECLARE_Refuses(text)
#define QUILM_FILE_TYPE_DECLARE_None(_)
#define QUILM_FILE_TYPE_DECLARE(name, extension, how, with) QUILM_FILE_TYPE_DECLARE_##how(with)
QUILM_FILE_TYPES(QUILM_FILE_TYPE_DECLARE)
#undef QUILM_FILE_TYPE_DECLARE

namespace
{
// The text is a template argument so that each refusal becomes a function without parameters, as
// HandlerFactory requires.
template <const char* Refusal>
Sx<IQuilmFileHandler> Refuse() { return Sx<IQuilmFileHandler>(SITE_NEW CRefusingHandler(Refusal)); }

// One row per type id, made from the list of FileTypeIds.h: the extension and the factory of its
// handler, null for a type without a reader.
#define QUILM_FILE_TYPE_READS_Reads(Handler) &MakeFileTypeReader<Handler>
#define QUILM_FILE_TYPE_READS_Refuses(text) &Refuse<text>
#define QUILM_FILE_TYPE_READS_None(_) nullptr
#define QUILM_FILE_TYPE_ROW(name, extension, how, with) {FileType::name, extension, QUILM_FILE_TYPE_READS_##how(with)},
constexpr std::array<SFileType, FileTypeCount> FileTypes = {{QUILM_FILE_TYPES(QUILM_FILE_TYPE_ROW)}};
#undef QUILM_FILE_TYPE_ROW

constexpr BIT RowsFollowTheIds()
{
    // Row 2, for example, must carry type 2 and an extension unlike those of rows 0 and 1.
    for (U32 type = 0; type < FileTypeCount; ++type) {
        if (FileTypes[type].type != type || FileTypes[type].extension == nullptr)
            return false;
        for (U32 other = 0; other < type; ++other)
            if (std::string_view(FileTypes[other].extension) == FileTypes[type].extension)
                return false;
    }
    return true;
}
static_assert(RowsFollowTheIds(), "the file-type rows follow the ids, one extension each");
} // namespace

std::string_view FileTypeExtension(U32 type) { return type < FileTypeCount ? FileTypes[type].extension : ""; }

S32 FileTypeOfExtension(std::string_view extension)
{
    // Extensions are unique, so the first match is the only one; the comparison is case-sensitive.
    for (U32 type = 0; type < FileTypeCount; ++type)
        if (extension == FileTypes[type].extension)
            return S32(type);
    return -1;
}

Sx<IQuilmFileHandler> MakeFileTypeHandler(U32 type)
{
    // The range test comes first, so an id past the end never indexes the table.
    if (type >= FileTypeCount || FileTypes[type].makeHandler == nullptr)
        return {};
    return FileTypes[type].makeHandler();
}
