/*
 * Plays a set of dynamics as one track and collects their output in buffer_. Init builds the
 * dynamics and Load prepares them, Play picks mix or single mode and sets volumes, and repeated
 * Update calls advance the dynamics and fill the buffer. Stop and Pause with a fade only start it
 * and raise a flag; UpdateMix_ watches the remaining fade time and settles the state afterwards.
 * Init, Load and Probe return true on failure.
 */
#include "_InstanceClasses/Audio/CAudioTrack.h"

#include "Fwk/CanThrow.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioDynamic.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr const char* LoadWhere = "BIT CAudioTrack::Load(U32)";
}

CAudioTrack::CAudioTrack() = default;

CAudioTrack::~CAudioTrack() = default;

void CAudioTrack::SetState_(BIT playing, BIT stopped, BIT paused)
{
    playing_ = playing;
    stopped_ = stopped;
    paused_ = paused;
    // Settling in a state ends any transition, so a fade flag cannot outlive the fade it belongs
    // to.
    stopping_ = pausing_ = resuming_ = false;
}

BIT CAudioTrack::Init(const Sx<DAudioTrack>& data)
{
    data_ = data;
    // Null data counts as zero dynamics: Init succeeds, and so does a later Load, which returns
    // early on the empty list.
    const U32 count = data ? data->GetDynamicCount() : 0;
    for (U32 i = 0; i < count; ++i) {
        Sx<CAudioDynamic> dynamic(SITE_NEW CAudioDynamic());
        if (dynamic->Init(data->GetDynamic(i)))
            return ReportError("BIT CAudioTrack::Init(Sx<DAudioTrack>)", true, "Problem initializing the audio track.");
        // Entries are appended, so call UnLoad before a second Init. Those added before a failure
        // stay in the list until UnLoad.
        dynamics_.push_back(dynamic);
    }
    buffer_ = SITE_NEW CAudioBuffer();
    index_ = MixMode;
    tag_ = 0xFFFFFFFF;
    mask_ = 1;
    SetState_(false, true, false);
    return false;
}

BIT CAudioTrack::Load(U32 rate)
{
    if (dynamics_.empty())
        return false;
    for (const Sx<CAudioDynamic>& d : dynamics_)
        if (d->Load(rate))
            return ReportError(LoadWhere, true, "Problem Loading the audio track.");
    // Dynamic 0 sets the reference rate. UpdateMix_ takes the same count from each layer, which
    // keeps them in time only while their rates are equal.
    const U32 common = dynamics_[0]->GetRate();
    for (const Sx<CAudioDynamic>& d : dynamics_)
        if (d->GetRate() != common)
            return ReportError(LoadWhere, true,
                               "Problem Loading the audio track: The sampling rates of each dynamic do not match.");
    if (buffer_)
        buffer_->Setup(common, 65536, false);
    return false;
}

void CAudioTrack::UnLoad()
{
    for (const Sx<CAudioDynamic>& d : dynamics_)
        d->UnLoad();
    // Only the dynamics go; buffer_, data_ and the state flags keep their values.
    dynamics_.clear();
}

BIT CAudioTrack::Probe(const Sx<DAudioTrack>& data, U32 rate)
{
    // Load is skipped when Init fails, but UnLoad runs either way and drops a partly built list.
    const BIT failed = Init(data) || Load(rate);
    UnLoad();
    return failed;
}

void CAudioTrack::Rewind_()
{
    for (const Sx<CAudioDynamic>& d : dynamics_)
        d->Rewind();
}

void CAudioTrack::Play(BIT single, U32 index, U32 mask, F64 volume, F64 pan, U32 tag)
{
    // A paused track passes this test, and as nothing here rewinds, it goes on from where its
    // dynamics stand.
    if (playing_ || pausing_ || resuming_ || stopping_)
        return;
    if (single) {
        if (index < dynamics_.size())
            dynamics_[index]->SetVolume(volume);
        index_ = index;
        tag_ = tag;
    } else {
        mask_ = mask;
        // Unmasked dynamics are set to 0.0 and not skipped: they run on silently in step, so
        // SetMask can fade them in later. With mask 5 and three dynamics, 0 and 2 get the volume
        // and 1 is silent.
        for (U32 i = 0; i < dynamics_.size(); ++i)
            dynamics_[i]->SetVolume(InMask(mask, i) ? volume : 0.0);
    }
    if (buffer_) {
        buffer_->SnapMultiplier(-1.0);
        buffer_->Pan(pan);
    }
    SetState_(true, false, false);
}

void CAudioTrack::Stop(U32 ticks)
{
    if (stopped_ || pausing_ || resuming_ || stopping_)
        return;
    if (ticks > 0) {
        FadeDynamics(0.0, ticks, mask_);
        // playing_ stays true, because UpdateMix_ advances the dynamics, and with them the fade,
        // only while it is set.
        stopping_ = true;
        return;
    }
    Rewind_();
    SetState_(false, true, false);
}

BIT CAudioTrack::Pause(U32 ticks)
{
    // A paused track whose stop fade waits for it plays on at once; any other stopping or
    // stopped track is left alone.
    if (stopped_ || (stopping_ && !(paused_ && ticks == 0)))
        return false;
    if (ticks > 0) {
        if (paused_) {
            FadeDynamics(1.0, ticks, mask_);
            // The fade in needs running dynamics, so playing_ is set at once while paused_ stays
            // set until UpdateMix_ sees the fade end. Both are true in between.
            playing_ = resuming_ = true;
        } else {
            FadeDynamics(0.0, ticks, mask_);
            pausing_ = true;
        }
        return true;
    }
    // At once; the dynamics keep their volumes.
    if (paused_)
        SetState_(true, false, false);
    else
        SetState_(false, false, true);
    return false;
}

F64 CAudioTrack::Volume(F64 v, U32 ticks)
{
    if (!buffer_)
        return 0.0;
    // NaN reads like a negative volume: it must never reach the samples.
    if (!(v >= 0.0))
        return buffer_->GetVolume();
    if (ticks == 0) {
        buffer_->SetVolume(v);
        return v;
    }
    // The fade acts on the dynamics and not on the buffer, so the value returned next is the
    // buffer's present volume, not the target.
    FadeDynamics(v, ticks, mask_);
    return buffer_->GetVolume();
}

void CAudioTrack::SetVolume(F64 volume)
{
    if (buffer_)
        buffer_->SetVolume(volume);
}

F64 CAudioTrack::Pan(F64 p) { return buffer_ ? buffer_->Pan(p) : 0.0; }
F64 CAudioTrack::GetMultiplier() const { return buffer_ ? buffer_->GetMultiplier() : 1.0; }

void CAudioTrack::SetMultiplier(F64 multiplier)
{
    if (buffer_)
        buffer_->SetMultiplier(multiplier);
}

void CAudioTrack::SetMask(U32 mask, U32 ticks)
{
    // Only changed bits start a fade: from mask 1 to mask 3, dynamic 0 is left alone and dynamic 1
    // fades to 1.0.
    for (U32 i = 0; i < dynamics_.size(); ++i)
        if (InMask(mask, i) != InMask(mask_, i))
            dynamics_[i]->Fade(InMask(mask, i) ? 1.0 : 0.0, ticks);
    // Stored last, since the loop compares with the old mask.
    mask_ = mask;
}

void CAudioTrack::FadeDynamics(F64 target, U32 ticks, U32 mask)
{
    // InMask wraps at 32, so dynamic 32 shares bit 0 with dynamic 0.
    for (U32 i = 0; i < dynamics_.size(); ++i)
        if (InMask(mask, i))
            dynamics_[i]->Fade(target, ticks);
}

void CAudioTrack::SetDynamicsVolume(F64 volume, U32 mask)
{
    for (U32 i = 0; i < dynamics_.size(); ++i)
        if (InMask(mask, i))
            dynamics_[i]->SetVolume(volume);
}

// An index out of range reads as 0, the same as a fade that has ended.
S32 CAudioTrack::GetDynamicFade(U32 i) const { return i < dynamics_.size() ? dynamics_[i]->GetFadeRemaining() : 0; }

U32 CAudioTrack::GetRate() const { return dynamics_.empty() ? 48000 : dynamics_[0]->GetRate(); }

void CAudioTrack::Update(F64 seconds)
{
    if (index_ == MixMode)
        UpdateMix_(seconds);
    else
        UpdateSingle_(seconds);
}

void CAudioTrack::UpdateMix_(F64 seconds)
{
    // Taken before the state can change, so the step in which a fade ends or the track finishes
    // still delivers its audio below.
    const BIT p = playing_;
    // Each result survives only if its flag is set and the fade of every dynamic, masked or not,
    // has run out. Without dynamics all three stay true, so an empty track ends up stopped.
    BIT pauseDone = true, resumeDone = true, stopDone = true;
    for (U32 i = 0; i < dynamics_.size(); ++i) {
        if (p)
            dynamics_[i]->Update(seconds);
        const BIT done = GetDynamicFade(i) <= 0;
        pauseDone = pauseDone && done && pausing_;
        resumeDone = resumeDone && done && resuming_;
        stopDone = stopDone && done && stopping_;
    }
    if (pauseDone)
        SetState_(false, false, true);
    if (resumeDone)
        SetState_(true, false, false);
    if (stopDone || (!dynamics_.empty() && dynamics_[0]->IsFinished())) {
        Rewind_();
        SetState_(false, true, false);
    }
    if (!p || dynamics_.empty() || !buffer_)
        return;
    buffer_->SetRate(dynamics_[0]->GetRate());
    // A lone dynamic is handed over directly, so the soft-mix flag plays no part here.
    if (dynamics_.size() == 1) {
        dynamics_[0]->GetBuffer()->Transfer(buffer_, -1.0);
        return;
    }
    // Every layer gives the same amount, so they stay sample-aligned.
    U32 m = std::numeric_limits<U32>::max();
    // With counts of 900, 1024 and 960, m ends as 900 and each layer gives 900.
    for (const Sx<CAudioDynamic>& d : dynamics_)
        m = std::min(m, d->GetBuffer()->GetCount());
    const BIT soft = data_ && (data_->GetFlags() & AudioTrackSoftMix);
    for (U32 i = 0; i < dynamics_.size(); ++i)
        buffer_->Mix(dynamics_[i]->GetBuffer(), m, i == 0, i + 1 == dynamics_.size(), soft);
}

void CAudioTrack::UpdateSingle_(F64 seconds)
{
    if (!playing_ || dynamics_.empty() || !buffer_)
        return;
    // An index out of range, which Play stores as it is, falls back to dynamic 0.
    const Sx<CAudioDynamic>& d = dynamics_[index_ < dynamics_.size() ? index_ : 0];
    d->Update(seconds);
    const U32 ended = d->GetEndCount();
    d->GetBuffer()->Transfer(buffer_, -1.0);
    // A sound that does not loop stops one update after its cursor ended, that update's
    // silence still delivered.
    if (ended > 1)
        Stop(0);
}
