#pragma once
// The game-file types: the type field of a container's header, the catalogue's type of a file
// and the position of the type's row in the file-type table (FileTypeTable.cpp). Each type is one
// row of QUILM_FILE_TYPES, in id order: its name (after its extension), the extension, and how it
// is read with what: `Reads, C<Ext>Handler` for a reader class of _FileTypeClasses/FileTypes,
// `Refuses, <text>` for a type refused with a text of CRefusingHandler.h, `None, _` for a type
// without a reader (only the table expands those two columns). Ids never change, so a new type's
// row goes at the end.

#include "Main/Types/QTypes.h"

// clang-format off
#define QUILM_FILE_TYPES(X) \
    X(Qlm, "qlm", Refuses, QlmRefusal)        /* project file (refused) */ \
    X(Cql, "cql", Refuses, CqlRefusal)        /* bundle (refused) */ \
    X(Qgs, "qgs", Reads, CQgsHandler)         /* game settings */ \
    X(Qlv, "qlv", Reads, CQlvHandler)         /* level */ \
    X(Qpx, "qpx", Reads, CQpxHandler)         /* sprite */ \
    X(Qms, "qms", Reads, CQmsHandler)         /* music group */ \
    X(Qss, "qss", Reads, CQssHandler)         /* sound-effect group */ \
    X(Qph, "qph", None, _)                    /* never read */ \
    X(Qpt, "qpt", Reads, CQptHandler)         /* physics set */ \
    X(Qlo, "qlo", Reads, CQloHandler)         /* object engine */ \
    X(Qas, "qas", Reads, CQasHandler)         /* embedded audio */ \
    X(Qap, "qap", Reads, CQapHandler)         /* audio plug-in pack */ \
    X(Qts, "qts", Reads, CQpxHandler)         /* tile set */ \
    X(Qbg, "qbg", Reads, CQpxHandler)         /* background image */ \
    X(Qft, "qft", Reads, CQpxHandler)         /* font */ \
    X(Qgl, "qgl", Reads, CQlvHandler)         /* level format */ \
    X(Qsc, "qsc", Reads, CQlvHandler)         /* level format */ \
    X(Qls, "qls", Reads, CQlvHandler)         /* level format */ \
    X(Qwm, "qwm", Reads, CQlvHandler)         /* world map, level format */ \
    X(Qdt, "qdt", None, _)                    /* never read */ \
    X(Qpb, "qpb", Reads, CQptHandler)         /* physics set */ \
    X(Qxo, "qxo", Refuses, ClipboardRefusal)  /* clipboard (refused) */ \
    X(Qxt, "qxt", Refuses, ClipboardRefusal)  /* clipboard (refused) */ \
    X(Qxp, "qxp", Refuses, ClipboardRefusal)  /* clipboard (refused) */ \
    X(Qsx, "qsx", Reads, CQsxHandler)         /* byte image */ \
    X(Qli, "qli", Reads, CQliHandler)         /* byte image */ \
    X(Qxh, "qxh", Refuses, ClipboardRefusal)  /* clipboard (refused) */ \
    /* a new type's row goes above this line */
// clang-format on

namespace FileType
{
#define QUILM_FILE_TYPE_ID(name, extension, how, with) name,
enum Id : U32
{
    QUILM_FILE_TYPES(QUILM_FILE_TYPE_ID)
    Count, // the number of game-file types
};
#undef QUILM_FILE_TYPE_ID

// Container types of the engine's own files outside the game-file table.
inline constexpr U32 ButtonProfile = 0xFD;
inline constexpr U32 DeviceMap = 0xFE;
inline constexpr U32 None = 0xFF; // no file type
} // namespace FileType

// The five types that share the level format and its reader.
constexpr BIT IsLevelFileType(U32 type)
{
    return type == FileType::Qlv || (type >= FileType::Qgl && type <= FileType::Qwm);
}
