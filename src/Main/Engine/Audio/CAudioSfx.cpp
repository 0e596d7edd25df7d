/*
 * Plays sound effects, each as its own instance made from a group's track and found later by
 * handle. Loading a group probes its tracks in advance; playing creates, loads, stores and starts
 * an instance in one call, so the same track can sound several times at once. Stopping works on
 * one handle, on a track or on everything, and leaves the slot and soundCount as they are.
 */
#include "Fwk/FileTypeIds.h"
#include "Main/Engine/Audio/CAudio.h"

#include "Main/Engine/Audio/CAudioLocal.h"
#include "_DataClasses/DAudioGroup.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/Audio/CAudioTrack.h"

namespace CAudio
{
namespace
{
using Local::Id;
using Local::Live;
using Local::S;
using Local::State;

// The handle Sfx_Play returns when no sound was started.
constexpr SOUND None = 0xFFFFFFFF;
constexpr const char* Neutral = "ERROR";

std::string NoGroupText(QGEID g) { return "Couldn't get sound data for QGEID " + Id(g) + "."; }

CAudioInstance* Find(SOUND s, const char* where) { return Local::Find(S().sounds, s, where, "SOUND"); }

Sx<DAudioTrack> GroupTrack(QGEID g, U32 n, const char* where) { return Local::GroupTrack(g, n, where, "sound"); }

// Stops every live sound the test picks, at once.
template <class Pick>
void StopWhere(Pick pick)
{
    for (const Sx<CAudioInstance>& slot : S().sounds)
        if (Live(slot) && pick(*slot))
            slot->Stop(0);
}
} // namespace

INT Sfx_Index_(SOUND s) { return Local::IndexOf(S().sounds, s); }

QGEID Sfx_Init(const LUCID& lucid)
{
    if (!S().available)
        return NoQGEID;
    const QGEID id = CGameDataMaster::Load(lucid, FileType::Qss, 0);
    const Sx<DAudioGroup> group = Local::Group(id);
    // Unlike Music_Init, this checks the loaded id, because the group's tracks are walked next.
    if (!group)
        return ReportError("static QGEID CAudio::Sfx_Init(LUCID)", NoQGEID, NoGroupText(id));
    // Every buffered file is decoded once at the output rate; its failures report themselves.
    const U32 rate = U32(Frequency());
    for (U32 t = 0; t < group->GetTrackCount(); ++t) {
        // The probe lives for one round and its result is ignored, so a file that fails neither
        // stops the others nor changes the returned id.
        Sx<CAudioTrack> probe(SITE_NEW CAudioTrack());
        (void)probe->Probe(group->GetTrack(t), rate);
    }
    // Feeds the output again after the decoding, as Music_Load does after opening its streams.
    Update();
    return id;
}

SOUND Sfx_Play(QGEID g, U32 n, U32 dynamic, F64 volume, F64 pan, S32 tag)
{
    constexpr const char* where = "static SOUND CAudio::Sfx_Play(QGEID, U32, U32, F64, F64, S32)";
    State& s = S();
    if (!s.available)
        return None;
    const Sx<DAudioTrack> data = GroupTrack(g, n, where);
    if (!data)
        return None;
    // Taken before initializing and loading, so a failure there leaves a gap in the numbers.
    const SOUND handle = s.nextSound++;
    Sx<CAudioTrack> track(SITE_NEW CAudioTrack());
    if (track->Init(data))
        return ReportError(where, None, "There was a problem initializing the track.");
    Sx<CAudioInstance> instance(SITE_NEW CAudioInstance());
    const U32 rate = U32(Frequency());
    instance->Create(track, handle, rate, false);
    BIT refused = false;
    // True means failure; a refused load returns None without a report from here, other failures
    // are reported.
    if (instance->LoadBudgeted(rate, "audio_sfx_play", refused)) {
        instance->UnLoad();
        return refused ? None : ReportError(where, None, "There was a problem trying to load the sound.");
    }
    Local::Place(s.sounds, instance);
    // The tag becomes the instance's channel; -1 turns into 0xFFFFFFFF, the value music is played
    // with.
    instance->Play(true, dynamic, 0xFFFFFFFF, volume, pan, U32(tag));
    // A tag works as an exclusive channel: a new sound with tag 3 stops the other live sounds on
    // channel 3. The new instance is already in the list with that channel, so its handle has to
    // be left out. Sounds with tag -1 skip this and may overlap.
    if (tag != -1)
        StopWhere([&](CAudioInstance& i) { return i.GetHandle() != handle && i.GetChannel() == U32(tag); });
    ++s.soundCount;
    return handle;
}

void Sfx_Stop(SOUND s)
{
    if (!S().available)
        return;
    if (CAudioInstance* i = Find(s, "static void CAudio::Sfx_Stop(SOUND)"))
        i->Stop(0);
}

void Sfx_Stop(QGEID g, U32 n)
{
    if (!S().available)
        return;
    // A track number beyond the group is reported like the neighbouring operations do.
    const Sx<DAudioTrack> data = GroupTrack(g, n, "static void CAudio::Sfx_Stop(QGEID, U32)");
    if (!data)
        return;
    // Compares data objects by address, so each live instance made from this same track object
    // stops, whatever its handle or channel.
    StopWhere([&](CAudioInstance& i) { return i.GetTrack()->GetData().Get() == data.Get(); });
}

void Sfx_StopAll()
{
    if (!S().available)
        return;
    // StopWhere walks only the sounds list, so music plays on.
    StopWhere([](CAudioInstance&) { return true; });
}

BIT Sfx_Pause(SOUND s)
{
    if (!S().available)
        return false;
    CAudioInstance* i = Find(s, "static BIT CAudio::Sfx_Pause(SOUND)");
    // Sounds pause with 0 ticks, where Music_Pause lets the caller choose.
    return i && i->Pause(0);
}

BIT Sfx_IsPlaying(SOUND s)
{
    if (!S().available)
        return false;
    CAudioInstance* i = Find(s, "static BIT CAudio::Sfx_IsPlaying(SOUND)");
    return i && i->IsPlaying();
}

BIT Sfx_IsPaused(SOUND s)
{
    if (!S().available)
        return false;
    CAudioInstance* i = Find(s, "static BIT CAudio::Sfx_IsPaused(SOUND)");
    return i && i->IsPaused();
}

F64 Sfx_Volume(SOUND s, F64 v)
{
    if (!S().available)
        return 0.0;
    CAudioInstance* i = Find(s, "static F64 CAudio::Sfx_Volume(SOUND, F64)");
    // Volume changes likewise use 0 ticks. A missing instance gives 0.0, which a caller cannot
    // tell from a silent sound.
    return i ? i->Volume(v, 0) : 0.0;
}

F64 Sfx_Pan(SOUND s, F64 p)
{
    if (!S().available)
        return 0.0;
    CAudioInstance* i = Find(s, "static F64 CAudio::Sfx_Pan(SOUND, F64)");
    return i ? i->Pan(p) : 0.0;
}

F64 Sfx_Multiplier(SOUND s, F64 x)
{
    if (!S().available)
        return 1.0;
    // Multiplier accepts the null of a failed lookup and answers 1.0.
    return Local::Multiplier(Find(s, "static F64 CAudio::Sfx_Multiplier(SOUND, F64)"), x);
}

checked_string Sfx_Name(QGEID g, U32 n)
{
    if (!S().available)
        return Neutral;
    // Reads the group's data directly, so the name is available without playing the sound.
    const Sx<DAudioTrack> t = GroupTrack(g, n, "static checked_string CAudio::Sfx_Name(QGEID, U32)");
    return t ? checked_string(t->GetName()) : checked_string(Neutral);
}

checked_string Sfx_Author(QGEID g, U32 n)
{
    if (!S().available)
        return Neutral;
    const Sx<DAudioTrack> t = GroupTrack(g, n, "static checked_string CAudio::Sfx_Author(QGEID, U32)");
    return t ? checked_string(t->GetAuthor()) : checked_string(Neutral);
}
} // namespace CAudio
