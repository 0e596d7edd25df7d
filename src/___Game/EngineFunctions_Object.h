#pragma once
// The object category of the engine function library: the objects of the current level by id
// (their index in the layer list), their value banks and flag word, layer flags, events,
// inherited engine, payloads, position in level or screen coordinates, tile coordinates,
// sprite, animation and frame, physics handler, collisions, platform role and the enable, hide
// and delete switches.
//
// Every function finds its object the same way: the low 32 bits of the argument, taken unsigned,
// must name an entry of the current level's layer list that is a level object; -1, an id past
// the list, a map layer or no current level is refused with the function's neutral result (0,
// 0.0, -1, an empty text, zeros) or no effect. The object is held by a counted reference for the
// length of the call. No function checks the deleted bit. Main thread only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>
#include <string>
#include <vector>


// Identity, search and distance.
U32 object_get_id();
// The QGEID of the newest load in data table 0 of the file the main engine came from; -1 for
// none.
U32 object_get_engine_id(U32 obj);
std::string object_get_name(U32 obj);
// The nearest of the up to four neighbours of the reference point in the level's x and y
// orders; an object exactly on the point counts as 134217727 away. -1 for none.
U32 object_find(U32 obj, F64 px, F64 py, S64 flags);
// The level's range searches filtered by main engine (qgeid -1 any) and exact name (empty any),
// in ascending y; the result packet holds the first 503.
std::vector<U32> object_find_all_in_area(U32 obj, F64 L, F64 T, F64 R, F64 B, U32 qgeid, const std::string& name,
                                         S64 flags);
std::vector<U32> object_find_all_in_radius(U32 obj, F64 X, F64 Y, F64 radius, U32 qgeid, const std::string& name,
                                           S64 flags);
// From the current object; 0.0 when either is missing.
F64 object_get_distance_to(U32 obj);

// Values, variables and layer flags; a code past 255 reads 0 and stores nothing.
void object_set_int(U32 obj, U32 code, S64 value);
S64 object_get_int(U32 obj, U32 code);
void object_set_flo(U32 obj, U32 code, F64 value);
F64 object_get_flo(U32 obj, U32 code);
void object_set_variable_int(U32 obj, U32 name, S64 value);
S64 object_get_variable_int(U32 obj, U32 name);
void object_set_variable_flo(U32 obj, U32 name, F64 value);
F64 object_get_variable_flo(U32 obj, U32 name);
// The layer's own 32-bit flags field, not the flag word.
void object_set_flags(U32 obj, S64 flags);
S64 object_get_flags(U32 obj);

// Events 0 to 255; others change nothing and answer 0.
void object_raise_event(U32 obj, U32 event);
// Every object of the level's id-ordered view within radius of the object, itself included.
void object_raise_event_radius(U32 obj, U32 event, F64 radius);
S64 object_respond_to_event(U32 obj, U32 event);
// Inherited slot 0 := the object engine of the QGEID; other data or none empties it.
void object_inherit(U32 obj, U32 inherit);
void object_uninherit(U32 obj, S64 uninherit);
void object_set_payload(U32 obj, U32 payload);
void object_remove_payload(U32 obj);
// A copy of the payload template in its state at level entry, appended to the level; its id, or
// -1 when the object has no payload or the payload names no object.
U32 object_create_payload(U32 obj);

// Position and coordinates.
void object_set_position(U32 obj, F64 X, F64 Y);
std::array<F64, 2> object_get_position(U32 obj);
std::array<F64, 2> object_get_startup_position(U32 obj);
void object_switch_to_screen_coords(U32 obj);
void object_switch_to_level_coords(U32 obj);
// The offset from the tile map's position in tiles, truncated toward zero; (0, 0) unless layer
// is a tile map, and 0 on an axis whose tile size is 0.
std::array<S64, 2> object_get_nearest_tile_coords(U32 obj, U32 layer);

// Sprite, animation and frame; each keeps the current animation unless it finds one to take.
void object_set_sprite(U32 obj, U32 qpx);
void object_set_animation(U32 obj, const std::string& name);
void object_set_animation_by_id(U32 obj, U32 which);
void object_set_animation_speed(U32 obj, F64 speed);
void object_set_frame_number(U32 obj, F64 frame);

// Physics, collisions and platforms.
void object_physics_set_handler(U32 obj, U32 qlo);
void object_physics_enable(U32 obj);
void object_physics_disable(U32 obj);
void object_collisions_enable(U32 obj);
void object_collisions_disable(U32 obj);
void object_collisions_select_block_box(U32 obj, U32 boxid);
// Box 0 of frame (whole animation position mod frame count) of the animation the animation
// number names, into program float variables start_code to start_code + 3 (mod 256); four
// zeros when there is no such frame or it has no box.
void object_collisions_get_coords(U32 obj, S64 boxid, S64 start_code);
void object_platform_enable(U32 obj);
void object_platform_disable(U32 obj);

// Enable, visibility and deletion.
void object_enable(U32 obj, S64 always);
void object_disable(U32 obj, S64 always);
void object_hide(U32 obj);
void object_show(U32 obj);
void object_delete(U32 obj);
S64 object_is_deleted(U32 obj);
