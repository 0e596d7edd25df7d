// Audio instances: the buffer made at creation and the feed's silence while the track is still.
#include "Main/Engine/Audio/CAudioInstance.h"

#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "_InstanceClasses/Audio/AudioTracks.h"

#include <gtest/gtest.h>

using namespace AudioTest;

namespace
{
// Read through TestLevel whenever the audio code asks for the skip level, so a row has to set it
// before calling Feed.
S32 Level = 0;
S32 TestLevel() { return Level; }
} // namespace

// A rate of 0 falls back to 48000, while 22050 is kept. The storage size is the same for both.
TEST(CAudioInstance, CreateMakesABufferAtTheRate)
{
    Sx<CAudioTrack> track(SITE_NEW CAudioTrack());
    ASSERT_FALSE(track->Init(MakeTrack({})));
    for (const auto& [rate, expect] : {std::pair{0u, 48000u}, {22050u, 22050u}}) {
        Sx<CAudioInstance> i(SITE_NEW CAudioInstance());
        EXPECT_EQ(i->Create(track, 7, rate, false), 0);
        EXPECT_EQ(i->GetHandle(), 7u);
        EXPECT_EQ(i->GetBuffer()->GetRate(), expect);
        EXPECT_EQ(i->GetBuffer()->GetStorageSize(), 65536u);
        EXPECT_EQ(i->GetTrack().Get(), track.Get());
    }
}

// The silence grows with the level: (level + 1) * 1600 floats, so level 3 gives 6400. At 48000 Hz
// in stereo, 1600 floats are 1/60 of a second.
TEST(CAudioInstance, AStoppedTrackIsPaddedWithSilenceByTheSkipLevel)
{
    SetAudioSkipLevelSource_(TestLevel);
    struct Row { S32 level; U32 floats; };
    for (const Row& r : {Row{0, 1600}, Row{3, 6400}, Row{1, 3200}}) {
        SCOPED_TRACE(r.level);
        Level = r.level;
        Sx<CAudioTrack> track(SITE_NEW CAudioTrack());
        ASSERT_FALSE(track->Init(MakeTrack({})));
        Sx<CAudioInstance> i(SITE_NEW CAudioInstance());
        i->Create(track, 1, 48000, false);
        i->Feed();
        EXPECT_EQ(i->GetBuffer()->GetCount(), r.floats);
        // Feed tops the buffer up to that amount and does not append, so a second call adds
        // nothing.
        i->Feed(); // already holds that much
        EXPECT_EQ(i->GetBuffer()->GetCount(), r.floats);
        EXPECT_TRUE(i->IsStopped());
        EXPECT_TRUE(i->IsStop());
        EXPECT_FALSE(i->IsPause());
    }
    // The source is global and would otherwise stay set for later tests.
    SetAudioSkipLevelSource_(nullptr);
}
