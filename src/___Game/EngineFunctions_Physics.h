#pragma once
// The physics category of the engine function library: the route query of the current object
// over the level's physics map, and the easing of a speed towards a target, plainly or shaped
// by the slope under the current object and the level's speed rules. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <optional>
#include <span>

class BLevel;
class BLevelObject;

// A line of the level's route graph, as the route query leaves it on an object.
struct RouteSegment
{
    F64 x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};

// The level's route query and the segment it leaves on an object, which the level installs
// (tests install their own). Without a query the route call gives four zeros; without a reader
// no object holds a segment.
struct PhysicsRoute
{
    std::array<F64, 4> (*moveToPoint)(BLevel& level, BLevelObject& object, F64 x, F64 y) = nullptr;
    std::optional<RouteSegment> (*segmentOf)(const BLevelObject& object) = nullptr;
};
PhysicsRoute& PhysicsRouteTable();

std::span<const EngineFunctionBinding> PhysicsEngineFunctions();

// The query's (ax, ay, bx, by) for the current object towards (X2, Y2); zeros without one.
std::array<F64, 4> physics_move_to_point(F64 X2, F64 Y2);
// speed + ((drift + target) - speed) / accel_div, in F64 with no check of the divisor.
F64 physics_calculate_speed(F64 speed, F64 target, F64 drift, F64 accel_div);
// One easing step by the first speed rule whose slope range holds the current object's slope
// (+infinity without a segment or on a vertical one), else by an eighth; 0.0 without a current
// object.
F64 physics_calculate_speed_dt(F64 speed, F64 target);
