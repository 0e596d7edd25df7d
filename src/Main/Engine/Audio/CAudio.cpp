/*
 * Starts and stops the audio output and runs the mixing of each tick. In Update, samples move from
 * each live instance's track into its own buffer, from there into a music bus or a sound bus, then
 * into the master buffer with the volumes applied, and the master is offered to CAudioOutput.
 * Everything works on the one State behind S(), whose available flag Init sets once the output is
 * open and Exit clears. The Local helpers find groups, tracks and instances, and report what they
 * cannot find.
 */
#include "Main/Engine/Audio/CAudio.h"

#include "Fwk/StringUtils.h"
#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "Main/Engine/Audio/CAudioLocal.h"
#include "Main/Engine/Audio/CAudioOutput.h"
#include "Main/Engine/CMain.h"
#include "_DataClasses/DAudioGroup.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/Audio/CAudioTrack.h"
#include "_InstanceClasses/AudioHandlers/VeskAudio/qap_dispatch.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CAudio
{
namespace Local
{
State& S()
{
    static State state;
    return state;
}

std::string Id(U32 value) { return "$" + IntToHexText(value, 8); }

Sx<DAudioGroup> Group(QGEID id) { return CGameDataMaster::Get<DAudioGroup>(id); }

// Fills the first slot that is no longer live before growing the list, so the positions of the
// other entries do not shift.
void Place(std::vector<Sx<CAudioInstance>>& list, const Sx<CAudioInstance>& instance)
{
    for (Sx<CAudioInstance>& slot : list)
        if (!Live(slot)) {
            slot = instance;
            return;
        }
    list.push_back(instance);
}

INT IndexOf(const std::vector<Sx<CAudioInstance>>& list, U32 handle)
{
    // Update leaves released slots in the list, so Live has to be tested before the slot is
    // dereferenced.
    for (size_t i = 0; i < list.size(); ++i)
        if (Live(list[i]) && list[i]->GetHandle() == handle)
            return INT(i);
    return -1;
}

CAudioInstance* Find(const std::vector<Sx<CAudioInstance>>& list, U32 handle, const char* where, const char* kind)
{
    const INT i = IndexOf(list, handle);
    if (i < 0) {
        ReportError(where, std::string("Couldn't find the internal index of ") + kind + " " + Id(handle) + ".");
        return nullptr;
    }
    return list[size_t(i)].Get();
}

F64 Multiplier(CAudioInstance* instance, F64 x)
{
    if (!instance)
        return 1.0;
    // The negated comparison also catches NaN, which therefore only reads, like a negative value.
    if (!(x >= 0.0))
        return instance->GetMultiplier();
    instance->SetMultiplier(x);
    return x;
}

Sx<DAudioTrack> GroupTrack(QGEID g, U32 n, const char* where, const char* kind)
{
    const Sx<DAudioGroup> group = Group(g);
    if (!group) {
        ReportError(where, std::string("Couldn't get ") + kind + " data for QGEID " + Id(g) + ".");
        return {};
    }
    if (n >= group->GetTrackCount()) {
        ReportError(where, "Track number specified is >= number of tracks.");
        return {};
    }
    return group->GetTrack(n);
}
} // namespace Local

namespace
{
using Local::Live;
using Local::S;
using Local::State;

constexpr const char* Section = "Audio";
constexpr F64 VolumeUnit = 268435456.0; // 2^28 is 1.0
constexpr U32 BusFloats = 65536;
// The most wave buffers of audio one update produces, whatever the output does.
constexpr U32 MaxUpdateBuffers = 32;

Sx<CAudioBuffer> MakeBus(U32 rate)
{
    Sx<CAudioBuffer> bus(SITE_NEW CAudioBuffer());
    bus->Setup(rate, BusFloats, false);
    return bus;
}

F64 ReadVolume(const char* key)
{
    CConfigManager& settings = CMain::Settings();
    // The stored 32 bits are taken as unsigned, so volumes from 8.0 up survive although they are
    // negative as S32: 12.0 is kept as 0xC0000000, and dividing that by 2^28 gives 12.0 again.
    const U32 stored = U32(settings.GetS32(Section, key, S32(VolumeUnit), 0));
    settings.SetS32(Section, key, S32(stored), 0);
    return stored / VolumeUnit;
}

F64 SetVolume(F64& volume, const char* key, F64 v)
{
    if (!S().available)
        return 0.0;
    // NaN reads like a negative value.
    if (!(v >= 0.0))
        return volume;
    // What cannot be kept in 32 bits is kept as the largest volume that can.
    U32 stored = 0xFFFFFFFF;
    // 16.0 would be 2^32 units, the first value that does not fit. A finite 20.0 is stored as
    // 0xFFFFFFFF but stays 20.0 in memory until the next start; infinity becomes just under 16.0
    // in both places.
    if (std::isfinite(v) && v < 16.0)
        stored = U32(U64(v * VolumeUnit));
    else if (!std::isfinite(v))
        v = stored / VolumeUnit;
    CMain::Settings().SetS32(Section, key, S32(stored), 0);
    volume = v;
    return v;
}

// Less than n ticks of audio in the buffer.
BIT Short(const CAudioBuffer& b, U32 n) { return b.GetCount() < U32(b.GetRate() * 2 * n) / 60; }

// Mixes what every buffer of the list has in common into the bus.
void MixInto(CAudioBuffer& bus, const std::vector<Sx<CAudioBuffer>>& list)
{
    // The shortest buffer sets the amount, so that the instances advance together: counts of 800,
    // 1600 and 1200 mix 800 floats from each.
    U32 m = std::numeric_limits<U32>::max();
    for (const Sx<CAudioBuffer>& b : list)
        m = std::min(m, b->GetCount());
    for (size_t i = 0; i < list.size(); ++i)
        bus.Mix(list[i], m, i == 0, i + 1 == list.size(), false);
}

void ReleaseAll(std::vector<Sx<CAudioInstance>>& list)
{
    for (Sx<CAudioInstance>& slot : list)
        if (Live(slot))
            slot->UnLoad();
    list.clear();
}
} // namespace

void Init()
{
    State& s = S();
    // A repeated call does nothing once audio is running or switched off. After a failed open
    // neither flag is set, so another Init tries again.
    if (s.available || s.disabled)
        return;
    if (CMain::Settings().Ensure(Section, "Disable", 0) != 0) {
        s.disabled = true;
        return;
    }
    // Tracked apart from available, because a failed open returns with the decoder already
    // started: a retry must not start it twice, and Exit must still end it.
    if (!s.decoderStarted) {
        mpg123_init();
        s.decoderStarted = true;
    }
    SetUpCaptureSlots();
    // True means failure; available and disabled then both stay false, which is how callers
    // recognise an output that did not open.
    if (CAudioOutput::Init())
        return;
    s.available = true;
    const U32 rate = CAudioOutput::GetRate();
    s.master = MakeBus(rate);
    s.musicBus = MakeBus(rate);
    s.soundBus = MakeBus(rate);
    s.volume = ReadVolume("Volume");
    s.musicVolume = ReadVolume("VolumeMusic");
    s.soundVolume = ReadVolume("VolumeSfx");
}

void Exit()
{
    State& s = S();
    if (s.available) {
        ReleaseAll(s.music);
        ReleaseAll(s.sounds);
        CAudioOutput::Close();
    }
    // Last: every plug-in stream has closed with its instance.
    ReleaseCaptureSlots();
    if (s.decoderStarted) {
        mpg123_exit();
        s.decoderStarted = false;
    }
    // Calls after shut-down are neutral: nothing writes to a closed device.
    s.available = false;
    // Clearing this as well lets a later Init read the Disable setting again.
    s.disabled = false;
    s.musicCount = s.soundCount = 0;
}

BIT IsAvailable() { return S().available; }
BIT IsOutputDisabled() { return S().disabled; }
S32 Frequency() { return S().available ? S32(CAudioOutput::GetRate()) : -1; }
F64 Volume(F64 v) { return SetVolume(S().volume, "Volume", v); }
F64 VolumeMusic(F64 v) { return SetVolume(S().musicVolume, "VolumeMusic", v); }
F64 VolumeSfx(F64 v) { return SetVolume(S().soundVolume, "VolumeSfx", v); }

void Update()
{
    State& s = S();
    if (!s.available)
        return;
    if (s.musicCount != 0 || s.soundCount != 0) {
        // Collected once before the loop, so each pass mixes the same set of buffers; stopped
        // sounds are dropped only after the loop.
        std::vector<Sx<CAudioBuffer>> musicBuffers, soundBuffers;
        musicBuffers.reserve(s.musicCount);
        soundBuffers.reserve(s.soundCount);
        for (const Sx<CAudioInstance>& i : s.music)
            if (Live(i))
                musicBuffers.push_back(i->GetBuffer());
        for (const Sx<CAudioInstance>& i : s.sounds)
            if (Live(i))
                soundBuffers.push_back(i->GetBuffer());
        // The ticks of audio each buffer should hold: level 0 gives 1, level 2 gives 3. Levels
        // below -1 are raised to -1, which gives 0, and then no buffer counts as short.
        const U32 n = U32(std::max(AudioSkipLevel(), -1) + 1);
        // Counted in floats, two per frame: with 512 frames per buffer the limit would be 32 * 2 *
        // 512 = 32768.
        const U64 limit = U64(MaxUpdateBuffers) * 2 * CAudioOutput::FramesPerBuffer_();
        for (U64 produced = 0; produced < limit;) {
            // The master is offered to the output before more is mixed into it, and a true result
            // ends production for this update.
            if (CAudioOutput::Feed(s.master))
                break;
            // Instances are topped up first because the buses draw on their buffers, and the
            // master on the buses. At 48000 Hz one tick is 48000 * 2 / 60 = 1600 floats, so a
            // buffer holding 1599 is fed and one holding 1600 is not.
            for (const std::vector<Sx<CAudioInstance>>* list : {&s.music, &s.sounds})
                for (const Sx<CAudioInstance>& i : *list)
                    if (Live(i) && Short(*i->GetBuffer(), n))
                        i->Feed();
            if (!musicBuffers.empty() && Short(*s.musicBus, n))
                MixInto(*s.musicBus, musicBuffers);
            if (!soundBuffers.empty() && Short(*s.soundBus, n))
                MixInto(*s.soundBus, soundBuffers);
            const U32 before = s.master->GetCount();
            // The global volume scales both buses: 0.5 with a music volume of 0.8 passes 0.4 for
            // music. A result of 0 ends the loop.
            if (s.master->MixPair(s.musicBus, s.soundBus, false, s.volume * s.musicVolume,
                                  s.volume * s.soundVolume) == 0)
                break;
            // A master that cannot take more counts as done.
            produced += std::max<U32>(s.master->GetCount() - before, 1);
        }
        // Only the slot is emptied, not erased, so other sounds keep their positions and Place can
        // reuse it. soundCount therefore counts sounds in use and can be smaller than the list.
        if (s.soundCount != 0)
            for (Sx<CAudioInstance>& slot : s.sounds)
                if (Live(slot) && slot->IsStopped()) {
                    slot->UnLoad();
                    slot.Release();
                    --s.soundCount;
                }
    }
    Local::PlaylistStep();
}
} // namespace CAudio
