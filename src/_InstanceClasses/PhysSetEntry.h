#pragma once
// One shape of a physics map's set: its index in the loaded physics file and a counted handle to
// the shape, which lives as long as the entry. Cells point at their entry.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DPhysics.h"

struct PhysSetEntry
{
    PhysSetEntry() = default;
    PhysSetEntry(U32 index, const Sx<DPhysicsSet>& set) : Index(index), Set(set) {}

    U32 Index = 0;
    Sx<DPhysicsSet> Set;
};
