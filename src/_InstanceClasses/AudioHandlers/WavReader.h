#pragma once
// The reader of uncompressed PCM WAV images: the canonical 44-byte header at fixed offsets,
// then every byte to the end of the image as interleaved samples. No chunk list is walked.

#include "Fwk/CFileIO.h"
#include "Main/Types/QTypes.h"

#include <vector>

constexpr U32 WavHeaderSize = 44;
constexpr U32 WavMaxRate = 192000;

struct WavReader
{
    CFileIO* file = nullptr;
    U32 rate = 0;
    U32 channels = 0;
    U32 bitsPerSample = 0;
};

// Checks the header and fills rate, channels and bits; the read cursor then stands at byte 44.
// 0 accepted; 1 shorter than 44 bytes; 2 a tag missing; 3 not integer PCM; 4 channels not 1 or 2,
// a sample width below 8 or above 32 bits, or a rate of 0 or above 192000. Widths that are not
// whole bytes are read in the next whole number of bytes (12-bit data as 16-bit samples).
INT wav_open(WavReader& reader);
// Reads up to `frames` frames at the read cursor into out[0 ...] (out must hold frames x
// channels floats) and sets `frames` to the whole frames read; a trailing partial frame's
// samples are consumed and dropped. Always 0.
INT wav_read(WavReader& reader, std::vector<float>& out, S32& frames);
INT wav_seek(WavReader& reader, U32 frame);
INT wav_reset(WavReader& reader);
INT wav_close(WavReader& reader);
