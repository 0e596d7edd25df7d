// Tracks and dynamics over real WAV files: lockstep dynamics under a mask, mask fades, the
// state table, single-mode ends and the load failures.
#include "_InstanceClasses/Audio/CAudioTrack.h"

#include "Fwk/CErrorLog.h"
#include "_InstanceClasses/Audio/AudioSignals.h"
#include "_InstanceClasses/Audio/AudioTracks.h"
#include "_InstanceClasses/Audio/CAudioDynamic.h"

#include <gtest/gtest.h>

using namespace AudioTest;

namespace
{
constexpr F64 Tick = 1.0 / 60;

class TrackTest : public ::testing::Test
{
protected:
    void SetUp() override { CErrorLog::SetModes(false, 0); }

    Sx<CAudioTrack> Loaded(const std::vector<FileSpec>& files, U32 flags = 0)
    {
        Sx<CAudioTrack> t(SITE_NEW CAudioTrack());
        EXPECT_FALSE(t->Init(MakeTrack(files, flags)));
        EXPECT_FALSE(t->Load(48000));
        return t;
    }
    // One update's audio, taken out of the track buffer.
    std::vector<F32> Step(CAudioTrack& t)
    {
        t.Update(Tick);
        return Drain(*t.GetBuffer());
    }
    std::string Ramp(const std::string& name, S64 first, U32 frames = 96000, U32 rate = 48000)
    {
        return WriteWav(folder, name, rate, RampSamples(frames, first));
    }

    TempFolder folder;
};
} // namespace

TEST_F(TrackTest, DynamicsOfDifferentRatesDoNotLoad)
{
    Sx<CAudioTrack> t(SITE_NEW CAudioTrack());
    ASSERT_FALSE(t->Init(MakeTrack({{Ramp("a.wav", 0, 100, 44100)}, {Ramp("b.wav", 0, 100, 48000)}})));
    EXPECT_TRUE(t->Load(48000));
    EXPECT_EQ(CErrorLog::GetLast(),
              "BIT CAudioTrack::Load(U32):\r\nProblem Loading the audio track: The sampling rates of each dynamic do not "
              "match.");
    Sx<CAudioTrack> missing(SITE_NEW CAudioTrack());
    ASSERT_FALSE(missing->Init(MakeTrack({{folder.File("none.wav")}})));
    const U32 before = CErrorLog::Count();
    EXPECT_TRUE(missing->Load(48000));
    EXPECT_GE(CErrorLog::Count(), before + 2); // the dynamic, then the track
    EXPECT_EQ(CErrorLog::GetLast(), "BIT CAudioTrack::Load(U32):\r\nProblem Loading the audio track.");
}

TEST_F(TrackTest, EveryDynamicDecodesInLockstepWhileTheMaskChoosesWhatIsHeard)
{
    Sx<CAudioTrack> t = Loaded({{Ramp("a.wav", 0)}, {Ramp("b.wav", 10000)}, {Ramp("c.wav", 20000)}});
    t->Play(false, 0, 1, 1.0, 0.0, 0xFFFFFFFF);
    std::vector<F32> out = Step(*t);
    ASSERT_GE(out.size(), 1600u);
    for (U32 f = 0; f < out.size() / 2; ++f)
        ASSERT_EQ(out[2 * f], Decoded(f)) << f; // dynamics 1 and 2 are mixed at volume 0
    U32 at = U32(out.size() / 2);
    // Switching at once to dynamic 2 continues it where the lockstep left it.
    t->SetMask(4, 0);
    EXPECT_EQ(t->GetMask(), 4u);
    const std::vector<F32> next = Step(*t);
    for (U32 f = 0; f < next.size() / 2; ++f)
        ASSERT_EQ(next[2 * f], Decoded(20000 + at + f)) << f;
    at += U32(next.size() / 2);
    // SetMask(2, 60) fades dynamic 2 out and dynamic 1 in over one second of audio.
    t->SetMask(2, 60);
    EXPECT_EQ(t->GetDynamicFade(1), 48000);
    EXPECT_EQ(t->GetDynamicFade(2), 48000);
    EXPECT_EQ(t->GetDynamicFade(0), 0);
    U32 faded = 0;
    while (t->GetDynamicFade(1) > 0 && faded < 96000)
        faded += U32(Step(*t).size() / 2);
    EXPECT_GE(faded, 48000u);
    EXPECT_LT(faded, 48000u + 8192);
    at += faded;
    const std::vector<F32> after = Step(*t);
    ASSERT_FALSE(after.empty());
    for (U32 f = 0; f < after.size() / 2; ++f)
        ASSERT_EQ(after[2 * f], Decoded((10000 + at + f) % 32768)) << f;
}

TEST_F(TrackTest, StopWithAFadeStopsWhenTheMaskedFadesEnd)
{
    Sx<CAudioTrack> t = Loaded({{Ramp("a.wav", 0)}, {Ramp("b.wav", 0)}});
    t->Play(false, 0, 1, 1.0, 0.0, 0xFFFFFFFF);
    Step(*t);
    t->Stop(30);
    EXPECT_TRUE(t->IsStopping());
    EXPECT_TRUE(t->IsStop());
    EXPECT_TRUE(t->IsPlaying());
    // Play while stopping is ignored.
    t->Play(false, 0, 3, 1.0, 0.0, 0xFFFFFFFF);
    EXPECT_EQ(t->GetMask(), 1u);
    U32 frames = 0;
    std::vector<F32> last;
    while (!t->IsStopped() && frames < 96000) {
        EXPECT_TRUE(t->IsPlaying());
        last = Step(*t);
        frames += U32(last.size() / 2);
    }
    // 30 ticks of audio; dynamic 1 outside the mask holds nothing back.
    EXPECT_GE(frames, 24000u);
    EXPECT_LT(frames, 24000u + 8192);
    EXPECT_EQ(last.back(), 0.0f);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_FALSE(t->IsStopping());
    // Stopping rewound the dynamics: the next play starts from the beginning.
    t->Play(false, 0, 1, 1.0, 0.0, 0xFFFFFFFF);
    t->SetDynamicsVolume(1.0, 1);
    EXPECT_EQ(Step(*t)[2], Decoded(1));
}

TEST_F(TrackTest, PauseRows)
{
    Sx<CAudioTrack> t = Loaded({{Ramp("a.wav", 0, 480000)}});
    EXPECT_FALSE(t->Pause(0)); // stopped: nothing
    EXPECT_TRUE(t->IsStopped());
    t->Play(false, 0, 1, 1.0, 0.0, 0xFFFFFFFF);
    const U32 at = U32(Step(*t).size() / 2);
    // Pause(0) twice: paused, then playing again from the same place.
    EXPECT_FALSE(t->Pause(0));
    EXPECT_TRUE(t->IsPaused());
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_TRUE(Step(*t).empty());
    EXPECT_FALSE(t->Pause(0));
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_EQ(Step(*t)[0], Decoded(at));
    // A fade to pause, then a fade back.
    auto runFade = [&] {
        for (int k = 0; k < 100 && t->GetDynamicFade(0) > 0; ++k)
            Step(*t);
        Step(*t);
    };
    EXPECT_TRUE(t->Pause(30));
    EXPECT_TRUE(t->IsPausing());
    EXPECT_TRUE(t->IsPause());
    runFade();
    EXPECT_TRUE(t->IsPaused());
    EXPECT_FALSE(t->IsPausing());
    EXPECT_TRUE(t->Pause(30));
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_TRUE(t->IsPaused()); // until the fade back is over
    EXPECT_TRUE(t->IsResuming());
    runFade();
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_FALSE(t->IsPaused());
    EXPECT_FALSE(t->IsResuming());
    // Paused, then a stop with a fade: nothing progresses until Pause(0) plays on.
    EXPECT_FALSE(t->Pause(0));
    t->Stop(30);
    EXPECT_TRUE(t->IsPaused());
    EXPECT_TRUE(t->IsStopping());
    for (int k = 0; k < 40; ++k)
        Step(*t);
    EXPECT_FALSE(t->IsStopped());
    EXPECT_FALSE(t->Pause(30)); // stopping: a fade is refused
    EXPECT_TRUE(t->IsStopping());
    EXPECT_FALSE(t->Pause(0)); // plays on, the stop given up
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_FALSE(t->IsStopping());
    EXPECT_FALSE(t->IsPaused());
    // Stop(0) from paused stops at once.
    Sx<CAudioTrack> u = Loaded({{Ramp("b.wav", 0)}});
    u->Play(false, 0, 1, 1.0, 0.0, 0xFFFFFFFF);
    u->Pause(0);
    u->Stop(0);
    EXPECT_TRUE(u->IsStopped());
    EXPECT_FALSE(u->IsPaused());
}

TEST_F(TrackTest, AStreamThatEndsStopsTheTrackInMixMode)
{
    Sx<CAudioTrack> t = Loaded({{Ramp("a.wav", 0, 2000)}});
    t->Play(false, 0, 1, 1.0, 0.0, 0xFFFFFFFF);
    int updates = 0;
    while (t->IsPlaying() && updates < 100) {
        Step(*t);
        ++updates;
    }
    EXPECT_TRUE(t->IsStopped());
    EXPECT_LE(updates, 5);
}

TEST_F(TrackTest, ASingleModeSoundStopsOneUpdateAfterItsCursorEnds)
{
    Sx<CAudioTrack> t = Loaded({{Ramp("a.wav", 0, 1000), true}, {Ramp("b.wav", 5000, 1000), true}});
    t->Play(true, 1, 0xFFFFFFFF, 0.5, 0.0, 7);
    EXPECT_EQ(t->GetTag(), 7u);
    const std::vector<F32> first = Step(*t);
    EXPECT_EQ(first[2], F32(F64(Decoded(5001)) * 0.5f)); // the dynamic's volume
    int updates = 1;
    while (t->GetDynamic(1)->GetEndCount() == 0 && updates < 200) {
        Step(*t);
        ++updates;
    }
    // 1000 frames and the 32768 frames of silence behind every decoded sound.
    EXPECT_EQ(updates, (1000 + 32768 + 799) / 800);
    EXPECT_TRUE(t->IsPlaying());
    const std::vector<F32> last = Step(*t);
    EXPECT_EQ(last.size(), 1600u); // that update's silence is still delivered
    EXPECT_TRUE(t->IsStopped());
}

TEST_F(TrackTest, ALoopingWholeSoundNeverEnds)
{
    Sx<CAudioTrack> t = Loaded({{Ramp("a.wav", 1, 1000), true, true}});
    t->Play(true, 0, 0xFFFFFFFF, 1.0, 0.0, 0xFFFFFFFF);
    std::vector<F32> out;
    for (int k = 0; k < 100; ++k) {
        const std::vector<F32> part = Step(*t);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_EQ(t->GetDynamic(0)->GetEndCount(), 0u);
    const U32 period = 1000 + 32768;
    EXPECT_EQ(out[2 * period], Decoded(1)); // wrapped to the start of the sound
    EXPECT_EQ(out[2 * (period + 999)], Decoded(1000));
}

TEST_F(TrackTest, ATrackWithoutDynamicsStopsOnItsFirstUpdate)
{
    Sx<CAudioTrack> t = Loaded({});
    EXPECT_EQ(t->GetRate(), 48000u);
    t->Play(false, 0, 1, 1.0, 0.0, 0xFFFFFFFF);
    t->Update(Tick);
    EXPECT_TRUE(t->IsStopped());
    Sx<CAudioTrack> single = Loaded({});
    single->Play(true, 3, 0, 1.0, 0.0, 1);
    single->Update(Tick); // single mode without dynamics: nothing to do
    EXPECT_TRUE(single->IsPlaying());
}

TEST_F(TrackTest, VolumePanAndMultiplierActOnTheTrackBuffer)
{
    Sx<CAudioTrack> t = Loaded({{Ramp("a.wav", 0)}});
    EXPECT_EQ(t->Volume(-1.0, 0), 1.0);
    EXPECT_EQ(t->Volume(0.5, 0), 0.5);
    EXPECT_EQ(t->Volume(std::nan(""), 0), 0.5); // NaN only reads
    EXPECT_EQ(t->Volume(0.0, 120), 0.5);        // a fade of the masked dynamics
    EXPECT_EQ(t->GetDynamicFade(0), 96000);
    EXPECT_EQ(t->Pan(-0.5), -0.5);
    EXPECT_EQ(t->Pan(2.0), -0.5);
    t->SetMultiplier(2.0);
    EXPECT_EQ(t->GetMultiplier(), 2.0);
    t->Play(false, 0, 1, 1.0, 0.25, 0xFFFFFFFF);
    EXPECT_EQ(t->Pan(5.0), 0.25);
    EXPECT_EQ(t->GetMultiplier(), 2.0);
}
