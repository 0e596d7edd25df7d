#include "Main/Engine/Audio/CAudioInstance.h"

#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioTrack.h"

CAudioInstance::CAudioInstance() = default;

CAudioInstance::~CAudioInstance()
{
    track_.Release();
    buffer_.Release();
}

INT CAudioInstance::Create(const Sx<CAudioTrack>& track, U32 handle, U32 rate, BIT flag)
{
    track_ = track;
    handle_ = handle;
    flag_ = flag;
    buffer_ = SITE_NEW CAudioBuffer();
    buffer_->Setup(rate, 65536, false);
    return 0;
}

void CAudioInstance::Feed()
{
    if (!track_ || !buffer_)
        return;
    const F64 seconds = F64(AudioSkipLevel() + 1) / 60.0;
    track_->Update(seconds);
    const Sx<CAudioBuffer> source = track_->GetBuffer();
    if (!source)
        return;
    source->Transfer(buffer_, track_->IsPlaying() ? -1.0 : seconds);
}

BIT CAudioInstance::Load(U32 rate) { return !track_ || track_->Load(rate); }

void CAudioInstance::UnLoad()
{
    if (track_)
        track_->UnLoad();
}

void CAudioInstance::Play(BIT single, U32 index, U32 mask, F64 volume, F64 pan, U32 channel)
{
    if (track_)
        track_->Play(single, index, mask, volume, pan, channel);
}

void CAudioInstance::Stop(U32 ticks)
{
    if (track_)
        track_->Stop(ticks);
}

BIT CAudioInstance::Pause(U32 ticks) { return track_ && track_->Pause(ticks); }
BIT CAudioInstance::IsPlaying() const { return track_ && track_->IsPlaying(); }
BIT CAudioInstance::IsPaused() const { return track_ && track_->IsPaused(); }
BIT CAudioInstance::IsPausing() const { return track_ && track_->IsPausing(); }
BIT CAudioInstance::IsPause() const { return track_ && track_->IsPause(); }
BIT CAudioInstance::IsStopped() const { return track_ && track_->IsStopped(); }
BIT CAudioInstance::IsStopping() const { return track_ && track_->IsStopping(); }
BIT CAudioInstance::IsStop() const { return track_ && track_->IsStop(); }
U32 CAudioInstance::GetChannel() const { return track_ ? track_->GetTag() : 0xFFFFFFFF; }
F64 CAudioInstance::Volume(F64 v, U32 ticks) { return track_ ? track_->Volume(v, ticks) : 0.0; }
U32 CAudioInstance::GetDynamics() const { return track_ ? track_->GetMask() : 1; }

void CAudioInstance::SetDynamics(U32 mask, U32 ticks)
{
    if (track_)
        track_->SetMask(mask, ticks);
}

F64 CAudioInstance::GetMultiplier() const { return track_ ? track_->GetMultiplier() : 1.0; }

void CAudioInstance::SetMultiplier(F64 multiplier)
{
    if (track_)
        track_->SetMultiplier(multiplier);
}

F64 CAudioInstance::Pan(F64 p) { return track_ ? track_->Pan(p) : 0.0; }
