// The MP3 streamer on fixtures encoded here by sox, against a direct decode of the same bytes by
// libmpg123: the encoding table, mono on both channels, loops with crossfades, the seek back at
// the end, play-once with Reset, refusals and damaged images.
#include "_InstanceClasses/AudioHandlers/CAudioStreamMP3.h"

#include "Fwk/CErrorLog.h"
#include "Support/AudioEncoders.h"
#include "Support/TempFolder.h"
#include "_InstanceClasses/AudioHandlers/StreamHarness.h"

#include <mpg123.h>

#include <cmath>
#include <cstring>

namespace
{
using Harness = StreamHarness<CAudioStreamMP3>;

std::vector<S32> Signal(U32 frames, U32 channels)
{
    std::vector<S32> v;
    for (U32 f = 0; f < frames; ++f)
        for (U32 c = 0; c < channels; ++c)
            v.push_back(S32(std::lround(18000 * std::sin(f * (0.03 + 0.01 * c)))));
    return v;
}

// Every block libmpg123 decodes from the file as its own file reader sees it, converted by the
// encoding table; mono doubled.
std::vector<F32> DirectDecode(const audioenc::Bytes& bytes)
{
    // The library has to be initialised before a handle is made; calling this again in a later
    // decode does no harm.
    mpg123_init();
    TempFolder folder("quilm-mp3");
    folder.Put("x.mp3", std::string(bytes.begin(), bytes.end()));
    std::vector<F32> out;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    // A failed open returns an empty vector, so callers check the size of the reference before
    // relying on it.
    if (mpg123_open(handle, folder.File("x.mp3").c_str()) != MPG123_OK) {
        mpg123_delete(handle);
        return out;
    }
    long rate;
    int channels, encoding;
    // Asking for the format before the first read supplies the channel count and encoding that the
    // first block needs.
    mpg123_getformat(handle, &rate, &channels, &encoding);
    std::vector<U08> block(mpg123_outblock(handle));
    // One float per byte of the block is always enough room, since a sample takes at least one
    // byte.
    std::vector<F32> floats(block.size());
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(handle, block.data(), block.size(), &done);
        // The new format is fetched before the conversion below, so bytes that come with this
        // result are not read under the old encoding.
        if (r == MPG123_NEW_FORMAT)
            mpg123_getformat(handle, &rate, &channels, &encoding);
        // The conversion runs before the result is tested, because the call that reports the end
        // or an error may still deliver bytes. With done reset to 0 on each pass, a call without
        // data adds nothing.
        const U32 n = Mp3BlockToFloats(block.data(), done, encoding, floats.data());
        for (U32 i = 0; i < n; ++i)
            for (int copies = channels == 1 ? 2 : 1; copies > 0; --copies)
                out.push_back(floats[i]);
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return out;
}

// The fixture is encoded once, on first use, and then shared. Callers get a const reference, so a
// test that wants damaged bytes must take a copy.
const audioenc::Bytes& StereoMp3()
{
    static const audioenc::Bytes bytes = audioenc::Mp3(Signal(100000, 2), 2, 44100);
    return bytes;
}

TEST(Mp3Streamer, EncodingTable)
{
    struct Case
    {
        int encoding;
        std::vector<U08> bytes;
        std::vector<F32> floats;
    };
    F32 f32 = 0.25f;
    F64 f64 = -0.5;
    std::vector<U08> f32Bytes(4), f64Bytes(8);
    std::memcpy(f32Bytes.data(), &f32, 4);
    std::memcpy(f64Bytes.data(), &f64, 8);
    // Integer samples are little-endian and divided by half their range: 00 80 is -32768, giving
    // -1, while FF 7F is 32767, just short of 1. Unsigned samples have their midpoint taken off
    // first, so 0x8000 gives 0. An encoding outside the table yields no floats.
    const Case cases[] = {
        {MPG123_ENC_SIGNED_16, {0x00, 0x80, 0xFF, 0x7F}, {-1.0f, 32767.0f / 32768}},
        {MPG123_ENC_UNSIGNED_16, {0x00, 0x00, 0x00, 0x80}, {-1.0f, 0.0f}},
        {MPG123_ENC_SIGNED_8, {0x80, 0x7F}, {-1.0f, 127.0f / 128}},
        {MPG123_ENC_UNSIGNED_8, {0x00, 0x80}, {-1.0f, 0.0f}},
        {MPG123_ENC_SIGNED_32, {0, 0, 0, 0x80, 0, 0, 0, 0x40}, {-1.0f, 0.5f}},
        {MPG123_ENC_UNSIGNED_32, {0, 0, 0, 0, 0, 0, 0, 0x80}, {-1.0f, 0.0f}},
        {MPG123_ENC_SIGNED_24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}, {-1.0f, 8388607.0f / 8388608}},
        {MPG123_ENC_UNSIGNED_24, {0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, {-1.0f, 0.0f}},
        {MPG123_ENC_FLOAT_32, f32Bytes, {0.25f}},
        {MPG123_ENC_FLOAT_64, f64Bytes, {-0.5f}},
        {MPG123_ENC_ALAW_8, {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The 9s are a filler none of the cases expects, so a slot counted as converted but never
        // written would fail the comparison.
        std::vector<F32> out(8, 9.0f);
        // A trailing partial sample is dropped.
        std::vector<U08> bytes = c.bytes;
        // For the 8-bit encodings an extra byte would be a whole sample, not a partial one, so
        // they are left out.
        if (c.encoding != MPG123_ENC_SIGNED_8 && c.encoding != MPG123_ENC_UNSIGNED_8)
            bytes.push_back(0x11);
        out.resize(Mp3BlockToFloats(bytes.data(), bytes.size(), c.encoding, out.data()));
        EXPECT_EQ(out, c.floats);
    }
}

TEST(Mp3Streamer, WholeFileEqualsTheLibrarysDecode)
{
    for (U32 channels : {2u, 1u}) {
        SCOPED_TRACE(channels);
        const audioenc::Bytes mp3 = channels == 2 ? StereoMp3() : audioenc::Mp3(Signal(30000, 1), 1, 22050);
        ASSERT_FALSE(mp3.empty()) << "sox with its MP3 format is needed";
        const std::vector<F32> ref = DirectDecode(mp3);
        ASSERT_FALSE(ref.empty());
        Harness h(mp3);
        ASSERT_EQ(h.Load(0, 0, 0, true, true), 0);
        // The rate is already known after Load, before any Buff call.
        EXPECT_EQ(h.streamer.GetRate(), channels == 2 ? 44100u : 22050u);
        ASSERT_EQ(h.streamer.Buff(0.0), 0);
        // Equality is exact here: without a seek, the streamer and the reference must produce the
        // same floats.
        EXPECT_EQ(h.Whole(), ref);
        // A file loaded whole is decoded by the first Buff; the next call finds nothing left to do
        // and returns 3.
        EXPECT_EQ(h.streamer.Buff(0.0), 3);
    }
}

TEST(Mp3Streamer, LoopsBlendAndContinueAtTheLoopStart)
{
    const std::vector<F32> ref = DirectDecode(StereoMp3());
    // The reference holds two floats per frame, so this ensures more than 90000 frames and puts
    // the loop end at 88200 inside the data.
    ASSERT_GT(ref.size(), 2u * 90000);
    {
        Harness h(StereoMp3());
        ASSERT_EQ(h.Load(44100, 88200, 4410, false, false), 0);
        // 140000 frames run 51800 past the first loop end, more than the 44100 frames of the loop,
        // so the jump back is made more than once.
        const std::vector<F32> got = h.Stream(140000);
        // Up to the first loop end the decode is the library's own; after the seek the decoder
        // starts afresh at the loop start, within the codec's error of a linear decode.
        const std::vector<F32> expected = Looped(ref, 44100, 88200, 4410, 140000);
        EXPECT_LT(MaxDifference(std::vector<F32>(got.begin(), got.begin() + 2 * 88200),
                                std::vector<F32>(expected.begin(), expected.begin() + 2 * 88200)),
                  1e-6);
        EXPECT_LT(MaxDifference(got, expected), 0.02);
    }
    {
        // MPG123_DONE without a loop end: a seek to sample 0, then on from there.
        Harness h(StereoMp3());
        ASSERT_EQ(h.Load(0, 0, 0, false, false), 0);
        // The length comes from the reference, not from the 100000 frames encoded, because MP3
        // coding can pad the signal.
        const size_t frames = ref.size() / 2;
        EXPECT_LT(MaxDifference(h.Stream(frames + 10000), Looped(ref, 0, frames, 0, frames + 10000)), 0.02);
    }
}

TEST(Mp3Streamer, PlayOnceFinishesAndResetRestarts)
{
    const std::vector<F32> ref = DirectDecode(StereoMp3());
    Harness h(StereoMp3());
    ASSERT_EQ(h.Load(0, 0, 0, false, true), 0);
    // About twice as many frames are asked for as the file holds, so equality also shows that
    // nothing follows the end.
    EXPECT_EQ(h.Stream(200000), ref);
    EXPECT_TRUE(h.streamer.IsFinished());
    h.streamer.Reset();
    EXPECT_FALSE(h.streamer.IsFinished());
    const std::vector<F32> again = h.Stream(3000);
    // 3000 frames are 6000 floats. The tolerance is needed because the decoder starts afresh after
    // Reset, while the reference was decoded in one run.
    EXPECT_LT(MaxDifference(again, std::vector<F32>(ref.begin(), ref.begin() + 6000)), 0.02);
}

TEST(Mp3Streamer, RefusalsAndDamageEndInBoundedTime)
{
    CErrorLog::SetModes(false, 0);
    mpg123_init();
    // The noise is computed from the index, so every run tests the same bytes; for i = 1, 7919 >>
    // 3 is 989, of which the low byte 221 is kept.
    std::vector<U08> noise(5000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = U08((i * 7919) >> 3);
    for (const audioenc::Bytes& bytes : {audioenc::Bytes{}, audioenc::Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4}, noise}) {
        Harness h(bytes);
        EXPECT_EQ(h.Load(0, 0, 0, false, false), 1);
        // Only the method's signature at the start is compared, which leaves the wording of the
        // reason open for the three inputs.
        EXPECT_TRUE(CErrorLog::GetLast().starts_with("virtual INT CAudioStreamMP3::Load("));
        EXPECT_EQ(h.streamer.Buff(1.0), 3);
    }
    const audioenc::Bytes& good = StereoMp3();
    const audioenc::Bytes cut(good.begin(), good.begin() + good.size() / 2);
    audioenc::Bytes damaged = good;
    // The first 1000 bytes stay intact, so the damage begins only after the start of the stream.
    for (size_t i = 1000; i < damaged.size(); i += 101)
        damaged[i] ^= 0xA5;
    for (const audioenc::Bytes& bytes : {cut, damaged})
        for (BIT whole : {true, false}) {
            Harness h(bytes);
            // Either outcome of Load is accepted for a damaged image; only one that opens goes on
            // to the ticks.
            if (h.Load(0, 0, 0, whole, false) != 0)
                continue;
            // Counted after Load, so only reports made while buffering weigh against the limit of
            // one over five ticks.
            const U32 before = CErrorLog::Count();
            for (int tick = 0; tick < 5; ++tick) {
                // Streaming must return 0 on every tick, even when the decoder fails. A whole load
                // returns 0 once and 3 from then on.
                EXPECT_EQ(h.streamer.Buff(0.5), whole && tick > 0 ? 3 : 0);
                AudioTest::Drain(*h.buffer);
            }
            EXPECT_LE(CErrorLog::Count(), before + 1);   // a failing decoder is reported once
        }
}
} // namespace
