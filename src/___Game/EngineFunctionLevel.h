#pragma once
// The current level as the engine functions reach it (currentLevel, which BLevel::MakeCurrent
// names): its layer list, in which objects and map layers share one numbering, and the current
// object. An id is the low 32 bits of an argument taken unsigned; an id past the list, an empty
// entry or no current level finds nothing. Main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_InstanceClasses/LayerLists.h"

class BLevel;
class BLevelObject;
class ILevelLayer;

namespace EngineLevel
{
// The current level, or null for none.
BLevel* Level();
// Its layer list, or null.
LayerList* Layers();

// The entry with the id; null for none.
ILevelLayer* Layer(U32 id);
// The entry with the id when it is a level object; null otherwise.
BLevelObject* Object(U32 id);
// The object of currentObjectId; null while it is -1 or names no object.
BLevelObject* CurrentObject();

// The same lookups as counted references, which a function holds for the length of its call so
// that the object outlives whatever the call does to the level's own reference.
Sx<BLevelObject> HoldObject(U32 id);
Sx<BLevelObject> HoldCurrentObject();
} // namespace EngineLevel
