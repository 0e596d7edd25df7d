#pragma once
// The audio category of the engine function library: availability, the three volumes, music,
// the playlist and sound effects, each an operation of the audio facade, which also makes the
// reports of failures. Handles, QGEIDs, tracks, flags, durations and channels are the low 32
// bits of their arguments; handles come back zero-extended, so a failed one reads 4294967295.
// Main thread only.

#include "Fwk/LUCID.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Types/QTypes.h"
#include "___Game/EngineFunctionWrapper.h"

#include <span>
#include <string>


BIT audio_is_available();
BIT audio_is_output_disabled();
U32 audio_get_frequency();
F64 audio_volume_global(F64 volume);
F64 audio_volume_music(F64 volume);
F64 audio_volume_sfx(F64 volume);
QGEID audio_music_init(LUCID lucid);
std::string audio_music_name(QGEID qgeid, U32 track);
std::string audio_music_author(QGEID qgeid, U32 track);
MUSIC audio_music_load(QGEID qgeid, U32 track);
void audio_music_unload(MUSIC id);
std::string audio_music_name_by_id(MUSIC id);
std::string audio_music_author_by_id(MUSIC id);
void audio_music_play(MUSIC id, U32 dynamic_flags);
void audio_music_stop(MUSIC id, U32 duration);
BIT audio_music_pause(MUSIC id, U32 duration);
BIT audio_music_is_playing(MUSIC id);
BIT audio_music_is_paused(MUSIC id);
BIT audio_music_is_pausing(MUSIC id);
BIT audio_music_is_pause(MUSIC id);
BIT audio_music_is_stopped(MUSIC id);
BIT audio_music_is_stopping(MUSIC id);
BIT audio_music_is_stop(MUSIC id);
F64 audio_music_volume(MUSIC id, F64 volume, U32 duration);
F64 audio_music_pan(MUSIC id, F64 pan);
U32 audio_music_dynamics(MUSIC id, U32 dynamic_flags, U32 duration);
F64 audio_music_multiplier(MUSIC id, F64 freq_mult);
void audio_music_playlist_load(QGEID m, U32 order, U32 add_frame_gap);
void audio_music_playlist_unload();
void audio_music_playlist_play(U32 track);
BIT audio_music_playlist_pause(U32 duration);
void audio_music_playlist_stop(U32 duration);
QGEID audio_sfx_init(LUCID lucid);
std::string audio_sfx_name(QGEID s, U32 sfx);
std::string audio_sfx_author(QGEID s, U32 sfx);
SOUND audio_sfx_play(QGEID s, U32 sfx, U32 dynamic_index, F64 volume, F64 pan, S32 channel);
void audio_sfx_stop_all();
void audio_sfx_stop_inst(QGEID s, U32 sfx);
void audio_sfx_stop(SOUND id);
BIT audio_sfx_pause(SOUND id);
BIT audio_sfx_is_playing(SOUND id);
BIT audio_sfx_is_paused(SOUND id);
F64 audio_sfx_volume(SOUND id, F64 volume);
F64 audio_sfx_pan(SOUND id, F64 pan);
F64 audio_sfx_multiplier(SOUND id, F64 freq_mult);
