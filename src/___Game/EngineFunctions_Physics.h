#pragma once
// The physics category of the engine function library: the level's route query for the current
// object over its physics map and platforms, the blocks switch of a physics map, and the easing
// of a speed towards a target, plainly or shaped by the slope of the segment the route query
// last left on the current object and by the level's speed rules. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>


// BLevel::PhysicsMoveToPoint's (ax, ay, bx, by) for the current object towards (X2, Y2); zeros
// without one.
std::array<F64, 4> physics_move_to_point(F64 X2, F64 Y2);
// The blocks flag of the physics map with the id; -1, other ids and other layers change nothing.
void physics_blocks_enable(U32 layer);
void physics_blocks_disable(U32 layer);
// speed + ((drift + target) - speed) / accel_div, in F64 with no check of the divisor.
F64 physics_calculate_speed(F64 speed, F64 target, F64 drift, F64 accel_div);
// One easing step by the first speed rule whose slope range holds the current object's slope
// (+infinity without a move segment or on a vertical one), else by an eighth; 0.0 without a
// current object.
F64 physics_calculate_speed_dt(F64 speed, F64 target);
