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
// The end of every update.
void PlaylistStep();
} // namespace CAudio::Local
