/*
 * Checks a WAV image held in a CFileIO buffer and decodes its samples to floats. wav_open must
 * have returned 0 before any read or seek, as both compute with the channel count and width it
 * stores. The file's read position is the only cursor: reads advance it, seeks and resets move it,
 * and closing puts it back to 0.
 */
#include "_InstanceClasses/AudioHandlers/WavReader.h"

#include "_InstanceClasses/Audio/SampleLoops.h"
#include "_InstanceClasses/AudioHandlers/StreamState.h"

#include <algorithm>
#include <cstring>

namespace
{
U32 Le(const std::vector<U08>& b, U32 at, U32 n)
{
    U32 v = 0;
    for (U32 i = 0; i < n; ++i)
        v |= U32(b[at + i]) << (8 * i);
    return v;
}

BIT HasTag(const std::vector<U08>& b, U32 at, const char* tag) { return std::memcmp(b.data() + at, tag, 4) == 0; }

// Sample i of the run at `in`, as a signed integer of its width.
template <U32 Bytes>
S64 SampleAt(const U08* in)
{
    // Eight-bit samples are unsigned around 128, so byte 0 gives -128; wider ones are two's
    // complement.
    if constexpr (Bytes == 1)
        return S64(in[0]) - 128;
    else {
        U32 v = 0;
        for (U32 i = 0; i < Bytes; ++i)
            v |= U32(in[i]) << (8 * i);
        // Moves the sign bit up to bit 31 and back down, filling the upper bits: for 3 bytes the
        // shift is 8, and 0xFFFFFF becomes -1.
        const U32 shift = 32 - 8 * Bytes;
        return S64(S32(v << shift) >> shift);
    }
}

template <U32 Bytes>
void Decode(const U08* in, float* out, U32 n)
{
    for (U32 i = 0; i < n; ++i)
        out[i] = PcmToFloat(S32(SampleAt<Bytes>(in + U64(i) * Bytes)), 8 * Bytes);
}
} // namespace

INT wav_open(WavReader& r)
{
    CFileIO& io = *r.file;
    io.SetReadPos(0);
    const std::vector<U08>& b = io.GetBuffer();
    if (b.size() < WavHeaderSize)
        return 1;
    if (!HasTag(b, 0, "RIFF") || !HasTag(b, 8, "WAVE") || !HasTag(b, 12, "fmt ") || !HasTag(b, 36, "data"))
        return 2;
    if (Le(b, 20, 2) != 1)
        return 3;
    r.channels = Le(b, 22, 2);
    r.rate = Le(b, 24, 4);
    const U32 bits = Le(b, 34, 2);
    r.bitsPerSample = (bits + 7) / 8 * 8;
    // The raw width is tested against 8, because 1 to 7 bits have already been rounded up to 8.
    if (r.channels == 0 || r.channels > 2 || bits < 8 || r.bitsPerSample > 32 || r.rate == 0 || r.rate > WavMaxRate)
        return 4;
    io.SetReadPos(WavHeaderSize);
    return 0;
}

INT wav_read(WavReader& r, std::vector<float>& out, S32& frames)
{
    CFileIO& io = *r.file;
    const U32 width = r.bitsPerSample / 8;
    const U64 size = io.Size();
    const U64 at = io.GetReadPos();
    const U64 want = U64(std::max<S32>(frames, 0)) * r.channels;
    // A seek can leave the cursor past the end; the test keeps the unsigned subtraction from
    // wrapping.
    const U64 available = at < size ? (size - at) / width : 0;
    // Counts samples, not frames: with 6 bytes left of 16-bit stereo, up to 3 samples are decoded
    // and one frame is reported.
    const U32 n = U32(std::min({want, available, U64(out.size())}));
    const U08* in = io.GetBuffer().data() + at;
    switch (width) {
    case 1: Decode<1>(in, out.data(), n); break;
    case 2: Pcm16Samples(out.data(), in, n, 32767.0f); break;
    case 3: Decode<3>(in, out.data(), n); break;
    default: Decode<4>(in, out.data(), n); break;
    }
    io.SetReadPos(U32(at + U64(n) * width));
    frames = S32(n / r.channels);
    return 0;
}

INT wav_seek(WavReader& r, U32 frame)
{
    const U64 at = WavHeaderSize + U64(frame) * r.channels * (r.bitsPerSample / 8);
    // A position past what 32 bits address lies past every image: nothing is read there.
    r.file->SetReadPos(U32(std::min<U64>(at, 0xFFFFFFFFu)));
    return 0;
}

INT wav_reset(WavReader& r)
{
    r.file->SetReadPos(WavHeaderSize);
    return 0;
}

INT wav_close(WavReader& r)
{
    r.file->SetReadPos(0);
    return 0;
}
