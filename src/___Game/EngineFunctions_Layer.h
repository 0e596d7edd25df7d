#pragma once
// The layer category of the engine function library: map layers found by name, layer
// animation speeds, and the tiles and slot flags of tile maps. A layer is the low 32 bits of its
// argument, an index into the current level's layer list; an id past the list names none, and
// the tile functions act only on tile maps: any other id does nothing or gives 0. Main thread
// only.

#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <array>
#include <span>
#include <string>


// The id stored in the last layer of that exact name in the map-layer list that the level built
// when it was entered; 4294967295 when none has it.
U32 layer_get_id(const std::string& name);
std::array<S64, 2> layer_get_tile_size(U32 layer);
void layer_animation_set_speed(U32 layer, F64 speed);
void layer_animation_start(U32 layer);
void layer_animation_stop(U32 layer);
// A cell outside the grid is the map's default cell. A tile number outside the tile set,
// negative ones included, changes nothing.
void layer_set_slot_tile(U32 layer, S32 TX, S32 TY, S64 tile_num);
S64 layer_get_slot_tile(U32 layer, S32 TX, S32 TY);
void layer_set_slot_flags(U32 layer, S32 TX, S32 TY, S64 flags);
S64 layer_get_slot_flags(U32 layer, S32 TX, S32 TY);
// The cell of the pixel position in the map's own grid, both steps truncating toward zero; a
// tile size of 0 gives 0 on that axis.
std::array<S64, 2> layer_get_tile_coords(U32 layer, F64 X, F64 Y);
