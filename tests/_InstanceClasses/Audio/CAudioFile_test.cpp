// Audio files over the registry: the byte sources by flag bits, play-back files and their
// refusals, the whole decode with its conversion and decoded mark, and a sound-effect group
// loaded end to end.
#include "_InstanceClasses/Audio/CAudioFile.h"

#include "Fwk/FilePaths.h"
#include "Fwk/GameMemoryBudget.h"
#include "Fwk/LoadingFrames.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatWindow.h"
#include "Support/AudioEncoders.h"
#include "Support/SanitizerSlowdown.h"
#include "Support/ThreadCpuTime.h"
#include "Support/WavFile.h"
#include "_DataClasses/DAudioGroup.h"
#include "_FileTypeClasses/AudioGroupFixtures.h"
#include "_InstanceClasses/Audio/AudioSignals.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include <samplerate.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace fixtures;

namespace
{
namespace fs = std::filesystem;

class AudioFiles : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        fs::remove_all(PlayBack());
    }
    void TearDown() override
    {
        fs::remove_all(PlayBack());
        CatalogueTest::TearDown();
    }

    // The play-back folder: the current folder's, which is the program's here.
    static fs::path PlayBack() { return fs::path(GetModuleFolder()) / "PlayBack"; }

    // An embedded-audio file holding `bytes`, catalogued under the LUCID.
    void Embed(U08 seed, const Bytes& bytes)
    {
        folder.Write("e" + std::to_string(seed) + ".qas", GameFile(Spec(10, Lucid(seed), {Chunk(1, Blob(bytes))})));
    }

    static Sx<DAudioFile> Description(U32 flags, U32 format = AudioFormatWav, U08 data = 1)
    {
        Sx<DAudioFile> d(SITE_NEW DAudioFile());
        d->SetFlags(flags);
        d->SetFormat(format);
        d->SetSampleRate(48000);
        d->SetDataLucid(Lucid(data));
        return d;
    }
};

const Bytes Tone = wavfile::Ramp(600, 8000);

TEST_F(AudioFiles, DecodedMarkShortCutsTheLoad)
{
    const Sx<DAudioFile> d = Description(AudioFileWhole | AudioFileEmbedded, AudioFormatPlugin);
    d->SetBuffered(true);
    d->SetSampleRate(44100);
    CAudioFile file;
    EXPECT_FALSE(file.Init(d));
    EXPECT_FALSE(file.Load(48000));
    EXPECT_EQ(file.Buff(1.0), 0);
    EXPECT_EQ(file.GetRate(), 44100u);
    EXPECT_FALSE(file.IsFinished());
    EXPECT_EQ(file.GetBuffer().Get(), d->GetBuffer().Get());
}

TEST_F(AudioFiles, FormatsWithoutADecoderAreRefused)
{
    Embed(1, Tone);
    Scan();
    for (const auto& [flags, format] : {std::pair{AudioFileWhole | AudioFileEmbedded, AudioFormatPlugin},
                                        std::pair{AudioFileEmbedded, 5u}, std::pair{AudioFileEmbedded, AudioFormatNone},
                                        std::pair{AudioFileWhole | AudioFileOnDisk | AudioFileEmbedded, AudioFormatWav}}) {
        SCOPED_TRACE(format);
        CAudioFile file;
        (void)file.Init(Description(flags, format));
        EXPECT_TRUE(file.Load(48000));
        // A streamer refused after it was made stays, unloaded, until the next load.
        EXPECT_EQ(file.Buff(1.0), format == AudioFormatWav ? 3 : 0);
        EXPECT_EQ(file.GetRate(), flags & AudioFileWhole ? 48000u : 0u);
    }
    EXPECT_FALSE(fs::exists(PlayBack()));
}

TEST_F(AudioFiles, StreamedFilesFromEachByteSource)
{
    Embed(1, Tone);
    const std::string external = folder.Write("tone.wav", Tone);
    Scan();
    std::vector<F32> reference;
    {
        const Sx<DAudioFile> d = Description(AudioFileEmbedded);
        CAudioFile file;
        (void)file.Init(d);
        ASSERT_FALSE(file.Load(48000));
        EXPECT_EQ(file.GetRate(), 8000u);
        EXPECT_FALSE(file.IsWholeFile());
        EXPECT_NE(file.GetBuffer().Get(), d->GetBuffer().Get());
        EXPECT_EQ(file.Buff(0.05), 0);
        reference = AudioTest::Drain(*file.GetBuffer());
        // One decode step takes the whole short file.
        ASSERT_EQ(reference.size(), 2u * 600);
        EXPECT_FALSE(file.IsFinished());   // the end of the data comes with the next step
        EXPECT_EQ(file.Buff(0.05), 0);
        EXPECT_TRUE(file.IsFinished());
        EXPECT_EQ(reference[2], 1.0f / 32767);
    }
    const Sx<DAudioFile> onDisk = Description(0);
    onDisk->SetFileName(external);
    const Sx<DAudioFile> playBack = Description(AudioFileEmbedded | AudioFileOnDisk);
    playBack->SetExtension("wav");
    for (const Sx<DAudioFile>& d : {onDisk, playBack}) {
        CAudioFile file;
        (void)file.Init(d);
        ASSERT_FALSE(file.Load(48000));
        EXPECT_EQ(file.Buff(0.05), 0);
        EXPECT_EQ(AudioTest::Drain(*file.GetBuffer()), reference);
        file.UnLoad();
        EXPECT_EQ(file.Buff(1.0), 0);
        EXPECT_EQ(file.GetRate(), 0u);
    }
    EXPECT_TRUE(fs::is_regular_file(PlayBack() / (LUCIDToText(Lucid(1)) + ".wav")));

    // Two open files of one description stream apart: unloading one leaves the other whole.
    const Sx<DAudioFile> shared = Description(AudioFileEmbedded | AudioFileLoop);
    CAudioFile a, b;
    (void)a.Init(shared);
    (void)b.Init(shared);
    ASSERT_FALSE(a.Load(48000));
    ASSERT_FALSE(b.Load(48000));
    EXPECT_TRUE(a.IsLooping());
    EXPECT_EQ(a.Buff(0.01), 0);
    a.UnLoad();
    EXPECT_EQ(b.Buff(0.05), 0);
    EXPECT_EQ(AudioTest::Drain(*b.GetBuffer()), reference);
}

TEST_F(AudioFiles, MissingSourcesAndRegularFilesOnly)
{
    Scan();
    const Sx<DAudioFile> embedded = Description(AudioFileEmbedded, AudioFormatWav, 77);
    const Sx<DAudioFile> missing = Description(0);
    missing->SetFileName(folder.Path("nothing.wav"));
    // A folder (and so any file that is not regular) is not opened.
    const Sx<DAudioFile> notRegular = Description(0);
    notRegular->SetFileName(folder.Text());
    for (const Sx<DAudioFile>& d : {embedded, missing, notRegular}) {
        CAudioFile file;
        (void)file.Init(d);
        EXPECT_TRUE(file.Load(48000));
        EXPECT_FALSE(d->IsBuffered());
    }
}

TEST_F(AudioFiles, PartsAreWrittenLastToFirstThenTheMainFile)
{
    Embed(1, Tone);
    Embed(12, {2, 2});
    Embed(10, {0, 0});
    Scan();
    const Sx<DAudioFile> d = Description(AudioFileEmbedded | AudioFileOnDisk);
    d->AddPart(DAudioPart(Lucid(10), "p0.bin"));
    d->AddPart(DAudioPart(Lucid(11), "p1.bin"));   // not catalogued: the registry yields nothing
    d->AddPart(DAudioPart(Lucid(12), "p2.bin"));
    CAudioFile file;
    (void)file.Init(d);
    EXPECT_TRUE(file.Load(48000));
    EXPECT_TRUE(fs::exists(PlayBack() / "p2.bin"));
    EXPECT_FALSE(fs::exists(PlayBack() / "p1.bin"));
    EXPECT_FALSE(fs::exists(PlayBack() / "p0.bin"));
    EXPECT_FALSE(fs::exists(PlayBack() / (LUCIDToText(Lucid(1)) + ".")));

    // With part 1 present the rest follows; an empty extension leaves the main name ending ".",
    // and a file already there is used unchanged.
    Embed(11, {1, 1});
    Scan();
    std::ofstream(PlayBack() / "p2.bin", std::ios::binary) << "kept";
    ASSERT_FALSE(file.Load(48000));
    for (const char* name : {"p0.bin", "p1.bin"})
        EXPECT_EQ(fs::file_size(PlayBack() / name), 2u);
    EXPECT_EQ(fs::file_size(PlayBack() / "p2.bin"), 4u);
    EXPECT_EQ(fs::file_size(PlayBack() / (LUCIDToText(Lucid(1)) + ".")), Tone.size());
}

TEST_F(AudioFiles, NamesOutsideThePlayBackFolderAreRefusedFirst)
{
    Embed(1, Tone);
    Embed(2, {1});
    Scan();
    const std::pair<std::string, std::string> cases[] = {
        {"", "wav"}, {"a/b", "wav"}, {"a\\b", "wav"}, {"c:d", "wav"}, {"..", "wav"}, {"ok", "x/y"}, {"ok", ".."},
    };
    for (const auto& [part, extension] : cases) {
        SCOPED_TRACE(part + " " + extension);
        const Sx<DAudioFile> d = Description(AudioFileEmbedded | AudioFileOnDisk);
        d->SetExtension(extension);
        d->AddPart(DAudioPart(Lucid(2), "fine"));
        d->AddPart(DAudioPart(Lucid(2), part));
        CAudioFile file;
        (void)file.Init(d);
        EXPECT_TRUE(file.Load(48000));
        EXPECT_FALSE(fs::exists(PlayBack()));
    }
}

TEST_F(AudioFiles, ByPathHandsTheStreamerThePath)
{
    Embed(1, Tone);
    Scan();
    CErrorLog::SetModes(false, 0);
    // Bits 3 and 1 without bit 0: the stored name, the image left empty (the WAV streamer
    // reads images only, and says which name it was given).
    const Sx<DAudioFile> d = Description(AudioFileOnDisk | AudioFileByPath);
    d->SetFileName(folder.Path("tone.wav"));
    CAudioFile file;
    (void)file.Init(d);
    EXPECT_TRUE(file.Load(48000));
    EXPECT_TRUE(CErrorLog::GetLast().ends_with("There was a problem loading the file \"" + folder.Path("tone.wav") +
                                               "\": wav_open failure"));
    // With bit 0: the main play-back path.
    const Sx<DAudioFile> e = Description(AudioFileEmbedded | AudioFileOnDisk | AudioFileByPath);
    e->SetExtension("wav");
    (void)file.Init(e);
    EXPECT_TRUE(file.Load(48000));
    EXPECT_TRUE(CErrorLog::GetLast().ends_with("file \"PlayBack//" + LUCIDToText(Lucid(1)) + ".wav\": wav_open failure"));
}

TEST_F(AudioFiles, BufferedFileDecodesOnceAtTheOutputRate)
{
    Embed(1, Tone);
    Scan();
    const Sx<DAudioFile> d = Description(AudioFileWhole | AudioFileEmbedded);
    CAudioFile file;
    (void)file.Init(d);
    EXPECT_EQ(file.GetRate(), 48000u);
    EXPECT_TRUE(file.IsWholeFile());
    ASSERT_FALSE(file.Load(44100));
    EXPECT_EQ(file.GetRate(), 44100u);
    EXPECT_TRUE(d->IsBuffered());
    EXPECT_EQ(d->GetBuffer()->GetRate(), 44100u);
    EXPECT_FALSE(file.IsFinished());
    EXPECT_EQ(file.Buff(1.0), 0);
    EXPECT_EQ(d->GetFileIO().Size(), 0u);
}

TEST_F(AudioFiles, SoundEffectGroupEndToEnd)
{
    // A 44100 Hz tone embedded in a qas, named by a qss dynamic.
    const Bytes wav = wavfile::Wav({44100, 2, 16, 1}, [] {
        std::vector<S64> samples;
        for (U32 f = 0; f < 4410; ++f)
            for (U32 ch = 0; ch < 2; ++ch)
                samples.push_back(S64(12000 * std::sin(f * 0.0627 + ch)));
        return samples;
    }());
    Embed(5, wav);
    DynamicSpec dynamic;
    dynamic.flags = AudioFileEmbedded;
    dynamic.data = Lucid(5);
    GroupSpec g;
    g.type = SfxType;
    g.tracks = {TrackSpec{}};
    g.tracks[0].dynamics = {dynamic};
    folder.Write("effects.qss", GroupFile(g, Lucid(6)));
    Scan();
    const Sx<DAudioGroup> group = CGameDataMaster::Get<DAudioGroup>(CGameDataMaster::Load(Lucid(6), SfxType, 0));
    ASSERT_TRUE(group);
    const Sx<DAudioFile> d = group->GetTrack(0)->GetDynamic(0)->GetFile();
    EXPECT_EQ(d->GetFlags(), AudioFileEmbedded | AudioFileWhole);
    CAudioFile file;
    (void)file.Init(d);
    ASSERT_FALSE(file.Load(48000));
    EXPECT_TRUE(d->IsBuffered());
    EXPECT_EQ(d->GetSampleRate(), 48000u);

    // The reference: the decoded floats with the buffer's trailing silence, through src_simple.
    std::vector<F32> in;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        in.push_back(F32(std::int16_t(wav[i] | (wav[i + 1] << 8))) / 32767.0f);
    in.resize(in.size() + 65536, 0.0f);
    std::vector<F32> out((in.size() * 48000 / 44100 + 65536) & ~size_t(1));
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = long(in.size() / 2);
    data.data_out = out.data();
    data.output_frames = long(out.size() / 2);
    data.src_ratio = 48000.0 / 44100.0;
    ASSERT_EQ(src_simple(&data, SRC_SINC_FASTEST, 2), 0);
    out.resize(2 * size_t(data.output_frames_gen));
    const Sx<CAudioBuffer> buffer = file.GetBuffer();
    ASSERT_EQ(buffer->GetCount(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), buffer->Data()));

    // A second load of the same description decodes nothing: not even its source is needed.
    fs::remove(folder.Path("e5.qas"));
    Scan();
    CAudioFile again;
    (void)again.Init(d);
    EXPECT_FALSE(again.Load(48000));
    EXPECT_EQ(again.GetRate(), 48000u);
}

// One hour: 1.3 GiB of decoded floats.
const Bytes& HourFlac()
{
    static const Bytes hour = audioenc::LongFlac(3600);
    return hour;
}

struct BudgetedAudioFiles : AudioFiles {
    void SetUp() override
    {
        AudioFiles::SetUp();
        GameMemoryBudget::SetLimit(U64(64) << 20);
    }
    void TearDown() override
    {
        GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
        AudioFiles::TearDown();
    }
};

// An hour-long sound is refused while decoding, by the budget, within a few seconds of the
// thread's time, with one log line; the samples decoded so far go, and the description stays
// undecoded: a later load tries again and, the budget as full as before, is refused again.
TEST_F(BudgetedAudioFiles, AWholeSoundBeyondTheBudgetIsRefusedWhileDecodingAndTriedAgainLater)
{
    const struct
    {
        U64 limit;
        const char* log;
    } cases[] = {
        {U64(64) << 20, "A sound's decoded samples: refused: the game's memory would pass the 64 MiB of its budget "
                        "([Limits] GameMemoryMiB).\n"},
        {GameMemoryBudget::DefaultLimit, "A sound's decoded samples: refused: the game's memory would pass the 1024 MiB "
                                         "of its budget ([Limits] GameMemoryMiB).\n"},
    };
    U08 seed = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        GameMemoryBudget::SetLimit(c.limit);
        Embed(seed, HourFlac());
        Scan();
        const Sx<DAudioFile> d = Description(AudioFileWhole | AudioFileEmbedded, AudioFormatFlac, seed++);
        CAudioFile file;
        (void)file.Init(d);
        testing::internal::CaptureStderr();
        const auto start = ThreadCpuTime();
        EXPECT_TRUE(file.Load(48000));
        const auto took = ThreadCpuTime() - start;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        // 300 s decode in about 1 s of the thread's time when idle, twice that on a crowded machine
        // whose cores share their caches; the whole hour would take twelve times as long.
        EXPECT_LT(took, std::chrono::seconds(5)) << "the decoding stops at the bound";
        EXPECT_FALSE(d->IsBuffered());
        EXPECT_EQ(GameMemoryBudget::Used(), 0u) << "the samples decoded so far are given back";
        testing::internal::CaptureStderr();
        CAudioFile again;
        (void)again.Init(d);
        EXPECT_TRUE(again.Load(48000));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << "decoded again and refused again";
        EXPECT_FALSE(d->IsBuffered());
        EXPECT_EQ(GameMemoryBudget::Used(), 0u);
    }
}

TEST_F(BudgetedAudioFiles, ASoundInsideTheBudgetDecodesAsBeforeAndHoldsItsBytes)
{
    Embed(8, audioenc::LongFlac(20));
    Scan();
    const Sx<DAudioFile> d = Description(AudioFileWhole | AudioFileEmbedded, AudioFormatFlac, 8);
    {
        CAudioFile file;
        (void)file.Init(d);
        ASSERT_FALSE(file.Load(44100));
        EXPECT_TRUE(d->IsBuffered());
        EXPECT_GE(GameMemoryBudget::Used(), U64(d->GetBuffer()->GetCount()) * sizeof(F32));
    }
    // The same samples as with no budget in the way.
    GameMemoryBudget::SetLimit(~U64(0));
    const Sx<DAudioFile> free = Description(AudioFileWhole | AudioFileEmbedded, AudioFormatFlac, 8);
    CAudioFile file;
    (void)file.Init(free);
    ASSERT_FALSE(file.Load(44100));
    const Sx<CAudioBuffer> a = d->GetBuffer(), b = free->GetBuffer();
    ASSERT_EQ(a->GetCount(), b->GetCount());
    EXPECT_TRUE(std::equal(a->Data(), a->Data() + a->GetCount(), b->Data()));
}

// The loading frames a whole decode shows: how many, and the longest time between two of them.
struct DecodeFrames
{
    static inline U64 shown = 0, at = 0, longest = 0;
    static BIT Show(U64)
    {
        const U64 now = PlatClock::Now();
        longest = std::max(longest, now - at);
        at = now;
        ++shown;
        return true;
    }
};

// Long sound effects decode whole at the default budget, converted to the output rate: their
// length is bounded by the budget alone, and the loading frames keep coming meanwhile.
TEST_F(BudgetedAudioFiles, LongSoundsDecodeWholeAtTheDefaultBudget)
{
    GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
    LoadingFrames::SetPresenter(&DecodeFrames::Show);
    const struct
    {
        U32 seconds, rate;
    } cases[] = {{360, 44100}, {210, 96000}};
    U08 seed = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Embed(seed, audioenc::LongFlac(c.seconds, c.rate));
        Scan();
        const Sx<DAudioFile> d = Description(AudioFileWhole | AudioFileEmbedded, AudioFormatFlac, seed++);
        CAudioFile file;
        (void)file.Init(d);
        DecodeFrames::shown = DecodeFrames::longest = 0;
        DecodeFrames::at = PlatClock::Now();
        ASSERT_FALSE(file.Load(48000));
        (void)DecodeFrames::Show(0);
        EXPECT_GT(DecodeFrames::shown, 2u);
        EXPECT_LT(F64(DecodeFrames::longest) / PlatClock::Frequency, 2.0) << "the longest the frames stood still";
        EXPECT_TRUE(d->IsBuffered());
        EXPECT_EQ(d->GetSampleRate(), 48000u);
        // The whole length at the output rate, and the buffer's trailing silence.
        const U64 frames = d->GetBuffer()->GetCount() / 2;
        EXPECT_GE(frames, 48000u * c.seconds);
        EXPECT_LE(frames, 48000u * c.seconds + 48000u);
        EXPECT_GE(GameMemoryBudget::Used(), frames * 2 * sizeof(F32));
    }
    LoadingFrames::SetPresenter(nullptr);
}

// A sound refused while the rest of the game held all but 4 MiB of the budget decodes at a later
// load once that memory is given back.
TEST_F(BudgetedAudioFiles, ASoundRefusedForWantOfMemoryLoadsOnceMemoryIsFree)
{
    Embed(30, audioenc::LongFlac(30));
    Scan();
    const Sx<DAudioFile> d = Description(AudioFileWhole | AudioFileEmbedded, AudioFormatFlac, 30);
    GameMemoryBudget::Reservation rest;
    ASSERT_TRUE(rest.Take(GameMemoryBudget::Limit() - GameMemoryBudget::Used() - (U64(4) << 20), "the rest"));
    {
        CAudioFile file;
        (void)file.Init(d);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(file.Load(48000));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
        EXPECT_FALSE(d->IsBuffered());
    }
    rest.Reset();
    CAudioFile file;
    (void)file.Init(d);
    ASSERT_FALSE(file.Load(48000));
    EXPECT_TRUE(d->IsBuffered());
    EXPECT_EQ(d->GetBuffer()->GetCount(), 2u * 48000 * 30);
}

TEST_F(BudgetedAudioFiles, AWaitingCloseRequestStopsAWholeDecode)
{
    GameMemoryBudget::SetLimit(~U64(0));
    Embed(9, HourFlac());
    Scan();
    const Sx<DAudioFile> d = Description(AudioFileWhole | AudioFileEmbedded, AudioFormatFlac, 9);
    CAudioFile file;
    (void)file.Init(d);
    PlatWindow::Post(PlatMsg::Close);
    const auto start = ThreadCpuTime();
    EXPECT_TRUE(file.Load(48000));
    EXPECT_LT(ThreadCpuTime() - start, std::chrono::seconds(1) * SanitizerSlowdown) << "processor time of the load";
    PlatMessage m;
    EXPECT_TRUE(PlatWindow::PeekOnly(PlatMsg::Close, m));
    EXPECT_FALSE(d->IsBuffered());
    EXPECT_EQ(d->GetBuffer()->GetCount(), 0u);
}
} // namespace
