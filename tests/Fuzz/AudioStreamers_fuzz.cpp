// libFuzzer target over the streamers: the first byte's low bits pick the codec, bit 6 the
// whole-file load (else the streamed one) and bit 7 whether the stream plays once; the next twelve
// give the loop start, loop end and crossfade (each below 8192 frames; the crossfade's top byte
// says which ticks keep what they decoded), and the rest is the encoded image (at most 16 KiB). A
// whole-file Load decodes up to its loop end; a streamed Load gets eight ticks of one decode step
// each and a Reset. Every input must end in decoded audio or the streamer's own failure, in
// bounded time. The whole sound is not resampled: a stored sound keeps 65536 floats of silence
// behind it, so every conversion takes milliseconds, and the conversion reads no outside input.
//
// A run's work is bounded by these sizes, not by the image: a few bytes of FLAC or MP3 can stand
// for minutes of sound, and a short loop asked for a twentieth of a second goes back to its start
// (a seek through the file) once for every loop length in it.

#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "Fwk/CErrorLog.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamFLAC.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamMP3.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamOGG.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamWAV.h"

#include "Support/AudioEncoders.h"

#include <mpg123.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr U32 MaxImageBytes = 1 << 14;
// Loop points and crossfades below this many frames: past the end of every short image and far
// beyond what a few ticks reach, and a crossfade store small enough to cost nothing per run.
constexpr U32 MaxLoopFrames = 1 << 13;
// Less than one frame at every rate: a tick asks for this much beyond what the ring holds, so Buff
// decodes until it has appended something (one decode step unless a step appends nothing:
// metadata, damage, a loop start past the data) or finds no room for another step.
constexpr F64 OneStep = 1e-9;
// Eight steps of 4096 frames reach the end of the ring, and eight kept fill it.
constexpr U32 StreamTicks = 8;

std::unique_ptr<IAudioStreamer> MakeStreamer(U32 codec)
{
    switch (codec) {
    case 1: return std::make_unique<CAudioStreamFLAC>();
    case 2: return std::make_unique<CAudioStreamOGG>();
    case 3: return std::make_unique<CAudioStreamMP3>();
    default: return std::make_unique<CAudioStreamWAV>();
    }
}

U32 Le32(const U08* at) { return U32(at[0]) | U32(at[1]) << 8 | U32(at[2]) << 16 | U32(at[3]) << 24; }

// The buffer of every Load, kept from run to run: set up afresh it is the buffer a new one would be
// (the converter it keeps is used by transfers only), and its storage is not allocated and paged
// in again on every run.
Sx<CAudioBuffer>& FreshBuffer()
{
    static auto* buffer = new Sx<CAudioBuffer>(SITE_NEW CAudioBuffer());
    (*buffer)->Setup(48000, 0, false);
    return *buffer;
}

// `keep` bit t: tick t leaves what it decoded in the ring.
void Run(U32 codec, BIT whole, BIT once, U32 loopStart, U32 loopEnd, U32 crossfade, U32 keep, CFileIO& image)
{
    Sx<CAudioBuffer>& buffer = FreshBuffer();
    std::unique_ptr<IAudioStreamer> streamer = MakeStreamer(codec);
    image.SetReadPos(0);
    if (whole) {
        // Without a loop end the whole stream would be decoded; one below 8192 frames stands in.
        if (loopEnd == 0 || loopStart > loopEnd)
            loopEnd = MaxLoopFrames - 1;
        if (streamer->Load("", &image, buffer, loopStart, loopEnd, crossfade, true, true) == 0)
            (void)streamer->Buff(0.0);
        return;
    }
    if (streamer->Load("", &image, buffer, loopStart, loopEnd, crossfade, false, once) != 0)
        return;
    for (U32 tick = 0; tick < StreamTicks; ++tick) {
        (void)streamer->Buff(buffer->GetSeconds() + OneStep);
        if ((keep >> tick & 1) == 0)
            buffer->Consume(buffer->GetCount());
        if (tick == 1)
            streamer->Reset();
    }
}

// Each image twice: streamed, and loaded whole; the loop runs from frame 16 to 64.
void WriteSeed(const std::filesystem::path& corpus, const std::string& name, U08 selector, const std::vector<U08>& image)
{
    for (const U08 whole : {0, 0x40}) {
        // Streamed, the last four ticks keep what they decode.
        std::vector<U08> seed = {U08(selector | whole), 0x10, 0, 0, 0, 0x40, 0, 0, 0, 8, 0, 0, U08(whole ? 0 : 0xF0)};
        seed.insert(seed.end(), image.begin(), image.end());
        std::ofstream(corpus / (whole ? name + "-whole" : name), std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}

std::vector<U08> Wav(U16 channels, U16 bits, U32 frames)
{
    std::vector<U08> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
                          U08(channels), 0, 0x40, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0, U08(bits), 0, 'd', 'a', 't', 'a',
                          0, 0, 0, 0};
    for (U32 i = 0; i < frames * channels * (bits / 8); ++i)
        b.push_back(U08(i * 37));
    return b;
}

// Short encoded files of every codec, made by the test fixtures' encoders.
void WriteSeeds(const std::filesystem::path& corpus)
{
    WriteSeed(corpus, "wav16", 0x00, Wav(2, 16, 200));
    WriteSeed(corpus, "wav8mono", 0x80, Wav(1, 8, 300));
    WriteSeed(corpus, "wav24", 0x00, Wav(2, 24, 90));
    std::vector<S32> pcm;
    std::vector<F32> floats;
    for (U32 i = 0; i < 2 * 3000; ++i) {
        pcm.push_back(S32(12000 * std::sin(i * 0.05)));
        floats.push_back(F32(0.4 * std::sin(i * 0.05)));
    }
    WriteSeed(corpus, "flac", 0x01, audioenc::Flac(pcm, 2, 16, 8000, 576));
    WriteSeed(corpus, "flacmono", 0x81, audioenc::Flac(pcm, 1, 24, 8000, 1152));
    WriteSeed(corpus, "ogg", 0x02, audioenc::Ogg(floats, 2, 8000));
    WriteSeed(corpus, "mp3", 0x03, audioenc::Mp3(pcm, 2, 8000));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A damaged file's report goes neither to the log nor to a message box (which, without a
    // display, is printed): one for nearly every run would be most of the run's work.
    CErrorLog::SetModes(false, 0);
    mpg123_init();
    const std::filesystem::path corpus = (*argv)[*argc - 1];
    if (std::filesystem::is_directory(corpus) && std::filesystem::is_empty(corpus))
        WriteSeeds(corpus);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const U08* data, std::size_t size)
{
    if (size < 13 || size - 13 > MaxImageBytes)
        return 0;
    CFileIO image;
    image.FromMemory(data + 13, U32(size - 13));
    Run(data[0] & 3, data[0] & 0x40, data[0] & 0x80, Le32(data + 1) % MaxLoopFrames, Le32(data + 5) % MaxLoopFrames,
        Le32(data + 9) % MaxLoopFrames, data[12], image);
    return 0;
}

// The counted handles keep one counter per object address for good, and the sanitizer's
// quarantine keeps freed addresses from coming back: each run would add counters, which makes
// the fuzzer look for a leak after every run. A small quarantine lets the addresses return
// (freed blocks are still caught while they wait in it).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
