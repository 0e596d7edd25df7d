// Decoding throughput of the streamers, in source frames per second, each beside its peer on
// the same bytes:
// - `WavStreamed`: a 10 s, 48 kHz, 16-bit stereo WAV image streamed through CAudioStreamWAV a
//   tick ahead at a time (decode, loop bookkeeping, the buffer's append, the ring emptied as a
//   dynamic would). Peer `PeerWavLoop`: a plain loop turning the same 16-bit samples into floats.
//   Target: at least 0.5 x the peer's frames per second.
// - `OggStreamed`, `Mp3Streamed`, `FlacStreamed`: 10 s of 44.1 kHz stereo encoded by the test
//   fixtures' encoders, streamed the same way. Peers: the library's own loop over the same bytes
//   in memory (`ov_read_float`; `mpg123_read` with the 16-bit samples turned into floats;
//   `FLAC__stream_decoder_process_until_end_of_stream` with each frame turned into interleaved
//   floats), one pass through the file per iteration. Target: at least 0.9 x. Each streamed
//   run's library_fraction is the part of its time spent inside the decoder library's calls
//   (reads, opens, seeks and closes; FLAC is left out, its decoder calls back into the streamer).
// bench/README.md holds a run's table.
#include "Support/AudioEncoders.h"
#include "Support/WavFile.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamFLAC.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamMP3.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamOGG.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamWAV.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A running total that is not reset between benchmarks, so a reader takes the difference of two
// readings, as StreamedPasses does.
std::int64_t LibraryNanoseconds = 0; // inside the wrapped decoder calls

// The real call, timed.
template <class F>
auto Timed(F&& call)
{
    const auto start = std::chrono::steady_clock::now();
    // The result is held in a variable so that the second clock reading falls after the call has
    // returned. A call that returns void would not compile here.
    auto result = call();
    LibraryNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return result;
}
} // namespace

extern "C" {
// These names follow the linker's --wrap convention: a call to ov_read_float lands in
// __wrap_ov_read_float, and __real_ov_read_float reaches the library's own function. extern "C"
// keeps the names unmangled, without which the linker could not pair them.
long __real_ov_read_float(OggVorbis_File* vf, float*** pcm, int samples, int* link);
int __real_ov_open_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks);
int __real_ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos);
int __real_ov_clear(OggVorbis_File* vf);
int __real_mpg123_read(mpg123_handle* h, void* out, size_t size, size_t* done);
off_t __real_mpg123_seek(mpg123_handle* h, off_t offset, int whence);
int __real_mpg123_open_handle(mpg123_handle* h, void* handle);
int __real_mpg123_close(mpg123_handle* h);

// The linker matches wrappers by name alone, so a signature that differs from the library's would
// still link and pass wrong arguments. Keep each wrapper in step with the library's header.
long __wrap_ov_read_float(OggVorbis_File* vf, float*** pcm, int samples, int* link)
{
    return Timed([&] { return __real_ov_read_float(vf, pcm, samples, link); });
}
int __wrap_ov_open_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks)
{
    return Timed([&] { return __real_ov_open_callbacks(source, vf, initial, ibytes, callbacks); });
}
int __wrap_ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos) { return Timed([&] { return __real_ov_pcm_seek(vf, pos); }); }
int __wrap_ov_clear(OggVorbis_File* vf) { return Timed([&] { return __real_ov_clear(vf); }); }
int __wrap_mpg123_read(mpg123_handle* h, void* out, size_t size, size_t* done)
{
    return Timed([&] { return __real_mpg123_read(h, out, size, done); });
}
off_t __wrap_mpg123_seek(mpg123_handle* h, off_t offset, int whence)
{
    return Timed([&] { return __real_mpg123_seek(h, offset, whence); });
}
int __wrap_mpg123_open_handle(mpg123_handle* h, void* handle)
{
    return Timed([&] { return __real_mpg123_open_handle(h, handle); });
}
int __wrap_mpg123_close(mpg123_handle* h) { return Timed([&] { return __real_mpg123_close(h); }); }
}

namespace
{
constexpr U32 Rate = 48000;
constexpr U32 Frames = 10 * Rate;

const std::vector<U08>& WavImage()
{
    // Built on the first call and kept. Both WAV benchmarks ask for it before their timed loops,
    // so the synthesis is not measured and both read the same bytes.
    static const std::vector<U08> image = [] {
        std::vector<S64> samples;
        samples.reserve(2 * Frames);
        for (U32 f = 0; f < Frames; ++f) {
            // Left then right, interleaved. The peak of 20000 stays inside the 16-bit range of
            // 32767.
            samples.push_back(S64(20000 * std::sin(f * 0.01)));
            samples.push_back(S64(20000 * std::cos(f * 0.013)));
        }
        return wavfile::Wav({Rate, 2, 16, 1}, samples);
    }();
    return image;
}

void Report(benchmark::State& state, U64 frames)
{
    // Takes the total over the whole run, not the frames of one iteration; kIsRate divides it by
    // the run's measured time.
    state.counters["frames/s"] = benchmark::Counter(F64(frames), benchmark::Counter::kIsRate);
}

// Streams one tick at a time and empties the ring after each, looping at the end of the data.
template <class Streamer>
void Streamed(benchmark::State& state, const std::vector<U08>& bytes)
{
    CFileIO image;
    image.SetBytes(bytes);
    Sx<CAudioBuffer> buffer(SITE_NEW CAudioBuffer());
    Streamer streamer;
    if (streamer.Load("", &image, buffer, 0, 0, 0, false, false) != 0) {
        state.SkipWithError("load failed");
        return;
    }
    U64 frames = 0;
    for (auto _ : state) {
        if (streamer.Buff(1.0 / 60) != 0) {
            state.SkipWithError("decode failed");
            return;
        }
        // GetCount counts floats, two to a stereo frame. Counting what arrived, rather than the
        // 800 frames of a 1/60 s tick at 48 kHz, keeps the rate right when a call appends more
        // than it was asked for.
        frames += buffer->GetCount() / 2;
        benchmark::DoNotOptimize(buffer->Data());
        // Emptying the ring also keeps the count honest: samples left behind would be counted
        // again after the next call.
        buffer->Consume(buffer->GetCount());
    }
    Report(state, frames);
}

void WavStreamed(benchmark::State& state) { Streamed<CAudioStreamWAV>(state, WavImage()); }

void PeerWavLoop(benchmark::State& state)
{
    const std::vector<U08>& bytes = WavImage();
    std::vector<F32> out(2 * 4096);
    U64 frames = 0;
    // The samples start behind a plain WAV header: 12 bytes of RIFF, 24 of format chunk and 8 of
    // data chunk header make 44.
    size_t at = 44;
    for (auto _ : state) {
        // A tick's worth, in the same 4096-frame steps.
        for (U32 done = 0; done < Rate / 60;) {
            // Goes back to the first sample when a whole block no longer fits, so the loop below
            // needs no bounds check. Of the 480000 frames, 117 blocks cover 479232 and the last
            // 768 are passed over.
            if (at + 4 * 4096 > bytes.size())
                at = 44;
            // Two little-endian bytes make a sample, and the cast to 16 bits brings back the sign:
            // E0 B1 gives 0xB1E0, 45536, which becomes -20000.
            for (U32 i = 0; i < 2 * 4096; ++i, at += 2)
                out[i] = F32(std::int16_t(bytes[at] | bytes[at + 1] << 8)) / 32767.0f;
            benchmark::DoNotOptimize(out.data());
            done += 4096;
            frames += 4096;
        }
    }
    Report(state, frames);
}
constexpr U32 CodecRate = 44100;
constexpr U32 CodecFrames = 10 * CodecRate;

std::vector<S32> CodecPcm()
{
    std::vector<S32> v;
    for (U32 f = 0; f < CodecFrames; ++f) {
        // The two sines peak together at no more than 18000 on the left and 17000 on the right, so
        // the sum cannot clip at 16 bits.
        v.push_back(S32(12000 * std::sin(f * 0.031) + 6000 * std::sin(f * 0.17)));
        v.push_back(S32(12000 * std::cos(f * 0.023) + 5000 * std::sin(f * 0.29)));
    }
    return v;
}

const std::vector<U08>& OggImage()
{
    static const std::vector<U08> image = [] {
        std::vector<F32> floats;
        // The Vorbis encoder is given floats, so the 16-bit values are scaled into -1 to 1: a peak
        // of 18000 becomes about 0.55.
        for (S32 v : CodecPcm())
            floats.push_back(F32(v) / 32768.0f);
        return audioenc::Ogg(floats, 2, CodecRate);
    }();
    return image;
}
const std::vector<U08>& Mp3Image()
{
    static const std::vector<U08> image = audioenc::Mp3(CodecPcm(), 2, CodecRate);
    return image;
}
const std::vector<U08>& FlacImage()
{
    static const std::vector<U08> image = audioenc::Flac(CodecPcm(), 2, 16, CodecRate);
    return image;
}

// One pass through the file a tick at a time (the stream loops at its end).
template <class Streamer>
void StreamedPasses(benchmark::State& state, const std::vector<U08>& bytes)
{
    // Needed by the MP3 streamer alone, but the template does not tell its streamers apart. It
    // runs before the streamer exists.
    mpg123_init();
    if (bytes.empty()) {
        state.SkipWithError("no fixture (sox missing?)");
        return;
    }
    CFileIO image;
    image.SetBytes(bytes);
    Sx<CAudioBuffer> buffer(SITE_NEW CAudioBuffer());
    Streamer streamer;
    if (streamer.Load("", &image, buffer, 0, 0, 0, false, false) != 0) {
        state.SkipWithError("load failed");
        return;
    }
    U64 frames = 0;
    // Read after Load, together with the clock, so the first opening of the file counts in neither
    // the library's time nor the whole.
    const std::int64_t before = LibraryNanoseconds;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A pass ends once 441000 frames have come out, 600 ticks of 735. The stream is not
        // rewound, so the next iteration goes on from where this one stopped.
        for (U64 pass = 0; pass < CodecFrames;) {
            (void)streamer.Buff(1.0 / 60);
            pass += buffer->GetCount() / 2;
            benchmark::DoNotOptimize(buffer->Data());
            buffer->Consume(buffer->GetCount());
        }
        // Credits the nominal length of the file; frames the last call delivered beyond it are
        // left out.
        frames += CodecFrames;
    }
    const F64 whole = F64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    Report(state, frames);
    // With 3 ms inside the library out of 12 ms for the loop this gives 0.25.
    state.counters["library_fraction"] = whole > 0 ? F64(LibraryNanoseconds - before) / whole : 0.0;
}

void OggStreamed(benchmark::State& state) { StreamedPasses<CAudioStreamOGG>(state, OggImage()); }
void Mp3Streamed(benchmark::State& state) { StreamedPasses<CAudioStreamMP3>(state, Mp3Image()); }
// None of the FLAC calls is wrapped, so library_fraction comes out as 0 here and says nothing
// about the decoder's share.
void FlacStreamed(benchmark::State& state) { StreamedPasses<CAudioStreamFLAC>(state, FlacImage()); }

void PeerOggLoop(benchmark::State& state)
{
    const std::vector<U08>& bytes = OggImage();
    U64 frames = 0;
    for (auto _ : state) {
        // The cast only satisfies fmemopen's signature: the stream is opened for reading, so the
        // shared image is not written.
        FILE* memory = fmemopen(const_cast<U08*>(bytes.data()), bytes.size(), "rb");
        OggVorbis_File vf;
        if (ov_open_callbacks(memory, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        float** pcm;
        int link;
        // Returns frames per channel, 0 at the end and a negative code on an error, and either of
        // the last two ends the pass. pcm points into the decoder's own buffers, one array per
        // channel.
        for (long n; (n = ov_read_float(&vf, &pcm, 4096, &link)) > 0;) {
            frames += U64(n);
            benchmark::DoNotOptimize(pcm[0][0]);
        }
        // Closes the memory stream too, through the default callbacks, so an fclose here would
        // close it twice.
        ov_clear(&vf);
    }
    Report(state, frames);
}

void PeerMp3Loop(benchmark::State& state)
{
    mpg123_init();
    const std::vector<U08>& bytes = Mp3Image();
    if (bytes.empty()) {
        state.SkipWithError("no fixture (sox missing?)");
        return;
    }
    U64 frames = 0;
    std::vector<F32> out;
    for (auto _ : state) {
        // A new handle per iteration, so opening and set-up are part of the measured pass.
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_open_feed(handle);
        // The whole file is fed at once. When it is used up, mpg123_read asks for more data, and
        // that code ends the loop below.
        mpg123_feed(handle, bytes.data(), bytes.size());
        std::vector<U08> block(mpg123_outblock(handle));
        out.resize(block.size() / 2);
        for (;;) {
            size_t done = 0;
            const int r = mpg123_read(handle, block.data(), block.size(), &done);
            for (size_t i = 0; i < done / 2; ++i)
                out[i] = F32(std::int16_t(block[2 * i] | block[2 * i + 1] << 8)) / 32768.0f;
            benchmark::DoNotOptimize(out.data());
            // Four bytes make a 16-bit stereo frame: 4608 bytes are 1152 frames. Counted before
            // the result is examined, since the read that ends the loop may still deliver samples.
            frames += done / 4;
            // MPG123_NEW_FORMAT merely announces the stream's format, usually ahead of the first
            // samples; stopping on it would decode nothing.
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_delete(handle);
    }
    Report(state, frames);
}

// What the FLAC callbacks share, handed to them as the client pointer.
struct FlacPeer
{
    // Not owned: points at the static image, which outlives the decoder.
    const std::vector<U08>* bytes;
    size_t at = 0;
    // A FLAC block holds at most 65535 frames, so a stereo block fits without a check in
    // PeerWrite.
    std::vector<F32> out = std::vector<F32>(2 * 65536);
    U64 frames = 0;
};

FLAC__StreamDecoderReadStatus PeerRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    FlacPeer& peer = *static_cast<FlacPeer*>(client);
    // On entry *bytes is the room in the decoder's buffer, on return the number of bytes supplied.
    // The smaller of room and remainder keeps the copy inside both.
    const size_t n = std::min(*bytes, peer.bytes->size() - peer.at);
    std::memcpy(buffer, peer.bytes->data() + peer.at, n);
    peer.at += n;
    *bytes = n;
    // Zero bytes must be reported as the end of the stream, or the decoder would go on asking.
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus PeerWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* client)
{
    FlacPeer& peer = *static_cast<FlacPeer*>(client);
    // The decoder delivers one array per channel; this interleaves them. Reading buffer[1] relies
    // on the image being encoded in stereo.
    for (U32 k = 0; k < frame->header.blocksize; ++k) {
        peer.out[2 * k] = F32(buffer[0][k]) / 32767.0f;
        peer.out[2 * k + 1] = F32(buffer[1][k]) / 32767.0f;
    }
    benchmark::DoNotOptimize(peer.out.data());
    peer.frames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// The decoder refuses to initialise without an error callback, so an empty one is supplied.
void PeerError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void PeerFlacLoop(benchmark::State& state)
{
    FlacPeer peer{&FlacImage()};
    for (auto _ : state) {
        // The read position starts over for each pass, while peer.frames goes on growing for the
        // report.
        peer.at = 0;
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        // Has to come before the initialisation; the decoder does not accept the setting
        // afterwards.
        FLAC__stream_decoder_set_md5_checking(decoder, false);
        // The null callbacks are seek, tell, length, end-of-file and metadata, all optional for a
        // decode straight through from the start.
        FLAC__stream_decoder_init_stream(decoder, &PeerRead, nullptr, nullptr, nullptr, nullptr, &PeerWrite, nullptr,
                                         &PeerError, &peer);
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_delete(decoder);
    }
    Report(state, peer.frames);
}
} // namespace

BENCHMARK(WavStreamed);
BENCHMARK(PeerWavLoop);
// An iteration of the codec benchmarks covers the whole ten seconds, hence milliseconds; the WAV
// pair handles about a tick and keeps the default nanoseconds.
BENCHMARK(OggStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerOggLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(Mp3Streamed)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerMp3Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(FlacStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerFlacLoop)->Unit(benchmark::kMillisecond);
