// The audio pipeline, against the time a game gives it.
// - BM_UpdateMusic: CAudio::Update for 2 music tracks of 4 dynamics each, streamed from 44.1 kHz
//   WAV files and converted to 48 kHz, against the 1/60 s of a logic tick (target: at most 1% of
//   it). The sink plays one wave buffer per tick, as a sound card would, so every update produces
//   one tick of audio. mallocs_per_tick counts the program's heap allocations per update
//   (target: only the two short lists of the mix); resampler_fraction is the part of a tick
//   spent inside libsamplerate's src_process alone, the bound of the update.
// - BM_UpdateMusicAndSfx: the same with 32 looping sound effects playing (target: at most 2%).
// - BM_SfxInit / BM_SfxDecodeDirect: CAudio::Sfx_Init of a group of 100 effects (0.5 s each at
//   44.1 kHz) against reading the same WAV files, converting their samples to floats and calling
//   src_simple to 48 kHz directly (target: Sfx_Init >= 0.9x the direct throughput);
//   BM_SfxDecodeDirectWithSilence converts the 65536 floats of silence every decoded sound
//   carries behind it as well, the work Sfx_Init does; Sfx_Init's resampler_fraction is the part
//   of its time spent inside libsamplerate's src_simple.
// bench/README.md holds a run's table.
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/Audio/CAudioOutput.h"
#include "Platform/PlatWaveOut.h"
#include "_DataClasses/DAudioGroup.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" void* __real_malloc(std::size_t size);
extern "C" int __real_src_process(SRC_STATE* state, SRC_DATA* data);
extern "C" int __real_src_simple(SRC_DATA* data, int converter, int channels);
namespace
{
std::size_t Mallocs = 0;
std::int64_t ResamplerNanoseconds = 0; // inside src_process and src_simple, over the calls
}
extern "C" void* __wrap_malloc(std::size_t size)
{
    ++Mallocs;
    return __real_malloc(size);
}
extern "C" int __wrap_src_process(SRC_STATE* state, SRC_DATA* data)
{
    const auto start = std::chrono::steady_clock::now();
    const int result = __real_src_process(state, data);
    ResamplerNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return result;
}
extern "C" int __wrap_src_simple(SRC_DATA* data, int converter, int channels)
{
    const auto start = std::chrono::steady_clock::now();
    const int result = __real_src_simple(data, converter, channels);
    ResamplerNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return result;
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
// The groups CGameDataMaster::Make hands out, by its argument.
std::vector<Sx<DAudioGroup>> Prepared;

class PreparedGroupHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Make(const Sx<CFileInfo>&, INT argument) override
    {
        return Sx<IGameData>(Prepared.at(size_t(argument)).Get());
    }
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

Sx<IQuilmFileHandler> PreparedHandler(U32) { return Sx<IQuilmFileHandler>(SITE_NEW PreparedGroupHandler()); }

void Le(std::ofstream& out, U32 v, int n)
{
    for (int i = 0; i < n; ++i)
        out.put(char(v >> (8 * i)));
}

// A 16-bit stereo sine WAV at 44100 Hz.
std::string WriteSine(const std::string& path, F64 hz, U32 frames)
{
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

Sx<DAudioTrack> MusicTrack(const std::vector<std::string>& files, U32 flags = AudioFileMusic | AudioFileLoop)
{
    Sx<DAudioTrack> t(SITE_NEW DAudioTrack());
    for (const std::string& path : files) {
        Sx<DAudioFile> f(SITE_NEW DAudioFile());
        f->SetFlags(flags);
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

std::filesystem::path Folder() { return std::filesystem::temp_directory_path() / "quilm-bench-audio"; }

// Audio on the paced sink with the prepared groups registered; the QGEID of each.
std::vector<QGEID> StartAudio()
{
    CFileInfoManager::Clear();
    CGameDataMaster::Init();
    CGameDataMaster::SetHandlerSource(PreparedHandler);
    std::vector<QGEID> ids;
    for (size_t i = 0; i < Prepared.size(); ++i) {
        LUCID id{};
        id.bytes[0] = U08(i + 1);
        ids.push_back(CGameDataMaster::Make("bench" + std::to_string(i) + (i ? ".qss" : ".qms"), i ? 6 : 5, 0, INT(i), id));
    }
    auto sink = std::make_unique<PacedSink>();
    Sink = sink.get();
    CAudioOutput::UseDevice_(std::move(sink));
    CAudio::Init();
    return ids;
}

void StopAudio()
{
    CAudio::Exit();
    CGameDataMaster::SetHandlerSource(nullptr);
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
    Prepared.clear();
    std::filesystem::remove_all(Folder());
}

void RunUpdates(benchmark::State& state, U32 effects)
{
    std::filesystem::create_directories(Folder());
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(WriteSine((Folder() / ("d" + std::to_string(i) + ".wav")).string(), 220.0 * (i + 1), 44100 * 20));
    Prepared = {SITE_NEW DAudioGroup(), SITE_NEW DAudioGroup()};
    Prepared[0]->AddTrack(MusicTrack(files));
    Prepared[0]->AddTrack(MusicTrack(files));
    for (U32 i = 0; i < 4; ++i)
        Prepared[1]->AddTrack(MusicTrack({files[i]}, AudioFileWhole | AudioFileLoop));
    const std::vector<QGEID> groups = StartAudio();
    if (!CAudio::IsAvailable() || groups[0] == NoQGEID || groups[1] == NoQGEID) {
        state.SkipWithError("no audio");
        StopAudio();
        return;
    }
    for (U32 t = 0; t < 2; ++t)
        CAudio::Music_Play(CAudio::Music_Load(groups[0], t), 0x5);
    if (effects > 0) {
        LUCID id{};
        id.bytes[0] = 2;
        CAudio::Sfx_Init(id);
    }
    for (U32 i = 0; i < effects; ++i)
        CAudio::Sfx_Play(groups[1], i % 4, 0, 0.5, 0.0, -1);
    for (int i = 0; i < 120; ++i) { // steady state
        Sink->Complete();
        CAudio::Update();
    }
    const std::size_t before = Mallocs;
    const std::int64_t resamplerBefore = ResamplerNanoseconds;
    for (auto _ : state) {
        Sink->Complete();
        CAudio::Update();
    }
    state.counters["mallocs_per_tick"] = F64(Mallocs - before) / F64(state.iterations());
    // The part of a tick spent inside libsamplerate's src_process alone: what bounds the update.
    state.counters["resampler_fraction"] =
        F64(ResamplerNanoseconds - resamplerBefore) * 1e-9 / (F64(state.iterations()) * TickSeconds);
    state.counters["tick_fraction"] =
        benchmark::Counter(F64(state.iterations()) * TickSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    StopAudio();
}

void BM_UpdateMusic(benchmark::State& state) { RunUpdates(state, 0); }
BENCHMARK(BM_UpdateMusic)->Unit(benchmark::kMicrosecond);

void BM_UpdateMusicAndSfx(benchmark::State& state) { RunUpdates(state, 32); }
BENCHMARK(BM_UpdateMusicAndSfx)->Unit(benchmark::kMicrosecond);

constexpr U32 Effects = 100;
constexpr U32 EffectFrames = 22050;

std::vector<std::string> WriteEffects()
{
    std::filesystem::create_directories(Folder());
    std::vector<std::string> files;
    for (U32 i = 0; i < Effects; ++i)
        files.push_back(WriteSine((Folder() / ("e" + std::to_string(i) + ".wav")).string(), 200.0 + 10 * i, EffectFrames));
    return files;
}

void BM_SfxInit(benchmark::State& state)
{
    const std::vector<std::string> files = WriteEffects();
    Prepared = {SITE_NEW DAudioGroup(), SITE_NEW DAudioGroup()};
    for (const std::string& f : files)
        Prepared[1]->AddTrack(MusicTrack({f}, AudioFileWhole));
    StartAudio();
    LUCID id{};
    id.bytes[0] = 2;
    std::int64_t inside = 0, whole = 0;
    for (auto _ : state) {
        // Every file decodes afresh.
        for (U32 t = 0; t < Effects; ++t)
            Prepared[1]->GetTrack(t)->GetDynamic(0)->GetFile()->SetBuffered(false);
        const std::int64_t before = ResamplerNanoseconds;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CAudio::Sfx_Init(id));
        whole += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        inside += ResamplerNanoseconds - before;
    }
    state.SetItemsProcessed(state.iterations() * Effects);
    state.counters["resampler_fraction"] = whole > 0 ? F64(inside) / F64(whole) : 0.0;
    StopAudio();
}
BENCHMARK(BM_SfxInit)->Unit(benchmark::kMillisecond);

// trailingZeros: the 65536 floats of silence every decoded sound carries, converted with it.
void DecodeDirect(benchmark::State& state, U32 trailingZeros)
{
    const std::vector<std::string> files = WriteEffects();
    std::vector<F32> in, out;
    for (auto _ : state) {
        for (const std::string& f : files) {
            std::ifstream file(f, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const size_t samples = (bytes.size() - 44) / 2;
            in.assign(samples + trailingZeros, 0.0f);
            for (size_t i = 0; i < samples; ++i) {
                std::int16_t v;
                std::memcpy(&v, bytes.data() + 44 + 2 * i, 2);
                in[i] = F32(v / 32767.0);
            }
            out.resize(in.size() * 48000 / 44100 + 64);
            SRC_DATA data{};
            data.data_in = in.data();
            data.input_frames = long(in.size() / 2);
            data.data_out = out.data();
            data.output_frames = long(out.size() / 2);
            data.src_ratio = 48000.0 / 44100.0;
            src_simple(&data, SRC_SINC_FASTEST, 2);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * Effects);
    std::filesystem::remove_all(Folder());
}

void BM_SfxDecodeDirect(benchmark::State& state) { DecodeDirect(state, 0); }
BENCHMARK(BM_SfxDecodeDirect)->Unit(benchmark::kMillisecond);

// The same with the trailing silence of the decoded sounds: the work Sfx_Init is asked to do.
void BM_SfxDecodeDirectWithSilence(benchmark::State& state) { DecodeDirect(state, 65536); }
BENCHMARK(BM_SfxDecodeDirectWithSilence)->Unit(benchmark::kMillisecond);
} // namespace
