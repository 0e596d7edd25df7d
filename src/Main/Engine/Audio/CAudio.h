#pragma once
// The audio facade: start-up and shut-down, the per-tick pipeline that feeds the wave output,
// the global volumes, music, playlists and sound effects. A static class: all state at file
// scope, main thread only. Every operation is neutral while audio is not available.

#include "Fwk/CanThrow.h"
#include "Fwk/LUCID.h"
#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/QGEID.h"

// Handles of a loaded music and of a playing sound effect; -1 for none.
using MUSIC = U32;
using SOUND = U32;

namespace CAudio
{
// Start-up never fails: afterwards IsAvailable tells whether audio works and, when it does
// not, IsOutputDisabled tells a switched-off audio from an output that failed to open.
void Init();
void Exit();
BIT IsAvailable();
BIT IsOutputDisabled();
// The output's sample rate; -1 when audio is not available.
S32 Frequency();
// Setter-getters: v < 0 only reads; the value is kept in [Audio] in units of 2^-28.
F64 Volume(F64 v);
F64 VolumeMusic(F64 v);
F64 VolumeSfx(F64 v);

// Tops up the instances, mixes the buses, feeds the output, drops finished sounds and steps
// the playlist. Once per logic tick.
void Update();

QGEID Music_Init(const LUCID& group);
MUSIC Music_Load(QGEID group, U32 track);
void Music_UnLoad(MUSIC m);
void Music_Play(MUSIC m, U32 mask);
void Music_Stop(MUSIC m, U32 ticks);
BIT Music_Pause(MUSIC m, U32 ticks);
BIT Music_IsPlaying(MUSIC m);
BIT Music_IsPaused(MUSIC m);
BIT Music_IsPausing(MUSIC m);
BIT Music_IsPause(MUSIC m);
BIT Music_IsStopped(MUSIC m);
BIT Music_IsStopping(MUSIC m);
BIT Music_IsStop(MUSIC m);
F64 Music_Volume(MUSIC m, F64 v, U32 ticks);
F64 Music_Pan(MUSIC m, F64 p);
F64 Music_Multiplier(MUSIC m, F64 x);
U32 Music_Dynamics(MUSIC m, U32 mask, U32 ticks);
checked_string Music_Name(QGEID group, U32 track);
checked_string Music_Author(QGEID group, U32 track);
checked_string Music_Name(MUSIC m);
checked_string Music_Author(MUSIC m);
// The music's position in the music list; -1 when no live entry has the handle.
INT Music_Index_(MUSIC m);

void Music_LoadPlaylist(QGEID group, U32 order, U32 gap);
void Music_UnLoadPlaylist();
void Music_PlayPlaylist(U32 track);
void Music_StopPlaylist(U32 ticks);
BIT Music_PausePlaylist(U32 ticks);

QGEID Sfx_Init(const LUCID& group);
SOUND Sfx_Play(QGEID group, U32 track, U32 dynamic, F64 volume, F64 pan, S32 tag);
void Sfx_Stop(SOUND s);
void Sfx_Stop(QGEID group, U32 track);
void Sfx_StopAll();
BIT Sfx_Pause(SOUND s);
BIT Sfx_IsPlaying(SOUND s);
BIT Sfx_IsPaused(SOUND s);
F64 Sfx_Volume(SOUND s, F64 v);
F64 Sfx_Pan(SOUND s, F64 p);
F64 Sfx_Multiplier(SOUND s, F64 x);
checked_string Sfx_Name(QGEID group, U32 track);
checked_string Sfx_Author(QGEID group, U32 track);
// The sound's position in the sound list; -1 when no live slot has the handle.
INT Sfx_Index_(SOUND s);
} // namespace CAudio
