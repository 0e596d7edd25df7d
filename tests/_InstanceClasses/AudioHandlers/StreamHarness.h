#pragma once
// A streamer of any codec over an image and a buffer, with the reads the streamer tests share.

#include "_InstanceClasses/Audio/AudioSignals.h"
#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

template <class Streamer>
struct StreamHarness
{
    explicit StreamHarness(const std::vector<U08>& bytes) { image.SetBytes(bytes); }
    INT Load(U32 loopStart, U32 loopEnd, U32 crossfade, BIT whole, BIT once)
    {
        return streamer.Load("", &image, buffer, loopStart, loopEnd, crossfade, whole, once);
    }
    // The frames after `Buff(seconds)`; the ring is emptied.
    std::vector<F32> Take(F64 seconds)
    {
        EXPECT_EQ(streamer.Buff(seconds), 0);
        return AudioTest::Drain(*buffer);
    }
    // A whole buffer's sound, without the silence behind it.
    std::vector<F32> Whole() const { return {buffer->Data(), buffer->Data() + buffer->GetCount()}; }
    // The first `frames` streamed frames (both channels), a tick's worth at a time.
    std::vector<F32> Stream(size_t frames, F64 tick = 1.0 / 60)
    {
        std::vector<F32> out;
        for (U32 guard = 0; out.size() < 2 * frames && guard < 100000; ++guard) {
            const std::vector<F32> got = Take(tick);
            out.insert(out.end(), got.begin(), got.end());
            if (streamer.IsFinished() || got.empty())
                break;
        }
        out.resize(std::min(out.size(), 2 * frames));
        return out;
    }

    CFileIO image;
    Sx<CAudioBuffer> buffer{SITE_NEW CAudioBuffer()};
    Streamer streamer;
};

// The largest difference between two runs of samples of one length.
inline F64 MaxDifference(const std::vector<F32>& a, const std::vector<F32>& b)
{
    EXPECT_EQ(a.size(), b.size());
    F64 most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, F64(std::abs(a[i] - b[i])));
    return most;
}

// What a loop from `loopEnd` back to `loopStart` with a crossfade of `fade` frames makes of a
// reference decode, for the first `frames` frames: the frames before the loop end fade into
// those before the loop start.
inline std::vector<F32> Looped(const std::vector<F32>& ref, size_t loopStart, size_t loopEnd, size_t fade, size_t frames)
{
    std::vector<F32> out;
    for (size_t i = 0, p = 0; i < frames; ++i) {
        for (size_t c = 0; c < 2; ++c) {
            F64 v = ref[2 * p + c];
            if (fade > 0 && p + fade >= loopEnd) {
                const F64 f = F64(p + fade - loopEnd) / F64(fade);
                v = F32(v * (1 - f) + ref[2 * (p + fade - loopEnd + loopStart - fade) + c] * f);
            }
            out.push_back(F32(v));
        }
        p = p + 1 >= loopEnd ? loopStart : p + 1;
    }
    return out;
}
