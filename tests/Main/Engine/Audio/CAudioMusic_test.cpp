// Music operations on a music group of real WAV files: handles, states, fades, setters,
// names and the reports.
#include "Main/Engine/Audio/AudioFacadeTest.h"

#include "Main/Engine/Audio/CAudioInstance.h"

#include "Fwk/GameMemoryBudget.h"
#include "Fwk/StringUtils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace AudioTest;
using fixtures::Lucid;
using fixtures::MusicType;

namespace
{
// What Music_Load returns on failure. Music_Dynamics takes the same number as its mask argument to
// mean "only report the current mask".
constexpr MUSIC None = 0xFFFFFFFF;

// Gives each test a music group with three tracks: one dynamic, three dynamics, and one whose file
// does not exist. The WAV files hold constant levels of 1000, 2000 and 4000, so the last sample
// played shows which dynamics were mixed and at what gain.
class Music : public AudioFacade
{
protected:
    void SetUp() override
    {
        // The base must run first, since it starts audio and prepares the folder. After that the
        // order is files, group, Scan, Music_Init, because the group is looked up by its id in
        // what Scan catalogued.
        AudioFacade::SetUp();
        Wav("a.wav", 48000, ConstantSamples(192000, 1000));
        Wav("b.wav", 48000, ConstantSamples(192000, 2000));
        Wav("c.wav", 48000, ConstantSamples(192000, 4000));
        Group(1, MusicType,
              {Track({"a.wav"}, 0, 0, "One"), Track({"a.wav", "b.wav", "c.wav"}, 0, 0, "Three"),
               Track({"missing.wav"}, 0, 0, "Broken")});
        Scan();
        group = CAudio::Music_Init(Lucid(1));
        ASSERT_NE(group, NoQGEID);
    }
    // Each log entry opens with the full signature of the function that reported it, so changing a
    // signature in CAudio changes these texts too.
    std::string Where(const char* signature) const { return std::string(signature) + ":\r\n"; }
    std::string NotFound(MUSIC m) const
    {
        return "Couldn't find the internal index of MUSIC $" + IntToHexText(m, 8) + ".";
    }
    // The last sample the sink received, as a float.
    F32 Last() const { return sink->played.empty() ? 0.0f : sink->played.back() / 32768.0f; }

    QGEID group = NoQGEID;
};
} // namespace

// Handles are never handed back after a failure that comes late. Loading track 3 or an unknown
// group fails before a handle is taken, but track 2 fails on its missing file and uses up first +
// 2, so the next load gets first + 3.
TEST_F(Music, HandlesCountUpAndFailedLoadsSpendOnlyPastTheChecks)
{
    const MUSIC first = CAudio::Music_Load(group, 0);
    ASSERT_NE(first, None);
    EXPECT_EQ(CAudio::Music_Load(group, 0), first + 1);
    // The track check comes before the handle is taken.
    EXPECT_EQ(CAudio::Music_Load(group, 3), None);
    EXPECT_EQ(CErrorLog::GetLast(), Where("static MUSIC CAudio::Music_Load(QGEID, U32)") +
                                        "Track number specified is >= number of tracks.");
    EXPECT_EQ(CAudio::Music_Name(group, 3).str(), "ERROR");
    EXPECT_EQ(CErrorLog::GetLast(), Where("static checked_string CAudio::Music_Name(QGEID, U32)") +
                                        "Track number specified is >= number of tracks.");
    EXPECT_EQ(CAudio::Music_Load(NoQGEID, 0), None);
    EXPECT_EQ(CErrorLog::GetLast(),
              Where("static MUSIC CAudio::Music_Load(QGEID, U32)") + "Couldn't get music data for QGEID $FFFFFFFF.");
    // A track whose file is missing fails after the handle was taken.
    EXPECT_EQ(CAudio::Music_Load(group, 2), None);
    EXPECT_EQ(CErrorLog::GetLast(),
              Where("static MUSIC CAudio::Music_Load(QGEID, U32)") + "There was a problem trying to load the music.");
    EXPECT_EQ(CAudio::Music_Load(group, 0), first + 3);
    EXPECT_EQ(CAudio::Music_Index_(first + 2), -1);
    // The entry index is separate from the handle: the failed load left no entry, so this music is
    // the third one, at index 2.
    EXPECT_EQ(CAudio::Music_Index_(first + 3), 2);
}

TEST_F(Music, AFreshMusicIsStoppedUntilPlayed)
{
    const MUSIC m = CAudio::Music_Load(group, 0);
    EXPECT_TRUE(CAudio::Music_IsStopped(m));
    EXPECT_TRUE(CAudio::Music_IsStop(m));
    EXPECT_FALSE(CAudio::Music_IsPlaying(m));
    // A negative volume or multiplier and a mask of 0xFFFFFFFF change nothing and return the
    // current value. The tests use them as getters.
    EXPECT_EQ(CAudio::Music_Volume(m, -1.0, 0), 1.0);
    EXPECT_EQ(CAudio::Music_Multiplier(m, -1.0), 1.0);
    EXPECT_EQ(CAudio::Music_Dynamics(m, 0xFFFFFFFF, 0), 1u);
    EXPECT_EQ(CAudio::Music_Name(m).str(), "One");
    EXPECT_EQ(CAudio::Music_Author(m).str(), "One by");
    EXPECT_EQ(CAudio::Music_Name(group, 1).str(), "Three");
    EXPECT_EQ(CAudio::Music_Author(group, 1).str(), "Three by");
    Tick(3);
    EXPECT_EQ(Last(), 0.0f); // silence while stopped
}

TEST_F(Music, PlayWithAMaskHearsTheMaskedDynamicsAtTheMusicVolume)
{
    CAudio::VolumeMusic(0.5);
    const MUSIC m = CAudio::Music_Load(group, 1);
    // Mask 5 has bits 0 and 2 set, so the files with levels 1000 and 4000 are heard together.
    CAudio::Music_Play(m, 5);
    Tick(4);
    // Dynamics 0 and 2 at the music volume, then the music bus gain again.
    EXPECT_NEAR(Last(), (1000 + 4000) / 32767.0 * 0.5 * 0.5, 2.0 / 32768);
    EXPECT_EQ(CAudio::Music_Dynamics(m, 0xFFFFFFFF, 0), 5u);
    // The new mask is reported at once, while the sound still has to fade.
    EXPECT_EQ(CAudio::Music_Dynamics(m, 2, 60), 2u);
    // Playing again changes nothing, not even the mask.
    CAudio::Music_Play(m, 1);
    EXPECT_EQ(CAudio::Music_Dynamics(m, 0xFFFFFFFF, 0), 2u);
    Tick(40);
    // Dynamic 1 faded in to 1.0 (not to the music volume), the others out.
    EXPECT_NEAR(Last(), 2000 / 32767.0 * 0.5, 2.0 / 32768);
}

TEST_F(Music, StopAndPauseWithFades)
{
    const MUSIC m = CAudio::Music_Load(group, 0);
    CAudio::Music_Play(m, 1);
    // Gets sound playing first, so that the stop below has something to fade out.
    Tick(2);
    CAudio::Music_Stop(m, 30);
    // While a stop fades, the states overlap: the music is stopping, counts as "stop" and is still
    // playing. Only IsStopped waits for the end of the fade.
    EXPECT_TRUE(CAudio::Music_IsStopping(m));
    EXPECT_TRUE(CAudio::Music_IsStop(m));
    EXPECT_TRUE(CAudio::Music_IsPlaying(m));
    int ticks = 0;
    // The limit of 100 ticks turns a fade that never ends into a failed check instead of a hang.
    while (!CAudio::Music_IsStopped(m) && ticks < 100) {
        Tick();
        ++ticks;
    }
    EXPECT_TRUE(CAudio::Music_IsStopped(m));
    EXPECT_FALSE(CAudio::Music_IsPlaying(m));
    EXPECT_FALSE(CAudio::Music_Pause(m, 0)); // stopped: nothing
    EXPECT_FALSE(CAudio::Music_IsPaused(m));

    CAudio::Music_Play(m, 1);
    // The return value tells whether a fade was started, not whether the music is now paused. With
    // 0 the pause toggles at once and returns false both times, while 60 returns true in both
    // directions.
    EXPECT_FALSE(CAudio::Music_Pause(m, 0));
    EXPECT_TRUE(CAudio::Music_IsPaused(m));
    EXPECT_TRUE(CAudio::Music_IsPause(m));
    EXPECT_FALSE(CAudio::Music_Pause(m, 0));
    EXPECT_TRUE(CAudio::Music_IsPlaying(m));
    EXPECT_TRUE(CAudio::Music_Pause(m, 60));
    EXPECT_TRUE(CAudio::Music_IsPausing(m));
    for (ticks = 0; !CAudio::Music_IsPaused(m) && ticks < 100; ++ticks)
        Tick();
    EXPECT_TRUE(CAudio::Music_IsPaused(m));
    EXPECT_FALSE(CAudio::Music_IsPausing(m));
    EXPECT_TRUE(CAudio::Music_Pause(m, 60)); // fades back in
    EXPECT_TRUE(CAudio::Music_IsPlaying(m));
    // No tick has run since the fade back in began, so the music still counts as paused and is
    // playing as well.
    EXPECT_TRUE(CAudio::Music_IsPaused(m));
}

TEST_F(Music, VolumePanAndMultiplier)
{
    const MUSIC m = CAudio::Music_Load(group, 0);
    EXPECT_EQ(CAudio::Music_Volume(m, 0.5, 0), 0.5);
    EXPECT_EQ(CAudio::Music_Volume(m, 0.0, 120), 0.5); // fades the heard dynamics, returns the track's
    EXPECT_EQ(CAudio::Music_Volume(m, -1.0, 0), 0.5);
    EXPECT_EQ(CAudio::Music_Pan(m, -0.5), -0.5);
    // Values outside the pan's range, here 2.0 and -2.0, are ignored and the current pan is
    // returned, which is also how 9.0 reads it below.
    EXPECT_EQ(CAudio::Music_Pan(m, 2.0), -0.5);
    EXPECT_EQ(CAudio::Music_Pan(m, -2.0), -0.5);
    CAudio::Music_Play(m, 1);
    EXPECT_EQ(CAudio::Music_Pan(m, 9.0), 0.0); // Play centres the pan
    EXPECT_EQ(CAudio::Music_Multiplier(m, 2.0), 2.0);
    EXPECT_EQ(CAudio::Music_Multiplier(m, -1.0), 2.0);
}

// Reaching the end stops the music but keeps its entry, so the same handle can be played again.
// The file holds a ramp, so the value of a sample tells which position it came from.
TEST_F(Music, AMusicThatEndsStaysLoadedAndPlaysAgainFromItsStart)
{
    Wav("short.wav", 48000, RampSamples(4000, 1));
    Group(2, MusicType, {Track({"short.wav"})});
    Scan();
    const QGEID g = CAudio::Music_Init(Lucid(2));
    const MUSIC m = CAudio::Music_Load(g, 0);
    CAudio::Music_Play(m, 1);
    Tick(10);
    EXPECT_TRUE(CAudio::Music_IsStopped(m));
    EXPECT_NE(CAudio::Music_Index_(m), -1);
    // Marks where the second run begins, so samples of the first run are not searched.
    const size_t from = sink->played.size();
    CAudio::Music_Play(m, 1);
    Tick(3);
    size_t i = from;
    // Skips the silence before the music starts. The step is 2 because left and right samples
    // alternate, which keeps i on the first sample of a frame.
    while (i < sink->played.size() && sink->played[i] == 0)
        i += 2;
    ASSERT_LT(i, sink->played.size());
    EXPECT_EQ(sink->played[i], ToShort(Decoded(1))); // the first frame again
}

// Each call on an unloaded handle must add exactly one log entry and return a neutral value: false
// for the states, 0 for volume and pan, but 1 for the multiplier and the dynamics mask. Unloading
// twice is covered by the first row.
TEST_F(Music, AfterUnLoadEveryOperationReportsTheHandle)
{
    const MUSIC m = CAudio::Music_Load(group, 0);
    CAudio::Music_UnLoad(m);
    const std::string text = NotFound(m);
    struct Row { const char* where; std::function<void()> call; };
    const Row rows[] = {
        {"static void CAudio::Music_UnLoad(MUSIC)", [&] { CAudio::Music_UnLoad(m); }},
        {"static void CAudio::Music_Play(MUSIC, U32)", [&] { CAudio::Music_Play(m, 1); }},
        {"static void CAudio::Music_Stop(MUSIC, U32)", [&] { CAudio::Music_Stop(m, 0); }},
        {"static BIT CAudio::Music_Pause(MUSIC, U32)", [&] { EXPECT_FALSE(CAudio::Music_Pause(m, 0)); }},
        {"static BIT CAudio::Music_IsPlaying(MUSIC)", [&] { EXPECT_FALSE(CAudio::Music_IsPlaying(m)); }},
        {"static BIT CAudio::Music_IsStopped(MUSIC)", [&] { EXPECT_FALSE(CAudio::Music_IsStopped(m)); }},
        {"static BIT CAudio::Music_IsStop(MUSIC)", [&] { EXPECT_FALSE(CAudio::Music_IsStop(m)); }},
        {"static F64 CAudio::Music_Volume(MUSIC, F64, U32)", [&] { EXPECT_EQ(CAudio::Music_Volume(m, 1, 0), 0.0); }},
        {"static F64 CAudio::Music_Pan(MUSIC, F64)", [&] { EXPECT_EQ(CAudio::Music_Pan(m, 0.5), 0.0); }},
        {"static F64 CAudio::Music_Multiplier(MUSIC, F64)", [&] { EXPECT_EQ(CAudio::Music_Multiplier(m, 2), 1.0); }},
        {"static U32 CAudio::Music_Dynamics(MUSIC, U32, U32)", [&] { EXPECT_EQ(CAudio::Music_Dynamics(m, 2, 0), 1u); }},
        {"static checked_string CAudio::Music_Name(MUSIC)", [&] { EXPECT_EQ(CAudio::Music_Name(m).str(), "ERROR"); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.where);
        const U32 before = CErrorLog::Count();
        r.call();
        EXPECT_EQ(CErrorLog::Count(), before + 1);
        EXPECT_EQ(CErrorLog::GetLast(), Where(r.where) + text);
    }
    // The freed entry is reused by the next load.
    const MUSIC n = CAudio::Music_Load(group, 0);
    EXPECT_EQ(CAudio::Music_Index_(n), 0);
}

TEST_F(Music, DisabledAudioIsNeutralAndSilent)
{
    // The setting is changed while audio is stopped and takes effect at the next start. The group
    // id was obtained before, so Music_Load is refused here although the id was valid.
    Stop();
    CMain::Settings().SetS32("Audio", "Disable", 1, 0);
    Start();
    const U32 before = CErrorLog::Count();
    EXPECT_EQ(CAudio::Music_Init(Lucid(1)), NoQGEID);
    EXPECT_EQ(CAudio::Music_Load(group, 0), None);
    CAudio::Music_Play(1, 1);
    EXPECT_FALSE(CAudio::Music_IsStopped(1));
    EXPECT_EQ(CAudio::Music_Multiplier(1, -1), 1.0);
    EXPECT_EQ(CAudio::Music_Dynamics(1, 0xFFFFFFFF, 0), 1u);
    EXPECT_EQ(CAudio::Music_Name(group, 0).str(), "ERROR");
    // Unlike calls with an unknown handle, calls on disabled audio log nothing.
    EXPECT_EQ(CErrorLog::Count(), before);
}

// Each load of the three-file track takes memory from a budget of 48 MiB. Once it is used up,
// loads return None, and more than 1900 refusals must produce a single line on stderr.
TEST_F(Music, LoadsInALoopStopAtTheGameMemoryBudgetWithOneLogLine)
{
    GameMemoryBudget::SetLimit(U64(48) << 20);
    // Capturing has to start before the first load, since the line is written at the first
    // refusal.
    testing::internal::CaptureStderr();
    std::vector<MUSIC> loaded;
    U32 refused = 0;
    for (int i = 0; i < 2000; ++i) {
        const MUSIC m = CAudio::Music_Load(group, 1);
        if (m == None)
            ++refused;
        else
            loaded.push_back(m);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(loaded.size(), 3u);
    EXPECT_GT(refused, 1900u);
    EXPECT_LE(GameMemoryBudget::Used(), GameMemoryBudget::Limit());
    EXPECT_EQ(log, "audio_music_load: refused: the game's memory would pass the 48 MiB of its budget ([Limits] "
                   "GameMemoryMiB).\n");
    // Unloading gives the bytes back; a load succeeds again.
    for (const MUSIC m : loaded)
        CAudio::Music_UnLoad(m);
    // Reaching exactly 0 shows that the refused loads left nothing booked either.
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);
    const MUSIC again = CAudio::Music_Load(group, 1);
    EXPECT_NE(again, None);
    CAudio::Music_UnLoad(again);
    // The limit is global and would restrict later tests. The checks above are EXPECTs, so a
    // failed one still gets here.
    GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
}
