#pragma once
// The game-file types: the type field of a container's header, the catalogue's type of a file
// and the position of the type's row in the file-type table (FileTypeTable.cpp). Each type is one
// row of QUILM_FILE_TYPES, in id order: its name (after its extension), the extension and the
// factory of its reader among the handlers of _FileTypeClasses/FileTypes (only the table expands
// that column; null for a type without a reader). Ids never change, so a new type's row goes at
// the end.

#include "Main/Types/QTypes.h"

// clang-format off
#define QUILM_FILE_TYPES(X) \
    X(Qlm, "qlm", &Refuse<QlmRefusal>)        /* project file (refused) */ \
    X(Cql, "cql", &Refuse<CqlRefusal>)        /* bundle (refused) */ \
    X(Qgs, "qgs", &Make<CQgsHandler>)         /* game settings */ \
    X(Qlv, "qlv", &Make<CQlvHandler>)         /* level */ \
    X(Qpx, "qpx", &Make<CQpxHandler>)         /* sprite */ \
    X(Qms, "qms", &Make<CQmsHandler>)         /* music group */ \
    X(Qss, "qss", &Make<CQssHandler>)         /* sound-effect group */ \
    X(Qph, "qph", nullptr)                    /* never read */ \
    X(Qpt, "qpt", &Make<CQptHandler>)         /* physics set */ \
    X(Qlo, "qlo", &Make<CQloHandler>)         /* object engine */ \
    X(Qas, "qas", &Make<CQasHandler>)         /* embedded audio */ \
    X(Qap, "qap", &Make<CQapHandler>)         /* audio plug-in pack */ \
    X(Qts, "qts", &Make<CQpxHandler>)         /* tile set */ \
    X(Qbg, "qbg", &Make<CQpxHandler>)         /* background image */ \
    X(Qft, "qft", &Make<CQpxHandler>)         /* font */ \
    X(Qgl, "qgl", &Make<CQlvHandler>)         /* level format */ \
    X(Qsc, "qsc", &Make<CQlvHandler>)         /* level format */ \
    X(Qls, "qls", &Make<CQlvHandler>)         /* level format */ \
    X(Qwm, "qwm", &Make<CQlvHandler>)         /* world map, level format */ \
    X(Qdt, "qdt", nullptr)                    /* never read */ \
    X(Qpb, "qpb", &Make<CQptHandler>)         /* physics set */ \
    X(Qxo, "qxo", &Refuse<ClipboardRefusal>)  /* clipboard (refused) */ \
    X(Qxt, "qxt", &Refuse<ClipboardRefusal>)  /* clipboard (refused) */ \
    X(Qxp, "qxp", &Refuse<ClipboardRefusal>)  /* clipboard (refused) */ \
    X(Qsx, "qsx", &Make<CQsxHandler>)         /* byte image */ \
    X(Qli, "qli", &Make<CQliHandler>)         /* byte image */ \
    X(Qxh, "qxh", &Refuse<ClipboardRefusal>)  /* clipboard (refused) */ \
    /* a new type's row goes above this line */
// clang-format on

namespace FileType
{
#define QUILM_FILE_TYPE_ID(name, extension, reader) name,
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
