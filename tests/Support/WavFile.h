#pragma once
// WAV images for the audio tests, fuzz seeds and benchmarks: the canonical 44-byte header and
// little-endian samples, written byte by byte from the format's table.

#include "Main/Types/QTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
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
// A WAV file as a recording device wrote it: the format and its 16-bit samples, interleaved; no
// samples for another sample size or a file that is not RIFF.
struct SRead
{
    SHeader header;
    std::vector<std::int16_t> samples;
};

inline SRead Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SRead w;
    const auto le = [&](std::size_t at, U32 n) {
        U32 v = 0;
        for (U32 i = 0; i < n; ++i)
            v |= U32(U08(bytes[at + i])) << (8 * i);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return w;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const U64 size = le(at + 4, 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            w.header.format = le(at + 8, 2);
            w.header.channels = le(at + 10, 2);
            w.header.rate = le(at + 12, 4);
            w.header.bits = le(at + 22, 2);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            if (w.header.bits != 16)
                return w;
            const std::size_t n = std::size_t(std::min<U64>(size, bytes.size() - at - 8) / 2);
            w.samples.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                w.samples[i] = std::int16_t(le(at + 8 + 2 * i, 2));
            return w;
        }
        at += std::size_t(8 + size + (size & 1));
    }
    return w;
}
} // namespace wavfile
