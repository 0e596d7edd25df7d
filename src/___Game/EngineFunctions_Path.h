#pragma once
// The path category of the engine function library: the movement state of level objects, which
// the object's own step turns into motion along one of the level's paths or around an orbit.
// An object is the low 32 bits of its argument, an index into the current level's layer list;
// an id that names no object does nothing and reads 0 or 0.0. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>


// 1 while the speed is not 0.0 (NaN counts as moving).
S64 path_is_active(U32 obj);
// Sets the path index when the path is one of the level's; for a path with points the object
// follows its shape from where it stands, at speed 1.0 from phase 0.0.
void path_movement_begin(U32 obj, U32 path);
void path_movement_end(U32 obj);
void path_movement_reset(U32 obj);
void path_movement_set_speed(U32 obj, F64 speed);
F64 path_movement_get_speed(U32 obj);
F64 path_movement_get_rotation_value(U32 obj, U32 path);
// Orbits the layer to_orbit, of any kind, from where the object stands; the direction follows
// the object's motion since the start of the step.
void path_orbit(U32 obj, U32 to_orbit);
void path_orbit_point(U32 obj, F64 X, F64 Y);
// 1 when the passed count is at least waypt, compared as signed 64-bit numbers.
S64 path_movement_passed_waypoint(U32 obj, S64 waypt);
void path_movement_jump_to_waypoint(U32 obj, U32 waypt);
