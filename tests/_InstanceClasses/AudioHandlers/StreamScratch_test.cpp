// The WAV, Ogg Vorbis and FLAC streamers against their old forms (OldStreamers.h), which zero-filled
// a 131072-float decode scratch at every open: on random images, whole and damaged, with random
// loops, crossfades, play-once, whole-file loads, streamed Buffs of random lengths, Resets and
// conversions, both give the same results, buffer for buffer and float for float.
#include "_InstanceClasses/AudioHandlers/CAudioStreamFLAC.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamOGG.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamWAV.h"

#include "Fwk/CErrorLog.h"
#include "Support/AudioEncoders.h"
#include "_InstanceClasses/AudioHandlers/OldStreamers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
using Rng = std::mt19937_64;

U32 Pick(Rng& rng, U32 below) { return U32(rng() % below); }

std::vector<S32> Pcm(Rng& rng, U32 frames, U32 channels, U32 bits)
{
    std::vector<S32> v;
    const F64 top = F64((S64(1) << (bits - 1)) - 1);
    const F64 step = 0.001 + 0.05 * F64(Pick(rng, 1000)) / 1000;
    for (U32 f = 0; f < frames; ++f)
        for (U32 c = 0; c < channels; ++c)
            v.push_back(S32(0.7 * top * std::sin(f * step * (1 + c))));
    return v;
}

audioenc::Bytes Wav(Rng& rng, U32 frames)
{
    const U32 channels = 1 + Pick(rng, 2), bits = 8 * (1 + Pick(rng, 4));
    const U32 rate = 8000 + Pick(rng, 40000);
    audioenc::Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
                         U08(channels), 0, U08(rate), U08(rate >> 8), U08(rate >> 16), 0, 0, 0, 0, 0, 0, 0,
                         U08(bits), 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    for (U32 i = 0; i < frames * channels * (bits / 8) + Pick(rng, 3); ++i)
        b.push_back(U08(rng()));
    return b;
}

// An image of the codec, sometimes damaged: bytes changed or the end cut off.
audioenc::Bytes Image(Rng& rng, U32 codec)
{
    const U32 frames = 1 + Pick(rng, 30000);
    audioenc::Bytes b;
    if (codec == 0) {
        b = Wav(rng, frames);
    } else {
        const U32 channels = 1 + Pick(rng, 2);
        if (codec == 1) {
            const U32 bits = std::array<U32, 3>{8, 16, 24}[Pick(rng, 3)];
            const U32 blocks[] = {16, 576, 1152, 4096, 4608, 16384, 32768, 65535};
            b = audioenc::Flac(Pcm(rng, frames, channels, bits), channels, bits, 8000 + Pick(rng, 40000),
                                 blocks[Pick(rng, 8)], false);
        } else {
            std::vector<F32> f;
            for (S32 s : Pcm(rng, frames, channels, 16))
                f.push_back(F32(s) / 32768.0f);
            b = audioenc::Ogg(f, channels, 8000 + Pick(rng, 40000));
        }
    }
    if (!b.empty() && Pick(rng, 3) == 0)
        for (U32 n = 1 + Pick(rng, 8); n > 0; --n)
            b[Pick(rng, U32(b.size()))] = U08(rng());
    if (!b.empty() && Pick(rng, 4) == 0)
        b.resize(Pick(rng, U32(b.size())));
    return b;
}

// What a buffer shows: its counters and every float of its storage.
struct Shown
{
    U32 count, start, size, rate;
    std::vector<F32> floats;
    bool operator==(const Shown& o) const
    {
        return count == o.count && start == o.start && size == o.size && rate == o.rate &&
               floats.size() == o.floats.size() &&
               (floats.empty() || std::memcmp(floats.data(), o.floats.data(), floats.size() * sizeof(F32)) == 0);
    }
};

Shown Show(const CAudioBuffer& b)
{
    return {b.GetCount(), b.GetStart(), b.GetStorageSize(), b.GetRate(),
            std::vector<F32>(b.Data(), b.Data() + b.GetStorageSize())};
}

// One streamer of each form over the same image, driven by the same random steps.
// Returns how many cases loaded and buffered sound.
template <class New, class Old>
U32 Compare(Rng& rng, U32 codec, U32 cases)
{
    U32 played = 0;
    for (U32 n = 0; n < cases; ++n) {
        SCOPED_TRACE(testing::Message() << "codec " << codec << ", case " << n);
        const audioenc::Bytes bytes = Image(rng, codec);
        CFileIO newImage, oldImage;
        newImage.SetBytes(bytes);
        oldImage.SetBytes(bytes);
        Sx<CAudioBuffer> newBuffer(SITE_NEW CAudioBuffer()), oldBuffer(SITE_NEW CAudioBuffer());
        New fresh;
        Old old;
        const U32 length = 1 + Pick(rng, 40000);
        const U32 loopStart = Pick(rng, length), loopEnd = Pick(rng, 4) == 0 ? 0 : Pick(rng, length + 1);
        const U32 crossfade = Pick(rng, 3) == 0 ? 0 : Pick(rng, 5000);
        const BIT whole = Pick(rng, 3) == 0, once = Pick(rng, 2) == 0;
        const INT loaded = fresh.Load("", &newImage, newBuffer, loopStart, loopEnd, crossfade, whole, once);
        EXPECT_EQ(loaded, old.Load("", &oldImage, oldBuffer, loopStart, loopEnd, crossfade, whole, once));
        BIT sounded = false;
        for (U32 step = 0; step < 12; ++step) {
            const U32 what = Pick(rng, 10);
            if (what < 7) {
                const F64 seconds = whole ? 0.0 : F64(Pick(rng, 400)) / 1000;
                EXPECT_EQ(fresh.Buff(seconds), old.Buff(seconds)) << "step " << step;
                sounded = sounded || newBuffer->GetCount() > 0;
                const U32 taken = Pick(rng, newBuffer->GetCount() + 1);
                newBuffer->Consume(taken);
                oldBuffer->Consume(taken);
            } else if (what < 9 || !whole) {
                fresh.Reset();
                old.Reset();
            } else {
                const U32 rate = 8000 + Pick(rng, 40000);
                fresh.Convert(rate);
                old.Convert(rate);
            }
            EXPECT_EQ(fresh.IsFinished(), old.IsFinished()) << "step " << step;
            EXPECT_EQ(fresh.GetRate(), old.GetRate()) << "step " << step;
            if (!(Show(*newBuffer) == Show(*oldBuffer)))
                return ADD_FAILURE() << "the buffers differ after step " << step, played;
        }
        played += loaded == 0 && sounded;
    }
    return played;
}

TEST(StreamScratch, StreamersGiveWhatTheirOldFormsGaveOnRandomImages)
{
    CErrorLog::SetModes(false, 0);
    Rng rng(83);
    // Most cases play: the images are damaged only now and then (an Ogg image mostly in its headers).
    EXPECT_GT((Compare<CAudioStreamWAV, oldstream::wav::CAudioStreamWAV>(rng, 0, 150)), 75u);
    EXPECT_GT((Compare<CAudioStreamFLAC, oldstream::flac::CAudioStreamFLAC>(rng, 1, 120)), 60u);
    EXPECT_GT((Compare<CAudioStreamOGG, oldstream::ogg::CAudioStreamOGG>(rng, 2, 60)), 20u);
}
} // namespace
