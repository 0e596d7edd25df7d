#pragma once
// Signals and measurements shared by the audio suites: ramps whose samples encode their frame,
// sines, and a frequency estimate from zero crossings.

#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include <cmath>
#include <vector>

namespace AudioTest
{
inline Sx<CAudioBuffer> Ring(U32 rate, U32 floats = 65536)
{
    Sx<CAudioBuffer> b(SITE_NEW CAudioBuffer());
    b->Setup(rate, floats, false);
    return b;
}

// Frame f of a ramp: left f / 2^20, right -f / 2^20 (exact in single precision below 2^24).
inline F32 RampL(S64 f) { return F32(f) / 1048576.0f; }
inline F32 RampR(S64 f) { return -F32(f) / 1048576.0f; }
inline std::vector<F32> Ramp(S64 first, S64 frames)
{
    std::vector<F32> v(2 * frames);
    for (S64 i = 0; i < frames; ++i)
        v[2 * i] = RampL(first + i), v[2 * i + 1] = RampR(first + i);
    return v;
}

inline std::vector<F32> Sine(F64 hz, U32 rate, S64 first, S64 frames, F64 level = 0.5)
{
    std::vector<F32> v(2 * frames);
    for (S64 i = 0; i < frames; ++i)
        v[2 * i] = v[2 * i + 1] = F32(level * std::sin(2.0 * M_PI * hz * F64(first + i) / rate));
    return v;
}

// Takes everything the buffer holds, in ring order, and empties it.
inline std::vector<F32> Drain(CAudioBuffer& b)
{
    std::vector<F32> v(b.GetCount());
    for (U32 i = 0; i < v.size(); ++i)
        v[i] = b.Data()[(U64(b.GetStart()) + i) % b.GetStorageSize()];
    b.Consume(b.GetCount());
    return v;
}

// Frequency of the left channel from its rising zero crossings, interpolated.
inline F64 Frequency(const std::vector<F32>& v, U32 rate, size_t skipFrames = 0)
{
    F64 firstAt = -1, lastAt = -1;
    S64 crossings = 0;
    for (size_t i = skipFrames + 1; i < v.size() / 2; ++i) {
        const F64 a = v[2 * (i - 1)], b = v[2 * i];
        if (a < 0 && b >= 0) {
            const F64 at = F64(i - 1) + a / (a - b);
            if (firstAt < 0)
                firstAt = at;
            else
                ++crossings;
            lastAt = at;
        }
    }
    return crossings > 0 ? crossings * rate / (lastAt - firstAt) : 0.0;
}

// Root mean square of the left channel.
inline F64 Level(const std::vector<F32>& v, size_t skipFrames = 0)
{
    F64 sum = 0;
    size_t n = 0;
    for (size_t i = skipFrames; i < v.size() / 2; ++i, ++n)
        sum += F64(v[2 * i]) * v[2 * i];
    return n ? std::sqrt(sum / n) : 0.0;
}
} // namespace AudioTest
