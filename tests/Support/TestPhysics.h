#pragma once
// Physics data built in memory and put into the loaded-data registry, for tests of the physics
// map and its segments.

#include "Fwk/LUCID.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DPhysics.h"
#include "_FileTypeClasses/QGEID.h"

#include <vector>

namespace testphysics
{
// One template segment of a shape; bit 0 of value declares it vertical.
struct Line
{
    F64 x1, y1, x2, y2;
    U64 value = 0;
};

// A shape of w x h pixels holding the lines in order.
Sx<DPhysicsSet> Shape(U32 w, U32 h, const std::vector<Line>& lines = {});
// Physics data of cw x ch cells holding the shapes in order.
Sx<DPhysics> Physics(U32 cw, U32 ch, const std::vector<Sx<DPhysicsSet>>& shapes);
// Registers the data as a qpt file (type 8) under the LUCID in table 0 through an in-memory
// catalogue record; the registry must have been initialised. NoQGEID on failure.
QGEID Register(const Sx<DPhysics>& physics, const LUCID& id = LUCID{});
} // namespace testphysics
