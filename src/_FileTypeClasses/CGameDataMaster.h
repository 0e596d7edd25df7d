#pragma once
// The loaded-data registry: turns a file's LUCID or path into a shared data object in one of
// four data tables and hands out its QGEID. A file is read once per table; later requests get
// the same handle. Every write, move, delete or copy of a game file is refused. Main thread
// only; the tables hold one counted reference per object.

#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/IGameData.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"
#include "_FileTypeClasses/QGEID.h"

namespace CGameDataMaster
{
void Init();
// Releases the tables' references and empties them.
void Exit();

// A new shared handle of the object; null for -1, a table above 3, a slot out of range or free.
Sx<IGameData> Get(QGEID id);
// The same, null unless the object is a T: a caller that expects a sprite gets nothing else.
template <class T>
Sx<T> Get(QGEID id)
{
    const Sx<IGameData> object = Get(id);
    return Sx<T>(dynamic_cast<T*>(object.Get()));
}

// Plain file data (sprites, sound groups, physics sets) that only the registry holds is let go
// when a reservation of the game's memory budget would fail, and read again from its file, into
// the same slot, when it is next asked for. What was asked for since the last mark is kept: the
// main loop marks each frame, and pointers taken this frame may wait in its render queue.
void MarkFrame();
// Whether the object of the handle has been let go and waits to be read again.
BIT IsDormant(QGEID id);

// Loads the file of the LUCID (or exact catalogue path) into the table (0 to 3) as the type
// expected, or returns the handle already loaded there; NoQGEID after a reported failure.
QGEID Load(const LUCID& id, U32 type, INT table);
QGEID Load(const checked_string& path, U32 type, INT table);

// Adds an in-memory catalogue record and builds its object with the type handler's Make.
QGEID Make(const checked_string& path, U32 type, INT table, INT argument, const LUCID& id);

// Drops the registry's reference and frees the slot for the next object; holders of their own
// handles keep the object until they let go. 0 when done, 1 when refused.
BIT Toss(QGEID id);

// Refused: the engine never writes, moves, deletes or copies a game file.
BIT Save(QGEID id, BIT flag);
BIT Move(const LUCID& id, const checked_string& path);
BIT Wipe(const LUCID& id);
LUCID Copy(const LUCID& id, const checked_string& path);
LUCID Copy(const LUCID& id);

// A new handler for the type id; null for a type without one.
Sx<IQuilmFileHandler> MakeHandler(U32 type);

// Where Load and Make take their handlers from (tests); null restores MakeHandler.
using HandlerSource = Sx<IQuilmFileHandler> (*)(U32 type);
void SetHandlerSource(HandlerSource source);
} // namespace CGameDataMaster
