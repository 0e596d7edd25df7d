#pragma once
// WAV images for the audio tests, fuzz seeds and benchmarks: the canonical 44-byte header and
// little-endian samples, written byte by byte from the format's table.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

namespace wavfile
{
struct SHeader
{
    U32 rate = 8000;
    U32 channels = 2;
    U32 bits = 16;
    U32 format = 1;   // 1 integer PCM
};

inline void Le(std::vector<U08>& out, U64 v, U32 n)
{
    for (U32 i = 0; i < n; ++i)
        out.push_back(U08(v >> (8 * i)));
}

inline void Tag(std::vector<U08>& out, const char* tag)
{
    for (U32 i = 0; i < 4; ++i)
        out.push_back(U08(tag[i]));
}

// The header, then each sample in (bits + 7) / 8 bytes: an 8-bit sample is stored as its
// value plus 128, wider ones as two's complement.
inline std::vector<U08> Wav(const SHeader& h, const std::vector<S64>& samples)
{
    const U32 width = (h.bits + 7) / 8;
    std::vector<U08> out;
    Tag(out, "RIFF");
    Le(out, 36 + samples.size() * width, 4);
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    Le(out, 16, 4);
    Le(out, h.format, 2);
    Le(out, h.channels, 2);
    Le(out, h.rate, 4);
    Le(out, U64(h.rate) * h.channels * width, 4);
    Le(out, h.channels * width, 2);
    Le(out, h.bits, 2);
    Tag(out, "data");
    Le(out, samples.size() * width, 4);
    for (S64 s : samples)
        Le(out, width == 1 ? U64(s + 128) : U64(s), width);
    return out;
}

// A 16-bit ramp: frame f holds f on the left and -f on the right (mono: f).
inline std::vector<U08> Ramp(U32 frames, U32 rate = 8000, U32 channels = 2)
{
    std::vector<S64> samples;
    for (U32 f = 0; f < frames; ++f) {
        samples.push_back(S64(f));
        if (channels == 2)
            samples.push_back(-S64(f));
    }
    return Wav({rate, channels, 16, 1}, samples);
}
} // namespace wavfile
