#pragma once
// What a physics map cell holds of its physics set: the set's index in the map's physics file and
// a shared handle to the set itself.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DPhysics.h"

struct PhysSetEntry
{
    S32 index = -1;
    Sx<DPhysicsSet> set;
};
