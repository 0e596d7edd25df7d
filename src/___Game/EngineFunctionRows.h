/*
 * Holds the signatures of the engine functions as one constant table that is checked while
 * compiling. A single macro list carries the ids, functions, result types and arguments; it is
 * expanded here into EngineFunctionRow entries, whose short lists keep their items inside the row
 * so that the whole table can be a constant. The number of functions is the array's size less its
 * closing row, and the checks and searches stop at that number. After the array come the checks of
 * its end and order, then a reference that gives it a global name, and last the lookups by id,
 * which search through that reference.
 */
#pragma once
// The engine function library's rows: one row per function, in ascending order of category and
// then index, which names its C++ function and gives its descriptor; the constant descriptor rows
// made from them end in the closing "END" row. Compiled scripts and
// object-engine plug-ins call the functions by these ids, so ids, names and signatures never
// change. A row keeps the stored form: a function without arguments lists the single type None
// with one empty name, a function without result the single type None; the registry empties
// those lists when it registers the records built from these rows.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/EngineFunctionDescriptor.h"

#include <cstddef>
#include <iterator>
#include <initializer_list>

// A short list of fixed capacity, written as a braced list.
template <class T, std::size_t Capacity>
struct EngineFunctionRowList
{
    // The items live in the object itself: a constant object cannot own heap memory allocated
    // while compiling, which rules out a std::vector here. The empty braces give every slot a
    // value before a constructor body runs, 0 for a U08, and type None with an empty name for an
    // EngineFunctionRowArgument. The slots from count on keep those values. With {Integer,
    // Integer} and a Capacity of 4, items[0] and items[1] are set while items[2] and items[3] stay
    // 0.
    T items[Capacity]{};
    // How many slots are filled, counted from the front; the end of a walk, the size and the next
    // slot to write all come from it. In an argument list it alone tells a listed None from an
    // unfilled slot, since both hold None with an empty name: the list of one None has count 1,
    // the empty list count 0. A U08 is enough for the capacities of 4 and 8 used here; a Capacity
    // above 255 would need a wider type.
    U08 count = 0;

    // Chosen for empty braces: when a class has a default constructor, {} selects it ahead of the
    // initializer_list constructor. The closing row's two lists are made this way and have count
    // 0, which is how the registry's check of that row sees that they list nothing.
    constexpr EngineFunctionRowList() = default;
    // Has to stay implicit: a row's braces copy-initialize its members, and an explicit
    // constructor would be refused there. For braces with items in them this constructor is
    // considered first, so {{Integer, "key"}} becomes a list of one argument, the outer braces
    // being the list and the inner ones the argument. The items are copied, because the array
    // behind an initializer_list does not outlive the initialization.
    constexpr EngineFunctionRowList(std::initializer_list<T> list)
    {
        // count serves as the write position and ends as the size: {{Integer, "button"}, {Integer,
        // "player"}} writes items[0] and items[1] and leaves count at 2. The bound comes from
        // constant evaluation, in which a write past the array is an error, so lists are to be
        // built in constant expressions, as those of the table are. A fifth result type or a ninth
        // argument stops the build until the capacity in EngineFunctionRow is raised.
        for (const T& item : list)
            items[count++] = item; // a longer list does not compile
    }
    // begin and end have the names and form that a range-based for looks for. As plain pointers
    // they also serve as an iterator pair, which is how the registry hands a row's result types to
    // a vector's assign. Both point into this object and hold as long as it does, which for the
    // rows of the table is the whole run.
    constexpr const T* begin() const { return items; }
    // Ends the walk after the filled items and not after the array, so the default slots behind
    // them are not visited. With count 0 it equals begin(), and a loop over the list does nothing,
    // as happens for the closing row.
    constexpr const T* end() const { return items + count; }
    // Gives the number of listed items, not the capacity. A function without arguments has size 1
    // for its lone None, and only the closing row has size 0; the registry's compile-time checks
    // rest on that difference.
    constexpr std::size_t size() const { return count; }
    // The index is not compared with count. From count up to Capacity - 1 it reads a default slot,
    // which in an argument list looks like a lone None; at Capacity or above it is outside the
    // array. A caller has to keep i below size().
    constexpr const T& operator[](std::size_t i) const { return items[i]; }
};

// One argument of a function as its row states it. The struct has no constructors, so a pair such
// as {Float, "volume"} fills the two members in the order in which they are declared; swapping
// them here would break every row that names an argument.
struct EngineFunctionRowArgument
{
    // The default equals the entry listed by a function without arguments, so unfilled slots look
    // the same as that entry. Braces admit no narrowing, so a type constant too large for a U08
    // would not compile in a row.
    U08 type = ValueType::None;
    // Points to a string literal, which lasts for the whole run, so a row can be copied without
    // copying its text. It must not be null, because the registry's check builds a
    // std::string_view from it and MakeRecords copies it into the records. That check also ties
    // the name to the type: an argument with a type other than None needs a name, and None must
    // have none.
    const char* name = "";
};

// One function's signature as constant data. Without constructors, the row macros fill the members
// in the order in which they stand here: id, name, result types, arguments. A new member belongs
// at the end with a default value, or else both macros and the closing row have to supply it.
// Category and index are computed from the id and not stored beside it, so they cannot disagree
// with it.
struct EngineFunctionRow
{
    // In 0x360A the category is 0x0A, or 10, and the index 0x36, or 54. With the category in the
    // low byte, ids do not ascend as plain numbers: 0x1702 (5890), the last of category 2, is
    // followed by 0x0103 (259), the first of category 3. Code that needs table order has to
    // compare the category before the index. The id 0 belongs to the closing row, and it is the
    // value at which the registry's build stops.
    U16 id;      // category in the low byte, index in the high byte
    // The stored name, which the registry copies into its records. It can differ from the name of
    // the C++ function, as it does for config_set_hex and the five others written with a trailing
    // space, so a comparison with a stored name must include that space. The registry's check
    // wants the names of all functions to differ, and it compares them exactly: with and without
    // the space are two names to it.
    const char* name;
    // Each function lists at least one entry: {None} says that it returns nothing, {Float, Float}
    // that it returns two values. None may not stand beside another type, and the registry's
    // checks reject an empty list for any row but the closing one. The capacity of 4 is used in
    // full by physics_move_to_point, which returns four Floats.
    EngineFunctionRowList<U08, 4> resultTypes;
    // The order written here is kept: the registry copies the types and the names into two
    // parallel lists, entry by entry. The capacity of 8 is used in full by
    // object_find_all_in_area, from obj to flags, so a function with nine arguments needs a larger
    // number here. Each row carries all eight slots whatever it uses; input_keyname fills one and
    // leaves seven at their defaults.
    EngineFunctionRowList<EngineFunctionRowArgument, 8> arguments;

    // Masks the index away: 0x1702 & 0xFF is 0x02. The rows use the categories from 2 to 24
    // without 7 and 13, so code that goes by category has to expect some that have no rows.
    constexpr U08 Category() const { return U08(id & 0xFF); }
    // Shifts the category out: 0x1702 >> 8 is 0x17, or 23. The id has 16 bits, so what remains
    // fits a U08 for each id. Indexes start at 1 and may leave gaps: in category 10, 0x040A is
    // followed by 0x0A0A, index 4 by index 10. An index is therefore neither a position in the
    // table nor a hint at how many functions a category has.
    constexpr U08 Index() const { return U08(id >> 8); }
};

// The functions, one row each in ascending order of category and then index:
//   QUILM_ENGINE_FUNCTION(id, function, {result types}, {arguments})
//   QUILM_ENGINE_FUNCTION_AS(id, function, "stored name", {result types}, {arguments})
// The row names the C++ function, whose stored name is its own unless written (six stored names
// end in a space). The descriptor rows below and the dispatch table's bindings
// (EngineFunctionTable.cpp) are both made from this list.
// clang-format off
#define QUILM_ENGINE_FUNCTION_ROWS(QUILM_ENGINE_FUNCTION, QUILM_ENGINE_FUNCTION_AS) \
    /* Category 2: input */ \
    QUILM_ENGINE_FUNCTION(0x0102, input_keytext, {Text}, {{Integer, "formatting"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0202, input_btntext, {Text}, {{Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0302, input_keyname, {Text}, {{Integer, "key"}}) \
    QUILM_ENGINE_FUNCTION(0x0402, input_btnname, {Text}, {{Integer, "button"}}) \
    QUILM_ENGINE_FUNCTION(0x0502, input_akey, {Integer}, {{Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0602, input_abtn, {Integer}, {{Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0702, input_ckey, {Integer}, {{Integer, "ascii"}}) \
    QUILM_ENGINE_FUNCTION(0x0802, input_keyascii, {Text}, {{Integer, "key"}}) \
    QUILM_ENGINE_FUNCTION(0x0902, input_btn, {Integer}, {{Integer, "button"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0A02, input_qbtn, {Integer}, {{Integer, "button"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0B02, input_dqbtn, {Integer}, {{Integer, "button"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0C02, input_key, {Integer}, {{Integer, "key"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0D02, input_qkey, {Integer}, {{Integer, "key"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0E02, input_dqkey, {Integer}, {{Integer, "key"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x0F02, input_keytime, {Integer}, {{Integer, "key"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x1002, input_btntime, {Integer}, {{Integer, "button"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x1102, input_btnkey, {Integer}, {{Integer, "button"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x1202, input_position, {Integer, Integer}, {{Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x1302, input_keyaxis, {Integer}, {{Integer, "key"}}) \
    QUILM_ENGINE_FUNCTION(0x1402, input_btnaxis, {Integer}, {{Integer, "button"}, {Integer, "player"}}) \
    QUILM_ENGINE_FUNCTION(0x1502, input_sysname, {Text}, {{Integer, "syskey"}}) \
    QUILM_ENGINE_FUNCTION(0x1602, input_sys, {Integer}, {{Integer, "syskey"}}) \
    QUILM_ENGINE_FUNCTION(0x1702, input_qsys, {Integer}, {{Integer, "syskey"}}) \
    /* Category 3: audio */ \
    QUILM_ENGINE_FUNCTION(0x0103, audio_is_available, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0203, audio_is_output_disabled, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0303, audio_get_frequency, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0403, audio_volume_global, {Float}, {{Float, "volume"}}) \
    QUILM_ENGINE_FUNCTION(0x0503, audio_volume_music, {Float}, {{Float, "volume"}}) \
    QUILM_ENGINE_FUNCTION(0x0603, audio_volume_sfx, {Float}, {{Float, "volume"}}) \
    QUILM_ENGINE_FUNCTION(0x0703, audio_music_init, {Integer}, {{Lucid, "lucid"}}) \
    QUILM_ENGINE_FUNCTION(0x0803, audio_music_name, {Text}, {{Integer, "qgeid"}, {Integer, "track"}}) \
    QUILM_ENGINE_FUNCTION(0x0903, audio_music_author, {Text}, {{Integer, "qgeid"}, {Integer, "track"}}) \
    QUILM_ENGINE_FUNCTION(0x0A03, audio_music_load, {Integer}, {{Integer, "qgeid"}, {Integer, "track"}}) \
    QUILM_ENGINE_FUNCTION(0x0B03, audio_music_unload, {None}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x0C03, audio_music_name_by_id, {Text}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x0D03, audio_music_author_by_id, {Text}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x0E03, audio_music_play, {None}, {{Integer, "id"}, {Integer, "dynamic_flags"}}) \
    QUILM_ENGINE_FUNCTION(0x0F03, audio_music_stop, {None}, {{Integer, "id"}, {Integer, "duration"}}) \
    QUILM_ENGINE_FUNCTION(0x1003, audio_music_pause, {Integer}, {{Integer, "id"}, {Integer, "duration"}}) \
    QUILM_ENGINE_FUNCTION(0x1103, audio_music_is_playing, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x1203, audio_music_is_paused, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x1303, audio_music_is_pausing, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x1403, audio_music_is_pause, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x1503, audio_music_is_stopped, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x1603, audio_music_is_stopping, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x1703, audio_music_is_stop, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x1803, audio_music_volume, {Float}, {{Integer, "id"}, {Float, "volume"}, {Integer, "duration"}}) \
    QUILM_ENGINE_FUNCTION(0x1903, audio_music_pan, {Float}, {{Integer, "id"}, {Float, "pan"}}) \
    QUILM_ENGINE_FUNCTION(0x1A03, audio_music_dynamics, {Integer}, {{Integer, "id"}, {Integer, "dynamic_flags"}, {Integer, "duration"}}) \
    QUILM_ENGINE_FUNCTION(0x1B03, audio_music_multiplier, {Float}, {{Integer, "id"}, {Float, "freq_mult"}}) \
    QUILM_ENGINE_FUNCTION(0x1C03, audio_music_playlist_load, {None}, {{Integer, "m"}, {Integer, "order"}, {Integer, "add_frame_gap"}}) \
    QUILM_ENGINE_FUNCTION(0x1D03, audio_music_playlist_unload, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x1E03, audio_music_playlist_play, {None}, {{Integer, "track"}}) \
    QUILM_ENGINE_FUNCTION(0x1F03, audio_music_playlist_pause, {Integer}, {{Integer, "duration"}}) \
    QUILM_ENGINE_FUNCTION(0x2003, audio_music_playlist_stop, {None}, {{Integer, "duration"}}) \
    QUILM_ENGINE_FUNCTION(0x2103, audio_sfx_init, {Integer}, {{Lucid, "lucid"}}) \
    QUILM_ENGINE_FUNCTION(0x2203, audio_sfx_name, {Text}, {{Integer, "s"}, {Integer, "sfx"}}) \
    QUILM_ENGINE_FUNCTION(0x2303, audio_sfx_author, {Text}, {{Integer, "s"}, {Integer, "sfx"}}) \
    QUILM_ENGINE_FUNCTION(0x2403, audio_sfx_play, {Integer}, {{Integer, "s"}, {Integer, "sfx"}, {Integer, "dynamic_index"}, {Float, "volume"}, {Float, "pan"}, {Integer, "channel"}}) \
    QUILM_ENGINE_FUNCTION(0x2503, audio_sfx_stop_all, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x2603, audio_sfx_stop_inst, {None}, {{Integer, "s"}, {Integer, "sfx"}}) \
    QUILM_ENGINE_FUNCTION(0x2703, audio_sfx_stop, {None}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x2803, audio_sfx_pause, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x2903, audio_sfx_is_playing, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x2A03, audio_sfx_is_paused, {Integer}, {{Integer, "id"}}) \
    QUILM_ENGINE_FUNCTION(0x2B03, audio_sfx_volume, {Float}, {{Integer, "id"}, {Float, "volume"}}) \
    QUILM_ENGINE_FUNCTION(0x2C03, audio_sfx_pan, {Float}, {{Integer, "id"}, {Float, "pan"}}) \
    QUILM_ENGINE_FUNCTION(0x2D03, audio_sfx_multiplier, {Float}, {{Integer, "id"}, {Float, "freq_mult"}}) \
    /* Category 4: video */ \
    QUILM_ENGINE_FUNCTION(0x0104, video_is_fullscreen, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0204, video_set_mode, {Integer}, {{Integer, "use_fullscreen"}}) \
    QUILM_ENGINE_FUNCTION(0x0304, video_get_resolution, {Integer, Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0404, video_get_game_resolution, {Integer, Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0504, video_set_game_resolution, {Integer}, {{Integer, "width"}, {Integer, "height"}}) \
    QUILM_ENGINE_FUNCTION(0x0604, video_get_effective_skip_level, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0704, video_get_refresh_rate, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0804, video_get_effective_refresh_rate, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0904, video_get_game_resolution_fine, {Float, Float}, {{None, ""}}) \
    /* Category 5: stats */ \
    QUILM_ENGINE_FUNCTION(0x0105, stats_get_usage_percent, {Float}, {{Integer, "which"}}) \
    QUILM_ENGINE_FUNCTION(0x0205, stats_get_fps, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0305, stats_get_average_fps, {Float}, {{None, ""}}) \
    /* Category 6: gui */ \
    QUILM_ENGINE_FUNCTION(0x0106, gui_show_message, {Integer}, {{Text, "title"}, {Text, "message"}}) \
    QUILM_ENGINE_FUNCTION(0x0206, gui_show_message_ex, {Integer}, {{Text, "title"}, {Text, "message"}, {Integer, "buttons"}, {Integer, "which_icon"}}) \
    QUILM_ENGINE_FUNCTION(0x0306, gui_show_open_dialog, {Text}, {{Text, "title"}, {Text, "file_exts"}}) \
    QUILM_ENGINE_FUNCTION(0x0406, gui_show_save_dialog, {Text}, {{Text, "title"}, {Text, "file_exts"}}) \
    QUILM_ENGINE_FUNCTION(0x0506, gui_show_folder_picker, {Text}, {{Text, "title"}}) \
    QUILM_ENGINE_FUNCTION(0x0606, gui_show_color_picker, {Integer}, {{Text, "title"}}) \
    /* Category 8: game */ \
    QUILM_ENGINE_FUNCTION(0x0108, game_start, {None}, {{Integer, "qgeid"}}) \
    QUILM_ENGINE_FUNCTION(0x0208, game_stop, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0308, game_select_save_slot, {None}, {{Integer, "slot"}}) \
    QUILM_ENGINE_FUNCTION(0x0408, game_create_saves_file, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0508, game_load_saves_file, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0608, game_save, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0708, game_load, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0808, game_save_to_slot, {None}, {{Integer, "slot"}}) \
    QUILM_ENGINE_FUNCTION(0x0908, game_load_from_slot, {None}, {{Integer, "slot"}}) \
    QUILM_ENGINE_FUNCTION(0x0A08, game_goto_screen, {None}, {{Integer, "qgeid"}}) \
    QUILM_ENGINE_FUNCTION(0x0B08, game_goto_world_map, {None}, {{Integer, "qgeid"}}) \
    QUILM_ENGINE_FUNCTION(0x0C08, game_goto_level, {None}, {{Integer, "qgeid"}}) \
    QUILM_ENGINE_FUNCTION(0x0D08, game_set_loading_screen, {None}, {{Integer, "qgeid"}}) \
    QUILM_ENGINE_FUNCTION(0x0E08, game_preload_level, {None}, {{Integer, "qgeid"}}) \
    QUILM_ENGINE_FUNCTION(0x0F08, game_raise_event, {None}, {{Text, "event_name"}}) \
    QUILM_ENGINE_FUNCTION(0x1008, game_respond_to_event, {Integer}, {{Text, "event_name"}}) \
    QUILM_ENGINE_FUNCTION(0x1108, game_set_global_flags, {None}, {{Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x1208, game_get_global_flags, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x1308, game_set_global_variable_int, {None}, {{Text, "name"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x1408, game_get_global_variable_int, {Integer}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x1508, game_set_global_variable_flo, {None}, {{Text, "name"}, {Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x1608, game_get_global_variable_flo, {Float}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x1708, game_set_global_variable_txt, {None}, {{Text, "name"}, {Text, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x1808, game_get_global_variable_txt, {Text}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x1908, game_set_flags, {None}, {{Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x1A08, game_get_flags, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x1B08, game_set_variable_int, {None}, {{Text, "name"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x1C08, game_get_variable_int, {Integer}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x1D08, game_set_variable_flo, {None}, {{Text, "name"}, {Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x1E08, game_get_variable_flo, {Float}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x1F08, game_set_variable_txt, {None}, {{Text, "name"}, {Text, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x2008, game_get_variable_txt, {Text}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x2108, game_raise_global_event, {None}, {{Text, "event_name"}}) \
    QUILM_ENGINE_FUNCTION(0x2208, game_respond_to_global_event, {Integer}, {{Text, "event_name"}}) \
    QUILM_ENGINE_FUNCTION(0x2308, game_unraise_event, {None}, {{Text, "event_name"}}) \
    QUILM_ENGINE_FUNCTION(0x2408, game_unraise_global_event, {None}, {{Text, "event_name"}}) \
    /* Category 9: level */ \
    QUILM_ENGINE_FUNCTION(0x0109, level_start, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0209, level_stop, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0309, level_reset, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0409, level_fade, {None}, {{Integer, "duration"}}) \
    QUILM_ENGINE_FUNCTION(0x0509, level_enter, {None}, {{Integer, "type"}, {Integer, "where"}}) \
    QUILM_ENGINE_FUNCTION(0x0609, level_exit, {None}, {{Integer, "type"}}) \
    QUILM_ENGINE_FUNCTION(0x0709, level_raise_event, {None}, {{Text, "event_name"}}) \
    QUILM_ENGINE_FUNCTION(0x0809, level_respond_to_event, {Integer}, {{Text, "event_name"}}) \
    QUILM_ENGINE_FUNCTION(0x0909, level_set_flags, {None}, {{Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x0A09, level_get_flags, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0B09, level_set_variable_int, {None}, {{Text, "name"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x0C09, level_get_variable_int, {Integer}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x0D09, level_set_variable_flo, {None}, {{Text, "name"}, {Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x0E09, level_get_variable_flo, {Float}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x0F09, level_set_variable_txt, {None}, {{Text, "name"}, {Text, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x1009, level_get_variable_txt, {Text}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x1109, level_pause, {None}, {{None, ""}}) \
    /* Category 10: object */ \
    QUILM_ENGINE_FUNCTION(0x010A, object_get_id, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x020A, object_get_engine_id, {Integer}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x030A, object_get_name, {Text}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x040A, object_find, {Integer}, {{Integer, "obj"}, {Float, "px"}, {Float, "py"}, {Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x0A0A, object_set_int, {None}, {{Integer, "obj"}, {Integer, "code"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x0B0A, object_get_int, {Integer}, {{Integer, "obj"}, {Integer, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x0C0A, object_set_flo, {None}, {{Integer, "obj"}, {Integer, "code"}, {Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x0D0A, object_get_flo, {Float}, {{Integer, "obj"}, {Integer, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x0E0A, object_set_flags, {None}, {{Integer, "obj"}, {Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x0F0A, object_get_flags, {Integer}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x100A, object_set_variable_int, {None}, {{Integer, "obj"}, {Integer, "name"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x110A, object_get_variable_int, {Integer}, {{Integer, "obj"}, {Integer, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x120A, object_set_variable_flo, {None}, {{Integer, "obj"}, {Integer, "name"}, {Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x130A, object_get_variable_flo, {Float}, {{Integer, "obj"}, {Integer, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x160A, object_get_distance_to, {Float}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x170A, object_get_nearest_tile_coords, {Integer, Integer}, {{Integer, "obj"}, {Integer, "layer"}}) \
    QUILM_ENGINE_FUNCTION(0x180A, object_set_sprite, {None}, {{Integer, "obj"}, {Integer, "qpx"}}) \
    QUILM_ENGINE_FUNCTION(0x190A, object_set_animation, {None}, {{Integer, "obj"}, {Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x1A0A, object_set_animation_speed, {None}, {{Integer, "obj"}, {Float, "speed"}}) \
    QUILM_ENGINE_FUNCTION(0x1B0A, object_set_frame_number, {None}, {{Integer, "obj"}, {Float, "frame"}}) \
    QUILM_ENGINE_FUNCTION(0x1C0A, object_physics_set_handler, {None}, {{Integer, "obj"}, {Integer, "qlo"}}) \
    QUILM_ENGINE_FUNCTION(0x1D0A, object_physics_enable, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x1E0A, object_physics_disable, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x1F0A, object_raise_event, {None}, {{Integer, "obj"}, {Integer, "event"}}) \
    QUILM_ENGINE_FUNCTION(0x200A, object_raise_event_radius, {None}, {{Integer, "obj"}, {Integer, "event"}, {Float, "radius"}}) \
    QUILM_ENGINE_FUNCTION(0x210A, object_respond_to_event, {Integer}, {{Integer, "obj"}, {Integer, "event"}}) \
    QUILM_ENGINE_FUNCTION(0x220A, object_inherit, {None}, {{Integer, "obj"}, {Integer, "inherit"}}) \
    QUILM_ENGINE_FUNCTION(0x230A, object_uninherit, {None}, {{Integer, "obj"}, {Integer, "uninherit"}}) \
    QUILM_ENGINE_FUNCTION(0x240A, object_set_payload, {None}, {{Integer, "obj"}, {Integer, "payload"}}) \
    QUILM_ENGINE_FUNCTION(0x250A, object_remove_payload, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x280A, object_collisions_enable, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x290A, object_collisions_disable, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x2A0A, object_collisions_select_block_box, {None}, {{Integer, "obj"}, {Integer, "boxid"}}) \
    QUILM_ENGINE_FUNCTION(0x2B0A, object_platform_enable, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x2C0A, object_platform_disable, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x2D0A, object_enable, {None}, {{Integer, "obj"}, {Integer, "always"}}) \
    QUILM_ENGINE_FUNCTION(0x2E0A, object_disable, {None}, {{Integer, "obj"}, {Integer, "always"}}) \
    QUILM_ENGINE_FUNCTION(0x2F0A, object_hide, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x300A, object_show, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x310A, object_delete, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x320A, object_is_deleted, {Integer}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x330A, object_set_position, {None}, {{Integer, "obj"}, {Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x340A, object_get_position, {Float, Float}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x350A, object_get_startup_position, {Float, Float}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x360A, object_find_all_in_area, {ObjectList}, {{Integer, "obj"}, {Float, "L"}, {Float, "T"}, {Float, "R"}, {Float, "B"}, {Integer, "qgeid"}, {Text, "name"}, {Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x370A, object_find_all_in_radius, {ObjectList}, {{Integer, "obj"}, {Float, "X"}, {Float, "Y"}, {Float, "radius"}, {Integer, "qgeid"}, {Text, "name"}, {Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x390A, object_create_payload, {Integer}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x3A0A, object_switch_to_screen_coords, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x3B0A, object_switch_to_level_coords, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x3D0A, object_set_animation_by_id, {None}, {{Integer, "obj"}, {Integer, "which"}}) \
    QUILM_ENGINE_FUNCTION(0x440A, object_collisions_get_coords, {None}, {{Integer, "obj"}, {Integer, "boxid"}, {Integer, "start_code"}}) \
    /* Category 11: physics */ \
    QUILM_ENGINE_FUNCTION(0x010B, physics_move_to_point, {Float, Float, Float, Float}, {{Float, "X2"}, {Float, "Y2"}}) \
    QUILM_ENGINE_FUNCTION(0x020B, physics_blocks_enable, {None}, {{Integer, "layer"}}) \
    QUILM_ENGINE_FUNCTION(0x030B, physics_blocks_disable, {None}, {{Integer, "layer"}}) \
    QUILM_ENGINE_FUNCTION(0x060B, physics_calculate_speed, {Float}, {{Float, "speed"}, {Float, "target"}, {Float, "drift"}, {Float, "accel_div"}}) \
    QUILM_ENGINE_FUNCTION(0x070B, physics_calculate_speed_dt, {Float}, {{Float, "speed"}, {Float, "target"}}) \
    /* Category 12: layer */ \
    QUILM_ENGINE_FUNCTION(0x010C, layer_get_id, {Integer}, {{Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x030C, layer_get_tile_size, {Integer, Integer}, {{Integer, "layer"}}) \
    QUILM_ENGINE_FUNCTION(0x040C, layer_animation_set_speed, {None}, {{Integer, "layer"}, {Float, "speed"}}) \
    QUILM_ENGINE_FUNCTION(0x050C, layer_animation_start, {None}, {{Integer, "layer"}}) \
    QUILM_ENGINE_FUNCTION(0x060C, layer_animation_stop, {None}, {{Integer, "layer"}}) \
    QUILM_ENGINE_FUNCTION(0x070C, layer_set_slot_tile, {None}, {{Integer, "layer"}, {Integer, "TX"}, {Integer, "TY"}, {Integer, "tile_num"}}) \
    QUILM_ENGINE_FUNCTION(0x080C, layer_get_slot_tile, {Integer}, {{Integer, "layer"}, {Integer, "TX"}, {Integer, "TY"}}) \
    QUILM_ENGINE_FUNCTION(0x090C, layer_set_slot_flags, {None}, {{Integer, "layer"}, {Integer, "TX"}, {Integer, "TY"}, {Integer, "flags"}}) \
    QUILM_ENGINE_FUNCTION(0x0A0C, layer_get_slot_flags, {Integer}, {{Integer, "layer"}, {Integer, "TX"}, {Integer, "TY"}}) \
    QUILM_ENGINE_FUNCTION(0x0E0C, layer_get_tile_coords, {Integer, Integer}, {{Integer, "layer"}, {Float, "X"}, {Float, "Y"}}) \
    /* Category 14: path */ \
    QUILM_ENGINE_FUNCTION(0x010E, path_is_active, {Integer}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x020E, path_movement_begin, {None}, {{Integer, "obj"}, {Integer, "path"}}) \
    QUILM_ENGINE_FUNCTION(0x030E, path_movement_end, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x040E, path_movement_reset, {None}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x050E, path_movement_set_speed, {None}, {{Integer, "obj"}, {Float, "speed"}}) \
    QUILM_ENGINE_FUNCTION(0x060E, path_movement_get_speed, {Float}, {{Integer, "obj"}}) \
    QUILM_ENGINE_FUNCTION(0x070E, path_movement_get_rotation_value, {Float}, {{Integer, "obj"}, {Integer, "path"}}) \
    QUILM_ENGINE_FUNCTION(0x080E, path_orbit, {None}, {{Integer, "obj"}, {Integer, "to_orbit"}}) \
    QUILM_ENGINE_FUNCTION(0x090E, path_orbit_point, {None}, {{Integer, "obj"}, {Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x0A0E, path_movement_passed_waypoint, {Integer}, {{Integer, "obj"}, {Integer, "waypt"}}) \
    QUILM_ENGINE_FUNCTION(0x0B0E, path_movement_jump_to_waypoint, {None}, {{Integer, "obj"}, {Integer, "waypt"}}) \
    /* Category 15: resources */ \
    QUILM_ENGINE_FUNCTION(0x010F, resources_get_filetype, {Integer}, {{Text, "file_ext"}}) \
    QUILM_ENGINE_FUNCTION(0x020F, resources_get_engine_id, {Integer}, {{Lucid, "lucid"}, {Integer, "type"}}) \
    QUILM_ENGINE_FUNCTION(0x030F, resources_load_engine_id, {Integer}, {{Lucid, "lucid"}, {Integer, "type"}}) \
    /* Category 16: program */ \
    QUILM_ENGINE_FUNCTION(0x0110, program_simultaneous, {Code}, {{Code, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x0210, program_sequential, {Code}, {{Code, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x0310, program_while, {None}, {{Integer, "condition"}, {Integer, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x0410, program_do_while, {None}, {{Integer, "code"}, {Integer, "condition"}}) \
    QUILM_ENGINE_FUNCTION(0x0510, program_if, {None}, {{Integer, "condition"}, {Integer, "code_true"}}) \
    QUILM_ENGINE_FUNCTION(0x0B10, program_repeat, {None}, {{Integer, "times"}, {Integer, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x0D10, program_constant_value, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0E10, program_add, {Integer}, {{Integer, "X"}, {IntegerList, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x0F10, program_subtract, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1010, program_multiply, {Integer}, {{Integer, "X"}, {IntegerList, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1110, program_divide, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1210, program_modulus, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1310, program_are_equal, {Integer}, {{Integer, "X"}, {IntegerList, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1410, program_compare, {Integer}, {{Integer, "X"}, {Integer, "Y"}, {Integer, "how"}}) \
    QUILM_ENGINE_FUNCTION(0x1510, program_constant_value_flo, {Float}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x1610, program_add_flo, {Float}, {{Float, "X"}, {FloatList, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1710, program_subtract_flo, {Float}, {{Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1810, program_multiply_flo, {Float}, {{Float, "X"}, {FloatList, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1910, program_divide_flo, {Float}, {{Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1A10, program_modulus_flo, {Float}, {{Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1B10, program_are_equal_flo, {Integer}, {{Float, "X"}, {FloatList, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1C10, program_compare_flo, {Integer}, {{Float, "X"}, {Float, "Y"}, {Integer, "how"}}) \
    QUILM_ENGINE_FUNCTION(0x1D10, program_not, {Integer}, {{Integer, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x1E10, program_and, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x1F10, program_or, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x2010, program_xor, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x2110, program_bit_invert, {Integer}, {{Integer, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x2210, program_bit_and, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x2310, program_bit_or, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x2410, program_bit_xor, {Integer}, {{Integer, "X"}, {Integer, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x2510, program_bit_shift_left, {Integer}, {{Integer, "X"}, {Integer, "by"}}) \
    QUILM_ENGINE_FUNCTION(0x2610, program_bit_shift_right, {Integer}, {{Integer, "X"}, {Integer, "by"}}) \
    QUILM_ENGINE_FUNCTION(0x2710, program_set_variable_int, {None}, {{Integer, "code"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x2810, program_get_variable_int, {Integer}, {{Integer, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x2910, program_set_variable_flo, {None}, {{Integer, "code"}, {Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x2A10, program_get_variable_flo, {Float}, {{Integer, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x2B10, program_wait, {None}, {{Integer, "frames"}}) \
    QUILM_ENGINE_FUNCTION(0x2C10, program_wait_seconds, {None}, {{Float, "seconds"}}) \
    QUILM_ENGINE_FUNCTION(0x2D10, program_wait_until_condition, {None}, {{Integer, "condition"}}) \
    QUILM_ENGINE_FUNCTION(0x2E10, program_constant_value_lucid, {Lucid}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x2F10, program_constant_value_text, {Text}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x3010, program_fix_to_flo, {Float}, {{Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x3110, program_flo_to_fix, {Integer}, {{Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x3210, program_for_each_object, {None}, {{ObjectList, "objs"}, {Integer, "code"}}) \
    QUILM_ENGINE_FUNCTION(0x3310, program_for_each_object_get_id, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x3410, program_int_to_text, {Text}, {{Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x3510, program_text_to_int, {Integer}, {{Text, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x3810, program_check_flag, {Integer}, {{Integer, "input"}, {Integer, "which"}}) \
    QUILM_ENGINE_FUNCTION(0x3910, program_abs, {Integer}, {{Integer, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x3A10, program_abs_flo, {Float}, {{Float, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x3B10, program_sign, {Integer}, {{Integer, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x3C10, program_sign_flo, {Float}, {{Float, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x3D10, program_ceil, {Float}, {{Float, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x3E10, program_floor, {Float}, {{Float, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x3F10, program_set_flag, {Integer}, {{Integer, "input"}, {Integer, "which"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x4010, program_sqrt, {Integer}, {{Integer, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x4110, program_sqrt_flo, {Float}, {{Float, "X"}}) \
    QUILM_ENGINE_FUNCTION(0x4210, program_pow, {Integer}, {{Integer, "X"}, {Integer, "power"}}) \
    QUILM_ENGINE_FUNCTION(0x4310, program_pow_flo, {Float}, {{Float, "X"}, {Float, "power"}}) \
    QUILM_ENGINE_FUNCTION(0x4410, program_set_variable_int2, {None}, {{Integer, "start_code"}, {Integer, "value0"}, {Integer, "value1"}}) \
    QUILM_ENGINE_FUNCTION(0x4510, program_set_variable_flo2, {None}, {{Integer, "start_code"}, {Float, "value0"}, {Float, "value1"}}) \
    QUILM_ENGINE_FUNCTION(0x4610, program_constant_array, {IntegerList}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x4710, program_constant_array_flo, {FloatList}, {{None, ""}}) \
    /* Category 17: text */ \
    QUILM_ENGINE_FUNCTION(0x0411, text_show_message, {None}, {{Integer, "hook"}, {Text, "message"}, {Integer, "font"}, {Integer, "offset_x"}, {Integer, "offset_y"}}) \
    QUILM_ENGINE_FUNCTION(0x0611, text_hide_messages, {None}, {{Integer, "hook"}}) \
    /* Category 18: config */ \
    QUILM_ENGINE_FUNCTION(0x0112, config_open, {Integer}, {{Text, "file"}}) \
    QUILM_ENGINE_FUNCTION(0x0212, config_save, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0312, config_set_text, {Text}, {{Text, "section"}, {Text, "variable"}, {Text, "str"}}) \
    QUILM_ENGINE_FUNCTION_AS(0x0412, config_set_hex, "config_set_hex ", {Integer}, {{Text, "section"}, {Text, "variable"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION_AS(0x0512, config_set_int, "config_set_int ", {Integer}, {{Text, "section"}, {Text, "variable"}, {Integer, "value"}}) \
    QUILM_ENGINE_FUNCTION_AS(0x0612, config_set_flo, "config_set_flo ", {Float}, {{Text, "section"}, {Text, "variable"}, {Float, "value"}}) \
    QUILM_ENGINE_FUNCTION(0x0712, config_get_text, {Text}, {{Text, "section"}, {Text, "variable"}, {Text, "def"}}) \
    QUILM_ENGINE_FUNCTION_AS(0x0812, config_get_hex, "config_get_hex ", {Integer}, {{Text, "section"}, {Text, "variable"}, {Integer, "def"}}) \
    QUILM_ENGINE_FUNCTION_AS(0x0912, config_get_int, "config_get_int ", {Integer}, {{Text, "section"}, {Text, "variable"}, {Integer, "def"}}) \
    QUILM_ENGINE_FUNCTION_AS(0x0A12, config_get_flo, "config_get_flo ", {Float}, {{Text, "section"}, {Text, "variable"}, {Float, "def"}}) \
    QUILM_ENGINE_FUNCTION(0x0B12, config_delete, {None}, {{Text, "section"}}) \
    QUILM_ENGINE_FUNCTION(0x0C12, config_getset_int, {Integer}, {{Text, "section"}, {Text, "variable"}, {Integer, "value"}}) \
    /* Category 19: math */ \
    QUILM_ENGINE_FUNCTION(0x0113, math_blend_positions, {Float, Float}, {{Integer, "target"}, {Integer, "node0"}, {Integer, "node1"}, {Integer, "rotate"}}) \
    QUILM_ENGINE_FUNCTION(0x0213, math_compute_centroid, {Float, Float}, {{ObjectList, "node0"}}) \
    QUILM_ENGINE_FUNCTION(0x0313, math_random_integer, {Integer}, {{Integer, "beg"}, {Integer, "end"}}) \
    QUILM_ENGINE_FUNCTION(0x0413, math_random_float, {Float}, {{Float, "beg"}, {Float, "end"}}) \
    QUILM_ENGINE_FUNCTION(0x0513, math_random_position, {Float, Float}, {{Float, "x_beg"}, {Float, "y_beg"}, {Float, "x_end"}, {Float, "y_end"}}) \
    QUILM_ENGINE_FUNCTION(0x0613, math_compute_angle_between, {Float}, {{Integer, "start"}, {Integer, "target"}}) \
    QUILM_ENGINE_FUNCTION(0x0713, math_compute_distance_between, {Float}, {{Integer, "start"}, {Integer, "target"}}) \
    QUILM_ENGINE_FUNCTION(0x0813, math_compute_distance_each_axis, {Float, Float}, {{Integer, "start"}, {Integer, "target"}}) \
    QUILM_ENGINE_FUNCTION(0x0913, math_keep_angle_towards_x_axis, {Float, Float}, {{Integer, "start"}, {Integer, "target"}, {Float, "angle"}}) \
    QUILM_ENGINE_FUNCTION(0x0A13, math_keep_angle_towards_y_axis, {Float, Float}, {{Integer, "start"}, {Integer, "target"}, {Float, "angle"}}) \
    QUILM_ENGINE_FUNCTION(0x0B13, math_keep_angle_between_points, {Float, Float}, {{Integer, "start"}, {Integer, "target"}, {Float, "angle"}, {Float, "one_x"}, {Float, "one_y"}, {Float, "two_x"}, {Float, "two_y"}}) \
    QUILM_ENGINE_FUNCTION(0x0C13, math_smoothing_algorithm, {Float, Float}, {{Float, "start_x"}, {Float, "start_y"}, {Float, "target_x"}, {Float, "target_y"}, {Float, "amount"}}) \
    /* Category 20: datetime */ \
    QUILM_ENGINE_FUNCTION(0x0114, datetime_get_date_text, {Text}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0214, datetime_get_time_text, {Text}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0314, datetime_get_hour_military, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0414, datetime_get_hour, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0514, datetime_get_minute, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0614, datetime_get_second, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0714, datetime_get_frame, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0814, datetime_get_day_in_year, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0914, datetime_get_day_in_month, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0A14, datetime_get_day_in_week, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0B14, datetime_get_day_in_week_text, {Text}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0C14, datetime_get_month_in_year, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0D14, datetime_get_month_in_year_text, {Text}, {{None, ""}}) \
    /* Category 21: clock */ \
    QUILM_ENGINE_FUNCTION(0x0115, clock_game_start, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0215, clock_game_stop, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0315, clock_game_get_hour, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0415, clock_game_get_minute, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0515, clock_game_get_second, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0615, clock_game_get_frame, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0715, clock_game_get_frames, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0815, clock_level_start, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0915, clock_level_stop, {None}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0A15, clock_level_get_hour, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0B15, clock_level_get_minute, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0C15, clock_level_get_second, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0D15, clock_level_get_frame, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0E15, clock_level_get_frames, {Integer}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0F15, clock_game_set_frames, {None}, {{Integer, "frames"}}) \
    QUILM_ENGINE_FUNCTION(0x1015, clock_level_set_frames, {None}, {{Integer, "frames"}}) \
    /* Category 22: camera */ \
    QUILM_ENGINE_FUNCTION(0x0116, camera_center_on_object, {None}, {{Integer, "obj"}, {Float, "xoffset"}, {Float, "yoffset"}}) \
    QUILM_ENGINE_FUNCTION(0x0216, camera_center_on_position, {None}, {{Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x0316, camera_set_position, {None}, {{Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x0416, camera_set_position_by_center, {None}, {{Float, "X"}, {Float, "Y"}}) \
    QUILM_ENGINE_FUNCTION(0x0516, camera_get_smoothing_level, {Float}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0616, camera_set_smoothing_level, {None}, {{Float, "level"}}) \
    QUILM_ENGINE_FUNCTION(0x0716, camera_get_position, {Float, Float}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0816, camera_get_position_by_center, {Float, Float}, {{None, ""}}) \
    QUILM_ENGINE_FUNCTION(0x0916, camera_set_activation_bounds, {None}, {{Integer, "L"}, {Integer, "T"}, {Integer, "R"}, {Integer, "B"}}) \
    QUILM_ENGINE_FUNCTION(0x0A16, camera_set_deactivation_bounds, {None}, {{Integer, "L"}, {Integer, "T"}, {Integer, "R"}, {Integer, "B"}}) \
    /* Category 23: highscore */ \
    QUILM_ENGINE_FUNCTION(0x0117, highscore_set_count, {None}, {{Integer, "how_many"}}) \
    QUILM_ENGINE_FUNCTION(0x0217, highscore_set_entry, {None}, {{Integer, "which"}, {Integer, "score"}, {Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x0317, highscore_get_entry_score, {Integer}, {{Integer, "which"}}) \
    QUILM_ENGINE_FUNCTION(0x0417, highscore_get_entry_name, {Text}, {{Integer, "which"}}) \
    QUILM_ENGINE_FUNCTION(0x0517, highscore_check_and_add, {None}, {{Integer, "score"}, {Text, "name"}}) \
    QUILM_ENGINE_FUNCTION(0x0617, highscore_reset_all, {None}, {{None, ""}}) \
    /* Category 24: surface */ \
    QUILM_ENGINE_FUNCTION(0x0118, surface_create, {Integer}, {{Integer, "W"}, {Integer, "H"}}) \
    QUILM_ENGINE_FUNCTION(0x0218, surface_delete, {None}, {{Integer, "surface"}}) \
    QUILM_ENGINE_FUNCTION(0x0318, surface_render, {None}, {{Integer, "surface"}, {Integer, "x1"}, {Integer, "y1"}, {Integer, "color"}, {Integer, "mode"}, {Integer, "flags"}, {Integer, "flip"}}) \
    /* the end of the rows */
// clang-format on

namespace EngineFunctionRowData {
using namespace ValueType;

// Turns one entry of the list into a braced EngineFunctionRow. The preprocessor does not treat
// braces as grouping, so the commas inside {{Integer, "formatting"}, {Integer, "player"}} split it
// into several macro arguments; the variadic part takes them all, and __VA_ARGS__ puts them back
// with their commas. The # makes the stored name from the function's own name, so the entry for
// input_keytext begins {0x0102, "input_keytext", {Text}, and the function need not be declared
// here. The comma at the end separates the row from the next one.
#define QUILM_ENGINE_FUNCTION_ROW(id, function, ...) {id, #function, __VA_ARGS__},
// Takes the stored name as a written string, because # yields the bare identifier and cannot give
// a trailing space. The function parameter is accepted but does not reach the row: for id 0x0412
// only the text "config_set_hex " does. The list entry still carries it for an expansion that
// needs the C++ function itself. Both macros serve this one expansion and are undefined after the
// array.
#define QUILM_ENGINE_FUNCTION_ROW_AS(id, function, name, ...) {id, name, __VA_ARGS__},
// As a constant, the array makes the compiler evaluate each row, so a list beyond its capacity or
// an id above 0xFFFF fails the build. With inline the program has one array, however many units
// include the header. Type names in the rows, such as Integer and Text, are found through this
// namespace's using directive, which keeps them out of the global namespace. The array holds 357
// entries, 356 functions and the closing row; its length is left to the compiler, so a new row
// needs no number changed here.
inline constexpr EngineFunctionRow Rows[] = {
    QUILM_ENGINE_FUNCTION_ROWS(QUILM_ENGINE_FUNCTION_ROW, QUILM_ENGINE_FUNCTION_ROW_AS)
    // The closing row: it describes no function and ends every walk.
    {0x0000, "END", {}, {}},
};
#undef QUILM_ENGINE_FUNCTION_ROW
#undef QUILM_ENGINE_FUNCTION_ROW_AS
} // namespace EngineFunctionRowData

// The number of functions: every row but the closing one.
inline constexpr std::size_t EngineFunctionCount = std::size(EngineFunctionRowData::Rows) - 1;
// EngineFunctionCount is the array's length less one, which is the number of functions only if the
// last entry is the closing row. A function's row added after END would move END to a position
// that counts as a function; the last id would then not be 0, and the build stops here.
// EngineFunctionCount is itself a valid index into the array, 356 at present, and leads to the
// closing row.
static_assert(EngineFunctionRowData::Rows[EngineFunctionCount].id == 0, "the closing row comes last");

// Ids in ascending order of category, then index: no id twice, none with index 0.
constexpr BIT EngineFunctionRowsAscend()
{
    // Starts below the order of every valid row: with an index of at least 1, the smallest order
    // possible is 1. The first row thus goes through the same comparison as the rest and needs no
    // case of its own.
    U32 previous = 0;
    // Leaves out the closing row, whose id 0 has index 0 and would make the check fail. The rows
    // are read under their name in EngineFunctionRowData, because the shorter EngineFunctionRows
    // is declared only further down.
    for (std::size_t i = 0; i < EngineFunctionCount; ++i) {
        const EngineFunctionRow& row = EngineFunctionRowData::Rows[i];
        // Swaps the two bytes, so that number order becomes table order: 0x1702 turns into 0x0217
        // (535) and 0x0103 into 0x0301 (769), although the ids themselves fall from 5890 to 259.
        // The shift binds tighter than the |, so the category moves up by 8 bits first and the
        // index then fills the low byte.
        const U32 order = U32(row.Category()) << 8 | row.Index();
        // Index 0 needs its own test, since such a row can still ascend: 0x0003 placed after
        // 0x1702 gives order 768, which is above 535. The <= makes a repeated id fail just like a
        // falling one. As each row must exceed the one before it, no two rows anywhere in the
        // table can share an id, and comparing neighbours is enough.
        if (row.Index() == 0 || order <= previous)
            return false;
        // Reached only by a row that passed, so previous holds the largest order seen so far and
        // the next row has to be above it.
        previous = order;
    }
    // Every neighbouring pair has passed, so the rows of one category stand together in one run by
    // ascending index. Category 3, for example, takes the positions 23 to 67, right after the 23
    // rows of category 2.
    return true;
}
// Evaluated in each unit that includes the header, so a misplaced row stops the build before any
// id is looked up. A new function goes behind the rows of its category that have lower indexes,
// not simply at the end of the list: index 4 of category 5, id 0x0405, would belong between 0x0305
// and 0x0106.
static_assert(EngineFunctionRowsAscend(), "the rows ascend by category, then index, one row an id");

// A second name for the array and not a copy of it. Being a reference to an array and not a
// pointer, it keeps the length in its type, so a range-based for works on it and std::size gives
// 357. Such a loop also visits the closing row, which is how MakeRecords comes to make a record of
// it. A loop meant for functions alone has to count up to EngineFunctionCount.
inline constexpr const EngineFunctionRow (&EngineFunctionRows)[EngineFunctionCount + 1] = EngineFunctionRowData::Rows;

// The position of a function id's row, EngineFunctionCount for none; for compile-time checks.
constexpr std::size_t EngineFunctionRowIndex(U32 id)
{
    // Searches from the front, with up to 356 comparisons, which costs nothing at run time where
    // the call is a constant expression. Ids do not ascend as numbers, so a binary search would
    // have to compare category and index with the bytes swapped. The row's U16 is widened to the
    // U32 asked for, so 0x10102 matches nothing and is not cut down to 0x0102. As examples, 0x0102
    // gives position 0 and 0x0103 gives 23.
    for (std::size_t i = 0; i < EngineFunctionCount; ++i)
        if (EngineFunctionRows[i].id == id)
            return i;
    // The answer for an id without a row, such as 0x0107 in the unused category 7 or 0x050A in a
    // gap of category 10. Id 0 ends up here as well, because the loop stops before the closing
    // row. The value is that row's position and so a valid index: a caller has to compare it with
    // EngineFunctionCount, or it reads END as though it were a function.
    return EngineFunctionCount;
}

// The row of a function id, or null.
constexpr const EngineFunctionRow* FindEngineFunctionRow(U32 id)
{
    // Both lookups share one search, so free indexes, id 0 and ids above 0xFFFF are treated alike
    // by both.
    const std::size_t i = EngineFunctionRowIndex(id);
    // The position for "not found" is a real element, the closing row, so it has to be turned into
    // null here. A pointer that is returned leads into the constant array, stays valid for the
    // whole run and is not the caller's to release. It shows the stored form, in which a function
    // without arguments still lists one None; the registry's records differ from it once their
    // lone-none lists have been emptied.
    return i < EngineFunctionCount ? &EngineFunctionRows[i] : nullptr;
}
