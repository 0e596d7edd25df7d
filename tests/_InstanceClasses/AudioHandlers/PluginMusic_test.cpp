// Codec-4 music end to end: a music group whose dynamic is a tone file only the test plug-in
// decodes, loaded and played through the audio facade into the test sink, with the plug-in's
// start delay longer than a tick.
#include "Main/Engine/Audio/AudioFacadeTest.h"

#include "_InstanceClasses/Audio/AudioSignals.h"
#include "_InstanceClasses/AudioHandlers/PluginFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace AudioTest;

namespace
{
namespace fs = std::filesystem;

class PluginMusic : public AudioFacade
{
protected:
    void SetUp() override
    {
        Clean();
        AudioFacade::SetUp();
    }
    void TearDown() override
    {
        AudioFacade::TearDown();
        Clean();
    }
    static fs::path Root() { return fs::path(GetModuleFolder()) / "AudioPlugins"; }
    static void Clean()
    {
        fs::remove_all(Root());
        fs::remove_all(fs::path(GetModuleFolder()) / "PlayBack");
    }
    static void Put(const std::string& name, const fixtures::Bytes& bytes)
    {
        fs::create_directories((Root() / name).parent_path());
        std::ofstream(Root() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(PluginMusic, ACodecFourTrackPlaysItsToneIntoTheSink)
{
    for (const char* delay : {"0", "80"}) {
        SCOPED_TRACE(delay);
        Clean();
        Put("IN_tone.qap", fixtures::PluginPack(fixtures::Lucid(1), {{"in_tone.dll", fixtures::TonePlugin()}}));
        const std::string tone = std::string("1000 0.5 48000 2 480000 ") + delay;
        Put("music/song.tone", fixtures::Bytes(tone.begin(), tone.end()));
        fixtures::DynamicSpec dynamic;
        dynamic.flags = AudioFileOnDisk | AudioFileByPath | AudioFileLoop;
        dynamic.format = AudioFormatPlugin;
        dynamic.file = "song.tone";
        fixtures::GroupSpec g;
        g.type = fixtures::MusicType;
        g.tracks = {fixtures::TrackSpec{}};
        g.tracks[0].dynamics = {dynamic};
        Put("music/tones.qms", fixtures::GroupFile(g, fixtures::Lucid(2)));
        CFileInfoManager::ScanAll(Root().string() + "/");

        const QGEID group = CAudio::Music_Init(fixtures::Lucid(2));
        ASSERT_NE(group, NoQGEID);
        const MUSIC m = CAudio::Music_Load(group, 0);
        ASSERT_NE(m, 0xFFFFFFFFu);
        CAudio::Music_Play(m, 0xFFFFFFFF);
        // The plug-in decodes in real time of its own: each tick waits until it has delivered
        // (the stream's slot is whichever came next in turn).
        const auto held = [] {
            U32 n = 0;
            for (U32 slot = 0; slot < CaptureSlotCount; ++slot)
                n += GetCaptureSlot(slot)->GetCount();
            return n;
        };
        for (int tick = 0; tick < 120; ++tick) {
            for (int i = 0; i < 400 && held() < 4000; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            Tick();
        }
        const size_t silent = LeadingSilence();
        std::vector<F32> heard;
        for (std::int16_t s : Played(silent + 4800))
            heard.push_back(s / 32768.0f);
        ASSERT_GT(heard.size(), 2u * 48000);
        EXPECT_NEAR(AudioTest::Frequency(heard, 48000), 1000.0, 2.0);
        EXPECT_NEAR(AudioTest::Level(heard), 0.5 / std::sqrt(2.0), 0.02);
        CAudio::Music_UnLoad(m);
        Restart();
    }
}
} // namespace
