// Decoding throughput of the streamers, in source frames per second, each beside its peer on
// the same bytes:
// - `WavStreamed`: a 10 s, 48 kHz, 16-bit stereo WAV image streamed through CAudioStreamWAV a
//   tick ahead at a time (decode, loop bookkeeping, the buffer's append, the ring emptied as a
//   dynamic would). Peer `PeerWavLoop`: a plain loop turning the same 16-bit samples into floats.
//   Target: at least 0.5 x the peer's frames per second.
// bench/README.md holds a run's table.
#include "Support/WavFile.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"
#include "_InstanceClasses/AudioHandlers/CAudioStreamWAV.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr U32 Rate = 48000;
constexpr U32 Frames = 10 * Rate;

const std::vector<U08>& WavImage()
{
    static const std::vector<U08> image = [] {
        std::vector<S64> samples;
        samples.reserve(2 * Frames);
        for (U32 f = 0; f < Frames; ++f) {
            samples.push_back(S64(20000 * std::sin(f * 0.01)));
            samples.push_back(S64(20000 * std::cos(f * 0.013)));
        }
        return wavfile::Wav({Rate, 2, 16, 1}, samples);
    }();
    return image;
}

void Report(benchmark::State& state, U64 frames)
{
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
        frames += buffer->GetCount() / 2;
        benchmark::DoNotOptimize(buffer->Data());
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
    size_t at = 44;
    for (auto _ : state) {
        // A tick's worth, in the same 4096-frame steps.
        for (U32 done = 0; done < Rate / 60;) {
            if (at + 4 * 4096 > bytes.size())
                at = 44;
            for (U32 i = 0; i < 2 * 4096; ++i, at += 2)
                out[i] = F32(std::int16_t(bytes[at] | bytes[at + 1] << 8)) / 32767.0f;
            benchmark::DoNotOptimize(out.data());
            done += 4096;
            frames += 4096;
        }
    }
    Report(state, frames);
}
} // namespace

BENCHMARK(WavStreamed);
BENCHMARK(PeerWavLoop);
