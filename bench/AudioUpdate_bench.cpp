// The per-tick audio pipeline. BM_UpdateMusic: CAudio::Update for 2 music tracks of 4 dynamics
// each, streamed from 44.1 kHz WAV files and converted to 48 kHz, against the 1/60 s of a logic
// tick (target: at most 1% of it). The sink plays one wave buffer per tick, as a sound card
// would, so every update produces one tick of audio. mallocs_per_tick counts the program's heap
// allocations per update (target: only the two short lists of the mix). bench/README.md holds a
// run's table.
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/Audio/CAudioOutput.h"
#include "Platform/PlatWaveOut.h"
#include "_DataClasses/DAudioGroup.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" void* __real_malloc(std::size_t size);
namespace
{
std::size_t Mallocs = 0;
}
extern "C" void* __wrap_malloc(std::size_t size)
{
    ++Mallocs;
    return __real_malloc(size);
}

namespace
{
constexpr F64 TickSeconds = 1.0 / 60;

// Queues buffers and completes them when told: one per tick.
class PacedSink final : public PlatWaveDevice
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
        h.flags.store(PlatWave::Prepared | PlatWave::Queued);
        queued_.push_back(&h);
        return PlatWave::Ok;
    }
    void Reset() override
    {
        while (!queued_.empty())
            Complete();
    }
    void Close() override { Reset(); }
    void Complete()
    {
        if (queued_.empty())
            return;
        queued_.front()->flags.store(PlatWave::Prepared | PlatWave::Done);
        queued_.pop_front();
        done_(context_);
    }

private:
    std::deque<PlatWaveHeader*> queued_;
    PlatWaveDoneCallback done_ = nullptr;
    void* context_ = nullptr;
};

PacedSink* Sink = nullptr;
Sx<DAudioGroup> Prepared;

class PreparedGroupHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(Prepared.Get()); }
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

Sx<IQuilmFileHandler> PreparedHandler(U32) { return Sx<IQuilmFileHandler>(SITE_NEW PreparedGroupHandler()); }

void Le(std::ofstream& out, U32 v, int n)
{
    for (int i = 0; i < n; ++i)
        out.put(char(v >> (8 * i)));
}

// A 16-bit stereo sine WAV at 44100 Hz.
std::string WriteSine(const std::string& path, F64 hz, U32 seconds)
{
    const U32 frames = 44100 * seconds;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    Le(out, 36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    Le(out, 16, 4), Le(out, 1, 2), Le(out, 2, 2), Le(out, 44100, 4), Le(out, 44100 * 4, 4), Le(out, 4, 2), Le(out, 16, 2);
    out.write("data", 4);
    Le(out, frames * 4, 4);
    for (U32 f = 0; f < frames; ++f) {
        const U32 s = U32(S32(std::lround(8000 * std::sin(2 * M_PI * hz * f / 44100)))) & 0xFFFF;
        Le(out, s, 2), Le(out, s, 2);
    }
    return path;
}

Sx<DAudioTrack> MusicTrack(const std::vector<std::string>& files)
{
    Sx<DAudioTrack> t(SITE_NEW DAudioTrack());
    for (const std::string& path : files) {
        Sx<DAudioFile> f(SITE_NEW DAudioFile());
        f->SetFlags(AudioFileMusic | AudioFileLoop);
        f->SetFormat(AudioFormatWav);
        f->SetSampleRate(48000);
        f->SetLoopEnd(AudioNoLoopEnd);
        f->SetFileName(path);
        Sx<DAudioDynamic> d(SITE_NEW DAudioDynamic());
        d->SetFile(f);
        t->AddDynamic(d);
    }
    return t;
}

void BM_UpdateMusic(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quilm-bench-audio";
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(WriteSine((folder / ("d" + std::to_string(i) + ".wav")).string(), 220.0 * (i + 1), 20));
    Prepared = SITE_NEW DAudioGroup();
    Prepared->AddTrack(MusicTrack(files));
    Prepared->AddTrack(MusicTrack(files));
    CGameDataMaster::Init();
    CGameDataMaster::SetHandlerSource(PreparedHandler);
    const QGEID group = CGameDataMaster::Make("bench.qms", 5, 0, 0, LUCID{});

    auto sink = std::make_unique<PacedSink>();
    Sink = sink.get();
    CAudioOutput::UseDevice_(std::move(sink));
    CAudio::Init();
    if (!CAudio::IsAvailable() || group == NoQGEID) {
        state.SkipWithError("no audio");
        return;
    }
    for (U32 t = 0; t < 2; ++t) {
        const MUSIC m = CAudio::Music_Load(group, t);
        CAudio::Music_Play(m, 0x5);
    }
    for (int i = 0; i < 120; ++i) { // steady state
        Sink->Complete();
        CAudio::Update();
    }
    const std::size_t before = Mallocs;
    for (auto _ : state) {
        Sink->Complete();
        CAudio::Update();
    }
    const F64 perTick = F64(Mallocs - before) / F64(state.iterations());
    state.counters["mallocs_per_tick"] = perTick;
    state.counters["tick_fraction"] =
        benchmark::Counter(F64(state.iterations()) * TickSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CAudio::Exit();
    CGameDataMaster::SetHandlerSource(nullptr);
    CGameDataMaster::Exit();
    Prepared.Release();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_UpdateMusic)->Unit(benchmark::kMicrosecond);
} // namespace
