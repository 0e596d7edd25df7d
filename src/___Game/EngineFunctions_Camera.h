#pragma once
// The camera category of the engine function library: the camera of the current level, its
// mode, target, anchor, easing and the margins of the areas in which the level wakes and puts
// to sleep its objects. The functions only store and read the level's fields; the level moves
// the camera each tick. Without a current level they do nothing and read zeros. A float that
// goes to an S32 field is truncated toward zero and held in range (NaN gives 0). Main thread
// only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>


// Mode 1: follow the layer obj, offset by the anchor.
void camera_center_on_object(U32 obj, F64 xoffset, F64 yoffset);
// Mode 2: centre on the point, kept in whole units.
void camera_center_on_position(F64 X, F64 Y);
// Mode 0 at once at the corner.
void camera_set_position(F64 X, F64 Y);
// Position and target with the point at the view's centre; the mode stays.
void camera_set_position_by_center(F64 X, F64 Y);
F64 camera_get_smoothing_level();
void camera_set_smoothing_level(F64 level);
std::array<F64, 2> camera_get_position();
std::array<F64, 2> camera_get_position_by_center();
void camera_set_activation_bounds(S32 L, S32 T, S32 R, S32 B);
void camera_set_deactivation_bounds(S32 L, S32 T, S32 R, S32 B);
