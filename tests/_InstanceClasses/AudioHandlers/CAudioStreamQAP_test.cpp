// Codec-4 audio through a test plug-in: a tone file on disk played by the plug-in on its own
// thread into a capture slot and read into the buffer by the plug-in streamer, through
// CAudioFile; a slow start, mono, the slots in turn, and unloading while the plug-in writes.
#include "_InstanceClasses/AudioHandlers/CAudioStreamQAP.h"

#include "_InstanceClasses/Audio/AudioSignals.h"
#include "_InstanceClasses/Audio/CAudioFile.h"
#include "_InstanceClasses/AudioHandlers/PluginFixtures.h"

#include <chrono>
#include <thread>

using namespace fixtures;

namespace
{
using QapStreams = PluginTest;

// Buff a tick at a time until `frames` frames arrived (the plug-in runs in real time of its
// own), at most a minute. An empty tick waits a tick's length, as the program does: the
// streamer takes a few empty ticks after data for the end, so a shorter wait would let a
// stalled plug-in thread pass for a finished one.
std::vector<F32> Collect(CAudioFile& file, size_t frames)
{
    std::vector<F32> out;
    for (int i = 0; i < 3600 && out.size() < 2 * frames; ++i) {
        EXPECT_EQ(file.Buff(1.0 / 60), 0);
        const std::vector<F32> got = AudioTest::Drain(*file.GetBuffer());
        out.insert(out.end(), got.begin(), got.end());
        if (got.empty())
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    return out;
}

Sx<DAudioFile> PluginFile(const std::string& path)
{
    Sx<DAudioFile> d(SITE_NEW DAudioFile());
    d->SetFormat(AudioFormatPlugin);
    d->SetFlags(AudioFileOnDisk | AudioFileByPath | AudioFileLoop | AudioFileMusic);
    d->SetFileName(path);
    return d;
}

TEST_F(QapStreams, PluginTonePlaysIntoTheBuffer)
{
    WritePack("IN_tone.qap", Lucid(1), {{"in_tone.dll", TonePlugin()}});
    WritePack("IN_none.qap", Lucid(2), {{"in_none.dll", NonePlugin()}});
    Scan();
    for (const char* delay : {"0", "100"}) {
        SCOPED_TRACE(delay);
        CAudioFile file;
        (void)file.Init(PluginFile(ToneFile("a.tone", std::string("1000 0.5 44100 2 200000 ") + delay)));
        ASSERT_FALSE(file.Load(48000));
        EXPECT_EQ(file.GetRate(), 48000u);   // until the first read
        const std::vector<F32> got = Collect(file, 44100);
        ASSERT_GE(got.size(), 2u * 44100);
        EXPECT_EQ(file.GetRate(), 44100u);
        EXPECT_NEAR(AudioTest::Frequency(got, 44100), 1000.0, 1.0);
        EXPECT_NEAR(AudioTest::Level(got), 0.5 / std::sqrt(2.0), 0.01);
        EXPECT_FALSE(file.IsFinished());
        for (size_t i = 0; i < got.size(); i += 2)
            ASSERT_EQ(got[i], got[i + 1]);
        file.UnLoad();   // while the plug-in still writes
    }
}

TEST_F(QapStreams, MonoFillsBothChannelsAndTheEndStartsAgain)
{
    WritePack("IN_tone.qap", Lucid(1), {{"in_tone.dll", TonePlugin()}});
    Scan();
    CAudioFile file;
    (void)file.Init(PluginFile(ToneFile("m.tone", "500 0.25 22050 1 3000 0")));
    ASSERT_FALSE(file.Load(48000));
    // 3000 frames, then the plug-in stops: a few empty ticks later it plays the file again.
    const std::vector<F32> got = Collect(file, 9000);
    ASSERT_GE(got.size(), 2u * 9000);
    for (size_t i = 0; i < got.size(); i += 2)
        ASSERT_EQ(got[i], got[i + 1]);
    EXPECT_EQ(got[0], got[2 * 3000]);   // frame 0 again
    file.UnLoad();
}

TEST_F(QapStreams, RefusedOpensAndSlotsInTurn)
{
    WritePack("IN_tone.qap", Lucid(1), {{"in_tone.dll", TonePlugin()}});
    Scan();
    const std::string tone = ToneFile("s.tone", "440 0.5 48000 2 100000 0");
    const U32 first = qap_next_slot();
    Sx<CAudioBuffer> buffer(SITE_NEW CAudioBuffer());
    {
        CAudioStreamQAP empty;
        EXPECT_EQ(empty.Load("", nullptr, buffer, 0, 0, 0, false, false), 1);
        EXPECT_TRUE(CErrorLog::GetLast().ends_with("There was a problem loading the file \"\": qap_open failure"));
        CAudioStreamQAP unclaimed;
        EXPECT_EQ(unclaimed.Load(scratch.File("x.wav"), nullptr, buffer, 0, 0, 0, false, false), 1);
        EXPECT_EQ(qap_next_slot(), first);
        EXPECT_EQ(unclaimed.Buff(1.0), 3);
    }
    // Sixteen opened and closed one after another: the seventeenth is back on the first slot.
    for (U32 i = 0; i < 16; ++i) {
        CAudioStreamQAP s;
        ASSERT_EQ(s.Load(tone, nullptr, buffer, 0, 0, 0, false, false), 0);
        EXPECT_EQ(s.GetSlot(), (first + i) % 16);
    }
    {
        CAudioStreamQAP again;
        ASSERT_EQ(again.Load(tone, nullptr, buffer, 0, 0, 0, false, false), 0);
        EXPECT_EQ(again.GetSlot(), first % 16);
    }
    // Sixteen open at once hold every slot: a seventeenth is refused.
    std::vector<std::unique_ptr<CAudioStreamQAP>> open;
    for (U32 i = 0; i < 16; ++i) {
        open.push_back(std::make_unique<CAudioStreamQAP>());
        ASSERT_EQ(open.back()->Load(tone, nullptr, Sx<CAudioBuffer>(SITE_NEW CAudioBuffer()), 0, 0, 0, false, false), 0);
    }
    CAudioStreamQAP extra;
    EXPECT_EQ(extra.Load(tone, nullptr, buffer, 0, 0, 0, false, false), 1);
    open.clear();   // each destructor closes its stream
    EXPECT_EQ(extra.Load(tone, nullptr, buffer, 0, 0, 0, false, false), 0);
}
} // namespace
