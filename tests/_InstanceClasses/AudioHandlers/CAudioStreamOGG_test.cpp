// The Ogg Vorbis streamer on fixtures encoded here by libvorbisenc, against a direct decode of
// the same bytes by vorbisfile: the channel rules, chained links, loops with crossfades, the
// reopen at the end of the data, play-once with Reset, refusals and damaged images.
#include "_InstanceClasses/AudioHandlers/CAudioStreamOGG.h"

#include "Fwk/CErrorLog.h"
#include "Support/AudioEncoders.h"
#include "Support/TempFolder.h"
#include "_InstanceClasses/AudioHandlers/StreamHarness.h"

#include <vorbis/vorbisfile.h>

#include <cmath>

namespace
{
using Harness = StreamHarness<CAudioStreamOGG>;

std::vector<F32> Signal(U32 frames, U32 channels)
{
    std::vector<F32> v;
    for (U32 f = 0; f < frames; ++f)
        for (U32 c = 0; c < channels; ++c)
            v.push_back(F32(0.6 * std::sin(f * (0.02 + 0.01 * c))));
    return v;
}

// Every float vorbisfile decodes from the file, as the streamer keeps it: mono doubled, the
// first two channels of wider links.
std::vector<F32> DirectDecode(const audioenc::Bytes& bytes)
{
    TempFolder folder("quilm-ogg");
    folder.Put("x.ogg", std::string(bytes.begin(), bytes.end()));
    OggVorbis_File vf;
    std::vector<F32> out;
    if (ov_fopen(folder.File("x.ogg").c_str(), &vf) != 0)
        return out;
    for (;;) {
        float** pcm;
        int link;
        const long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n <= 0)
            break;
        const int channels = ov_info(&vf, link)->channels;
        for (long k = 0; k < n; ++k) {
            out.push_back(pcm[0][k]);
            out.push_back(pcm[channels > 1 ? 1 : 0][k]);
        }
    }
    ov_clear(&vf);
    return out;
}

TEST(OggStreamer, WholeFileEqualsTheLibrarysDecode)
{
    for (U32 channels : {2u, 1u, 3u}) {
        SCOPED_TRACE(channels);
        const audioenc::Bytes ogg = audioenc::Ogg(Signal(30000, channels), channels, 44100);
        const std::vector<F32> ref = DirectDecode(ogg);
        ASSERT_FALSE(ref.empty());
        Harness h(ogg);
        ASSERT_EQ(h.Load(0, 0, 0, true, true), 0);
        EXPECT_EQ(h.streamer.GetRate(), 44100u);
        ASSERT_EQ(h.streamer.Buff(0.0), 0);
        EXPECT_EQ(h.Whole(), ref);
        for (size_t i = 0; channels == 1 && i < ref.size(); i += 2)
            ASSERT_EQ(h.Whole()[i], h.Whole()[i + 1]);
    }
    // A chained file: a mono link, then a stereo one; each is read with its own channel count.
    audioenc::Bytes chained = audioenc::Ogg(Signal(5000, 1), 1, 22050, 1);
    const audioenc::Bytes second = audioenc::Ogg(Signal(5000, 2), 2, 22050, 2);
    chained.insert(chained.end(), second.begin(), second.end());
    Harness h(chained);
    ASSERT_EQ(h.Load(0, 0, 0, true, true), 0);
    ASSERT_EQ(h.streamer.Buff(0.0), 0);
    EXPECT_EQ(h.Whole(), DirectDecode(chained));
    EXPECT_EQ(h.buffer->GetRate(), 22050u);
}

TEST(OggStreamer, LoopsBlendAndContinueAtTheLoopStart)
{
    const audioenc::Bytes ogg = audioenc::Ogg(Signal(100000, 2), 2, 44100);
    const std::vector<F32> ref = DirectDecode(ogg);
    {
        Harness h(ogg);
        ASSERT_EQ(h.Load(44100, 88200, 4410, false, false), 0);
        const std::vector<F32> got = h.Stream(140000);
        EXPECT_LT(MaxDifference(got, Looped(ref, 44100, 88200, 4410, 140000)), 1e-5);
    }
    {
        // At the end of the data the decoder is opened again and goes on with frame 0.
        Harness h(ogg);
        ASSERT_EQ(h.Load(0, 0, 0, false, false), 0);
        const size_t frames = ref.size() / 2;
        EXPECT_LT(MaxDifference(h.Stream(frames + 20000), Looped(ref, 0, frames, 0, frames + 20000)), 1e-6);
    }
}

TEST(OggStreamer, PlayOnceFinishesAndResetRestarts)
{
    const audioenc::Bytes ogg = audioenc::Ogg(Signal(20000, 1), 1, 22050);
    const std::vector<F32> ref = DirectDecode(ogg);
    Harness h(ogg);
    ASSERT_EQ(h.Load(0, 0, 0, false, true), 0);
    EXPECT_EQ(h.Stream(100000), ref);
    EXPECT_TRUE(h.streamer.IsFinished());
    h.streamer.Reset();
    EXPECT_FALSE(h.streamer.IsFinished());
    const std::vector<F32> again = h.Stream(1000);
    EXPECT_EQ(again, std::vector<F32>(ref.begin(), ref.begin() + 2000));
}

TEST(OggStreamer, RefusalsAndDamageEndInBoundedTime)
{
    CErrorLog::SetModes(false, 0);
    for (const audioenc::Bytes& bytes : {audioenc::Bytes{}, audioenc::Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4, 5, 6}}) {
        Harness h(bytes);
        EXPECT_EQ(h.Load(0, 0, 0, false, false), 1);
        EXPECT_EQ(CErrorLog::GetLast(),
                  "virtual INT CAudioStreamOGG::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, "
                  "BIT):\r\nThere was a problem loading the file \"\": ov_open_callbacks failure");
        EXPECT_EQ(h.streamer.Buff(1.0), 3);
    }
    const audioenc::Bytes good = audioenc::Ogg(Signal(40000, 2), 2, 44100);
    const audioenc::Bytes cut(good.begin(), good.begin() + good.size() / 2);
    audioenc::Bytes damaged = good;
    for (size_t i = 5000; i < damaged.size(); i += 211)
        damaged[i] ^= 0x33;
    for (const audioenc::Bytes& bytes : {cut, damaged})
        for (BIT whole : {true, false}) {
            Harness h(bytes);
            if (h.Load(0, 0, 0, whole, false) != 0)
                continue;   // refused with its report
            for (int tick = 0; tick < 5; ++tick) {
                const INT result = h.streamer.Buff(0.5);
                EXPECT_TRUE(result == 0 || result == 1 || (whole && result == 3)) << result;
                AudioTest::Drain(*h.buffer);
            }
        }
}
} // namespace
