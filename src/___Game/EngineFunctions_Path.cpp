/*
 * Starts, steers and stops the movement of level objects by writing the movement fields each
 * object carries; no position is changed here. Following a path and orbiting share those fields,
 * so a later call overwrites what an earlier one set: pathProgress is the phase along a path in
 * one case and the angle in radians in the other.
 */
#include "___Game/EngineFunctions_Path.h"

#include "___Game/EngineFunctionLevel.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelPath.h"
#include "_InstanceClasses/CLevelObject.h"

#include <cmath>

namespace {

// Starts an orbit of (cx, cy) from where the object stands.
void StartOrbit(BLevelObject& a, S32 target, F64 cx, F64 cy)
{
    const F64 ax = a.GetX(), ay = a.GetY();
    const F64 px = a.GetFlo(BLevelObject::PrevXIndex), py = a.GetFlo(BLevelObject::PrevYIndex);
    const F64 dx = ax - cx, dy = ay - cy;
    a.orbitTarget = target;
    a.orbitRadius = std::sqrt(dx * dx + dy * dy);
    a.pathProgress = std::atan2(dy, dx);
    // Cross product of the object's offset from the centre and its previous offset. With the
    // centre at (0, 0) and the object at (10, 0), a previous place of (10, 1) gives 10 and so 1.0,
    // while (10, -1) gives -10 and so -1.0. An object that has not moved gives 0 and also takes
    // -1.0.
    const F64 cross = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    a.pathSpeed = cross > 0.0 ? 1.0 : -1.0;
}

} // namespace

S64 path_is_active(U32 obj)
{
    const BLevelObject* o = EngineLevel::Object(obj);
    return o && o->pathSpeed != 0.0;
}

void path_movement_begin(U32 obj, U32 path)
{
    BLevelObject* o = EngineLevel::Object(obj);
    const BLevel* level = EngineLevel::Level();
    if (!o || !level || path >= level->GetPathCount())
        return;
    // Stored before the points are looked at, so a path without points still becomes the object's
    // path while speed, progress and origin stay as they were.
    o->SetInt(S64(path), BLevelObject::PathIndexIndex);
    // A place emptied by the purge holds no path, so no points.
    const BLevelPath* p = level->GetPath(path);
    if (!p || p->GetPoints().empty() || !p->GetPoints()[0])
        return;
    const BLevelPathPoint& first = *p->GetPoints()[0];
    // Standing at (50, 20) with a first point of (40, 0) stores the offset (10, 20).
    o->pathOriginX = o->GetX() - first.GetX();
    o->pathOriginY = o->GetY() - first.GetY();
    o->pathSpeed = 1.0;
    o->pathProgress = 0.0;
}

void path_movement_end(U32 obj)
{
    if (BLevelObject* o = EngineLevel::Object(obj))
        o->pathSpeed = 0.0;
}

void path_movement_reset(U32 obj)
{
    // The speed is left alone, so a moving object stays active.
    if (BLevelObject* o = EngineLevel::Object(obj)) {
        o->pathNode = 0;
        o->pathPassedNode = 0;
        o->pathProgress = 0.0;
    }
}

void path_movement_set_speed(U32 obj, F64 speed)
{
    if (BLevelObject* o = EngineLevel::Object(obj))
        o->pathSpeed = speed;
}

F64 path_movement_get_speed(U32 obj)
{
    const BLevelObject* o = EngineLevel::Object(obj);
    return o ? o->pathSpeed : 0.0;
}

F64 path_movement_get_rotation_value(U32, U32) { return 0.0; }

void path_orbit(U32 obj, U32 to_orbit)
{
    BLevelObject* a = EngineLevel::Object(obj);
    const ILevelLayer* b = EngineLevel::Layer(to_orbit);
    if (a && b)
        StartOrbit(*a, S32(to_orbit), b->GetX(), b->GetY());
}

void path_orbit_point(U32 obj, F64 X, F64 Y)
{
    BLevelObject* a = EngineLevel::Object(obj);
    if (!a)
        return;
    StartOrbit(*a, -2, X, Y);
    // Here the origin fields hold the centre itself, not an offset as in path_movement_begin.
    a->pathOriginX = X;
    a->pathOriginY = Y;
}

S64 path_movement_passed_waypoint(U32 obj, S64 waypt)
{
    const BLevelObject* o = EngineLevel::Object(obj);
    return o && S64(o->pathPassedNode) >= waypt;
}

void path_movement_jump_to_waypoint(U32 obj, U32 waypt)
{
    if (BLevelObject* o = EngineLevel::Object(obj)) {
        o->pathNode = waypt;
        o->pathPassedNode = waypt;
    }
}
