// The facade's start-up, volumes and per-tick pipeline, on the test sink and on ALSA's file
// plugin.
#include "Main/Engine/Audio/AudioFacadeTest.h"

#include "Main/Engine/Audio/CAudioOutput.h"
#include "_InstanceClasses/Audio/AudioSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

using namespace AudioTest;
using fixtures::Lucid;
using fixtures::MusicType;

namespace
{
constexpr S32 Missing = 0x12345678;
S32 Stored(const char* key) { return CMain::Settings().GetS32("Audio", key, Missing, 0); }
BIT HasKey(const char* key) { return Stored(key) != Missing; }
} // namespace

TEST_F(AudioFacade, StartUpOutcomes)
{
    // Available: the missing keys are written with their defaults.
    EXPECT_TRUE(CAudio::IsAvailable());
    EXPECT_FALSE(CAudio::IsOutputDisabled());
    EXPECT_EQ(CAudio::Frequency(), 48000);
    EXPECT_EQ(CMain::Settings().GetValue("Audio", "Disable", Missing), 0);
    for (const char* key : {"Volume", "VolumeMusic", "VolumeSfx"})
        EXPECT_EQ(Stored(key), 268435456) << key;

    // Disabled: nothing starts and the volume keys stay untouched.
    Stop();
    CMain::Settings().Clear();
    CMain::Settings().SetS32("Audio", "Disable", 1, 0);
    Start();
    EXPECT_TRUE(CAudio::IsOutputDisabled());
    EXPECT_FALSE(CAudio::IsAvailable());
    EXPECT_EQ(CAudio::Frequency(), -1);
    EXPECT_EQ(CAudio::Volume(0.5), 0.0);
    EXPECT_FALSE(HasKey("Volume"));
    EXPECT_FALSE(HasKey("VolumeMusic"));
    EXPECT_TRUE(sink->queried.empty()); // the output was never asked

    // Not available: the output failed to open.
    Stop();
    CMain::Settings().Clear();
    sink = UseTestWaveSink();
    sink->query = [](U32) { return PlatWave::BadDevice; };
    const U32 before = CErrorLog::Count();
    CAudio::Init();
    EXPECT_FALSE(CAudio::IsAvailable());
    EXPECT_FALSE(CAudio::IsOutputDisabled());
    EXPECT_EQ(CErrorLog::Count(), before + 1);
    EXPECT_EQ(CMain::Settings().GetValue("Audio", "Disable", Missing), 0);
    EXPECT_FALSE(HasKey("VolumeSfx"));
    CAudio::Update(); // neutral in every state
    EXPECT_EQ(CAudio::Music_Load(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(CErrorLog::Count(), before + 1);
}

TEST_F(AudioFacade, VolumesAreKeptIn2ToTheMinus28)
{
    struct Row { F64 set; S32 stored; F64 returned, afterRestart; };
    const F64 most = 4294967295.0 / 268435456.0;
    const Row rows[] = {
        {0.5, 134217728, 0.5, 0.5},
        {1.0 / 3, 89478485, 1.0 / 3, 0.33333333209},
        {8.0, INT32_MIN, 8.0, 8.0}, // 2^31 is kept and read back like any other number
        {16.0, -1, 16.0, most},           // beyond 32 bits: the largest that can be kept
        {1e30, -1, 1e30, most},
        {std::numeric_limits<F64>::infinity(), -1, most, most},
        {0.0, 0, 0.0, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        EXPECT_EQ(CAudio::Volume(r.set), r.returned);
        EXPECT_EQ(Stored("Volume"), r.stored);
        EXPECT_EQ(CAudio::Volume(-1.0), r.returned); // a read
        Restart();
        EXPECT_NEAR(CAudio::Volume(-1.0), r.afterRestart, 1e-11);
    }
    // NaN reads like a negative value.
    CAudio::VolumeMusic(0.25);
    EXPECT_EQ(CAudio::VolumeMusic(std::nan("")), 0.25);
    EXPECT_EQ(Stored("VolumeMusic"), 67108864);
    EXPECT_EQ(CAudio::VolumeSfx(2.0), 2.0);
    EXPECT_EQ(Stored("VolumeSfx"), 536870912);
    // A stored -1 reads back as just under 16.
    CMain::Settings().SetS32("Audio", "VolumeSfx", -1, 0);
    Restart();
    EXPECT_NEAR(CAudio::VolumeSfx(-1.0), 15.99999999627, 1e-11);
}

TEST_F(AudioFacade, ShutDownLeavesEveryOperationNeutral)
{
    Wav("a.wav", 48000, RampSamples(4800));
    Group(1, MusicType, {Track({"a.wav"})});
    Scan();
    const QGEID g = CAudio::Music_Init(Lucid(1));
    const MUSIC m = CAudio::Music_Load(g, 0);
    ASSERT_NE(m, 0xFFFFFFFFu);
    Stop();
    const U32 before = CErrorLog::Count();
    EXPECT_FALSE(CAudio::IsAvailable());
    EXPECT_EQ(CAudio::Frequency(), -1);
    EXPECT_FALSE(CAudio::Music_IsStopped(m));
    CAudio::Music_Play(m, 1);
    CAudio::Update();
    EXPECT_EQ(CAudio::Volume(0.5), 0.0);
    EXPECT_EQ(CErrorLog::Count(), before);
    CAudio::Exit(); // twice is fine
}

TEST_F(AudioFacade, NothingLoadedProducesNothing)
{
    Tick(5);
    EXPECT_TRUE(sink->played.empty());
}

TEST_F(AudioFacade, SkipLevelOneKeepsEightBuffersQueued)
{
    Wav("a.wav", 48000, RampSamples(96000));
    Group(1, MusicType, {Track({"a.wav"})});
    Scan();
    const MUSIC m = CAudio::Music_Load(CAudio::Music_Init(Lucid(1)), 0);
    CAudio::Music_Play(m, 1);
    SkipLevelValue = 1;
    Tick();
    EXPECT_EQ(CAudioOutput::QueueDepth_(), 8);
    EXPECT_EQ(32 - CAudioOutput::FreeCount_(), 8);
    EXPECT_EQ(sink->pending.size(), 8u);
}

TEST_F(AudioFacade, APausedMusicGivesSilenceAndHoldsNothingBack)
{
    Wav("a.wav", 48000, ConstantSamples(96000, 1000));
    Wav("b.wav", 48000, ConstantSamples(96000, 3000));
    Group(1, MusicType, {Track({"a.wav"}), Track({"b.wav"})});
    Scan();
    const QGEID g = CAudio::Music_Init(Lucid(1));
    const MUSIC a = CAudio::Music_Load(g, 0), b = CAudio::Music_Load(g, 1);
    CAudio::Music_Play(a, 1);
    CAudio::Music_Play(b, 1);
    Tick(3);
    EXPECT_FALSE(CAudio::Music_Pause(b, 0));
    Tick(); // what was mixed before the pause still plays out
    const size_t from = sink->played.size();
    Tick(10);
    const std::vector<std::int16_t> after(sink->played.begin() + from, sink->played.end());
    ASSERT_GE(after.size(), 2u * 8000);
    const std::int16_t onlyA = ToShort(Decoded(1000));
    for (size_t i = after.size() - 2 * 4000; i < after.size(); ++i)
        ASSERT_EQ(after[i], onlyA) << i;
}

TEST_F(AudioFacade, MusicReachesTheSinkAsTheFilesSamplesTimesTheGains)
{
    // A ramp over the whole 16-bit range; the gains push its ends beyond ±1.0.
    std::vector<S64> samples;
    for (S64 f = 0; f < 48000; ++f) {
        const S64 x = (f * 37) % 65535 - 32767;
        samples.push_back(x);
        samples.push_back(-x / 2);
    }
    Wav("ramp.wav", 48000, samples);
    Group(1, MusicType, {Track({"ramp.wav"})});
    Scan();
    CAudio::Volume(1.25);
    CAudio::VolumeMusic(1.5);
    const MUSIC m = CAudio::Music_Load(CAudio::Music_Init(Lucid(1)), 0);
    ASSERT_NE(m, 0xFFFFFFFFu);
    CAudio::Music_Play(m, 1);
    Tick(12);
    // The update inside the load padded the output with silence while the track was stopped.
    const size_t lead = 3200;
    ASSERT_GE(sink->played.size(), 2 * (lead + 30000));
    for (size_t i = 0; i < 2 * lead; ++i)
        ASSERT_EQ(sink->played[i], 0) << i;
    const F32 dynamicGain = F32(1.5);  // the music volume as the dynamics' volume
    const F64 busGain = 1.25 * 1.5;    // the global volume times the music volume
    size_t clipped = 0;
    for (size_t k = 0; k < 2 * 30000; ++k) {
        const F32 file = Decoded(samples[k]);
        const F32 dynamic = F32(F64(file) * dynamicGain);
        const F32 master = F32(busGain * dynamic);
        clipped += std::fabs(master) > 1.0f;
        ASSERT_EQ(sink->played[2 * lead + k], ToShort(master)) << k;
    }
    EXPECT_GT(clipped, 1000u);
}

TEST_F(AudioFacade, MusicFrom44100HzIsConvertedInStep)
{
    Wav("sine.wav", 44100, SineSamples(88200, 44100, 1000.0, 0.5));
    Group(1, MusicType, {Track({"sine.wav"})});
    Scan();
    const MUSIC m = CAudio::Music_Load(CAudio::Music_Init(Lucid(1)), 0);
    CAudio::Music_Play(m, 1);
    size_t frames = 0;
    for (int tick = 0; tick < 200 && !CAudio::Music_IsStopped(m); ++tick) {
        Tick();
        frames = sink->played.size() / 2;
    }
    EXPECT_TRUE(CAudio::Music_IsStopped(m)); // played to its end
    std::vector<F32> out(sink->played.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = sink->played[i] / 32768.0f;
    const size_t lead = LeadingSilence();
    EXPECT_NEAR(F64(lead), 3200.0, 100.0);
    // Two seconds of music at 48000 Hz, within the converter's latency and one update's padding.
    size_t last = out.size() / 2;
    while (last > 0 && out[2 * (last - 1)] == 0.0f)
        --last;
    EXPECT_NEAR(F64(last - lead), 96000.0, 400.0);
    const std::vector<F32> music(out.begin() + 2 * (lead + 500), out.begin() + 2 * (last - 500));
    EXPECT_NEAR(Frequency(music, 48000), 1000.0, 1.0);
    EXPECT_NEAR(Level(music), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_GT(frames, 96000u);
}

// The same run through ALSA's file plugin and through the test sink gives the same samples.
namespace
{
std::vector<std::int16_t> WavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<U08> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 12; at + 8 <= bytes.size();) {
        U32 size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            std::vector<std::int16_t> v(std::min<size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(v.data(), &bytes[at + 8], v.size() * 2);
            return v;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}
} // namespace

TEST_F(AudioFacade, TheFilePluginRecordsWhatTheTestSinkReceives)
{
    Wav("a.wav", 48000, SineSamples(48000, 48000, 440.0, 0.7));
    Group(1, MusicType, {Track({"a.wav"})});
    Scan();
    auto run = [&] {
        const MUSIC m = CAudio::Music_Load(CAudio::Music_Init(Lucid(1)), 0);
        CAudio::Music_Play(m, 1);
        for (int tick = 0; tick < 40; ++tick) {
            if (sink)
                sink->CompleteAll();
            // ALSA's writer thread plays at once here: wait for it as the sink is waited for.
            for (int spin = 0; !sink && CAudioOutput::FreeCount_() < 32 && spin < 1000000; ++spin)
                std::this_thread::yield();
            CAudio::Update();
        }
    };
    run();
    const std::vector<std::int16_t> expected = sink->played;
    Stop();
    sink.reset();
    const std::string wav = folder.Path("out.wav");
    CMain::Settings().SetString("Audio", "Device", "file:'" + wav + "',wav");
    CAudio::Init();
    ASSERT_TRUE(CAudio::IsAvailable());
    run();
    CAudio::Exit();
    const std::vector<std::int16_t> recorded = WavSamples(wav);
    // How much silence comes first depends on how fast the device takes buffers during the
    // load's own update; from the first sound on the two streams agree sample for sample.
    auto sound = [](const std::vector<std::int16_t>& v) {
        return std::find_if(v.begin(), v.end(), [](std::int16_t x) { return x != 0; }) - v.begin();
    };
    const size_t a = size_t(sound(expected)) & ~size_t(1), b = size_t(sound(recorded)) & ~size_t(1);
    ASSERT_LT(a, expected.size());
    ASSERT_LT(b, recorded.size());
    const size_t n = std::min(expected.size() - a, recorded.size() - b);
    ASSERT_GT(n, 2u * 40000);
    const auto diff = std::mismatch(expected.begin() + a, expected.begin() + a + n, recorded.begin() + b);
    EXPECT_EQ(size_t(diff.first - expected.begin()) - a, n)
        << "sink " << expected.size() << " file " << recorded.size();
}

// The same random session of music and sounds, played with emptied rings starting again at their
// front and going on where they stopped, reaches the device sample for sample alike.
TEST_F(AudioFacade, RewoundRingsPlayEverySampleAsBefore)
{
    constexpr U32 Loop = 4; // a dynamic's file flag
    Wav("a.wav", 44100, SineSamples(88200, 44100, 220.0, 0.3));
    Wav("b.wav", 44100, SineSamples(30000, 44100, 330.0, 0.2));
    Wav("c.wav", 48000, SineSamples(96000, 48000, 440.0, 0.2));
    Wav("s1.wav", 22050, SineSamples(6000, 22050, 880.0, 0.4));
    Wav("s2.wav", 48000, SineSamples(24000, 48000, 550.0, 0.3));
    Group(1, MusicType, {Track({"a.wav", "b.wav", "c.wav"}), Track({"b.wav"})});
    Group(2, fixtures::SfxType,
          {Track({"s1.wav"}), Track({"s2.wav"}, 0, Loop), Track({"s1.wav", "s2.wav"}, 0, Loop)});
    Scan();
    const auto session = [&](BIT rewind) {
        CAudioBuffer::SetRewindEmptyRings_(rewind);
        Restart();
        SkipLevelValue = 0;
        const QGEID music = CAudio::Music_Init(Lucid(1)), sounds = CAudio::Sfx_Init(Lucid(2));
        EXPECT_NE(music, NoQGEID);
        EXPECT_NE(sounds, NoQGEID);
        std::mt19937 random(7);
        const MUSIC tracks[2] = {CAudio::Music_Load(music, 0), CAudio::Music_Load(music, 1)};
        CAudio::Music_Play(tracks[0], 0x7);
        CAudio::Music_Play(tracks[1], 0x1);
        std::vector<SOUND> playing;
        for (U32 tick = 0; tick < 900; ++tick) {
            const U32 roll = random() % 100;
            const MUSIC m = tracks[random() % 2];
            if (roll < 12)
                playing.push_back(CAudio::Sfx_Play(sounds, random() % 3, random() % 2, 0.2 + 0.1 * (random() % 8),
                                                   -1.0 + 0.25 * (random() % 9), -1));
            else if (roll < 16 && !playing.empty())
                CAudio::Sfx_Stop(playing[random() % playing.size()]);
            else if (roll < 20)
                (void)CAudio::Music_Volume(m, 0.1 * (random() % 11), random() % 40);
            else if (roll < 23)
                (void)CAudio::Music_Pan(m, -1.0 + 0.5 * (random() % 5));
            else if (roll < 25)
                (void)CAudio::Music_Multiplier(m, random() % 2 ? 1.0 : 1.25);
            else if (roll < 28)
                (void)CAudio::Music_Dynamics(m, 1 + random() % 7, random() % 30);
            else if (roll < 30)
                SkipLevelValue = S32(random() % 3);
            else if (roll < 31)
                (void)CAudio::Music_Pause(m, random() % 20);
            Tick();
        }
        CAudioBuffer::SetRewindEmptyRings_(true);
        return sink->played;
    };
    const std::vector<std::int16_t> before = session(false), after = session(true);
    ASSERT_GT(before.size(), 2u * 48000 * 10);
    ASSERT_EQ(before.size(), after.size());
    size_t sounding = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(before[i], after[i]) << "sample " << i;
        sounding += before[i] != 0;
    }
    EXPECT_GT(sounding, before.size() / 2);
}
