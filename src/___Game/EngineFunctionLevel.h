#pragma once
// The current level as the engine functions reach it: its layer list, in which objects and map
// layers share one numbering. An id is the low 32 bits of an argument taken unsigned; an id
// past the list, an empty entry or no current level finds nothing. The game runtime names the
// list when a level becomes current and takes it back when the level goes. Main thread only.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/LayerLists.h"

class BLevelObject;
class ILevelLayer;

namespace EngineLevel
{
// The current level's layer list, or null for none; the list outlives its naming.
void SetLayers(LayerList* layers);
LayerList* Layers();

// The entry with the id; null for none.
ILevelLayer* Layer(U32 id);
// The entry with the id when it is a level object; null otherwise.
BLevelObject* Object(U32 id);
} // namespace EngineLevel
