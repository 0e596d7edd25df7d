// Music playlists: orders, starts, the gap between tracks, pause, stop, unload and failed
// entries, over short music tracks that end by themselves.
#include "Main/Engine/Audio/AudioFacadeTest.h"

#include "Fwk/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace AudioTest;
using fixtures::Lucid;
using fixtures::MusicType;

namespace
{
// Group 1 gives this value to tracks 1 and 3, and those two are the entries its playlist yields.
// Tracks given 0 are left out.
constexpr U32 InPlaylist = 2;
// Asks Music_PlayPlaylist for the first entry instead of naming a track.
constexpr U32 First = 0xFFFFFFFF;

// Fixture with four music groups: playlist tracks mixed with others, no playlist track, a missing
// file between two good ones, and a missing file alone. short.wav has a hundredth of long.wav's
// samples, so it ends within the tests' tick limits, while long.wav outlasts the pause and the
// fade.
class Playlists : public AudioFacade
{
protected:
    void SetUp() override
    {
        AudioFacade::SetUp();
        Wav("short.wav", 48000, ConstantSamples(2400, 1000));
        Wav("long.wav", 48000, ConstantSamples(240000, 1000));
        // Tracks 1 and 3 of four are playlist tracks.
        Group(1, MusicType,
              {Track({"short.wav"}, 0, 0, "t0"), Track({"short.wav"}, InPlaylist, 0, "t1"),
               Track({"short.wav"}, 0, 0, "t2"), Track({"short.wav"}, InPlaylist, 0, "t3")});
        Group(2, MusicType, {Track({"short.wav"}, 0, 0, "none")});
        Group(3, MusicType,
              {Track({"long.wav"}, InPlaylist, 0, "l0"), Track({"missing.wav"}, InPlaylist, 0, "bad"),
               Track({"long.wav"}, InPlaylist, 0, "l2")});
        Group(4, MusicType, {Track({"missing.wav"}, InPlaylist, 0, "bad")});
        Scan();
        // Seeds start at 1 and the vector at 0, so groups[0] is group 1 and groups[3] is group 4.
        for (U08 seed = 1; seed <= 4; ++seed)
            groups.push_back(CAudio::Music_Init(Lucid(seed)));
    }
    // Loads the playlist and gives the handles its entries got, in order.
    std::vector<MUSIC> Load(QGEID g, U32 order, U32 gap, U32 entries)
    {
        // The tests get no handles from Music_LoadPlaylist, so a probe load reads the running
        // number first. If the probe gets 10, the entries get 11, 12 and so on. Unloading the
        // probe does not give its number back, and no other load may come between.
        const MUSIC next = CAudio::Music_Load(groups[1], 0) + 1; // the handle the first entry gets
        CAudio::Music_UnLoad(next - 1);
        CAudio::Music_LoadPlaylist(g, order, gap);
        std::vector<MUSIC> handles;
        // A failed entry spends a number too, so the caller's count must include tracks whose file
        // is missing.
        for (U32 i = 0; i < entries; ++i)
            handles.push_back(next + i);
        return handles;
    }
    // Handles rise in load order, so these names show the order of the playlist's entries.
    std::vector<std::string> Names(const std::vector<MUSIC>& handles)
    {
        std::vector<std::string> names;
        for (MUSIC m : handles)
            names.push_back(CAudio::Music_Name(m).str());
        return names;
    }
    // Reports start with the signature of the function that made them, and the tests compare the
    // whole text. A changed signature therefore breaks these checks.
    std::string Where(const char* signature) const { return std::string(signature) + ":\r\n"; }

    std::vector<QGEID> groups;
};
} // namespace

TEST_F(Playlists, OrdersOfTheLoadedTracks)
{
    using Names_ = std::vector<std::string>;
    // Order 1 goes up by track number, order 2 goes down, and 7, which is neither, behaves like 1.
    EXPECT_EQ(Names(Load(groups[0], 1, 0, 2)), (Names_{"t1", "t3"}));
    EXPECT_EQ(Names(Load(groups[0], 2, 0, 2)), (Names_{"t3", "t1"}));
    EXPECT_EQ(Names(Load(groups[0], 7, 0, 2)), (Names_{"t1", "t3"}));
    // Order 0 may give either sequence, so the names are sorted and only the set of tracks is
    // checked.
    Names_ shuffled = Names(Load(groups[0], 0, 0, 2));
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (Names_{"t1", "t3"}));
    // Nothing plays after a load; pausing a playlist that does not run is a quiet false.
    const std::vector<MUSIC> h = Load(groups[0], 1, 0, 2);
    Tick(3);
    EXPECT_TRUE(CAudio::Music_IsStopped(h[0]));
    EXPECT_TRUE(CAudio::Music_IsStopped(h[1]));
    const U32 before = CErrorLog::Count();
    EXPECT_FALSE(CAudio::Music_PausePlaylist(0));
    EXPECT_EQ(CErrorLog::Count(), before);
}

TEST_F(Playlists, AGroupWithoutPlaylistTracksKeepsTheEarlierPlaylist)
{
    // The second load finds no playlist track in groups[1] and reports it. The handles of the
    // first load must still be the ones that play afterwards.
    const std::vector<MUSIC> h = Load(groups[0], 1, 0, 2);
    CAudio::Music_LoadPlaylist(groups[1], 1, 0);
    EXPECT_EQ(CErrorLog::GetLast(), Where("static void CAudio::Music_LoadPlaylist(QGEID, U32, U32)") +
                                        "The music in QGEID $" + IntToHexText(groups[1], 8) +
                                        " does not contain any playlist tracks.");
    CAudio::Music_PlayPlaylist(First);
    EXPECT_TRUE(CAudio::Music_IsPlaying(h[0]));
    CAudio::Music_LoadPlaylist(NoQGEID, 1, 0);
    EXPECT_EQ(CErrorLog::GetLast(), Where("static void CAudio::Music_LoadPlaylist(QGEID, U32, U32)") +
                                        "Couldn't get music data for QGEID $FFFFFFFF.");
}

TEST_F(Playlists, StartPositions)
{
    struct Row { U32 track; U32 position; };
    // The argument is a track number within the group, not a position in the playlist. Track 3 is
    // entry 1 and track 1 is entry 0, while track 2 is not in the playlist and starts entry 0.
    for (const Row& r : {Row{First, 0}, Row{3, 1}, Row{2, 0}, Row{1, 0}}) {
        SCOPED_TRACE(r.track);
        const std::vector<MUSIC> h = Load(groups[0], 1, 0, 2);
        CAudio::Music_PlayPlaylist(r.track);
        EXPECT_TRUE(CAudio::Music_IsPlaying(h[r.position]));
        // With two entries, 1 - position is the other one: 1 - 1 = 0 and 1 - 0 = 1.
        EXPECT_FALSE(CAudio::Music_IsPlaying(h[1 - r.position]));
    }
}

TEST_F(Playlists, GapZeroStartsTheNextTrackInTheUpdateThatSeesTheStopAndWraps)
{
    const std::vector<MUSIC> h = Load(groups[0], 1, 0, 2);
    CAudio::Music_PlayPlaylist(First);
    int ticks = 0;
    // The limit of 100 turns a track that does not end into a failure instead of an endless loop.
    for (; CAudio::Music_IsPlaying(h[0]) && ticks < 100; ++ticks)
        Tick();
    ASSERT_LT(ticks, 100);
    EXPECT_TRUE(CAudio::Music_IsStopped(h[0]));
    // No Tick comes between the two checks, so one update both saw the stop and started the next
    // entry.
    EXPECT_TRUE(CAudio::Music_IsPlaying(h[1])); // in that same update
    for (ticks = 0; CAudio::Music_IsPlaying(h[1]) && ticks < 100; ++ticks)
        Tick();
    EXPECT_TRUE(CAudio::Music_IsPlaying(h[0])); // wrapped to the first entry
}

TEST_F(Playlists, GapThirtyStartsTheNextTrackThirtyUpdatesLater)
{
    const std::vector<MUSIC> h = Load(groups[0], 1, 30, 2);
    CAudio::Music_PlayPlaylist(First);
    int ticks = 0;
    for (; CAudio::Music_IsPlaying(h[0]) && ticks < 100; ++ticks)
        Tick();
    ASSERT_TRUE(CAudio::Music_IsStopped(h[0])); // first seen stopped at this update
    // If the stop is seen at update N, entry 1 must stay quiet from N+1 to N+29 and start at N+30.
    // The loop covers the 29 quiet updates, and the Tick after it is the thirtieth.
    for (int k = 1; k < 30; ++k) {
        Tick();
        ASSERT_FALSE(CAudio::Music_IsPlaying(h[1])) << k;
    }
    Tick();
    EXPECT_TRUE(CAudio::Music_IsPlaying(h[1]));
}

TEST_F(Playlists, PauseHoldsAndStopFadesAndEnds)
{
    // Three entries are counted because the missing file takes the middle number: n plays "l0",
    // n+1 is spent and n+2 plays "l2".
    std::vector<MUSIC> h = Load(groups[2], 1, 0, 3);
    h.erase(h.begin() + 1); // the failed load spent its number and is left out
    EXPECT_EQ(Names(h), (std::vector<std::string>{"l0", "l2"}));
    CAudio::Music_PlayPlaylist(First);
    Tick(2);
    // Pausing and resuming both return false, so only the handle's state tells them apart.
    EXPECT_FALSE(CAudio::Music_PausePlaylist(0));
    EXPECT_TRUE(CAudio::Music_IsPaused(h[0]));
    Tick(20);
    EXPECT_FALSE(CAudio::Music_IsPlaying(h[1])); // a pause does not advance
    EXPECT_FALSE(CAudio::Music_PausePlaylist(0));
    EXPECT_TRUE(CAudio::Music_IsPlaying(h[0]));
    // Stop over one second: the current track fades out and stops, the next never starts.
    const U32 reports = CErrorLog::Count();
    CAudio::Music_StopPlaylist(60);
    EXPECT_TRUE(CAudio::Music_IsStopping(h[0]));
    int ticks = 0;
    for (; !CAudio::Music_IsStopped(h[0]) && ticks < 200; ++ticks)
        Tick();
    // At least ten updates must pass, which shows a fade and not an immediate cut.
    EXPECT_GE(ticks, 10);
    EXPECT_TRUE(CAudio::Music_IsStopped(h[0]));
    Tick(5);
    EXPECT_FALSE(CAudio::Music_IsPlaying(h[1]));
    EXPECT_EQ(CErrorLog::Count(), reports); // no failed entry is reported, ever
    CAudio::Music_StopPlaylist(0); // not running: nothing
    CAudio::Music_PlayPlaylist(First);
    EXPECT_TRUE(CAudio::Music_IsPlaying(h[0])); // the first entry, not the next one
}

TEST_F(Playlists, UnloadedOrNeverLoaded)
{
    const std::vector<MUSIC> h = Load(groups[0], 1, 0, 2);
    CAudio::Music_PlayPlaylist(First);
    // Unloading works while the playlist runs, and it removes both instances, the waiting one
    // included.
    CAudio::Music_UnLoadPlaylist();
    EXPECT_EQ(CAudio::Music_Index_(h[0]), -1);
    EXPECT_EQ(CAudio::Music_Index_(h[1]), -1);
    CAudio::Music_PlayPlaylist(First);
    EXPECT_EQ(CErrorLog::GetLast(), Where("static void CAudio::Music_PlayPlaylist(U32)") + "A playlist is not loaded!");
    CAudio::Music_StopPlaylist(0);
    EXPECT_EQ(CErrorLog::GetLast(), Where("static void CAudio::Music_StopPlaylist(U32)") + "A playlist is not loaded!");
    EXPECT_FALSE(CAudio::Music_PausePlaylist(0));
    EXPECT_EQ(CErrorLog::GetLast(), Where("static BIT CAudio::Music_PausePlaylist(U32)") + "A playlist is not loaded!");
    const U32 before = CErrorLog::Count();
    CAudio::Music_UnLoadPlaylist(); // twice: nothing
    EXPECT_EQ(CErrorLog::Count(), before);
    // A playlist none of whose tracks loads is not loaded.
    CAudio::Music_LoadPlaylist(groups[3], 1, 0);
    CAudio::Music_PlayPlaylist(First);
    EXPECT_EQ(CErrorLog::GetLast(), Where("static void CAudio::Music_PlayPlaylist(U32)") + "A playlist is not loaded!");
}

TEST_F(Playlists, APlaylistLoadedOverAnotherLeavesItsInstancesLoaded)
{
    const std::vector<MUSIC> first = Load(groups[0], 1, 0, 2);
    CAudio::Music_PlayPlaylist(First);
    // Replacing a playlist does not unload the old instances: the first track is still listed and
    // playing. Music_UnLoadPlaylist must come before the new load if they are to go.
    const std::vector<MUSIC> second = Load(groups[0], 2, 0, 2);
    EXPECT_NE(CAudio::Music_Index_(first[0]), -1);
    EXPECT_TRUE(CAudio::Music_IsPlaying(first[0]));
    EXPECT_TRUE(CAudio::Music_IsStopped(second[0]));
    // Only the new playlist is stepped: it does not run until played.
    Tick(20);
    EXPECT_TRUE(CAudio::Music_IsStopped(second[0]));
    EXPECT_TRUE(CAudio::Music_IsStopped(second[1]));
}
