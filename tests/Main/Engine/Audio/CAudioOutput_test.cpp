/*
 * Exercises the last stage of audio output, which takes float samples from a master ring, turns
 * them into 16-bit samples and queues them on a device in 32 rotating buffers. Init picks a rate
 * and opens the device, Feed fills and queues buffers until the queue is deep enough or the
 * samples run out, and Close ends the session. Most tests put a scripted sink behind it, which can
 * refuse calls and gives buffers back on request. The last ones go through ALSA. The output's
 * state is static, so a session must be closed before the next one is opened.
 */
#include "Main/Engine/Audio/CAudioOutput.h"

#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "Fwk/CErrorLog.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatClock.h"
#include "Support/TempFolder.h"
#include "Support/TestWaveSink.h"
#include "Support/WavFile.h"
#include "_InstanceClasses/Audio/AudioSignals.h"

#include <gtest/gtest.h>
#include <samplerate.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using namespace AudioTest;

namespace
{
// The queue depth follows this value through TestSkipLevel, so it must be set before Feed is
// called.
S32 SkipLevel = 0;
S32 TestSkipLevel() { return SkipLevel; }

// Closes the output after each test, also when an ASSERT left it early, so the next Init starts
// from a closed device.
class CAudioOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CErrorLog::SetModes(false, 0);
        SkipLevel = 0;
        SetAudioSkipLevelSource_(TestSkipLevel);
    }
    void TearDown() override
    {
        CAudioOutput::Close();
        SetAudioSkipLevelSource_(nullptr);
    }
};

// Converts with libsamplerate, which rounds and clips to the 16-bit range, so the expected samples
// can be compared exactly.
std::vector<std::int16_t> ToShort(const std::vector<F32>& v)
{
    std::vector<std::int16_t> s(v.size());
    src_float_to_short_array(v.data(), s.data(), int(v.size()));
    return s;
}

// Insists that the ring took every frame, because the tests go on to compute exact counts from it.
// Two floats make one frame. A failed ASSERT leaves only this helper, not the test.
void PushAll(CAudioBuffer& b, const std::vector<F32>& v)
{
    ASSERT_EQ(b.Push(v.data(), U32(v.size()), S32(v.size() / 2), {}, 0, 0, 0, 0), S32(v.size() / 2));
}
} // namespace

// A buffer holds 1/60 of a second: 48000 / 60 = 800 frames and 44100 / 60 = 735. At 22050 the
// quotient is 367.5 and becomes 368.
TEST_F(CAudioOutputTest, BufferSizesFollowTheFirstAcceptedRate)
{
    struct Row { U32 accepted, rate, frames; };
    const Row rows[] = {{48000, 48000, 800}, {22050, 22050, 368}, {6000, 6000, 100}, {44100, 44100, 735}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.accepted);
        auto sink = UseTestWaveSink();
        sink->query = [&](U32 rate) { return rate == r.accepted ? PlatWave::Ok : PlatWave::BadFormat; };
        ASSERT_FALSE(CAudioOutput::Init());
        EXPECT_EQ(CAudioOutput::GetRate(), r.rate);
        EXPECT_EQ(sink->openedRate, r.rate);
        EXPECT_EQ(CAudioOutput::FramesPerBuffer_(), r.frames);
        EXPECT_EQ(CAudioOutput::FreeCount_(), 32);
        EXPECT_EQ(CAudioOutput::QueueDepth_(), 4);
        EXPECT_EQ(sink->queried.front(), 48000u); // 48000 is always asked first
        CAudioOutput::Close();
        EXPECT_TRUE(sink->closed);
    }
}

// With the same code returned for every rate, Init tries all ten before it gives up, and the
// device is never opened. Codes without a text of their own appear as eight hex digits.
TEST_F(CAudioOutputTest, InitFailureTexts)
{
    struct Row { U32 code; const char* text; };
    const Row rows[] = {
        {PlatWave::BadFormat, "Could not find an audio output format!"},
        {PlatWave::BadDevice, "Could not find an audio output format!"},
        {PlatWave::Allocated, "Could not find an audio output format!\nSound channel(s) are already allocated?"},
        {PlatWave::Synchronous, "The audio device is syncronous and cannot be used."},
        {PlatWave::NoMemory, "Out of memory while trying to find an audio output format!"},
        {PlatWave::NoDriver, "Could not find an audio device."},
        {11, "Unknown error 0x0000000B finding an audio output format!"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        auto sink = UseTestWaveSink();
        sink->query = [&](U32) { return r.code; };
        EXPECT_TRUE(CAudioOutput::Init());
        EXPECT_FALSE(CAudioOutput::IsOpen());
        EXPECT_EQ(CAudioOutput::GetError(), r.text);
        EXPECT_EQ(sink->queried.size(), 10u); // every rate was tried
        EXPECT_EQ(sink->openedRate, 0u);
    }
    auto sink = UseTestWaveSink();
    // Here a rate is accepted and only the opening fails, which has its own message.
    sink->openResult = PlatWave::Allocated;
    EXPECT_TRUE(CAudioOutput::Init());
    EXPECT_EQ(CAudioOutput::GetError(), "Unable to open audio device.");
    CAudioOutput::Close(); // not open: nothing happens
}

// One buffer takes 1600 samples. The first Feed moves 1000 into it and writes nothing. The second
// adds 600 to complete it and starts the next buffer with the remaining 1000 of the 2600.
TEST_F(CAudioOutputTest, APartialBufferContinuesOnTheNextFeed)
{
    auto sink = UseTestWaveSink();
    ASSERT_FALSE(CAudioOutput::Init());
    Sx<CAudioBuffer> master = Ring(48000);
    const std::vector<F32> sound = Ramp(0, 1300);
    PushAll(*master, std::vector<F32>(sound.begin(), sound.begin() + 1000));
    EXPECT_FALSE(CAudioOutput::Feed(master));
    EXPECT_EQ(CAudioOutput::FilledSamples_(), 1000u);
    EXPECT_EQ(master->GetCount(), 0u);
    EXPECT_EQ(sink->writes, 0u);
    PushAll(*master, std::vector<F32>(sound.begin() + 1000, sound.end()));
    EXPECT_FALSE(CAudioOutput::Feed(master));
    EXPECT_EQ(sink->writes, 1u);
    EXPECT_EQ(CAudioOutput::FreeCount_(), 31);
    EXPECT_EQ(CAudioOutput::RingIndex_(), 1u);
    EXPECT_EQ(CAudioOutput::FilledSamples_(), 1000u);
    const std::vector<std::int16_t> expect = ToShort(std::vector<F32>(sound.begin(), sound.begin() + 1600));
    EXPECT_EQ(sink->played, expect);
    // Gives the queued buffer back, so Close has nothing to wait for.
    sink->CompleteAll();
}

TEST_F(CAudioOutputTest, AWrappingRingLandsContiguously)
{
    auto sink = UseTestWaveSink();
    ASSERT_FALSE(CAudioOutput::Init());
    Sx<CAudioBuffer> master = Ring(48000);
    PushAll(*master, std::vector<F32>(65000, 0.0f));
    // Leaves the read position at 65000 with the ring empty. Of the next 1600 samples, 536 fit
    // before the end and 1064 continue at the start, yet they must come out as one unbroken
    // buffer.
    master->Consume(65000); // the next samples wrap at 65536
    const std::vector<F32> sound = Sine(1000, 48000, 0, 800, 1.5); // clipped beyond ±1
    PushAll(*master, sound);
    EXPECT_FALSE(CAudioOutput::Feed(master));
    ASSERT_EQ(sink->played.size(), 1600u);
    EXPECT_EQ(sink->played, ToShort(sound));
    EXPECT_EQ(*std::max_element(sink->played.begin(), sink->played.end()), 32767);
    sink->CompleteAll();
}

// The depth is (skip + 1) * 4 kept between 4 and 32: 3 gives 16, while 8 would give 36 and is cut
// to the 32 buffers there are. Feed returns true when it stopped because the queue is full.
TEST_F(CAudioOutputTest, QueueDepthFollowsTheSkipLevel)
{
    struct Row { S32 skip, depth; };
    const Row rows[] = {{-1, 4}, {0, 4}, {3, 16}, {7, 32}, {8, 32}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.skip);
        SkipLevel = r.skip;
        auto sink = UseTestWaveSink();
        ASSERT_FALSE(CAudioOutput::Init());
        Sx<CAudioBuffer> master = Ring(48000);
        // Enough for the deepest case: 34 buffers of 1600 samples are 54400, so the master never
        // runs dry and the queue alone limits Feed.
        PushAll(*master, std::vector<F32>(65536, 0.25f));
        EXPECT_TRUE(CAudioOutput::Feed(master));
        EXPECT_EQ(CAudioOutput::QueueDepth_(), r.depth);
        EXPECT_EQ(32 - CAudioOutput::FreeCount_(), r.depth);
        EXPECT_EQ(master->GetCount(), 65536u - 1600u * r.depth);
        EXPECT_TRUE(CAudioOutput::Feed(master)); // already full: nothing more
        EXPECT_EQ(sink->writes, U32(r.depth));
        // Two returned buffers make room for exactly two more writes.
        sink->Complete(2);
        EXPECT_TRUE(CAudioOutput::Feed(master));
        EXPECT_EQ(sink->writes, U32(r.depth) + 2);
        sink->CompleteAll();
        CAudioOutput::Close();
    }
}

// Seven buffers of sound meet one failing prepare and two failing writes. The sound of the refused
// buffers is dropped, they count as free again, and the ring index still moves past them, so four
// are queued and the index is 7.
TEST_F(CAudioOutputTest, AFailingWriteShrinksNothingAndCloseReturns)
{
    auto sink = UseTestWaveSink();
    ASSERT_FALSE(CAudioOutput::Init());
    sink->failPrepares = 1;
    sink->failWrites = 2;
    Sx<CAudioBuffer> master = Ring(48000);
    PushAll(*master, std::vector<F32>(1600 * 7, 0.5f));
    EXPECT_TRUE(CAudioOutput::Feed(master));
    EXPECT_EQ(CAudioOutput::FreeCount_(), 28); // three refused, four queued
    EXPECT_EQ(CAudioOutput::RingIndex_(), 7u);
    EXPECT_EQ(master->GetCount(), 0u);
    // A device that refuses every buffer: the samples run out and the call ends.
    sink->failWrites = 1000;
    sink->CompleteAll();
    // 60000 samples fill 37 buffers, more than the ring has, so refused buffers must be reusable
    // within one call. Feed returns false because it ran out of samples, not because the queue
    // filled.
    PushAll(*master, std::vector<F32>(60000, 0.5f));
    EXPECT_FALSE(CAudioOutput::Feed(master));
    EXPECT_EQ(CAudioOutput::FreeCount_(), 32);
    // Queued buffers that never come back: Close resets the device and returns.
    sink->failWrites = 0;
    PushAll(*master, std::vector<F32>(6400, 0.5f));
    CAudioOutput::Feed(master);
    EXPECT_EQ(CAudioOutput::FreeCount_(), 28);
    // The sink never completes the four queued buffers, so Close has to give up on them by itself,
    // here within three seconds.
    const U64 before = PlatClock::Now();
    CAudioOutput::Close();
    EXPECT_LT(PlatClock::Now() - before, 3 * PlatClock::Frequency);
    EXPECT_TRUE(sink->closed);
    EXPECT_GE(sink->resets, 1u);
}

TEST(CAudioOutputRing, ReadRingNeverReadsMoreThanTheRingHolds)
{
    std::vector<F32> ring = {0.5f, -0.5f, 0.25f, -0.25f};
    std::int16_t out[8] = {};
    // The caller claims 100 samples in a ring of 4. Only 4 are read, from position 3 around to 2,
    // so the position ends where it began and available drops to 96. The output starts with -0.25
    // * 32768 = -8192.
    U32 position = 3, available = 100;
    EXPECT_EQ(CAudioOutput::ReadRing(ring.data(), 4, position, available, out, 8), 4u);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(available, 96u);
    EXPECT_EQ(out[0], -8192);
    EXPECT_EQ(out[1], 16384);
    // A ring of size 0 gives nothing, even though 5 samples are claimed.
    U32 p0 = 0, a0 = 5;
    EXPECT_EQ(CAudioOutput::ReadRing(nullptr, 0, p0, a0, out, 8), 0u);
}

// Real ALSA devices. No sound card here: "null" and the "file" plugin take samples at once.
namespace
{
// Feeds all of the sound, waiting for the device's thread to free buffers.
void FeedAll(const std::vector<F32>& sound)
{
    Sx<CAudioBuffer> master = Ring(CAudioOutput::GetRate());
    size_t at = 0;
    // Ten seconds at most, so a device that stops taking sound fails the final check instead of
    // hanging the test.
    const U64 deadline = PlatClock::Now() + 10 * PlatClock::Frequency;
    while ((at < sound.size() || master->GetCount() > 0) && PlatClock::Now() < deadline) {
        // Offers only what fits in the ring's 65536 samples, so no push is cut short and at can
        // advance by n.
        const size_t n = std::min<size_t>(sound.size() - at, 65536 - master->GetCount());
        if (n > 0)
            master->Push(sound.data() + at, U32(n), S32(n / 2), {}, 0, 0, 0, 0);
        at += n;
        // True means the queue is full, so the thread steps aside until the device has freed a
        // buffer.
        if (CAudioOutput::Feed(master))
            std::this_thread::yield();
    }
    ASSERT_EQ(master->GetCount(), 0u);
}
} // namespace

// Sends a sine through ALSA into a WAV file and reads it back. One second is 96000 samples,
// exactly 60 buffers, so no partial buffer stays behind.
TEST_F(CAudioOutputTest, TheFilePluginRecordsWhatFeedPlays)
{
    TempFolder folder;
    const std::string wav = folder.File("out.wav");
    CMain::Settings().SetString("Audio", "Device", "file:'" + wav + "',wav");
    ASSERT_FALSE(CAudioOutput::Init()) << CAudioOutput::GetError();
    EXPECT_EQ(CAudioOutput::GetRate(), 48000u);
    FeedAll(Sine(1000, 48000, 0, 48000, 0.5));
    // The file is read only after Close has ended the recording.
    CAudioOutput::Close();
    // The settings are shared by the whole test program, so the device is put back for the tests
    // that follow.
    CMain::Settings().SetString("Audio", "Device", "default");
    const wavfile::SRead w = wavfile::Read(wav);
    EXPECT_EQ(w.header.rate, 48000u);
    EXPECT_EQ(w.header.channels, 2u);
    EXPECT_EQ(w.header.bits, 16u);
    std::vector<F32> samples;
    for (const std::int16_t s : w.samples)
        samples.push_back(s / 32768.0f);
    EXPECT_EQ(samples.size(), 96000u);
    // The pitch would shift if samples were lost or the rate were wrong. The level is the
    // effective value of a sine, 0.5 / sqrt(2) = 0.354.
    EXPECT_NEAR(Frequency(samples, 48000), 1000.0, 1.0);
    EXPECT_NEAR(Level(samples), 0.5 / std::sqrt(2.0), 0.005);
}

TEST_F(CAudioOutputTest, TheNullDeviceOpensAndPlays)
{
    CMain::Settings().SetString("Audio", "Device", "null");
    ASSERT_FALSE(CAudioOutput::Init()) << CAudioOutput::GetError();
    FeedAll(std::vector<F32>(1600 * 60, 0.1f));
    CAudioOutput::Close();
    CMain::Settings().SetString("Audio", "Device", "default");
}

// An unknown device name does not make Init fail: a silent sink takes its place and uses up sound
// at the real rate. 60 buffers of 800 frames at 48000 Hz last one second.
TEST_F(CAudioOutputTest, AMissingDeviceSelectsTheNullSinkPacedInRealTime)
{
    CMain::Settings().SetString("Audio", "Device", "quilm_no_such_device");
    ASSERT_FALSE(CAudioOutput::Init()) << CAudioOutput::GetError();
    EXPECT_EQ(CAudioOutput::GetRate(), 48000u);
    const U64 start = PlatClock::Now();
    FeedAll(std::vector<F32>(1600 * 60, 0.1f));
    // FeedAll returns while buffers are still queued, so the clock runs on until all 32 are free,
    // for five seconds at most.
    while (CAudioOutput::FreeCount_() < 32 && PlatClock::Now() - start < 5 * PlatClock::Frequency)
        std::this_thread::yield();
    const F64 seconds = F64(PlatClock::Now() - start) / PlatClock::Frequency;
    // Paced, not instant; a loaded machine can only make it later.
    EXPECT_GE(seconds, 0.85);
    EXPECT_LT(seconds, 2.5);
    CAudioOutput::Close();
    CMain::Settings().SetString("Audio", "Device", "default");
}
