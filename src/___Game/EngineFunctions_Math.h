#pragma once
// The math category of the engine function library: random numbers, angles and distances
// between objects of the current level, points of lines and one easing step. Pure: nothing of
// the level or the runtime changes. An object id that names no object of the current level
// (-1, past the list, another kind of layer, no level) gives 0.0 or the point (0.0, 0.0).
// Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>
#include <vector>

using EnginePoint = std::array<F64, 2>;

// Where the draws come from: Random64 unless a test installs its own (null restores it). Only
// the low 32 bits of a draw are used.
using RandomSource = U64 (*)();
void SetRandomSource(RandomSource source);


EnginePoint math_blend_positions(U32 target, U32 node0, U32 node1, S64 rotate);
EnginePoint math_compute_centroid(const std::vector<U32>& nodes);
// beg + (r * (end + 1 - beg)) / (2^32 - 1), the product in 128 bits, so every span stays in
// range; the top draw gives end.
S64 math_random_integer(S64 beg, S64 end);
F64 math_random_float(F64 beg, F64 end);
EnginePoint math_random_position(F64 x_beg, F64 y_beg, F64 x_end, F64 y_end);
F64 math_compute_angle_between(U32 start, U32 target);
F64 math_compute_distance_between(U32 start, U32 target);
EnginePoint math_compute_distance_each_axis(U32 start, U32 target);
EnginePoint math_keep_angle_towards_x_axis(U32 start, U32 target, F64 angle);
EnginePoint math_keep_angle_towards_y_axis(U32 start, U32 target, F64 angle);
EnginePoint math_keep_angle_between_points(U32 start, U32 target, F64 angle, F64 one_x, F64 one_y, F64 two_x,
                                           F64 two_y);
EnginePoint math_smoothing_algorithm(F64 start_x, F64 start_y, F64 target_x, F64 target_y, F64 amount);
