// The audio plug-in host over the two test plug-ins packed in qap files: which packs count, one
// candidate per pack, the extension match, the slot's own play-back folder, the wrappers and
// their refusals.
#include "_InstanceClasses/AudioHandlers/CAudioPluginHost.h"

#include "_InstanceClasses/AudioHandlers/PluginFixtures.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>

using namespace fixtures;

namespace
{
namespace fs = std::filesystem;

using HostTest = PluginTest;

// What a call showed in its message boxes (headless, they go to the error stream).
template <class Call>
std::string Boxes(Call&& call)
{
    ::testing::internal::CaptureStderr();
    // An EXPECT inside the lambda still counts for the running test, but an ASSERT there would
    // only leave the lambda. Captures cannot be nested, so one Boxes call must finish before the
    // next begins.
    call();
    return ::testing::internal::GetCapturedStderr();
}

// The box title must appear as well as the text, so the same words written to the error stream
// without a box do not pass. Both are searched in the whole capture: when one capture spans
// several calls, a match proves only that at least one of them showed the text.
BIT Shows(const std::string& boxes, const std::string& text)
{
    return boxes.find("QAP Error_!!") != std::string::npos && boxes.find(text) != std::string::npos;
}

TEST_F(HostTest, PacksAreFoundByTheirUpperCasedNames)
{
    // Neither of the first two packs counts: x_in.qap has its IN_ missing from the front, and
    // in_x.qaz has the wrong extension although its prefix fits.
    WritePack("x_in.qap", Lucid(1), {{"in_tone.dll", TonePlugin()}});
    WritePack("sub/in_x.qaz", Lucid(2), {{"in_tone.dll", TonePlugin()}});
    Scan();
    CAudioPluginHost host(0);
    ASSERT_EQ(host.SetUpOutput(), 1);
    EXPECT_EQ(host.PreparePlugins("song.tone", 0), 0);
    // Lower-case prefix, upper-case extension and a subfolder all pass. The same host goes from 0
    // to 1 after the new scan, without another SetUpOutput.
    WritePack("sub/in_x.QAP", Lucid(3), {{"IN_TONE.DLL", TonePlugin()}, {"notes.txt", {'h', 'i'}}});
    Scan();
    ASSERT_EQ(host.PreparePlugins("song.tone", 77), 1);
    EXPECT_EQ(host.GetDescription(), "Test tone player");
    EXPECT_EQ(host.GetOutputDescription(), "QUILM Internal Output Plug-In");
    // The pack is unpacked whole: the text file lands beside the library, and both keep the case
    // of their names in the pack.
    EXPECT_TRUE(fs::is_regular_file(PlayBack(0) / "IN_TONE.DLL"));
    EXPECT_TRUE(fs::is_regular_file(PlayBack(0) / "notes.txt"));
    // An empty name returns 0 like a failed search but keeps the earlier plug-in, whereas a name
    // nobody claims leaves the host not ready.
    EXPECT_EQ(host.PreparePlugins("", 0), 0);   // nothing changes
    EXPECT_EQ(host.GetDescription(), "Test tone player");
}

TEST_F(HostTest, OneCandidatePerPackAndAnEmptyFolderForTheNext)
{
    // The packs hold three different file names between them, and each accepted listing below has
    // just two. A folder not emptied between packs would show all three.
    WritePack("IN_a.qap", Lucid(1), {{"in_none.dll", NonePlugin()}, {"in_tone.dll", TonePlugin()}});
    WritePack("IN_b.qap", Lucid(2), {{"in_tone.dll", TonePlugin()}, {"extra.bin", {1}}});
    Scan();
    CAudioPluginHost host(3);
    ASSERT_EQ(host.SetUpOutput(), 1);
    ASSERT_EQ(host.PreparePlugins("x.tone", 0), 1);
    // Whichever pack came first, the one that claimed the file lies alone in the folder.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(PlayBack(3)))
        names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with the sorted lists.
    std::sort(names.begin(), names.end());
    EXPECT_TRUE(names == (std::vector<std::string>{"extra.bin", "in_tone.dll"}) ||
                names == (std::vector<std::string>{"in_none.dll", "in_tone.dll"}))
        << names.size();
    // A file nobody claims: every tried library unloaded, not ready.
    EXPECT_EQ(host.PreparePlugins("x.wav", 0), 0);
    // The result is 1, the code for a host that is not ready, and not the -1 of a file that cannot
    // be opened: readiness is checked first.
    EXPECT_EQ(host.Play("x.wav"), 1);
}

TEST_F(HostTest, ExtensionMatchIsASubstringSearch)
{
    In_Module m{};
    // The list alternates extensions and descriptions. Case is ignored, so MP3 matches; p3 is
    // found inside mp3 and og inside ogg. A name without an extension searches for an empty
    // string, which is found in any entry. MPEG stands only in a description, which is not
    // searched.
    m.FileExtensions = "mp3;mp2\0MPEG audio\0ogg\0\0";
    for (const auto& [file, claimed] : {std::pair{"song.MP3", true}, std::pair{"a.p3", true}, std::pair{"noext", true},
                                        std::pair{"x.og", true}, std::pair{"x.wav", false}, std::pair{"x.MPEG", false}})
        EXPECT_EQ(CAudioPluginHost::PluginClaimsFile(file, m), claimed) << file;
    // With no entry at all there is nothing to search, so even the name without an extension,
    // claimed above, is refused here.
    m.FileExtensions = "";
    EXPECT_FALSE(CAudioPluginHost::PluginClaimsFile("noext", m));
    m.FileExtensions = nullptr;
    EXPECT_FALSE(CAudioPluginHost::PluginClaimsFile("a.mp3", m));
}

TEST_F(HostTest, WrappersRefuseUntilReady)
{
    CAudioPluginHost host(0);
    EXPECT_TRUE(Shows(Boxes([&] { EXPECT_EQ(host.Play("x.tone"), 1); }), "Plugins not ready. Call PreparePlugins first!"));
    // One capture covers three getters: each must return its neutral value instead of reaching for
    // a plug-in that is not there.
    EXPECT_TRUE(Shows(Boxes([&] {
                          EXPECT_EQ(host.GetLength(), 0);
                          EXPECT_FALSE(host.IsPaused());
                          EXPECT_EQ(host.GetDescription(), "");
                      }),
                      "Plugins not ready."));
    EXPECT_TRUE(Shows(Boxes([&] { EXPECT_EQ(host.InfoBox("x.tone", 0), 0); }), "Load input plugin first"));

    WritePack("IN_t.qap", Lucid(4), {{"in_tone.dll", TonePlugin()}});
    Scan();
    ASSERT_EQ(host.SetUpOutput(), 1);
    ASSERT_EQ(host.PreparePlugins("x.tone", 0), 1);
    // One plug-in is prepared, so 0 is the only valid index; -1 and 1 test both edges.
    for (INT index : {-1, 1})
        EXPECT_TRUE(Shows(Boxes([&] { EXPECT_EQ(host.GetPluginDescription(index), ""); }), "plugin_index out of bounds"));
    EXPECT_EQ(host.GetPluginDescription(0), "Test tone player");
    EXPECT_EQ(host.GetOutputDescriptionAt(0), "QUILM Internal Output Plug-In");
    EXPECT_EQ(host.InfoBox("a.tone", 0), 7);
    // Being ready is not enough: the host was prepared for a tone file, and a file its plug-in
    // does not claim is still refused, with a message of its own.
    EXPECT_TRUE(Shows(Boxes([&] { EXPECT_EQ(host.InfoBox("a.wav", 0), 0); }), "Can't find plugin for this file."));
    std::string title;
    INT length = 0;
    EXPECT_TRUE(host.GetFileInfo("a.tone", title, length));
    EXPECT_EQ(title, "a tone");
    EXPECT_EQ(length, 1000);
    // The record's operation takes the interface's three arguments, and the title its full room.
    static_assert(std::is_same_v<decltype(In_Module::GetFileInfo), void (*)(const char*, char*, int*)>);
    EXPECT_TRUE(host.GetFileInfo("long.tone", title, length));
    // The longest title is one character short of QapTitleBytes, because the last byte holds the
    // terminating zero.
    EXPECT_EQ(title, std::string(QapTitleBytes - 1, 't'));
    // Only a regular file is played.
    EXPECT_TRUE(Shows(Boxes([&] { EXPECT_EQ(host.Play(scratch.File("missing.tone")), -1); }), "Can't open file."));
    // A folder exists but is not a regular file, so it gets the same -1 as a missing path.
    EXPECT_TRUE(Shows(Boxes([&] { EXPECT_EQ(host.Play(scratch.Path().string()), -1); }), "Can't open file."));
    // The plug-in reports its stream through SetInfo; -1 leaves a value alone.
    EXPECT_EQ(host.Play(ToneFile("a.tone", "440 0.5 44100 2 100 0")), 0);
    host.Stop();
    // These getters are static and are read after Stop, so the reported values belong to no single
    // host and outlast the playback.
    EXPECT_EQ(CAudioPluginHost::GetInfoSampleRate(), 44100);
    EXPECT_EQ(CAudioPluginHost::GetInfoStereo(), 1);
    EXPECT_EQ(CAudioPluginHost::GetInfoBitrate(), 0);
    EXPECT_EQ(CAudioPluginHost::GetInfoSynched(), 0);
}

TEST_F(HostTest, HostsOnTwoSlotsLoadTheirOwnCopies)
{
    WritePack("IN_t.qap", Lucid(5), {{"in_tone.dll", TonePlugin()}});
    Scan();
    // Slot numbers wrap at sixteen: 17 % 16 = 1, so the second host uses play-back folder 1 and
    // capture slot 1.
    CAudioPluginHost first(0), second(17);
    EXPECT_EQ(second.GetSlot(), 1u);
    ASSERT_EQ(first.SetUpOutput(), 1);
    ASSERT_EQ(second.SetUpOutput(), 1);
    ASSERT_EQ(first.PreparePlugins("a.tone", 0), 1);
    ASSERT_EQ(second.PreparePlugins("b.tone", 0), 1);
    EXPECT_TRUE(fs::is_regular_file(PlayBack(0) / "in_tone.dll"));
    EXPECT_TRUE(fs::is_regular_file(PlayBack(1) / "in_tone.dll"));
    // Each copy writes through its own slot.
    ASSERT_EQ(first.Play(ToneFile("a.tone", "440 0.5 48000 2 2000 0")), 0);
    ASSERT_EQ(second.Play(ToneFile("b.tone", "880 0.5 48000 1 3000 0")), 0);
    // The plug-ins write on their own, so the test polls, for at least 5000 waits of 1 ms before
    // it gives up. The counts are samples, not frames: 2000 frames of 2 channels make 4000, and
    // 3000 mono frames make 3000.
    for (int i = 0; i < 5000 && (GetCaptureSlot(0)->GetCount() < 4000 || GetCaptureSlot(1)->GetCount() < 3000); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Exact counts also show that neither copy wrote into the other's slot, which would raise one
    // count and lower the other.
    EXPECT_EQ(GetCaptureSlot(0)->GetCount(), 4000u);
    EXPECT_EQ(GetCaptureSlot(1)->GetCount(), 3000u);
    EXPECT_EQ(GetCaptureSlot(1)->GetChannels(), 1);
    first.Stop();
    second.Stop();
}
} // namespace
