/*
 * Connects the audio entry points to CAudio. The packet wrapper converts the arguments to the
 * parameter types, calls the function here and writes what it returns. A LUCID becomes a QGEID in
 * an init call, the QGEID and a track or effect number become a handle in a load or play call, and
 * the later calls take that handle. No state is kept here, and only audio_music_dynamics replaces
 * an answer of the facade.
 */
#include "___Game/EngineFunctions_Audio.h"

BIT audio_is_available() { return CAudio::IsAvailable(); }
BIT audio_is_output_disabled() { return CAudio::IsOutputDisabled(); }
U32 audio_get_frequency() { return U32(CAudio::Frequency()); }
// An argument missing from the packet reads as 0.0, so a call without a value still hands the
// facade a volume of 0.0.
F64 audio_volume_global(F64 volume) { return CAudio::Volume(volume); }
F64 audio_volume_music(F64 volume) { return CAudio::VolumeMusic(volume); }
F64 audio_volume_sfx(F64 volume) { return CAudio::VolumeSfx(volume); }
QGEID audio_music_init(LUCID lucid) { return CAudio::Music_Init(lucid); }
// str() gives the std::string that the wrapper has a writer for; the result packet takes at most
// 4030 bytes of it.
std::string audio_music_name(QGEID qgeid, U32 track) { return CAudio::Music_Name(qgeid, track).str(); }
std::string audio_music_author(QGEID qgeid, U32 track) { return CAudio::Music_Author(qgeid, track).str(); }
MUSIC audio_music_load(QGEID qgeid, U32 track) { return CAudio::Music_Load(qgeid, track); }
// With a void return the wrapper leaves the result packet as it was, so a caller must not read an
// answer from it.
void audio_music_unload(MUSIC id) { CAudio::Music_UnLoad(id); }
std::string audio_music_name_by_id(MUSIC id) { return CAudio::Music_Name(id).str(); }
std::string audio_music_author_by_id(MUSIC id) { return CAudio::Music_Author(id).str(); }
void audio_music_play(MUSIC id, U32 dynamic_flags) { CAudio::Music_Play(id, dynamic_flags); }
void audio_music_stop(MUSIC id, U32 duration) { CAudio::Music_Stop(id, duration); }
BIT audio_music_pause(MUSIC id, U32 duration) { return CAudio::Music_Pause(id, duration); }
BIT audio_music_is_playing(MUSIC id) { return CAudio::Music_IsPlaying(id); }
BIT audio_music_is_paused(MUSIC id) { return CAudio::Music_IsPaused(id); }
BIT audio_music_is_pausing(MUSIC id) { return CAudio::Music_IsPausing(id); }
BIT audio_music_is_pause(MUSIC id) { return CAudio::Music_IsPause(id); }
BIT audio_music_is_stopped(MUSIC id) { return CAudio::Music_IsStopped(id); }
BIT audio_music_is_stopping(MUSIC id) { return CAudio::Music_IsStopping(id); }
BIT audio_music_is_stop(MUSIC id) { return CAudio::Music_IsStop(id); }
F64 audio_music_volume(MUSIC id, F64 volume, U32 duration) { return CAudio::Music_Volume(id, volume, duration); }
F64 audio_music_pan(MUSIC id, F64 pan) { return CAudio::Music_Pan(id, pan); }
// The handle is looked up before the call, and only when audio is available, since the returned
// mask alone cannot tell a neutral 1 from a real one.
U32 audio_music_dynamics(MUSIC id, U32 dynamic_flags, U32 duration)
{
    // The facade's own neutral mask is 1; scripts get 0, after the facade has reported.
    const BIT found = CAudio::IsAvailable() && CAudio::Music_Index_(id) >= 0;
    // Called even when the handle was not found, because the facade makes the failure report.
    const U32 flags = CAudio::Music_Dynamics(id, dynamic_flags, duration);
    return found ? flags : 0;
}
F64 audio_music_multiplier(MUSIC id, F64 freq_mult) { return CAudio::Music_Multiplier(id, freq_mult); }
void audio_music_playlist_load(QGEID m, U32 order, U32 add_frame_gap)
{
    CAudio::Music_LoadPlaylist(m, order, add_frame_gap);
}
void audio_music_playlist_unload() { CAudio::Music_UnLoadPlaylist(); }
void audio_music_playlist_play(U32 track) { CAudio::Music_PlayPlaylist(track); }
BIT audio_music_playlist_pause(U32 duration) { return CAudio::Music_PausePlaylist(duration); }
void audio_music_playlist_stop(U32 duration) { CAudio::Music_StopPlaylist(duration); }
QGEID audio_sfx_init(LUCID lucid) { return CAudio::Sfx_Init(lucid); }
std::string audio_sfx_name(QGEID s, U32 sfx) { return CAudio::Sfx_Name(s, sfx).str(); }
std::string audio_sfx_author(QGEID s, U32 sfx) { return CAudio::Sfx_Author(s, sfx).str(); }
// The channel is the one signed parameter here: an argument of 4294967295 is narrowed to -1.
SOUND audio_sfx_play(QGEID s, U32 sfx, U32 dynamic_index, F64 volume, F64 pan, S32 channel)
{
    return CAudio::Sfx_Play(s, sfx, dynamic_index, volume, pan, channel);
}
void audio_sfx_stop_all() { CAudio::Sfx_StopAll(); }
// Selects the facade's overload by QGEID and effect number, where audio_sfx_stop passes the handle
// of one sound.
void audio_sfx_stop_inst(QGEID s, U32 sfx) { CAudio::Sfx_Stop(s, sfx); }
void audio_sfx_stop(SOUND id) { CAudio::Sfx_Stop(id); }
BIT audio_sfx_pause(SOUND id) { return CAudio::Sfx_Pause(id); }
BIT audio_sfx_is_playing(SOUND id) { return CAudio::Sfx_IsPlaying(id); }
BIT audio_sfx_is_paused(SOUND id) { return CAudio::Sfx_IsPaused(id); }
F64 audio_sfx_volume(SOUND id, F64 volume) { return CAudio::Sfx_Volume(id, volume); }
F64 audio_sfx_pan(SOUND id, F64 pan) { return CAudio::Sfx_Pan(id, pan); }
F64 audio_sfx_multiplier(SOUND id, F64 freq_mult) { return CAudio::Sfx_Multiplier(id, freq_mult); }
