#pragma once
// The physics category of the engine function library: the easing of a speed towards a target.
// Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>

std::span<const EngineFunctionBinding> PhysicsEngineFunctions();

// speed + ((drift + target) - speed) / accel_div, in F64 with no check of the divisor.
F64 physics_calculate_speed(F64 speed, F64 target, F64 drift, F64 accel_div);
