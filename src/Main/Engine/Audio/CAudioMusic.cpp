/*
 * Loads, plays and queries music by handle. A group file is loaded first, a track of it then
 * becomes an instance in a slot of the shared state, and the later calls look that slot up by
 * handle and pass the request on until unloading frees it. With audio unavailable the operations
 * return a neutral value and report nothing, whereas a failed lookup is reported under the
 * signature text given as `where`.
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
using Local::S;
using Local::State;

// Stands in for a name or author when audio is unavailable or the track is not found.
constexpr const char* Neutral = "ERROR";

CAudioInstance* Find(MUSIC m, const char* where) { return Local::Find(S().music, m, where, "MUSIC"); }

Sx<DAudioTrack> GroupTrack(QGEID g, U32 n, const char* where) { return Local::GroupTrack(g, n, where, "music"); }

// Shared body of the seven state queries: `query` is the CAudioInstance member function to run.
// Audio being unavailable or an unknown handle gives false, so a false from Music_IsStopped does
// not prove that the music is playing.
template <class Query>
BIT Flag(MUSIC m, const char* where, Query query)
{
    if (!S().available)
        return false;
    CAudioInstance* i = Find(m, where);
    return i && (i->*query)();
}
} // namespace

// An index holds only while its instance stays loaded, since Place fills slots that are no longer
// live.
INT Music_Index_(MUSIC m) { return Local::IndexOf(S().music, m); }

QGEID Music_Init(const LUCID& group)
{
    if (!S().available)
        return NoQGEID;
    return CGameDataMaster::Load(group, FileType::Qms, 0);
}

MUSIC Music_Load(QGEID g, U32 n)
{
    constexpr const char* where = "static MUSIC CAudio::Music_Load(QGEID, U32)";
    State& s = S();
    if (!s.available)
        return 0xFFFFFFFF;
    const Sx<DAudioTrack> data = GroupTrack(g, n, where);
    if (!data)
        return 0xFFFFFFFF;
    // The number is taken before the track is initialized, so a load that fails from here on still
    // uses it up: if 5 fails, the next attempt gets 6.
    const MUSIC handle = s.nextMusic++;
    Sx<CAudioTrack> track(SITE_NEW CAudioTrack());
    if (track->Init(data))
        return ReportError(where, MUSIC(0xFFFFFFFF), "There was a problem initializing the track.");
    Sx<CAudioInstance> instance(SITE_NEW CAudioInstance());
    const U32 rate = U32(Frequency());
    instance->Create(track, handle, rate, false);
    BIT refused = false;
    // True means the load failed. The instance is unloaded either way, but a refused load returns
    // the failure handle without a report from here.
    if (instance->LoadBudgeted(rate, "audio_music_load", refused)) {
        instance->UnLoad();
        return refused ? MUSIC(0xFFFFFFFF) : ReportError(where, MUSIC(0xFFFFFFFF), "There was a problem trying to load the music.");
    }
    // Failures have returned by now, so the list and musicCount change together.
    Local::Place(s.music, instance);
    ++s.musicCount;
    // The output is fed again right after the work of opening the streams.
    Update();
    return handle;
}

void Music_UnLoad(MUSIC m)
{
    State& s = S();
    if (!s.available)
        return;
    CAudioInstance* instance = Find(m, "static void CAudio::Music_UnLoad(MUSIC)");
    if (!instance)
        return;
    instance->UnLoad();
    // Find has just succeeded for this handle, so the cast does not meet -1. The slot is emptied
    // and not erased, which keeps the indexes of the other instances unchanged.
    s.music[size_t(Music_Index_(m))].Release();
    --s.musicCount;
}

void Music_Play(MUSIC m, U32 mask)
{
    if (!S().available)
        return;
    // Music starts at the shared musicVolume and pan 0.0. The last argument is the channel;
    // 0xFFFFFFFF is also what Sfx_Play passes for its tag -1.
    if (CAudioInstance* i = Find(m, "static void CAudio::Music_Play(MUSIC, U32)"))
        i->Play(false, 0, mask, S().musicVolume, 0.0, 0xFFFFFFFF);
}

void Music_Stop(MUSIC m, U32 ticks)
{
    if (!S().available)
        return;
    if (CAudioInstance* i = Find(m, "static void CAudio::Music_Stop(MUSIC, U32)"))
        i->Stop(ticks);
}

BIT Music_Pause(MUSIC m, U32 ticks)
{
    if (!S().available)
        return false;
    CAudioInstance* i = Find(m, "static BIT CAudio::Music_Pause(MUSIC, U32)");
    return i && i->Pause(ticks);
}

BIT Music_IsPlaying(MUSIC m) { return Flag(m, "static BIT CAudio::Music_IsPlaying(MUSIC)", &CAudioInstance::IsPlaying); }
BIT Music_IsPaused(MUSIC m) { return Flag(m, "static BIT CAudio::Music_IsPaused(MUSIC)", &CAudioInstance::IsPaused); }
BIT Music_IsPausing(MUSIC m) { return Flag(m, "static BIT CAudio::Music_IsPausing(MUSIC)", &CAudioInstance::IsPausing); }
BIT Music_IsPause(MUSIC m) { return Flag(m, "static BIT CAudio::Music_IsPause(MUSIC)", &CAudioInstance::IsPause); }
BIT Music_IsStopped(MUSIC m) { return Flag(m, "static BIT CAudio::Music_IsStopped(MUSIC)", &CAudioInstance::IsStopped); }
BIT Music_IsStopping(MUSIC m) { return Flag(m, "static BIT CAudio::Music_IsStopping(MUSIC)", &CAudioInstance::IsStopping); }
BIT Music_IsStop(MUSIC m) { return Flag(m, "static BIT CAudio::Music_IsStop(MUSIC)", &CAudioInstance::IsStop); }

F64 Music_Volume(MUSIC m, F64 v, U32 ticks)
{
    if (!S().available)
        return 0.0;
    CAudioInstance* i = Find(m, "static F64 CAudio::Music_Volume(MUSIC, F64, U32)");
    return i ? i->Volume(v, ticks) : 0.0;
}

F64 Music_Pan(MUSIC m, F64 p)
{
    if (!S().available)
        return 0.0;
    CAudioInstance* i = Find(m, "static F64 CAudio::Music_Pan(MUSIC, F64)");
    return i ? i->Pan(p) : 0.0;
}

F64 Music_Multiplier(MUSIC m, F64 x)
{
    if (!S().available)
        return 1.0;
    // Find may give null here; Multiplier then answers 1.0, the same value as with audio
    // unavailable.
    return Local::Multiplier(Find(m, "static F64 CAudio::Music_Multiplier(MUSIC, F64)"), x);
}

U32 Music_Dynamics(MUSIC m, U32 mask, U32 ticks)
{
    if (!S().available)
        return 1;
    CAudioInstance* i = Find(m, "static U32 CAudio::Music_Dynamics(MUSIC, U32, U32)");
    if (!i)
        return 1;
    // 0xFFFFFFFF reads the current mask, so that value cannot be set through this call. Another
    // mask, say 5, is set over `ticks` and returned as given.
    if (mask == 0xFFFFFFFF)
        return i->GetDynamics();
    i->SetDynamics(mask, ticks);
    return mask;
}

checked_string Music_Name(QGEID g, U32 n)
{
    if (!S().available)
        return Neutral;
    const Sx<DAudioTrack> t = GroupTrack(g, n, "static checked_string CAudio::Music_Name(QGEID, U32)");
    return t ? checked_string(t->GetName()) : checked_string(Neutral);
}

checked_string Music_Author(QGEID g, U32 n)
{
    if (!S().available)
        return Neutral;
    const Sx<DAudioTrack> t = GroupTrack(g, n, "static checked_string CAudio::Music_Author(QGEID, U32)");
    return t ? checked_string(t->GetAuthor()) : checked_string(Neutral);
}

checked_string Music_Name(MUSIC m)
{
    if (!S().available)
        return Neutral;
    CAudioInstance* i = Find(m, "static checked_string CAudio::Music_Name(MUSIC)");
    // The data comes from the instance's own track, so no group id is needed. An unknown handle
    // leaves the reference empty and leads to the neutral text.
    const Sx<DAudioTrack> t = i ? i->GetTrack()->GetData() : Sx<DAudioTrack>();
    return t ? checked_string(t->GetName()) : checked_string(Neutral);
}

checked_string Music_Author(MUSIC m)
{
    if (!S().available)
        return Neutral;
    CAudioInstance* i = Find(m, "static checked_string CAudio::Music_Author(MUSIC)");
    const Sx<DAudioTrack> t = i ? i->GetTrack()->GetData() : Sx<DAudioTrack>();
    return t ? checked_string(t->GetAuthor()) : checked_string(Neutral);
}
} // namespace CAudio
