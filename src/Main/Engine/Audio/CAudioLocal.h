#pragma once
// The facade's state, shared by its source files (start-up and update, music, playlists,
// sound effects). Nothing outside the facade includes this.

#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/Audio/CAudioInstance.h"
#include "RGUI/Sx/Sx.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include <string>
#include <vector>

class DAudioGroup;
class DAudioTrack;

namespace CAudio::Local
{
struct Playlist
{
    QGEID id = NoQGEID;
    std::vector<U32> order;
    std::vector<MUSIC> handles;
    U32 position = 0;
    BIT running = false;
    U32 gap = 0;
    U32 gapCounter = 0;
};

struct State
{
    BIT available = false;
    BIT disabled = false;
    BIT decoderStarted = false;
    Sx<CAudioBuffer> master, musicBus, soundBus;
    std::vector<Sx<CAudioInstance>> music, sounds;
    U32 musicCount = 0, soundCount = 0;
    MUSIC nextMusic = 1;
    SOUND nextSound = 1;
    F64 volume = 1.0, musicVolume = 1.0, soundVolume = 1.0;
    Playlist playlist;
};

State& S();

inline BIT Live(const Sx<CAudioInstance>& slot) { return bool(slot); }
// "$" and 8 upper-case hexadecimal digits.
std::string Id(U32 value);
// The group behind the id, or nothing for an id of another kind.
Sx<DAudioGroup> Group(QGEID id);
// Puts the instance into the first slot that is not live, or appends one.
void Place(std::vector<Sx<CAudioInstance>>& list, const Sx<CAudioInstance>& instance);
// The first live slot whose instance has the handle; -1 when none has.
INT IndexOf(const std::vector<Sx<CAudioInstance>>& list, U32 handle);
// The instance of the handle, or nothing after reporting "Couldn't find the internal index of "
// + kind ("MUSIC" or "SOUND") + the handle under `where`.
CAudioInstance* Find(const std::vector<Sx<CAudioInstance>>& list, U32 handle, const char* where, const char* kind);
// Track n of the group, or nothing after reporting under `where`; kind is "music" or "sound".
Sx<DAudioTrack> GroupTrack(QGEID g, U32 n, const char* where, const char* kind);
// The end of every update.
void PlaylistStep();

// The multiplier read (x negative or NaN) or set on an instance; 1.0 without one.
F64 Multiplier(CAudioInstance* instance, F64 x);
} // namespace CAudio::Local
