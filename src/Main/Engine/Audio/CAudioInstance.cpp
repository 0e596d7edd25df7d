/*
 * Joins one track to a buffer of its own at the output rate and moves audio from the first to the
 * second. Create has to come first: without a track, Feed does nothing and the forwarding calls
 * drop their arguments or answer with fixed values. Loading can be charged to a memory budget,
 * whose reservation is a member of the instance. After that, each Feed advances the track and
 * transfers what it produced.
 */
#include "Main/Engine/Audio/CAudioInstance.h"

#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioDynamic.h"
#include "_InstanceClasses/Audio/CAudioFile.h"
#include "_InstanceClasses/Audio/CAudioTrack.h"
#include "_DataClasses/DAudioDynamic.h"
#include "_DataClasses/DAudioTrack.h"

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
    // Level 0 gives 1/60 of a second, level 2 gives 3/60 = 0.05.
    const F64 seconds = F64(AudioSkipLevel() + 1) / 60.0;
    track_->Update(seconds);
    const Sx<CAudioBuffer> source = track_->GetBuffer();
    if (!source)
        return;
    // IsPlaying is asked after Update, so a track that ended during this step already gets silence
    // of the step's length. The -1.0 asks for no padding.
    source->Transfer(buffer_, track_->IsPlaying() ? -1.0 : seconds);
}

// True means failure, so an instance without a track counts as failed.
BIT CAudioInstance::Load(U32 rate) { return !track_ || track_->Load(rate); }

namespace
{
// A buffer of 65536 floats and the converter it may make.
constexpr U64 BufferBytes = 65536 * sizeof(F32) + (128 << 10);
} // namespace

BIT CAudioInstance::LoadBudgeted(U32 rate, std::string_view who, BIT& refused)
{
    // Cleared first, so that a missing track or the track's own load failure is not mistaken for a
    // refusal by the budget.
    refused = false;
    if (!track_)
        return true;
    // This buffer, the track's, each dynamic's and each streamed file's.
    U64 buffers = 2;
    const Sx<DAudioTrack> data = track_->GetData();
    for (U32 i = 0; data && i < data->GetDynamicCount(); ++i) {
        const Sx<DAudioFile> file = data->GetDynamic(i)->GetFile();
        // A streamed file adds a buffer to its dynamic's own. One streamed and one whole dynamic
        // make 2 + 2 + 1 = 5 buffers, or 5 * 393216 = 1966080 bytes.
        buffers += file && !(file->GetFlags() & AudioFileWhole) ? 2 : 1;
    }
    if (!memory_.Take(buffers * BufferBytes, who)) {
        refused = true;
        return true;
    }
    if (track_->Load(rate))
        return true;
    U64 images = 0;
    for (U32 i = 0; i < track_->GetDynamicCount(); ++i)
        if (const Sx<CAudioFile>& file = track_->GetDynamic(i)->GetFile())
            images += file->GetImageBytes();
    // The encoded sizes are read from the files the load has made, hence this second request. A
    // refusal here has to undo the finished load.
    if (!memory_.Take(images, who)) {
        track_->UnLoad();
        refused = true;
        return true;
    }
    return false;
}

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
// False without a track, so an instance that was never created does not pass for a finished sound.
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

// Without a track this is 1.0, the factor that changes nothing; a multiplier set before Create is
// not remembered.
F64 CAudioInstance::GetMultiplier() const { return track_ ? track_->GetMultiplier() : 1.0; }

void CAudioInstance::SetMultiplier(F64 multiplier)
{
    if (track_)
        track_->SetMultiplier(multiplier);
}

F64 CAudioInstance::Pan(F64 p) { return track_ ? track_->Pan(p) : 0.0; }
