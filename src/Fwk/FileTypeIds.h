#pragma once
// The game-file type ids: the type field of a container's header, the catalogue's type of a file
// and the position of the type's row in the file-type table (FileTypeTable.cpp), which checks at
// compile time that its rows follow this list. Each id is named after its extension; ids never
// change, so a new type is added at the end, before Count.

#include "Main/Types/QTypes.h"

namespace FileType
{
enum Id : U32
{
    Qlm,   // project file (refused)
    Cql,   // bundle (refused)
    Qgs,   // game settings
    Qlv,   // level
    Qpx,   // sprite
    Qms,   // music group
    Qss,   // sound-effect group
    Qph,   // never read
    Qpt,   // physics set
    Qlo,   // object engine
    Qas,   // embedded audio
    Qap,   // audio plug-in pack
    Qts,   // tile set
    Qbg,   // background image
    Qft,   // font
    Qgl,   // level format
    Qsc,   // level format
    Qls,   // level format
    Qwm,   // world map, level format
    Qdt,   // never read
    Qpb,   // physics set
    Qxo,   // clipboard (refused)
    Qxt,   // clipboard (refused)
    Qxp,   // clipboard (refused)
    Qsx,   // byte image
    Qli,   // byte image
    Qxh,   // clipboard (refused)
    Count, // the number of game-file types
};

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
