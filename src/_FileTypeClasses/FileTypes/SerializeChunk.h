#pragma once
// The readers of the layer chunks of a level file and their writers, which write nothing: the
// engine never saves a game file. Every layer chunk begins with the common layer fields; the map
// layers follow them with a position. A read failure throws `exception`, which the level reader
// handles.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

class CFileIO;
class ILevelLayer;
class BLevelBackground;
class BLevelBaseBacking;
class BLevelComposition;
class BLevelObject;
class BLevelTileMap;
class BLevelPhysMap;

namespace SerializeChunk
{
// Order key, name, draw parameter high, draw parameter 1 (the op), draw parameter low, colour,
// user flags, group, and the clip rectangle from two U64: the low half of the first is x1, its
// high half y1, the low half of the second x2, its high half y2.
can_throw_t ReadLayerFields(CFileIO& file, ILevelLayer& layer);
// x and y, each an S32 given as F64.
can_throw_t ReadLayerPosition(CFileIO& file, ILevelLayer& layer);

// The layer fields, the position, the two rates and the image, loaded as a qbg file into the
// table.
can_throw_t ReadBackground(CFileIO& file, const Sx<BLevelBackground>& layer, INT table);
// The layer fields, the position and the four grid values; the table is not used.
can_throw_t ReadBaseBacking(CFileIO& file, const Sx<BLevelBaseBacking>& layer, INT table);
can_throw_t ReadComposition(CFileIO& file, const Sx<BLevelComposition>& layer, INT table);
// The layer fields, the position (which becomes the scroll offsets), the two scroll factors, the
// tile set loaded as a qts file into the table, then W x H cells row by row, each a 24-bit tile
// index and a flags byte. Refused before anything is allocated: W x H cells that the chunk cannot
// hold; refused after: a tile set without tiles and a tile index the set does not have.
can_throw_t ReadTileMap(CFileIO& file, const Sx<BLevelTileMap>& layer, INT table);
// The layer fields, the position (which becomes the scroll offsets; the factors stay 0), the
// physics set loaded as a qpt file into the table, then W x H cells row by row, each a 24-bit
// shape index and a flags byte; last a default record of shape 0 that is not marked outside.
// Refused before anything is allocated: W x H cells that the chunk cannot hold; refused after: a
// set without shapes, a cell size that is not positive and a shape index the set does not have.
// A shape whose size differs from the cell size is logged once per map; both sizes are used.
can_throw_t ReadPhysMap(CFileIO& file, const Sx<BLevelPhysMap>& layer, INT table);

// A level object: the layer fields, the flags, the four value banks, the text, the sprite
// (loaded as a qpx file into the table), the animation number, the nineteen engines (loaded as qlo
// files into table 0; an all-zero inherited one leaves its slot empty), payload, events, the
// skipped records, the group indices, the segments (at most 32 kept, the count clamped to 32),
// the script words and the script data; then physics is enabled. Every count is checked against
// the bytes left before anything is read for it.
can_throw_t ReadObjects(CFileIO& file, const Sx<BLevelObject>& object, INT table);
void WriteObjects(CFileIO& file, const Sx<BLevelObject>& object);

void WriteBackground(CFileIO& file, const Sx<BLevelBackground>& layer);
void WriteBaseBacking(CFileIO& file, const Sx<BLevelBaseBacking>& layer);
void WriteComposition(CFileIO& file, const Sx<BLevelComposition>& layer);
void WriteTileMap(CFileIO& file, const Sx<BLevelTileMap>& layer);
void WritePhysMap(CFileIO& file, const Sx<BLevelPhysMap>& layer);
} // namespace SerializeChunk
