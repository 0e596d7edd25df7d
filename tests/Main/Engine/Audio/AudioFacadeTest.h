#pragma once
// The facade suites' fixture: a quiet error log, an empty registry and catalogue, a fresh
// settings store, the test sink behind the output and audio started; group files written to a
// scratch folder over WAV files beside them.

#include "Main/Engine/Audio/AudioSkipLevel.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Engine/CMain.h"
#include "Support/TestWaveSink.h"
#include "Support/WavFile.h"
#include "_FileTypeClasses/AudioGroupFixtures.h"
#include "_InstanceClasses/Audio/AudioTracks.h"

#include <samplerate.h>

#include <string>
#include <vector>

namespace AudioTest
{
inline S32 SkipLevelValue = 0;
inline S32 TestSkipLevel() { return SkipLevelValue; }

class AudioFacade : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        fixtures::CatalogueTest::SetUp();
        CAudio::Exit();
        CMain::Settings().Clear();
        SkipLevelValue = 0;
        SetAudioSkipLevelSource_(TestSkipLevel);
        Start();
    }
    void TearDown() override
    {
        Stop();
        SetAudioSkipLevelSource_(nullptr);
        CMain::Settings().Clear();
        fixtures::CatalogueTest::TearDown();
    }
    // Audio on a fresh sink.
    void Start()
    {
        sink = UseTestWaveSink();
        CAudio::Init();
    }
    void Stop()
    {
        if (sink)
            sink->CompleteAll();
        CAudio::Exit();
    }
    void Restart()
    {
        Stop();
        Start();
    }
    // One logic tick: the device has played everything queued.
    void Tick(U32 n = 1)
    {
        for (U32 i = 0; i < n; ++i) {
            sink->CompleteAll();
            CAudio::Update();
        }
    }

    std::string Wav(const std::string& name, U32 rate, const std::vector<S64>& samples) const
    {
        const std::vector<U08> bytes = wavfile::Wav({rate, 2, 16, 1}, samples);
        return folder.Write(name, bytes);
    }
    static fixtures::TrackSpec Track(const std::vector<std::string>& files, U32 flags = 0, U32 fileFlags = 0,
                                     const std::string& name = "track")
    {
        fixtures::TrackSpec t;
        t.name = name;
        t.author = name + " by";
        t.flags = flags;
        for (const std::string& f : files) {
            fixtures::DynamicSpec d;
            d.file = f;
            d.flags = fileFlags;
            t.dynamics.push_back(d);
        }
        return t;
    }
    // Writes the group and catalogues the folder; call Load after the last one.
    void Group(U08 seed, U32 type, const std::vector<fixtures::TrackSpec>& tracks)
    {
        fixtures::GroupSpec g;
        g.type = type;
        g.tracks = tracks;
        folder.Write("g" + std::to_string(seed) + (type == fixtures::MusicType ? ".qms" : ".qss"),
                     fixtures::GroupFile(g, fixtures::Lucid(seed)));
    }
    // The played samples after the first `skip` frames.
    std::vector<std::int16_t> Played(size_t skipFrames = 0) const
    {
        if (sink->played.size() <= 2 * skipFrames)
            return {};
        return {sink->played.begin() + 2 * skipFrames, sink->played.end()};
    }
    // Frames before the first non-zero sample.
    size_t LeadingSilence() const
    {
        size_t i = 0;
        while (i < sink->played.size() && sink->played[i] == 0)
            ++i;
        return i / 2;
    }

    std::shared_ptr<TestWaveState> sink;
};

inline std::int16_t ToShort(F32 x)
{
    std::int16_t s = 0;
    src_float_to_short_array(&x, &s, 1);
    return s;
}
} // namespace AudioTest
