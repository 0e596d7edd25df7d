#pragma once
// The playable form of one track of a music or sound-effect group: parallel dynamics decoded in
// lockstep and summed into the track's buffer, a mask of the audible ones, fades between
// them, and the play, pause and stop states. Mix mode plays the masked dynamics; single mode
// (a sound effect) plays one. Owned by its instance through Sx; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAudioTrack.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioDynamic.h"

#include <vector>

class CAudioTrack
{
public:
    // The index of mix mode.
    static constexpr U32 MixMode = 0xFFFFFFFF;

    CAudioTrack();
    ~CAudioTrack();
    CAudioTrack(const CAudioTrack&) = delete;
    CAudioTrack& operator=(const CAudioTrack&) = delete;

    // True on a reported failure.
    BIT Init(const Sx<DAudioTrack>& data);
    BIT Load(U32 rate);
    void UnLoad();
    // Init, Load and UnLoad, to decode a sound effect's files once; true on a failure.
    BIT Probe(const Sx<DAudioTrack>& data, U32 rate);
    // Advances the states and produces `seconds` of audio into the track's buffer.
    void Update(F64 seconds);

    void Play(BIT single, U32 index, U32 mask, F64 volume, F64 pan, U32 tag);
    void Stop(U32 ticks);
    // True when a fade was started.
    BIT Pause(U32 ticks);

    BIT IsPlaying() const { return playing_; }
    BIT IsPaused() const { return paused_; }
    BIT IsPausing() const { return pausing_; }
    BIT IsStopped() const { return stopped_; }
    BIT IsStopping() const { return stopping_; }
    BIT IsResuming() const { return resuming_; }
    BIT IsPause() const { return paused_ || pausing_; }
    BIT IsStop() const { return stopped_ || stopping_; }

    // v < 0 (or NaN) reads the track's volume; ticks 0 sets it; more fades the masked dynamics.
    F64 Volume(F64 v, U32 ticks);
    void SetVolume(F64 volume);
    F64 Pan(F64 p);
    F64 GetMultiplier() const;
    void SetMultiplier(F64 multiplier);
    U32 GetMask() const { return mask_; }
    // Fades every dynamic whose bit changes to 1.0 (now set) or 0.0 (now clear).
    void SetMask(U32 mask, U32 ticks);
    void FadeDynamics(F64 target, U32 ticks, U32 mask);
    void SetDynamicsVolume(F64 volume, U32 mask);
    S32 GetDynamicFade(U32 i) const;
    Sx<CAudioBuffer> GetBuffer() const { return buffer_; }
    Sx<DAudioTrack> GetData() const { return data_; }
    U32 GetTag() const { return tag_; }
    U32 GetIndex() const { return index_; }
    // Dynamic 0's rate; 48000 without dynamics.
    U32 GetRate() const;
    U32 GetDynamicCount() const { return U32(dynamics_.size()); }
    const Sx<CAudioDynamic>& GetDynamic(U32 i) const { return dynamics_[i]; }

private:
    static BIT InMask(U32 mask, U32 i) { return (mask >> (i % 32)) & 1; }
    void SetState_(BIT playing, BIT stopped, BIT paused);
    void Rewind_();
    void UpdateMix_(F64 seconds);
    void UpdateSingle_(F64 seconds);

    Sx<DAudioTrack> data_;
    std::vector<Sx<CAudioDynamic>> dynamics_;
    Sx<CAudioBuffer> buffer_;
    U32 index_ = MixMode;
    U32 tag_ = 0xFFFFFFFF;
    U32 mask_ = 1;
    BIT playing_ = false;
    BIT stopping_ = false;
    BIT stopped_ = true;
    BIT pausing_ = false;
    BIT resuming_ = false;
    BIT paused_ = false;
};
