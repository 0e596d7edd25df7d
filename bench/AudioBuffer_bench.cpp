// The audio buffer and the wave output's conversion.
// - BM_TransferConvert / BM_SrcProcessDirect: a converting Transfer of one tick 44100 -> 48000
//   (volume and pan applied) against src_process called directly on the same data. Target:
//   Transfer >= 0.9x the direct call's throughput.
// - BM_Feed / BM_FloatToShortDirect: CAudioOutput::Feed of 4 one-tick buffers into a sink that
//   completes at once, against src_float_to_short_array on the same samples, both staged through
//   a master ring. Target >= 0.9x.
// bench/README.md holds a run's table.
#include "Main/Engine/Audio/CAudioOutput.h"
#include "Platform/PlatWaveOut.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr U32 TickFrames = 735; // one tick at 44100 Hz

std::vector<F32> Sine(U32 frames, U32 rate)
{
    std::vector<F32> v(2 * frames);
    for (U32 i = 0; i < frames; ++i)
        v[2 * i] = v[2 * i + 1] = F32(0.5 * std::sin(2 * M_PI * 1000.0 * i / rate));
    return v;
}

Sx<CAudioBuffer> Ring(U32 rate)
{
    Sx<CAudioBuffer> b(SITE_NEW CAudioBuffer());
    b->Setup(rate, 65536, false);
    return b;
}

void BM_TransferConvert(benchmark::State& state)
{
    const std::vector<F32> tick = Sine(TickFrames, 44100);
    Sx<CAudioBuffer> src = Ring(44100), dst = Ring(48000);
    src->SetVolume(0.8);
    src->Pan(0.25);
    for (auto _ : state) {
        src->Push(tick.data(), U32(tick.size()), TickFrames, {}, 0, 0, 0, 0);
        src->Transfer(dst, -1);
        dst->Consume(dst->GetCount());
    }
    state.SetItemsProcessed(state.iterations() * TickFrames);
}
BENCHMARK(BM_TransferConvert);

void BM_SrcProcessDirect(benchmark::State& state)
{
    const std::vector<F32> tick = Sine(TickFrames, 44100);
    std::vector<F32> out(65536);
    int error = 0;
    SRC_STATE* converter = src_new(SRC_SINC_FASTEST, 2, &error);
    for (auto _ : state) {
        SRC_DATA data{};
        data.data_in = tick.data();
        data.input_frames = TickFrames;
        data.data_out = out.data();
        data.output_frames = 32768;
        data.src_ratio = 48000.0 / 44100.0;
        src_process(converter, &data);
        benchmark::DoNotOptimize(out.data());
    }
    src_delete(converter);
    state.SetItemsProcessed(state.iterations() * TickFrames);
}
BENCHMARK(BM_SrcProcessDirect);

// Completes every buffer as it is queued.
class InstantSink final : public PlatWaveDevice
{
public:
    U32 Query(U32) override { return PlatWave::Ok; }
    U32 Open(U32, PlatWaveDoneCallback done, void* context) override
    {
        done_ = done, context_ = context;
        return PlatWave::Ok;
    }
    U32 Prepare(PlatWaveHeader& h) override
    {
        h.flags.store(PlatWave::Prepared);
        return PlatWave::Ok;
    }
    U32 Unprepare(PlatWaveHeader& h) override
    {
        h.flags.store(0);
        return PlatWave::Ok;
    }
    U32 Write(PlatWaveHeader& h) override
    {
        h.flags.store(PlatWave::Prepared | PlatWave::Done);
        done_(context_);
        return PlatWave::Ok;
    }
    void Reset() override {}
    void Close() override {}

private:
    PlatWaveDoneCallback done_ = nullptr;
    void* context_ = nullptr;
};

void BM_Feed(benchmark::State& state)
{
    CAudioOutput::UseDevice_(std::make_unique<InstantSink>());
    if (CAudioOutput::Init()) {
        state.SkipWithError("no output");
        return;
    }
    const std::vector<F32> ticks = Sine(4 * 800, 48000);
    Sx<CAudioBuffer> master = Ring(48000);
    for (auto _ : state) {
        master->Push(ticks.data(), U32(ticks.size()), 4 * 800, {}, 0, 0, 0, 0);
        while (master->GetCount() > 0)
            CAudioOutput::Feed(master);
    }
    CAudioOutput::Close();
    state.SetItemsProcessed(state.iterations() * ticks.size());
}
BENCHMARK(BM_Feed);

void BM_FloatToShortDirect(benchmark::State& state)
{
    // The same staging as BM_Feed: the samples pass through a master ring first.
    const std::vector<F32> ticks = Sine(4 * 800, 48000);
    std::vector<std::int16_t> out(ticks.size());
    Sx<CAudioBuffer> master = Ring(48000);
    for (auto _ : state) {
        master->Push(ticks.data(), U32(ticks.size()), 4 * 800, {}, 0, 0, 0, 0);
        src_float_to_short_array(ticks.data(), out.data(), int(ticks.size()));
        master->Consume(master->GetCount());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * ticks.size());
}
BENCHMARK(BM_FloatToShortDirect);
} // namespace
