// Sound effects on a sound-effect group of real WAV files: decode once, handles, tags, stops,
// pauses, setters, the reports and a play-once sound end to end.
#include "Main/Engine/Audio/AudioFacadeTest.h"

#include "Fwk/GameMemoryBudget.h"
#include "Fwk/StringUtils.h"
#include "_DataClasses/DAudioGroup.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/Audio/CAudioFile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace AudioTest;
using fixtures::Lucid;
using fixtures::SfxType;

namespace
{
// What Sfx_Play returns when it starts nothing, both for bad arguments and for a sound that can't
// be loaded.
constexpr SOUND None = 0xFFFFFFFF;
constexpr U32 Loop = 4; // a dynamic's file flag

// Fixture with one sound group of three tracks. "Hum" has one dynamic, "Pair" has two and shares
// loop.wav with it, and "Broken" names a missing file. The first two loop, so they sound until
// stopped and no test races their natural end. Track 3 is the first number out of range.
class Sfx : public AudioFacade
{
protected:
    void SetUp() override
    {
        AudioFacade::SetUp();
        Wav("loop.wav", 48000, ConstantSamples(48000, 1000));
        Wav("other.wav", 48000, ConstantSamples(4800, 3000));
        Group(1, SfxType,
              {Track({"loop.wav"}, 0, Loop, "Hum"), Track({"other.wav", "loop.wav"}, 0, Loop, "Pair"),
               Track({"missing.wav"}, 0, 0, "Broken")});
        Scan();
        group = CAudio::Sfx_Init(Lucid(1));
        // One missing file does not fail the whole group, so the id must be valid although
        // "Broken" can't be decoded.
        ASSERT_NE(group, NoQGEID);
    }
    std::string Where(const char* signature) const { return std::string(signature) + ":\r\n"; }
    // The newest sample at the sink, scaled back from 16 bits to the range of -1 to 1. The
    // fixture's files hold a constant level, so one sample is enough to measure the mix. It gives
    // 0 when nothing has been played.
    F32 Last() const { return sink->played.empty() ? 0.0f : sink->played.back() / 32768.0f; }

    QGEID group = NoQGEID;
};
} // namespace

TEST_F(Sfx, InitDecodesEveryBufferedFileOnceAndPlaysMakeNoStreamer)
{
    const Sx<DAudioGroup> g = CGameDataMaster::Get<DAudioGroup>(group);
    ASSERT_TRUE(g);
    // Only tracks 0 and 1 are checked, because the file of track 2 can't be decoded.
    for (U32 t = 0; t < 2; ++t)
        for (U32 d = 0; d < g->GetTrack(t)->GetDynamicCount(); ++d)
            EXPECT_TRUE(g->GetTrack(t)->GetDynamic(d)->GetFile()->IsBuffered()) << t << d;
    // Decoding a file makes a streamer. A count that stays the same over five plays shows that
    // they all use the samples decoded by Sfx_Init.
    const U64 made = CAudioFile::StreamersMade_();
    for (int k = 0; k < 5; ++k)
        ASSERT_NE(CAudio::Sfx_Play(group, 1, 0, 1.0, 0.0, -1), None);
    Tick(3);
    EXPECT_EQ(CAudioFile::StreamersMade_(), made);
    // A second Sfx_Init of the same group decodes again only the file that never decoded.
    EXPECT_EQ(CAudio::Sfx_Init(Lucid(1)), group);
    // loop.wav and other.wav are already buffered, so the one new streamer is for missing.wav.
    EXPECT_EQ(CAudioFile::StreamersMade_(), made + 1);
}

TEST_F(Sfx, HandlesCountUpAndFailedPlaysSpendOnlyPastTheChecks)
{
    const char* where = "static SOUND CAudio::Sfx_Play(QGEID, U32, U32, F64, F64, S32)";
    const SOUND first = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1);
    ASSERT_NE(first, None);
    EXPECT_EQ(CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1), first + 1);
    // This and the NoQGEID play are turned away by the argument checks before a handle number is
    // taken.
    EXPECT_EQ(CAudio::Sfx_Play(group, 3, 0, 1.0, 0.0, -1), None);
    EXPECT_EQ(CErrorLog::GetLast(), Where(where) + "Track number specified is >= number of tracks.");
    EXPECT_EQ(CAudio::Sfx_Play(NoQGEID, 0, 0, 1.0, 0.0, -1), None);
    EXPECT_EQ(CErrorLog::GetLast(), Where(where) + "Couldn't get sound data for QGEID $FFFFFFFF.");
    // Track 2 passes the checks and fails at loading, so it spends first + 2 although it returns
    // None.
    EXPECT_EQ(CAudio::Sfx_Play(group, 2, 0, 1.0, 0.0, -1), None);
    EXPECT_EQ(CErrorLog::GetLast(), Where(where) + "There was a problem trying to load the sound.");
    // The sequence is first, first + 1, the spent first + 2, and then first + 3.
    EXPECT_EQ(CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1), first + 3);
}

TEST_F(Sfx, TagsStopEarlierPlaysOfTheSameTag)
{
    const SOUND a = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, 5);
    // Tag -1 means no tag: such a play neither stops others nor is stopped by a tagged one.
    const SOUND free = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1);
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(a));
    // The tag alone decides. This is another track than the first play, and it still stops it.
    const SOUND b = CAudio::Sfx_Play(group, 1, 0, 1.0, 0.0, 5);
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(a)); // stopped at once, still listed
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(b));
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(free));
    const SOUND c = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1); // stops nothing
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(b));
    CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, 5);
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(b));
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(c));
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(free));
}

TEST_F(Sfx, AStoppedSoundIsReportedMissingOnlyAfterOneUpdate)
{
    const SOUND s = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1);
    CAudio::Sfx_Stop(s);
    const U32 before = CErrorLog::Count();
    // Until the next update the stopped sound keeps its slot, so the query finds it and answers
    // false without a report. After the Tick the slot is gone, and the same query also logs an
    // error.
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(s));
    EXPECT_EQ(CErrorLog::Count(), before);
    Tick();
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(s));
    EXPECT_EQ(CErrorLog::GetLast(), Where("static BIT CAudio::Sfx_IsPlaying(SOUND)") +
                                        "Couldn't find the internal index of SOUND $" + IntToHexText(s, 8) + ".");
    // Stops by track and all: the slots are freed by the next update and reused.
    const SOUND x = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1);
    const SOUND y = CAudio::Sfx_Play(group, 1, 0, 1.0, 0.0, -1);
    // Only plays of track 1 stop, so x on track 0 goes on.
    CAudio::Sfx_Stop(group, 1);
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(x));
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(y));
    CAudio::Sfx_StopAll();
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(x));
    Tick();
    EXPECT_EQ(CAudio::Sfx_Index_(x), -1);
    // Index 0 shows that a freed slot is used again. Handles keep counting up, so the new sound's
    // handle differs from the old ones.
    EXPECT_EQ(CAudio::Sfx_Index_(CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1)), 0);
    // A track number at or beyond the count is reported, never used to index the tracks.
    CAudio::Sfx_Stop(group, 3);
    EXPECT_EQ(CErrorLog::GetLast(),
              Where("static void CAudio::Sfx_Stop(QGEID, U32)") + "Track number specified is >= number of tracks.");
    CAudio::Sfx_Stop(NoQGEID, 0);
    EXPECT_EQ(CErrorLog::GetLast(),
              Where("static void CAudio::Sfx_Stop(QGEID, U32)") + "Couldn't get sound data for QGEID $FFFFFFFF.");
}

TEST_F(Sfx, PauseTogglesAndSetters)
{
    const SOUND s = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1);
    // Sfx_Pause returns false both when it pauses and when it resumes, so the state has to be read
    // separately.
    EXPECT_FALSE(CAudio::Sfx_Pause(s));
    EXPECT_TRUE(CAudio::Sfx_IsPaused(s));
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(s));
    EXPECT_FALSE(CAudio::Sfx_Pause(s));
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(s));
    // A negative volume only reads the value, while 0.0 is a real setting and must not be taken
    // for a read.
    EXPECT_EQ(CAudio::Sfx_Volume(s, -1.0), 1.0);
    EXPECT_EQ(CAudio::Sfx_Volume(s, 0.0), 0.0);
    EXPECT_EQ(CAudio::Sfx_Volume(s, -1.0), 0.0);
    // Pan accepts negative values, so a negative number can't mean a read here. Values outside the
    // range, such as 2.0 and -2.0, leave the pan as it is and return it.
    EXPECT_EQ(CAudio::Sfx_Pan(s, -0.5), -0.5);
    EXPECT_EQ(CAudio::Sfx_Pan(s, 2.0), -0.5);
    EXPECT_EQ(CAudio::Sfx_Pan(s, -2.0), -0.5);
    EXPECT_EQ(CAudio::Sfx_Multiplier(s, -1.0), 1.0);
    EXPECT_EQ(CAudio::Sfx_Multiplier(s, 2.0), 2.0);
    EXPECT_EQ(CAudio::Sfx_Multiplier(s, -1.0), 2.0);
    EXPECT_EQ(CAudio::Sfx_Name(group, 1).str(), "Pair");
    EXPECT_EQ(CAudio::Sfx_Author(group, 1).str(), "Pair by");
    EXPECT_EQ(CAudio::Sfx_Name(group, 3).str(), "ERROR");
    EXPECT_EQ(CErrorLog::GetLast(), Where("static checked_string CAudio::Sfx_Name(QGEID, U32)") +
                                        "Track number specified is >= number of tracks.");
    EXPECT_EQ(CAudio::Sfx_Author(NoQGEID, 0).str(), "ERROR");
    EXPECT_EQ(CErrorLog::GetLast(), Where("static checked_string CAudio::Sfx_Author(QGEID, U32)") +
                                        "Couldn't get sound data for QGEID $FFFFFFFF.");
}

TEST_F(Sfx, APlaysVolumeActsOnEverySoundingPlayOfTheSameFile)
{
    const F32 unit = Decoded(1000);
    // The three ticks after each change let buffers mixed earlier play out before the level is
    // measured.
    const SOUND a = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1);
    Tick(3);
    EXPECT_NEAR(Last(), unit, 2.0 / 32768);
    // The play's volume is set on the dynamic, which both plays share. The mix is therefore 1000 *
    // 0.5 twice, which is 1000, and not 1000 + 500.
    const SOUND b = CAudio::Sfx_Play(group, 0, 0, 0.5, 0.0, -1);
    Tick(3);
    EXPECT_NEAR(Last(), 2 * unit * 0.5, 2.0 / 32768); // both at 0.5 from the second play on
    // Sfx_Volume acts on one play, on top of the shared dynamic volume: 1000 * 0.5 * 0.25 + 1000 *
    // 0.5 = 625.
    EXPECT_EQ(CAudio::Sfx_Volume(a, 0.25), 0.25);  // the first play's track only
    Tick(3);
    EXPECT_NEAR(Last(), unit * 0.5 * 0.25 + unit * 0.5, 2.0 / 32768);
    // A dynamic number beyond the track changes no dynamic's volume.
    CAudio::Sfx_Stop(a);
    CAudio::Sfx_Stop(b);
    Tick();
    // Track 0 has only dynamic 0, so the 0.1 is applied to nothing. The sound still plays, at the
    // 0.5 left by the second play, which gives 500.
    const SOUND c = CAudio::Sfx_Play(group, 0, 7, 0.1, 0.0, -1);
    Tick(3);
    EXPECT_TRUE(CAudio::Sfx_IsPlaying(c));
    EXPECT_NEAR(Last(), unit * 0.5, 2.0 / 32768); // dynamic 0 keeps the volume of the last play
}

TEST_F(Sfx, DisabledAudioIsNeutralAndSilent)
{
    // The setting takes effect at start-up, so the audio is stopped, the key set and the audio
    // started again. The group id from the enabled run is still passed to the calls below.
    Stop();
    CMain::Settings().SetS32("Audio", "Disable", 1, 0);
    Start();
    const U32 before = CErrorLog::Count();
    EXPECT_EQ(CAudio::Sfx_Init(Lucid(1)), NoQGEID);
    EXPECT_EQ(CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, 5), None);
    CAudio::Sfx_Stop(1);
    // Track 9 is out of range, but with audio disabled even bad arguments go unreported.
    CAudio::Sfx_Stop(group, 9);
    CAudio::Sfx_StopAll();
    EXPECT_FALSE(CAudio::Sfx_Pause(1));
    EXPECT_FALSE(CAudio::Sfx_IsPlaying(1));
    EXPECT_FALSE(CAudio::Sfx_IsPaused(1));
    EXPECT_EQ(CAudio::Sfx_Volume(1, 0.5), 0.0);
    EXPECT_EQ(CAudio::Sfx_Pan(1, 0.5), 0.0);
    // The neutral multiplier is 1, unlike volume and pan, whose neutral value is 0.
    EXPECT_EQ(CAudio::Sfx_Multiplier(1, 0.5), 1.0);
    EXPECT_EQ(CAudio::Sfx_Name(group, 0).str(), "ERROR");
    EXPECT_EQ(CAudio::Sfx_Author(group, 0).str(), "ERROR");
    CAudio::Music_LoadPlaylist(group, 1, 0);
    CAudio::Music_PlayPlaylist(0xFFFFFFFF);
    EXPECT_FALSE(CAudio::Music_PausePlaylist(0));
    EXPECT_EQ(CErrorLog::Count(), before);
}

TEST_F(Sfx, APlayOnceSoundFrom22050HzReachesTheSinkConvertedExactlyOnce)
{
    std::vector<S64> samples;
    for (S64 f = 0; f < 3000; ++f) {
        // A sawtooth from -30000 up to at most 29999: frame 0 gives -30000, and frame 98 wraps to
        // 60074 % 60000 - 30000 = -29926. The second channel holds a third of it, so swapped
        // channels would show.
        const S64 x = (f * 613) % 60000 - 30000;
        samples.push_back(x);
        samples.push_back(x / 3);
    }
    Wav("once.wav", 22050, samples);
    Group(2, SfxType, {Track({"once.wav"})});
    Scan();
    const QGEID g = CAudio::Sfx_Init(Lucid(2));
    // The same conversion the decode-once step makes: the sound, 65536 zeros behind it, at 48 kHz.
    Sx<CAudioBuffer> expected(SITE_NEW CAudioBuffer());
    expected->Setup(22050, 65536, true);
    std::vector<F32> floats;
    for (S64 s : samples)
        floats.push_back(Decoded(s));
    expected->Push(floats.data(), U32(floats.size()), 3000, {}, 0, 0, 0, 0);
    // Convert returns false when it succeeds.
    ASSERT_FALSE(expected->Convert(48000));
    const U32 n = expected->GetCount();
    const SOUND s = CAudio::Sfx_Play(g, 0, 0, 1.0, 0.0, -1);
    // The sound is over when its handle has no slot any more. The limit of 200 keeps a sound that
    // does not end from hanging the test.
    for (int tick = 0; tick < 200 && CAudio::Sfx_Index_(s) != -1; ++tick)
        Tick();
    EXPECT_EQ(CAudio::Sfx_Index_(s), -1); // removed once it ended
    const size_t playedBefore = sink->played.size();
    Tick(10);
    EXPECT_EQ(sink->played.size(), playedBefore); // nothing plays once it is gone
    // The last tick of the trailing silence may wait in the master for the next sound.
    const size_t m = std::min<size_t>(n, sink->played.size());
    // 3000 frames at 22050 Hz become about 6531 at 48000 Hz. Asking for 6600 frames of two samples
    // makes the comparison cover the whole sound and the start of the silence behind it.
    ASSERT_GE(m, 2u * 6600);
    for (U32 i = 0; i < m; ++i)
        ASSERT_EQ(sink->played[i], ToShort(expected->Data()[i])) << i;
    for (size_t i = m; i < sink->played.size(); ++i)
        ASSERT_EQ(sink->played[i], 0) << i; // the silence of the update that stopped it
    // The allowance is 6400 + 3200 = 9600 samples, or 4800 stereo frames, a tenth of a second
    // beyond the converted length.
    EXPECT_LT(sink->played.size(), n + 2 * 4 * 800 + 2 * 1600);
}

TEST_F(Sfx, PlaysInALoopStopAtTheGameMemoryBudgetWithOneLogLine)
{
    const U64 decoded = GameMemoryBudget::Used(); // the group's decoded samples
    // The limit lies 24 MiB above what the decoded group already holds, so only the plays
    // themselves can use it up.
    GameMemoryBudget::SetLimit(decoded + (U64(24) << 20));
    testing::internal::CaptureStderr();
    U32 played = 0, refused = 0;
    for (int i = 0; i < 5000; ++i)
        (CAudio::Sfx_Play(group, 1, 0, 1.0, 0.0, -1) == None ? refused : played) += 1;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(played, 3u);
    // More than 4900 refusals mean that fewer than 100 plays fit into the 24 MiB.
    EXPECT_GT(refused, 4900u);
    EXPECT_LE(GameMemoryBudget::Used(), GameMemoryBudget::Limit());
    // The whole captured text is compared, so thousands of refusals may write this line only once.
    EXPECT_EQ(log, "audio_sfx_play: refused: the game's memory would pass the " +
                       std::to_string(GameMemoryBudget::Limit() >> 20) +
                       " MiB of its budget ([Limits] GameMemoryMiB).\n");
    // Stopped sounds give their bytes back at the next update.
    CAudio::Sfx_StopAll();
    Tick(2);
    // Equal to the starting figure, so no play keeps any bytes after it is removed.
    EXPECT_EQ(GameMemoryBudget::Used(), decoded);
    EXPECT_NE(CAudio::Sfx_Play(group, 1, 0, 1.0, 0.0, -1), None);
    // The limit is shared by the whole program and must be put back, or later tests would run
    // under this small one.
    GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
}

// A sound refused while the rest of the game held all but 1 MiB of the budget plays once that
// memory is given back: the refusal lasts as long as its cause.
TEST_F(Sfx, ASoundRefusedWhileTheBudgetWasFullPlaysOnceMemoryIsFree)
{
    Wav("long.wav", 48000, ConstantSamples(48000 * 10, 2000));
    Group(2, SfxType, {Track({"long.wav"}, 0, 0, "Long")});
    Scan();
    GameMemoryBudget::Reservation rest;
    // Leaves exactly 1 MiB free. The file's 480000 samples need at least 1920000 bytes as 4-byte
    // floats, so decoding it can't fit.
    ASSERT_TRUE(rest.Take(GameMemoryBudget::Limit() - GameMemoryBudget::Used() - (U64(1) << 20), "the rest"));
    testing::internal::CaptureStderr();
    const QGEID longGroup = CAudio::Sfx_Init(Lucid(2));
    // The group itself is valid even though its only file was refused, and the id can be used for
    // the later play.
    ASSERT_NE(longGroup, NoQGEID);
    EXPECT_EQ(CAudio::Sfx_Play(longGroup, 0, 0, 1.0, 0.0, -1), None);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    const Sx<DAudioGroup> g = CGameDataMaster::Get<DAudioGroup>(longGroup);
    EXPECT_FALSE(g->GetTrack(0)->GetDynamic(0)->GetFile()->IsBuffered());
    rest.Reset();
    // No second Sfx_Init is needed: the play decodes the file itself now that there is room.
    EXPECT_NE(CAudio::Sfx_Play(longGroup, 0, 0, 1.0, 0.0, -1), None);
    EXPECT_TRUE(g->GetTrack(0)->GetDynamic(0)->GetFile()->IsBuffered());
    Tick(2);
    EXPECT_NEAR(Last(), 2000.0f / 32768.0f, 1e-3f) << "the sound reaches the sink";
}

// A sound group that no sound plays is let go when the budget is short, and its next play reads
// and decodes it again; while one of its sounds plays, it stays.
TEST_F(Sfx, AnIdleGroupGoesWhenMemoryIsShortAndPlaysAgainAfter)
{
    CGameDataMaster::Init();
    const U64 decoded = GameMemoryBudget::Used();
    ASSERT_GT(decoded, 0u);
    // Room for a play of the group, yet little enough that the reservations below can ask for all
    // that is free.
    GameMemoryBudget::SetLimit(decoded + (U64(8) << 20));
    const SOUND playing = CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1);
    ASSERT_NE(playing, None);
    CGameDataMaster::MarkFrame();
    GameMemoryBudget::Reservation other;
    // Asks for one byte more than is free, so it can succeed only if something else is let go. The
    // playing sound keeps the group in memory, and the request fails.
    EXPECT_FALSE(other.TakeQuietly(GameMemoryBudget::Limit() - GameMemoryBudget::Used() + 1));
    EXPECT_FALSE(CGameDataMaster::IsDormant(group)) << "a sound of it plays";

    CAudio::Sfx_StopAll();
    // The stopped sound holds its slot until an update removes it, and only then does the group
    // count as idle.
    Tick(2);
    CGameDataMaster::MarkFrame();
    EXPECT_TRUE(other.TakeQuietly(GameMemoryBudget::Limit() - GameMemoryBudget::Used() + 1));
    EXPECT_TRUE(CGameDataMaster::IsDormant(group));
    // The reservation fills almost the whole budget, so it must be given back before the group can
    // be decoded again.
    other.Reset();
    // The id stays valid while the group is dormant, and playing it brings the data back without
    // another Sfx_Init.
    EXPECT_NE(CAudio::Sfx_Play(group, 0, 0, 1.0, 0.0, -1), None);
    EXPECT_FALSE(CGameDataMaster::IsDormant(group));
    Tick(2);
    EXPECT_NEAR(Last(), 1000.0f / 32768.0f, 1e-3f) << "the group read again sounds as before";
    GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
}
