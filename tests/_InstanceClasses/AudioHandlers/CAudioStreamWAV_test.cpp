// The WAV reader and streamer: decoded floats against a reference computed here, the header
// refusals, ramp files (sample value = frame number) for loops, crossfades and play-once on
// exact frames, the shared loop clamps and conversion, and the calls that must always return.
#include "_InstanceClasses/AudioHandlers/CAudioStreamWAV.h"

#include "Fwk/CErrorLog.h"
#include "Support/WavFile.h"
#include "_InstanceClasses/Audio/AudioSignals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using wavfile::SHeader;
using wavfile::Wav;

constexpr const char* LoadWhere =
    "virtual INT CAudioStreamWAV::Load(checked_string, CFileIO*, Sx<CAudioBuffer>, U32, U32, U32, BIT, BIT)";

// An image, a buffer and a streamer over them.
struct Stream
{
    explicit Stream(const std::vector<U08>& bytes) { image.SetBytes(bytes); }
    INT Load(U32 loopStart, U32 loopEnd, U32 crossfade, BIT whole, BIT once)
    {
        return streamer.Load("", &image, buffer, loopStart, loopEnd, crossfade, whole, once);
    }
    // The buffer's frames after `Buff(seconds)`; the ring is emptied.
    std::vector<F32> Take(F64 seconds)
    {
        EXPECT_EQ(streamer.Buff(seconds), 0);
        return AudioTest::Drain(*buffer);
    }
    // A whole buffer's sound, without the silence behind it.
    std::vector<F32> Whole() const { return {buffer->Data(), buffer->Data() + buffer->GetCount()}; }

    CFileIO image;
    Sx<CAudioBuffer> buffer{SITE_NEW CAudioBuffer()};
    CAudioStreamWAV streamer;
};

// The float nearest sample / (2^(bits - 1) - 1), from a long-double quotient.
F32 Reference(S64 sample, U32 bits)
{
    return F32((long double)sample / (long double)((S64(1) << (bits - 1)) - 1));
}

struct DecodeCase
{
    const char* label;
    U32 channels;
    U32 bits;
    std::vector<S64> samples;   // as integers of the width (8-bit: signed around 128)
};

TEST(WavStreamer, DecodesEveryWidthToTheReferenceFloats)
{
    const DecodeCase cases[] = {
        {"8-bit stereo", 2, 8, {0, 127, -128, 1, 5, -5}},
        {"8-bit mono", 1, 8, {-128, 0, 127}},
        {"16-bit stereo", 2, 16, {-32768, 32767, 0, 1234, -1, 77}},
        {"16-bit mono", 1, 16, {-32768, 32767, 3}},
        {"24-bit stereo", 2, 24, {-8388608, 8388607, 12345, -54321}},
        {"24-bit mono", 1, 24, {8388607, -1}},
        {"32-bit stereo", 2, 32, {-2147483647 - 1, 2147483647, 65536, -7}},
        {"32-bit mono", 1, 32, {2147483647, 1}},
        {"16-bit stereo, odd sample count", 2, 16, {100, 200, 300}},
        {"12-bit data in 16-bit samples", 2, 12, {2047 << 4, -2048 << 4}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.label);
        Stream s(Wav({44100, c.channels, c.bits, 1}, c.samples));
        ASSERT_EQ(s.Load(0, 0, 0, true, true), 0);
        EXPECT_EQ(s.streamer.GetRate(), 44100u);
        EXPECT_EQ(s.streamer.Buff(0.0), 0);
        const U32 width = (c.bits + 7) / 8 * 8;
        std::vector<F32> expected;
        const size_t frames = c.samples.size() / c.channels;
        for (size_t f = 0; f < frames; ++f)
            for (U32 ch = 0; ch < 2; ++ch)
                expected.push_back(Reference(c.samples[f * c.channels + (c.channels == 2 ? ch : 0)], width));
        EXPECT_EQ(s.Whole(), expected);
        // The whole file decoded, the streamer unloads itself.
        EXPECT_EQ(s.streamer.Buff(0.0), 3);
    }
    // Every byte after the header counts, a trailing chunk included; an 8-bit byte of 255 is 1.0.
    std::vector<U08> bytes = Wav({8000, 1, 8, 1}, {127});
    bytes.insert(bytes.end(), {'L', 'I', 'S', 'T'});
    Stream s(bytes);
    ASSERT_EQ(s.Load(0, 0, 0, true, true), 0);
    EXPECT_EQ(s.streamer.Buff(0.0), 0);
    std::vector<F32> expected = {1.0f, 1.0f};
    for (char c : std::string("LIST"))
        expected.insert(expected.end(), 2, Reference(S64(U08(c)) - 128, 8));
    EXPECT_EQ(s.Whole(), expected);
}

struct RejectCase
{
    const char* label;
    U32 at;        // byte to overwrite, or 0xFFFFFFFF to cut the file to `value` bytes
    std::vector<U08> bytes;
};

TEST(WavStreamer, HeadersOutsideTheFixedLayoutAreRefused)
{
    const std::vector<U08> good = Wav({8000, 2, 16, 1}, {1, 2, 3, 4});
    auto with = [&](U32 at, std::vector<U08> value) {
        std::vector<U08> b = good;
        std::copy(value.begin(), value.end(), b.begin() + at);
        return b;
    };
    std::vector<U08> cut(good.begin(), good.begin() + 43);
    std::vector<U08> longFmt = good;
    longFmt[16] = 18;
    longFmt.insert(longFmt.begin() + 36, {0, 0});
    const std::pair<const char*, std::vector<U08>> cases[] = {
        {"43 bytes", cut},
        {"no RIFF", with(0, {'R', 'I', 'F', 'X'})},
        {"no WAVE", with(8, {'A', 'V', 'I', ' '})},
        {"no fmt", with(12, {'f', 'm', 't', '_'})},
        {"fmt chunk of 18 bytes", longFmt},
        {"floating point", with(20, {3, 0})},
        {"extensible", with(20, {0xFE, 0xFF})},
        {"no channels", with(22, {0, 0})},
        {"three channels", with(22, {3, 0})},
        {"no bits", with(34, {0, 0})},
        {"4 bits", with(34, {4, 0})},
        {"7 bits", with(34, {7, 0})},
        {"33 bits", with(34, {33, 0})},
        {"rate 0", with(24, {0, 0, 0, 0})},
        {"rate 192001", with(24, {0x01, 0xEE, 0x02, 0})},
    };
    CErrorLog::SetModes(false, 0);
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        Stream s(bytes);
        const U32 before = CErrorLog::Count();
        EXPECT_EQ(s.Load(0, 0, 0, false, false), 1);
        EXPECT_EQ(CErrorLog::Count(), before + 1);
        EXPECT_EQ(CErrorLog::GetLast(),
                  std::string(LoadWhere) + ":\r\nThere was a problem loading the file \"\": wav_open failure");
        EXPECT_EQ(s.streamer.Buff(1.0), 3);
    }
    Stream top(with(24, {0x00, 0xEE, 0x02, 0}));   // 192000 Hz is the highest rate taken
    EXPECT_EQ(top.Load(0, 0, 0, false, false), 0);
}

// Frame f of a decoded 16-bit ramp.
F32 RampL(S64 f) { return Reference(f, 16); }

// The left channel of a stream's first `frames` frames, taken a tick's worth at a time.
std::vector<F32> StreamLeft(Stream& s, size_t frames)
{
    std::vector<F32> left;
    for (U32 guard = 0; left.size() < frames && guard < 10000; ++guard) {
        const std::vector<F32> got = s.Take(1.0 / 60);
        for (size_t i = 0; i < got.size(); i += 2)
            left.push_back(got[i]);
        if (s.streamer.IsFinished() || got.empty())
            break;
    }
    left.resize(std::min(left.size(), frames));
    return left;
}

TEST(WavStreamer, LoopsJumpOnExactFrames)
{
    Stream s(wavfile::Ramp(5000));
    ASSERT_EQ(s.Load(1000, 3000, 0, false, false), 0);
    const std::vector<F32> left = StreamLeft(s, 7000);
    ASSERT_EQ(left.size(), 7000u);
    for (size_t i = 0; i < left.size(); ++i) {
        const S64 frame = i < 3000 ? S64(i) : 1000 + S64(i - 3000) % 2000;
        ASSERT_EQ(left[i], RampL(frame)) << i;
    }
    EXPECT_FALSE(s.streamer.IsFinished());

    // No loop end (0, or below the loop start): to the end of the data, then on at the loop start.
    for (U32 loopEnd : {0u, 500u}) {
        Stream t(wavfile::Ramp(3000));
        ASSERT_EQ(t.Load(1000, loopEnd, 0, false, false), 0);
        const std::vector<F32> l = StreamLeft(t, 4000);
        ASSERT_EQ(l.size(), 4000u);
        EXPECT_EQ(l[2999], RampL(2999));
        EXPECT_EQ(l[3000], RampL(1000));
        EXPECT_EQ(l[3999], RampL(1999));
    }
}

TEST(WavStreamer, CrossfadeBlendsTheLoopEndIntoTheLoopStart)
{
    // Crossfade 3000 clamps to the loop start, 1000; then to the loop, here wide enough.
    Stream s(wavfile::Ramp(6000));
    ASSERT_EQ(s.Load(1000, 5000, 3000, false, false), 0);
    const std::vector<F32> left = StreamLeft(s, 9000);
    ASSERT_EQ(left.size(), 9000u);
    for (size_t i = 0; i < 9000; ++i) {
        const size_t p = i < 5000 ? i : 1000 + (i - 5000) % 4000;
        F64 expected = RampL(S64(p));
        if (p >= 4000) {
            const F64 f = F64(p - 4000) / 1000.0;
            // Into the frames just before the loop start, so the jump to it is seamless.
            expected = RampL(S64(p)) * (1 - f) + RampL(S64(p) - 4000) * f;
        }
        ASSERT_NEAR(left[i], expected, 1e-6) << i;
    }
}

TEST(WavStreamer, PlayOnceFinishesAtTheLoopStartAndResetRestarts)
{
    Stream s(wavfile::Ramp(2000));
    ASSERT_EQ(s.Load(500, 1500, 0, false, true), 0);
    const std::vector<F32> first = s.Take(10.0);
    EXPECT_TRUE(s.streamer.IsFinished());
    ASSERT_EQ(first.size(), 2u * 1500);
    EXPECT_EQ(first[2 * 1499], RampL(1499));
    // Positioned at the loop start: what its owner would hear next.
    s.streamer.Reset();
    EXPECT_FALSE(s.streamer.IsFinished());
    const std::vector<F32> again = s.Take(0.1);
    EXPECT_EQ(again[0], RampL(0));
    EXPECT_EQ(again[2 * 799], RampL(799));

    // To the end of the data without a loop end.
    Stream t(wavfile::Ramp(300));
    ASSERT_EQ(t.Load(0, 0, 0, false, true), 0);
    EXPECT_EQ(t.Take(10.0).size(), 600u);
    EXPECT_TRUE(t.streamer.IsFinished());
}

TEST(WavStreamer, BuffAlwaysReturns)
{
    const std::vector<U08> empty = Wav({8000, 2, 16, 1}, {});
    ASSERT_EQ(empty.size(), 44u);
    {
        Stream whole(empty);
        ASSERT_EQ(whole.Load(0, 0, 0, true, true), 0);
        EXPECT_EQ(whole.streamer.Buff(0.0), 0);
        EXPECT_EQ(whole.buffer->GetCount(), 0u);
    }
    {
        // A looping file without samples appends nothing, however much is asked for.
        Stream looping(empty);
        ASSERT_EQ(looping.Load(0, 0, 0, false, false), 0);
        EXPECT_EQ(looping.streamer.Buff(5.0), 0);
        EXPECT_EQ(looping.buffer->GetCount(), 0u);
        Stream once(empty);
        ASSERT_EQ(once.Load(0, 0, 0, false, true), 0);
        EXPECT_EQ(once.streamer.Buff(5.0), 0);
        EXPECT_TRUE(once.streamer.IsFinished());
    }
    {
        // A loop start past the data: the file once, then nothing more.
        Stream past(wavfile::Ramp(100));
        ASSERT_EQ(past.Load(5000, 0, 0, false, false), 0);
        EXPECT_EQ(past.Take(5.0).size(), 200u);
        EXPECT_EQ(past.Take(5.0).size(), 0u);
    }
    Stream s(wavfile::Ramp(100));
    EXPECT_EQ(s.streamer.Buff(1.0), 3);   // not loaded
    ASSERT_EQ(s.Load(0, 0, 0, false, false), 0);
    EXPECT_EQ(s.streamer.Buff(0.0), 0);   // streaming: nothing asked, nothing decoded
    EXPECT_EQ(s.buffer->GetCount(), 0u);
    EXPECT_EQ(s.streamer.UnLoad(), 0);
    EXPECT_EQ(s.streamer.Buff(1.0), 3);
    EXPECT_EQ(s.streamer.UnLoad(), 0);
    EXPECT_EQ(s.image.GetReadPos(), 0u);
}

TEST(WavStreamer, LoopArgumentsAreClamped)
{
    struct Case
    {
        U32 start, end, crossfade;
        U32 storedEnd, storedCrossfade;
    };
    const Case cases[] = {
        {1000, 5000, 3000, 5000, 1000},
        {1000, 1500, 3000, 1500, 500},
        {1000, 0, 200, 2147483647, 200},
        {1000, 500, 200, 2147483647, 200},
        {0, 100, 50, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SStreamState s;
        TakeStreamArguments(s, c.start, c.end, c.crossfade, false, true);
        EXPECT_EQ(s.loopEnd, c.storedEnd);
        EXPECT_EQ(s.crossfade, c.storedCrossfade);
        EXPECT_EQ(s.position, 0u);
    }
}

TEST(WavStreamer, ConvertMovesTheLoopPointsWithTheRate)
{
    SStreamState s;
    s.buffer = SITE_NEW CAudioBuffer();
    s.buffer->Setup(48000, 65536, true);
    s.loopStart = 48000;
    s.loopEnd = 2147483647;
    ConvertStream(s, 44100);
    EXPECT_EQ(s.loopStart, 44100u);
    EXPECT_EQ(s.loopEnd, U32(2147483647.0 * 44100 / 48000));
    EXPECT_EQ(s.buffer->GetRate(), 44100u);
    ConvertStream(s, 88200);
    EXPECT_EQ(s.loopEnd, 2147483648u);   // beyond a signed 32-bit frame

    // Through the streamer: a whole file at 8000 Hz converted to 16000 Hz doubles its frames,
    // the silence the whole buffer keeps behind the sound included.
    Stream t(wavfile::Ramp(4000));
    ASSERT_EQ(t.Load(0, 0, 0, true, true), 0);
    ASSERT_EQ(t.streamer.Buff(0.0), 0);
    const U32 before = t.buffer->GetCount();
    t.streamer.Convert(16000);
    EXPECT_EQ(t.buffer->GetRate(), 16000u);
    EXPECT_NEAR(F64(t.buffer->GetCount()), 2.0 * (before + 65536), 4.0);
    t.streamer.Reset();   // whole file: only the position
    EXPECT_EQ(t.streamer.Buff(1.0), 3);
}

TEST(WavStreamer, ReaderSeeksByFrames)
{
    CFileIO image;
    image.SetBytes(Wav({8000, 2, 24, 1}, {1, 2, 3, 4, 5, 6}));
    WavReader r;
    r.file = &image;
    ASSERT_EQ(wav_open(r), 0);
    EXPECT_EQ(image.GetReadPos(), 44u);
    EXPECT_EQ(wav_seek(r, 2), 0);
    EXPECT_EQ(image.GetReadPos(), 44u + 12);
    std::vector<F32> out(16);
    S32 frames = 8;
    EXPECT_EQ(wav_read(r, out, frames), 0);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(out[0], Reference(5, 24));
    frames = 8;
    EXPECT_EQ(wav_read(r, out, frames), 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(wav_reset(r), 0);
    EXPECT_EQ(image.GetReadPos(), 44u);
    EXPECT_EQ(wav_seek(r, 0xFFFFFFFF), 0);
    frames = 8;
    EXPECT_EQ(wav_read(r, out, frames), 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(wav_close(r), 0);
    EXPECT_EQ(image.GetReadPos(), 0u);
}
} // namespace
