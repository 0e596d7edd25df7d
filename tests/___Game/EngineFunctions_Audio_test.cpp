// The audio category through the dispatcher, over the audio facade on a test sink: handles and
// their numbering, zero-extended failures, the facade's reports, the setter-getters, channels,
// the playlist's gaps in ticks and the neutral results while audio is unavailable.
#include "EngineCall.h"
#include "Fwk/CErrorLog.h"
#include "Fwk/LUCID.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/Audio/AudioFacadeTest.h"

using namespace EngineTest;
using AudioTest::ConstantSamples;
using fixtures::Lucid;

namespace {

// A failure is a U32 with all bits set, widened to S64 without its sign: 4294967295. It is
// positive, so comparing a result with S64(-1) would miss it.
constexpr S64 Failed = 4294967295;
constexpr U32 InPlaylist = 2, Loop = 4;

// Gives each case a music group of three tracks and an effects group of two. Both are only scanned
// here; a case loads them through MusicGroup() and SfxGroup(), whose seeds 1 and 2 match the group
// numbers.
class AudioFunctions : public AudioTest::AudioFacade
{
protected:
    void SetUp() override
    {
        AudioFacade::SetUp();
        Wav("short.wav", 48000, ConstantSamples(2400, 1000));
        Wav("loop.wav", 48000, ConstantSamples(48000, 1000));
        // "Theme" lacks the InPlaylist flag, so the playlist's first entry is track index 1, not
        // 0. The playlist case relies on this order.
        Group(1, fixtures::MusicType,
              {Track({"loop.wav", "loop.wav"}, 0, Loop, "Theme"), Track({"short.wav"}, InPlaylist, 0, "p1"),
               Track({"short.wav"}, InPlaylist, 0, "p2")});
        Group(2, fixtures::SfxType, {Track({"loop.wav"}, 0, Loop, "Hum"), Track({"loop.wav"}, 0, Loop, "Buzz")});
        Scan();
    }
    static std::string LucidText(U08 seed) { return LUCIDToText(Lucid(seed)); }
    S64 MusicGroup() { return Int(0x0703, {LucidText(1)}); }
    S64 SfxGroup() { return Int(0x2103, {LucidText(2)}); }
    static std::string Last() { return CErrorLog::GetLast(); }
};

} // namespace

TEST_F(AudioFunctions, HandlesCountFromOneAndFailuresReadAsFourBillion)
{
    EXPECT_EQ(Int(0x0103), 1);
    EXPECT_EQ(Int(0x0203), 0);
    EXPECT_EQ(Int(0x0303), CAudio::Frequency());

    // Before any load: the internal-index report of handle 1.
    EXPECT_EQ(Int(0x1103, {S64(1)}), 0);
    EXPECT_EQ(Last(), "static BIT CAudio::Music_IsPlaying(MUSIC):\r\nCouldn't find the internal index of MUSIC $00000001.");

    const S64 music = MusicGroup(), sfx = SfxGroup();
    ASSERT_NE(music, Failed);
    ASSERT_NE(sfx, Failed);
    EXPECT_EQ(Int(0x0703, {LucidText(9)}), Failed);
    // The group has three tracks, so index 2 is the last valid one and index 3 the first to fail.
    EXPECT_EQ(Int(0x0A03, {music, S64(0)}), 1);
    EXPECT_EQ(Int(0x0A03, {music, S64(1)}), 2);
    EXPECT_EQ(Int(0x0A03, {music, S64(3)}), Failed); // the track count
    // A report is a signature line ending in \r\n, then the message. Cutting after the first \n
    // compares the message alone.
    EXPECT_EQ(Last().substr(Last().find('\n') + 1), "Track number specified is >= number of tracks.");
    // Effects are numbered apart from music: this is 1 although music handles 1 and 2 are already
    // given out.
    EXPECT_EQ(Int(0x2403, {sfx, S64(0), S64(0), 1.0, 0.0, S64(-1)}), 1);
    EXPECT_EQ(Int(0x2403, {S64(12345), S64(0), S64(0), 1.0, 0.0, S64(-1)}), Failed);

    EXPECT_EQ(Text(0x0803, {music, S64(0)}), "Theme");
    EXPECT_EQ(Text(0x0903, {music, S64(0)}), "Theme by");
    EXPECT_EQ(Text(0x0C03, {S64(2)}), "p1");
    EXPECT_EQ(Text(0x2203, {sfx, S64(1)}), "Buzz");
    EXPECT_EQ(Text(0x2303, {sfx, S64(1) + (S64(1) << 32)}), "Buzz by"); // the low 32 bits
    // Handle 2 is dropped here. From now on its title reads "ERROR" and a query on it answers 0
    // with a report.
    Do(0x0B03, {S64(2)});
    EXPECT_EQ(Text(0x0C03, {S64(2)}), "ERROR");
    EXPECT_EQ(Int(0x1503, {S64(2)}), 0);
    EXPECT_EQ(Last().substr(Last().find('\n') + 1), "Couldn't find the internal index of MUSIC $00000002.");
}

TEST_F(AudioFunctions, SettersReadOrChange)
{
    // A negative volume changes nothing and returns the current one; a value in range is stored
    // and returned.
    EXPECT_EQ(Flo(0x0503, {-1.0}), 1.0);
    EXPECT_EQ(Flo(0x0503, {0.5}), 0.5);
    // The volume is also written to the settings, as an S32: 134217728 is 0.5 * 268435456. The
    // default of -1 would show a missing key.
    EXPECT_EQ(CMain::Settings().GetS32("Audio", "VolumeMusic", -1, 0), 134217728);
    EXPECT_EQ(Flo(0x0503, {-1.0}), 0.5);

    const S64 m = Int(0x0A03, {MusicGroup(), S64(0)});
    EXPECT_EQ(Flo(0x1903, {m, 0.25}), 0.25);
    // This setter reads on a value above 1, here 1.5, and leaves the 0.25 in place.
    EXPECT_EQ(Flo(0x1903, {m, 1.5}), 0.25);
    // Zero is a value to set, not a request to read; only the negative one below reads.
    EXPECT_EQ(Flo(0x1B03, {m, 0.0}), 0.0);
    EXPECT_EQ(Flo(0x1B03, {m, -1.0}), 0.0);
    EXPECT_EQ(Flo(0x1B03, {m, 1.0}), 1.0);
    Do(0x0E03, {m, S64(1)});
    EXPECT_EQ(Int(0x1A03, {m, Failed, S64(0)}), 1);
    EXPECT_EQ(Int(0x1A03, {m, S64(-1), S64(0)}), 1); // -1 by its low 32 bits only reads
    EXPECT_EQ(Int(0x1A03, {m, S64(3), S64(10)}), 3);
    EXPECT_EQ(Int(0x1A03, {S64(77), S64(3), S64(10)}), 0); // a handle error

    // Pause and resume at once, both giving 0; a fade gives 1.
    EXPECT_EQ(Int(0x1003, {m, S64(0)}), 0);
    EXPECT_EQ(Int(0x1203, {m}), 1);
    EXPECT_EQ(Int(0x1003, {m, S64(0)}), 0);
    EXPECT_EQ(Int(0x1203, {m}), 0);
    EXPECT_EQ(Int(0x1103, {m}), 1);
    EXPECT_EQ(Int(0x1003, {m, S64(30)}), 1);
    EXPECT_EQ(Int(0x1303, {m}), 1);
    EXPECT_EQ(Int(0x1403, {m}), 1);
    // 31 ticks outlast the fade of 30. The music then counts as paused, and 0x1103 no longer
    // reports it as playing.
    Tick(31);
    EXPECT_EQ(Int(0x1203, {m}), 1);
    EXPECT_EQ(Int(0x1103, {m}), 0);
    EXPECT_EQ(Int(0x1003, {m, S64(0)}), 0);
    Do(0x0F03, {m, S64(0)});
    EXPECT_EQ(Int(0x1503, {m}), 1);
    EXPECT_EQ(Int(0x1703, {m}), 1);
}

TEST_F(AudioFunctions, AChannelHoldsOneEffect)
{
    const S64 sfx = SfxGroup();
    const S64 a = Int(0x2403, {sfx, S64(0), S64(0), 1.0, 0.0, S64(2)});
    // A last argument of -1 asks for no particular channel, so these two play beside each other
    // and beside channel 2.
    const S64 free1 = Int(0x2403, {sfx, S64(0), S64(0), 1.0, 0.0, S64(-1)});
    const S64 free2 = Int(0x2403, {sfx, S64(1), S64(0), 1.0, 0.0, S64(-1)});
    EXPECT_EQ(Int(0x2903, {a}), 1);
    // Takes channel 2 from the first effect, whose end is checked after the next tick. The -0.5
    // given here is what 0x2C03 reads back below.
    const S64 b = Int(0x2403, {sfx, S64(1), S64(0), 0.5, -0.5, S64(2)});
    EXPECT_EQ(Int(0x2903, {b}), 1);
    EXPECT_EQ(Int(0x2903, {free1}), 1);
    EXPECT_EQ(Int(0x2903, {free2}), 1);
    Tick();
    EXPECT_EQ(Int(0x2903, {a}), 0); // stopped and dropped
    EXPECT_EQ(Flo(0x2B03, {b, 0.25}), 0.25);
    EXPECT_EQ(Flo(0x2B03, {b, -1.0}), 0.25);
    // Negative values such as -0.5 are valid here, so the read is asked for with 2.0, beyond the
    // range.
    EXPECT_EQ(Flo(0x2C03, {b, 2.0}), -0.5);
    EXPECT_EQ(Int(0x2803, {b}), 0);
    EXPECT_EQ(Int(0x2A03, {b}), 1);
    // Stops by effect index: free2 plays index 1 and ends, free1 plays index 0 and goes on until
    // 0x2503 stops everything.
    Do(0x2603, {sfx, S64(1)});
    EXPECT_EQ(Int(0x2903, {free2}), 0);
    EXPECT_EQ(Int(0x2903, {free1}), 1);
    Do(0x2503);
    EXPECT_EQ(Int(0x2903, {free1}), 0);
}

TEST_F(AudioFunctions, PlaylistGapsCountTicks)
{
    for (const S64 gap : {S64(0), S64(30)}) {
        SCOPED_TRACE(gap);
        const S64 next = Int(0x0A03, {MusicGroup(), S64(0)}) + 1; // the first entry's handle
        Do(0x1C03, {MusicGroup(), S64(1), gap});
        Do(0x1E03, {S64(-1)});
        int ticks = 0;
        // Runs until the first entry ends. The limit of 100 turns a track that never ends into a
        // failure instead of a hang.
        for (; Int(0x1103, {next}) == 1 && ticks < 100; ++ticks)
            Tick();
        ASSERT_LT(ticks, 100);
        // The tick that ended the first entry is already spent. With a gap of 30, ticks 1 to 29
        // stay silent and the 30th starts the second entry; with a gap of 0 it already plays in
        // the tick that ended the first.
        for (S64 k = 1; k < gap; ++k) {
            Tick();
            ASSERT_EQ(Int(0x1103, {next + 1}), 0) << k;
        }
        if (gap)
            Tick();
        EXPECT_EQ(Int(0x1103, {next + 1}), 1);
        // Stops and unloads the playlist so that the next gap starts afresh; after the last round,
        // starting one reports that none is loaded.
        Do(0x2003, {S64(0)});
        Do(0x1D03);
    }
    Do(0x1E03, {S64(0)});
    EXPECT_EQ(Last().substr(Last().find('\n') + 1), "A playlist is not loaded!");
}

TEST_F(AudioFunctions, UnavailableAudioGivesNeutralResultsAndNoReport)
{
    // The output is stopped and started again around the change, so that the start sees the
    // Disable setting.
    Stop();
    CMain::Settings().Clear();
    CMain::Settings().SetS32("Audio", "Disable", 1, 0);
    Start();
    // Counted after Start, so reports made while starting do not matter. Handle 1 names nothing,
    // yet unlike in the first case none of the calls below may add a report.
    const U32 reports = CErrorLog::Count();
    EXPECT_EQ(Int(0x0103), 0);
    EXPECT_EQ(Int(0x0203), 1);
    EXPECT_EQ(Int(0x0303), Failed);
    EXPECT_EQ(Flo(0x0403, {0.5}), 0.0);
    EXPECT_EQ(Int(0x0703, {LucidText(1)}), Failed);
    EXPECT_EQ(Int(0x2103, {LucidText(2)}), Failed);
    EXPECT_EQ(Int(0x0A03, {S64(0), S64(0)}), Failed);
    EXPECT_EQ(Int(0x2403, {S64(0), S64(0), S64(0), 1.0, 0.0, S64(-1)}), Failed);
    EXPECT_EQ(Text(0x0803, {S64(0), S64(0)}), "ERROR");
    EXPECT_EQ(Text(0x0C03, {S64(1)}), "ERROR");
    EXPECT_EQ(Int(0x1103, {S64(1)}), 0);
    EXPECT_EQ(Int(0x1003, {S64(1), S64(0)}), 0);
    EXPECT_EQ(Flo(0x1803, {S64(1), 0.5, S64(0)}), 0.0);
    EXPECT_EQ(Flo(0x1903, {S64(1), 0.5}), 0.0);
    // Neutral is 1.0 for this one and for 0x2D03, while the other F64 results here are 0.0.
    EXPECT_EQ(Flo(0x1B03, {S64(1), 0.5}), 1.0);
    EXPECT_EQ(Int(0x1A03, {S64(1), S64(1), S64(0)}), 0);
    EXPECT_EQ(Flo(0x2B03, {S64(1), 0.5}), 0.0);
    EXPECT_EQ(Flo(0x2D03, {S64(1), 0.5}), 1.0);
    EXPECT_EQ(Int(0x1F03, {S64(0)}), 0);
    Do(0x1E03, {S64(0)});
    Do(0x0E03, {S64(1), S64(1)});
    Do(0x2503);
    EXPECT_EQ(CErrorLog::Count(), reports);
}

TEST_F(AudioFunctions, OnTheAlsaNullDevice)
{
    Stop();
    CMain::Settings().Clear();
    // ALSA's null device discards what it is given, so this runs the real output path without
    // sound hardware.
    CMain::Settings().SetString("Audio", "Device", "null");
    CAudio::Init();
    ASSERT_EQ(Int(0x0103), 1);
    EXPECT_GT(Int(0x0303), 0);
    EXPECT_LT(Int(0x0303), Failed);
    EXPECT_EQ(Int(0x1103, {S64(1)}), 0);
    EXPECT_EQ(Last(), "static BIT CAudio::Music_IsPlaying(MUSIC):\r\nCouldn't find the internal index of MUSIC $00000001.");
    const S64 music = MusicGroup(), sfx = SfxGroup();
    // The counters run on across restarts of the output within a run.
    const S64 m = Int(0x0A03, {music, S64(0)});
    ASSERT_NE(m, Failed);
    EXPECT_EQ(Int(0x0A03, {music, S64(1)}), m + 1);
    EXPECT_EQ(Int(0x0A03, {music, S64(3)}), Failed);
    Do(0x0E03, {m, S64(1)});
    // CAudio::Update is called directly here, in place of the fixture's Tick.
    for (int i = 0; i < 3; ++i)
        CAudio::Update();
    EXPECT_EQ(Int(0x1103, {m}), 1);

    // The setter-getters and the pause and channel rules on the real device.
    EXPECT_EQ(Flo(0x0503, {0.5}), 0.5);
    EXPECT_EQ(CMain::Settings().GetS32("Audio", "VolumeMusic", -1, 0), 134217728);
    // Nothing was set on this handle before, so the read gives the starting value 0.0.
    EXPECT_EQ(Flo(0x1903, {m, 1.5}), 0.0);
    EXPECT_EQ(Flo(0x1B03, {m, 0.0}), 0.0);
    EXPECT_EQ(Flo(0x1B03, {m, -1.0}), 0.0);
    EXPECT_EQ(Int(0x1A03, {m, Failed, S64(0)}), 1);
    EXPECT_EQ(Int(0x1003, {m, S64(0)}), 0);
    EXPECT_EQ(Int(0x1203, {m}), 1);
    EXPECT_EQ(Int(0x1003, {m, S64(0)}), 0);
    EXPECT_EQ(Int(0x1203, {m}), 0);
    const S64 a = Int(0x2403, {sfx, S64(0), S64(0), 1.0, 0.0, S64(2)});
    ASSERT_NE(a, Failed);
    const S64 free = Int(0x2403, {sfx, S64(1), S64(0), 1.0, 0.0, S64(-1)});
    const S64 b = Int(0x2403, {sfx, S64(1), S64(0), 1.0, 0.0, S64(2)});
    // Effect handles are consecutive across channels. The check is relative because the first
    // number depends on what ran before.
    EXPECT_EQ(b, free + 1);
    CAudio::Update();
    EXPECT_EQ(Int(0x2903, {a}), 0);
    EXPECT_EQ(Int(0x2903, {b}), 1);
    EXPECT_EQ(Int(0x2903, {free}), 1);

    Do(0x0B03, {m});
    EXPECT_EQ(Text(0x0C03, {m}), "ERROR");
    // The handle is not fixed here, so the expected text is built from it as eight hex digits.
    EXPECT_EQ(Last().substr(Last().find('\n') + 1),
              "Couldn't find the internal index of MUSIC $" + IntToHexText(U32(m), 8) + ".");
    CAudio::Exit();
}
