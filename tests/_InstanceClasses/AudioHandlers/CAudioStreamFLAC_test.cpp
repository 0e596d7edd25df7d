// The FLAC streamer on fixtures encoded here by libFLAC: bit-exact to the PCM encoded, the
// channel rules, loops with crossfades, a loop end inside a block, play-once, Reset, the rate
// before and after the stream information, and damaged images that still end every Buff.
#include "_InstanceClasses/AudioHandlers/CAudioStreamFLAC.h"

#include "Fwk/CErrorLog.h"
#include "Support/AudioEncoders.h"
#include "_InstanceClasses/AudioHandlers/StreamHarness.h"

#include <cmath>

namespace
{
using Harness = StreamHarness<CAudioStreamFLAC>;

// `frames` frames of a deterministic signal of the width, extremes first.
std::vector<S32> Pcm(U32 frames, U32 channels, U32 bits)
{
    const S32 top = (S32(1) << (bits - 1)) - 1;
    std::vector<S32> v;
    for (U32 f = 0; f < frames; ++f)
        for (U32 c = 0; c < channels; ++c) {
            if (f == 0)
                v.push_back(c % 2 ? top : -top - 1);
            else
                v.push_back(S32(std::lround(top * 0.7 * std::sin(f * (0.013 + 0.007 * c)))));
        }
    return v;
}

// The stereo floats the streamer should give: mono doubled, the first two channels kept.
std::vector<F32> Expected(const std::vector<S32>& pcm, U32 channels, U32 bits)
{
    std::vector<F32> out;
    for (size_t f = 0; f < pcm.size() / channels; ++f) {
        out.push_back(PcmToFloat(pcm[f * channels], bits));
        out.push_back(PcmToFloat(pcm[f * channels + (channels > 1 ? 1 : 0)], bits));
    }
    return out;
}

TEST(FlacStreamer, WholeFileIsBitExactToTheEncodedPcm)
{
    struct Case
    {
        U32 channels, bits;
    };
    for (const Case c : {Case{2, 16}, Case{1, 16}, Case{2, 24}, Case{3, 16}, Case{1, 24}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
        const std::vector<S32> pcm = Pcm(10000, c.channels, c.bits);
        Harness h(audioenc::Flac(pcm, c.channels, c.bits, 44100));
        ASSERT_EQ(h.Load(0, 0, 0, true, true), 0);
        EXPECT_EQ(h.streamer.GetRate(), 48000u);   // until the stream information is read
        ASSERT_EQ(h.streamer.Buff(0.0), 0);
        EXPECT_EQ(h.streamer.GetRate(), 44100u);
        EXPECT_EQ(h.Whole(), Expected(pcm, c.channels, c.bits));
        EXPECT_EQ(h.streamer.Buff(0.0), 3);   // decoded whole: unloaded
    }
    EXPECT_EQ(PcmToFloat(-32768, 16), -32768.0f / 32767);
    EXPECT_EQ(PcmToFloat(32767, 16), 1.0f);
    EXPECT_EQ(PcmToFloat(8388607, 24), 1.0f);
    EXPECT_EQ(PcmToFloat(-2147483647 - 1, 32), F32(-2147483648.0 / 2147483647.0));
}

TEST(FlacStreamer, LoopsBlendAndContinueAtTheLoopStart)
{
    const std::vector<S32> pcm = Pcm(100000, 2, 16);
    const std::vector<F32> ref = Expected(pcm, 2, 16);
    const audioenc::Bytes flac = audioenc::Flac(pcm, 2, 16, 44100);
    {
        Harness h(flac);
        ASSERT_EQ(h.Load(44100, 88200, 4410, false, false), 0);
        const std::vector<F32> got = h.Stream(140000);
        EXPECT_LT(MaxDifference(got, Looped(ref, 44100, 88200, 4410, 140000)), 1e-6);
    }
    {
        // A loop end inside a block of 4096 frames: the rest of the block is not appended.
        Harness h(audioenc::Flac(pcm, 2, 16, 44100, 4096));
        ASSERT_EQ(h.Load(1000, 5000, 0, false, false), 0);
        EXPECT_EQ(h.Stream(13000), Looped(ref, 1000, 5000, 0, 13000));
    }
    {
        // No loop end: at the end of the stream the decoder restarts and goes on at frame 0.
        Harness h(flac);
        ASSERT_EQ(h.Load(0, 0, 0, false, false), 0);
        EXPECT_EQ(h.Stream(130000), Looped(ref, 0, 100000, 0, 130000));
        EXPECT_EQ(h.buffer->GetRate(), 44100u);
    }
}

TEST(FlacStreamer, PlayOnceFinishesAndResetRestarts)
{
    const std::vector<S32> pcm = Pcm(20000, 1, 16);
    const std::vector<F32> ref = Expected(pcm, 1, 16);
    Harness h(audioenc::Flac(pcm, 1, 16, 22050));
    ASSERT_EQ(h.Load(3000, 0, 0, false, true), 0);
    const std::vector<F32> once = h.Stream(50000);
    EXPECT_TRUE(h.streamer.IsFinished());
    // Nothing after the end: the frame the seek back to the loop start lands on is not heard.
    EXPECT_EQ(once, ref);
    h.streamer.Reset();
    EXPECT_FALSE(h.streamer.IsFinished());
    const std::vector<F32> again = h.Stream(5000);
    EXPECT_EQ(again, std::vector<F32>(ref.begin(), ref.begin() + 10000));
}

TEST(FlacStreamer, RefusalsAndDamageEndInBoundedTime)
{
    CErrorLog::SetModes(false, 0);
    for (const audioenc::Bytes& bytes : {audioenc::Bytes{}, audioenc::Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4}}) {
        Harness h(bytes);
        EXPECT_EQ(h.Load(0, 0, 0, false, false), 1);
        EXPECT_TRUE(CErrorLog::GetLast().ends_with("There was a problem loading the file \"\": FLAC stream marker missing"));
        EXPECT_EQ(h.streamer.Buff(1.0), 3);
    }
    const audioenc::Bytes good = audioenc::Flac(Pcm(30000, 2, 16), 2, 16, 44100);
    audioenc::Bytes cut(good.begin(), good.begin() + good.size() / 2);
    audioenc::Bytes damaged = good;
    for (size_t i = 200; i < damaged.size(); i += 97)
        damaged[i] ^= 0x5A;
    audioenc::Bytes header(good.begin(), good.begin() + 42);   // the marker and stream information
    for (const audioenc::Bytes& bytes : {cut, damaged, header})
        for (BIT whole : {true, false}) {
            Harness h(bytes);
            ASSERT_EQ(h.Load(0, 0, 0, whole, false), 0);
            for (int tick = 0; tick < 5; ++tick)
                EXPECT_EQ(h.streamer.Buff(0.5), whole && tick > 0 ? 3 : 0);
        }
}

TEST(FlacStreamer, SeekCallbackRefusesTheImageEnd)
{
    CFileIO image;
    image.SetBytes({1, 2, 3, 4});
    FlacClient client{&image, nullptr};
    EXPECT_EQ(FlacSeek(nullptr, 3, &client), FLAC__STREAM_DECODER_SEEK_STATUS_OK);
    EXPECT_EQ(image.GetReadPos(), 3u);
    EXPECT_EQ(FlacSeek(nullptr, 4, &client), FLAC__STREAM_DECODER_SEEK_STATUS_ERROR);
    EXPECT_EQ(image.GetReadPos(), 3u);
}
} // namespace
