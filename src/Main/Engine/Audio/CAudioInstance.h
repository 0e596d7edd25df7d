#pragma once
// One loaded music or playing sound effect of the audio facade: its track, its own buffer at
// the output rate and its handle. Apart from creation and the per-tick feed every operation
// forwards to the track. Held through Sx by the facade's lists; main thread only.

#include "Fwk/GameMemoryBudget.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioTrack.h"

class CAudioInstance
{
public:
    CAudioInstance();
    // The track goes before the buffer.
    ~CAudioInstance();
    CAudioInstance(const CAudioInstance&) = delete;
    CAudioInstance& operator=(const CAudioInstance&) = delete;

    // Keeps the track and the handle and makes the buffer: 65536 floats at the rate (0: 48000).
    INT Create(const Sx<CAudioTrack>& track, U32 handle, U32 rate, BIT flag);
    Sx<CAudioBuffer> GetBuffer() const { return buffer_; }
    Sx<CAudioTrack> GetTrack() const { return track_; }
    U32 GetHandle() const { return handle_; }
    // Advances the track by (skip level + 1) ticks and moves its audio into this buffer, or
    // pads this buffer with silence while the track does not play.
    void Feed();

    // Load within the game's memory budget: the buffers the track will make are reserved first,
    // the encoded bytes its streams keep once they are read; true (after the budget's log line
    // under `who`, or the track's own failure, with `refused` saying which) when it fails.
    BIT LoadBudgeted(U32 rate, std::string_view who, BIT& refused);
    BIT Load(U32 rate);
    void UnLoad();
    void Play(BIT single, U32 index, U32 mask, F64 volume, F64 pan, U32 channel);
    void Stop(U32 ticks);
    BIT Pause(U32 ticks);
    BIT IsPlaying() const;
    BIT IsPaused() const;
    BIT IsPausing() const;
    BIT IsPause() const;
    BIT IsStopped() const;
    BIT IsStopping() const;
    BIT IsStop() const;
    // The tag of the track's last single-dynamic play.
    U32 GetChannel() const;
    F64 Volume(F64 v, U32 ticks);
    U32 GetDynamics() const;
    void SetDynamics(U32 mask, U32 ticks);
    F64 GetMultiplier() const;
    void SetMultiplier(F64 multiplier);
    F64 Pan(F64 p);

private:
    Sx<CAudioBuffer> buffer_;
    Sx<CAudioTrack> track_;
    U32 handle_ = 0xFFFFFFFF;
    BIT flag_ = false;
    GameMemoryBudget::Reservation memory_;
};
