// The plug-in stream layer's read: `QapRead` takes 1024 stereo frames out of a capture slot's
// ring through `qap_read` (the lock, the format, the copy, the ring's bookkeeping), beside
// `PeerRingCopy`, a locked copy of as many floats out of a ring of the same size in at most two
// blocks (up to the ring's end, then from its start), its ring refilled from the same
// block as the capture's is.
// Target: at least 0.9 x the peer's frames per second. bench/README.md holds a run's table.
#include "_InstanceClasses/AudioHandlers/VeskAudio/qap_dispatch.h"
#include "_InstanceClasses/AudioHandlers/libqap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace
{
constexpr INT Frames = 1024;
constexpr U32 ReadsPerFill = CPluginOutputCapture::RingSamples / (2 * Frames);

void Report(benchmark::State& state)
{
    state.counters["frames/s"] = benchmark::Counter(F64(state.iterations() * Frames), benchmark::Counter::kIsRate);
}

void QapRead(benchmark::State& state)
{
    SetUpCaptureSlots();
    qap_stream stream;
    stream.capture = GetCaptureSlot(0);
    stream.capture->Open(44100, 2, 16, 0, 0);
    const std::vector<U08> block(2 * CPluginOutputCapture::RingSamples, 7);
    std::vector<F32> out(262144);
    U32 reads = ReadsPerFill;
    for (auto _ : state) {
        if (reads == ReadsPerFill) {
            state.PauseTiming();
            stream.capture->Clear();
            (void)stream.capture->Write(block.data(), INT(block.size()));
            reads = 0;
            state.ResumeTiming();
        }
        INT frames = Frames, rate = 0, channels = 0;
        (void)qap_read(stream, out.data(), frames, rate, channels);
        benchmark::DoNotOptimize(out.data());
        ++reads;
    }
    ReleaseCaptureSlots();
    Report(state);
}

void PeerRingCopy(benchmark::State& state)
{
    std::mutex lock;
    const std::vector<U08> block(2 * CPluginOutputCapture::RingSamples, 7);
    std::vector<F32> ring(CPluginOutputCapture::RingSamples, 0.25f);
    std::vector<F32> out(262144);
    U32 readIndex = 0, count = 0;
    U32 reads = ReadsPerFill;
    for (auto _ : state) {
        if (reads == ReadsPerFill) {
            state.PauseTiming();
            // The ring lives as the capture's does: freed when emptied, made anew and filled from
            // the same 16-bit block, so both copies start from the same lines in the caches.
            std::vector<F32>().swap(ring);
            ring.assign(CPluginOutputCapture::RingSamples, 0.0f);
            for (U32 k = 0; k < CPluginOutputCapture::RingSamples; ++k) {
                const std::int16_t sample = std::int16_t(U32(block[2 * k]) | U32(block[2 * k + 1]) << 8);
                ring[k] = F32(F64(sample) / 32767.0);
            }
            count = CPluginOutputCapture::RingSamples;
            readIndex = 0;
            reads = 0;
            state.ResumeTiming();
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            const U32 n = std::min<U32>(2 * Frames, count);
            const U32 first = std::min(n, CPluginOutputCapture::RingSamples - readIndex);
            std::copy_n(ring.data() + readIndex, first, out.data());
            std::copy_n(ring.data(), n - first, out.data() + first);
            readIndex = (readIndex + n) % CPluginOutputCapture::RingSamples;
            count -= n;
        }
        benchmark::DoNotOptimize(out.data());
        ++reads;
    }
    Report(state);
}
} // namespace

BENCHMARK(QapRead);
BENCHMARK(PeerRingCopy);
