// The music and sound-effect group readers on generated group files: flag forcing, loop
// normalising, the folder join, the playlist, the one track-header flag, skipped chunks and the
// error-log text of a cut file.
#include "_FileTypeClasses/AudioGroupFixtures.h"

#include "_DataClasses/DAudioGroup.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

using namespace fixtures;

namespace
{
// Describes groups as a GroupSpec or, where the layout itself is tested, as a raw list of chunk
// items. The file is written to the fixture's folder, scanned into the catalogue and loaded
// through the registry, and the tests look at the resulting tree of tracks, dynamics and audio
// files.
class GroupFiles : public CatalogueTest
{
protected:
    // Writes the group, catalogues it and loads it into table 0.
    Sx<DAudioGroup> LoadGroup(const GroupSpec& g, U08 seed, const std::string& name = "")
    {
        // The seed makes both the file's id and its default name, so a test loading several groups
        // needs a different seed for each, or one file would replace another.
        const std::string file = (name.empty() ? "g" + std::to_string(seed) : name) + (g.type == MusicType ? ".qms" : ".qss");
        folder.Write(file, GroupFile(g, Lucid(seed)));
        Scan();
        return CGameDataMaster::Get<DAudioGroup>(CGameDataMaster::Load(Lucid(seed), g.type, 0));
    }

    // Follows the first track to its first dynamic. The group must have loaded and hold at least
    // one of each.
    Sx<DAudioFile> OnlyFile(const Sx<DAudioGroup>& group)
    {
        return group->GetTrack(0)->GetDynamic(0)->GetFile();
    }
};

// The smallest group with an audio file in it: one track with default fields holding the given
// dynamic.
GroupSpec OneDynamic(U32 type, const DynamicSpec& d)
{
    GroupSpec g;
    g.type = type;
    g.tracks = {TrackSpec{}};
    g.tracks[0].dynamics = {d};
    return g;
}

TEST_F(GroupFiles, TreeOfTracksDynamicsAndFiles)
{
    GroupSpec g;
    g.word = 0xA1B2C3D4;
    g.tracks.resize(2);
    g.tracks[0].name = "First";
    g.tracks[0].author = "Someone";
    g.tracks[0].flags = 0x81;
    g.tracks[0].dynamics.resize(2);
    g.tracks[0].dynamics[0].name = "drums";
    g.tracks[0].dynamics[0].file = "drums.wav";
    g.tracks[0].dynamics[1].flags = 1;
    g.tracks[0].dynamics[1].format = 2;
    g.tracks[0].dynamics[1].data = Lucid(9);
    g.tracks[1].dynamics.resize(1);
    const U32 before = Reports();
    const Sx<DAudioGroup> group = LoadGroup(g, 1);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetGroupWord(), 0xA1B2C3D4u);
    ASSERT_EQ(group->GetTrackCount(), 2u);
    const Sx<DAudioTrack> first = group->GetTrack(0);
    EXPECT_EQ(first->GetName(), "First");
    EXPECT_EQ(first->GetAuthor(), "Someone");
    EXPECT_EQ(first->GetFlags(), 0x81u);
    ASSERT_EQ(first->GetDynamicCount(), 2u);
    EXPECT_EQ(first->GetDynamic(0)->GetName(), "drums");
    const Sx<DAudioFile> onDisk = first->GetDynamic(0)->GetFile();
    // The dynamic that names a file gets the group's folder put in front and an empty data id. The
    // one with flags 1 is the opposite case: it keeps its data id and its file name is empty.
    EXPECT_EQ(onDisk->GetFileName(), folder.Path("drums.wav"));
    EXPECT_EQ(onDisk->GetDataLucid(), LUCID{});
    EXPECT_EQ(onDisk->GetSampleRate(), 48000u);
    const Sx<DAudioFile> embedded = first->GetDynamic(1)->GetFile();
    EXPECT_EQ(embedded->GetDataLucid(), Lucid(9));
    EXPECT_EQ(embedded->GetFileName(), "");
    EXPECT_EQ(embedded->GetFormat(), 2u);
    EXPECT_EQ(group->GetTrack(1)->GetDynamicCount(), 1u);
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(1)));
    EXPECT_EQ(group->GetId(), info->GetIndex());
    // The test never writes drums.wav, so loading a group has to work without that file and
    // without a report.
    EXPECT_EQ(Reports(), before);
}

struct FlagCase
{
    U32 type;
    U32 stored;
    U32 expected;
};

// Music sets bit 0x10 and clears 0x20, and sound effects do the reverse: 0x25 becomes 0x15 for
// music, and 0x15 becomes 0x25 for an effect. The other bits stay as stored, as 0xFFFFFFC8 turning
// into 0xFFFFFFE8 shows.
TEST_F(GroupFiles, EachTypeForcesItsWholeDecodeBit)
{
    const FlagCase cases[] = {
        {MusicType, 0x25, 0x15}, {SfxType, 0x15, 0x25}, {MusicType, 0, 0x10}, {SfxType, 0, 0x20},
        {SfxType, 0xFFFFFFC8, 0xFFFFFFE8},   // bit 3 kept, no tail read for a sound effect
    };
    U08 seed = 10;
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.stored);
        DynamicSpec d;
        d.flags = c.stored;
        // The extension is part of the tail, which is read for music with bit 3 set. No case here
        // has both, so it comes back empty each time.
        d.extension = "ext";
        const Sx<DAudioGroup> group = LoadGroup(OneDynamic(c.type, d), ++seed);
        ASSERT_TRUE(group);
        EXPECT_EQ(OnlyFile(group)->GetFlags(), c.expected);
        EXPECT_EQ(OnlyFile(group)->GetExtension(), "");
    }
}

// The first three numbers go into the file; storedEnd and storedCrossfade are what the loaded
// audio file has to hold.
struct LoopCase
{
    U32 start, end, crossfade;
    U32 storedEnd, storedCrossfade;
};

TEST_F(GroupFiles, LoopEndAndCrossfadeAreNormalised)
{
    // An end of 0 or 0x80000000 becomes 0x7FFFFFFF first, and only then is the crossfade limited
    // to end minus start. So 1000 to 3000 cuts 5000 down to 2000, while the same crossfade with
    // end 0 is kept because the loop has become very long.
    const LoopCase cases[] = {
        {0, 0, 0, 0x7FFFFFFF, 0},
        {0, 0x80000000, 0, 0x7FFFFFFF, 0},
        {1000, 3000, 5000, 3000, 2000},
        {1000, 0, 5000, 0x7FFFFFFF, 5000},
        {5000, 3000, 100, 3000, 100},   // start above end: the difference wraps, nothing clamps
        {10, 20, 10, 20, 10},
    };
    U08 seed = 20;
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " + std::to_string(c.crossfade));
        DynamicSpec d;
        d.loopStart = c.start;
        d.loopEnd = c.end;
        d.crossfade = c.crossfade;
        const Sx<DAudioFile> file = OnlyFile(LoadGroup(OneDynamic(MusicType, d), ++seed));
        EXPECT_EQ(file->GetLoopStart(), c.start);
        EXPECT_EQ(file->GetLoopEnd(), c.storedEnd);
        EXPECT_EQ(file->GetLoopCrossfade(), c.storedCrossfade);
    }
}

TEST_F(GroupFiles, MusicPlaylistAndTail)
{
    GroupSpec g;
    g.tracks.resize(3);
    g.tracks[0].flags = 2;
    g.tracks[2].flags = 3;
    DynamicSpec d;
    // Nine is bits 0 and 3. Bit 3 brings the tail with the extension and the parts.
    d.flags = 9;
    d.data = Lucid(3);
    d.extension = "mod";
    d.parts = {{Lucid(4), "a.smp"}, {Lucid(5), "b.smp"}};
    g.tracks[1].dynamics = {d};
    const Sx<DAudioGroup> group = LoadGroup(g, 30);
    ASSERT_TRUE(group);
    // The playlist holds the indexes of tracks whose flags contain 2: track 0 with 2 and track 2
    // with 3, while track 1 is left out.
    EXPECT_EQ(group->GetPlaylist(), (std::vector<U32>{0, 2}));
    const Sx<DAudioFile> file = group->GetTrack(1)->GetDynamic(0)->GetFile();
    EXPECT_EQ(file->GetExtension(), "mod");
    ASSERT_EQ(file->GetPartCount(), 2u);
    EXPECT_EQ(file->GetPart(1).GetLucid(), Lucid(5));
    EXPECT_EQ(file->GetPart(1).GetName(), "b.smp");

    // The same track flags written as a sound-effect group: the flags are still read, but no
    // playlist is made from them.
    g.type = SfxType;
    g.tracks[1].dynamics.clear();
    const Sx<DAudioGroup> sfx = LoadGroup(g, 31);
    ASSERT_TRUE(sfx);
    EXPECT_TRUE(sfx->GetPlaylist().empty());
    EXPECT_EQ(sfx->GetTrack(2)->GetFlags(), 3u);
}

TEST_F(GroupFiles, NoGroupHeaderMeansNoTracks)
{
    GroupSpec g;
    g.hasHeader = false;
    std::vector<GroupItem> items = GroupItems(g);
    // Track and dynamic lists after it are not read.
    items.push_back({2, {'n', 0, 'a', 0, 0, 0, 0, 2}});
    // An item without id and payload is an end mark.
    items.push_back({});
    items.push_back({});
    folder.Write("none.qms", GroupFile(MusicType, Lucid(40), items));
    const U32 before = Reports();
    Scan();
    const Sx<DAudioGroup> group = CGameDataMaster::Get<DAudioGroup>(CGameDataMaster::Load(Lucid(40), MusicType, 0));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetGroupWord(), 0u);
    EXPECT_EQ(group->GetTrackCount(), 0u);
    // The track header behind the missing group header has flags 2, so reading it would have put a
    // track into this list.
    EXPECT_TRUE(group->GetPlaylist().empty());
    EXPECT_EQ(Reports(), before);
}

TEST_F(GroupFiles, OneTrackHeaderFlagServesTheWholeFile)
{
    // Track 0 without a header: no dynamic sequence, the next list is track 1's. Track 2 has
    // no header of its own but reads its dynamics, since track 1 had one.
    std::vector<GroupItem> items = {{1, {0, 0, 0, 7}}, {}};
    items.push_back({9, {5}});   // track 0: an unknown chunk only
    // Ends track 0. No track header has been seen so far, so the reader goes straight on to the
    // next track without looking for dynamics.
    items.push_back({});
    Bytes header;
    AppendText(header, "one");
    AppendText(header, "");
    AppendU32(header, 0);
    items.push_back({2, header});
    items.push_back({});
    items.push_back({3, DynamicPayload(DynamicSpec{}, true)});
    // Ends the chunks of this dynamic; the empty list after it ends track 1's dynamics.
    items.push_back({});
    items.push_back({});
    items.push_back({9, {1, 2, 3}});   // track 2: an unknown chunk only
    items.push_back({});
    items.push_back({3, DynamicPayload(DynamicSpec{}, true)});
    items.push_back({});
    items.push_back({});
    // The last mark is an empty track list, which ends the tracks.
    items.push_back({});
    folder.Write("quirk.qms", GroupFile(MusicType, Lucid(41), items));
    Scan();
    const Sx<DAudioGroup> group = CGameDataMaster::Get<DAudioGroup>(CGameDataMaster::Load(Lucid(41), MusicType, 0));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetTrackCount(), 3u);
    EXPECT_EQ(group->GetTrack(0)->GetDynamicCount(), 0u);
    EXPECT_EQ(group->GetTrack(1)->GetName(), "one");
    EXPECT_EQ(group->GetTrack(1)->GetDynamicCount(), 1u);
    EXPECT_EQ(group->GetTrack(2)->GetName(), "");
    EXPECT_EQ(group->GetTrack(2)->GetDynamicCount(), 1u);
}

TEST_F(GroupFiles, ChunksOutOfPlaceAreSkippedAndMissingDescriptionsStayUnset)
{
    GroupSpec g;
    g.tracks.resize(1);
    DynamicSpec d;
    d.hasChunk = false;
    g.tracks[0].dynamics = {d};
    std::vector<GroupItem> items = GroupItems(g);
    // Id 3 in the group list and id 1 in the track list are skipped by their lengths.
    items.insert(items.begin() + 1, GroupItem{3, {1, 2, 3, 4, 5}});
    // Index 4 counts the item inserted just before: group header, stray chunk, end mark, track
    // header, and then this one.
    items.insert(items.begin() + 4, GroupItem{1, {9, 9}});
    folder.Write("skip.qms", GroupFile(MusicType, Lucid(42), items));
    Scan();
    const Sx<DAudioGroup> group = CGameDataMaster::Get<DAudioGroup>(CGameDataMaster::Load(Lucid(42), MusicType, 0));
    ASSERT_TRUE(group);
    const Sx<DAudioFile> file = group->GetTrack(0)->GetDynamic(0)->GetFile();
    EXPECT_EQ(file->GetFormat(), AudioFormatNone);
    // Forcing the decode bit is part of reading the description chunk. A music dynamic with a
    // chunk and stored flags 0 would have 0x10 here.
    EXPECT_EQ(file->GetFlags(), 0u);
    EXPECT_EQ(file->GetLoopEnd(), 0x7FFFFFFFu);
    EXPECT_EQ(file->GetLoopStart(), 0u);
    EXPECT_FALSE(file->IsBuffered());
}

TEST_F(GroupFiles, CutFileGivesOneErrorTextAndNothingStays)
{
    GroupSpec g = OneDynamic(MusicType, DynamicSpec{});
    std::vector<GroupItem> items = GroupItems(g);
    for (GroupItem& item : items)
        if (item.id == 3)
            item.payload.resize(10);   // the dynamic chunk ends inside its flags
    const std::string path = folder.Write("cut.qms", GroupFile(MusicType, Lucid(43), items));
    Scan();
    const U32 before = Reports();
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(43)));
    // The handler is called directly, so the single new report is its own; the registry's answer
    // to the same file is checked at the end of this part.
    EXPECT_FALSE(CGameDataMaster::MakeHandler(MusicType)->Load(info, 0));
    EXPECT_EQ(Reports(), before + 1);
    EXPECT_EQ(CErrorLog::GetLast(), "virtual Sx<IGameData> CQmsHandler::Load(Sx<CFileInfo>, INT):\r\nIn file \"" +
                                        info->Path() + "\":\r\n\r\nTrying to read past end of file!!");
    EXPECT_EQ(CGameDataMaster::Load(Lucid(43), MusicType, 0), NoQGEID);

    g.type = SfxType;
    items = GroupItems(g);
    items.pop_back();
    items.pop_back();   // the sequences stop without their end markers
    folder.Write("cut.qss", GroupFile(SfxType, Lucid(44), items));
    Scan();
    const Sx<CFileInfo> sfx = CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(44)));
    EXPECT_FALSE(CGameDataMaster::MakeHandler(SfxType)->Load(sfx, 0));
    // Sound-effect groups have a reader of their own, and its reports carry its own name.
    EXPECT_TRUE(CErrorLog::GetLast().starts_with("virtual Sx<IGameData> CQssHandler::Load(Sx<CFileInfo>, INT):\r\n"));
}
} // namespace

TEST_F(GroupFiles, ManyDynamicsMakeNoConverter)
{
    // Every dynamic's file owns a sample buffer; none may cost a converter before it converts.
    GroupSpec g;
    g.type = SfxType;
    g.tracks.resize(1);
    g.tracks[0].dynamics.resize(2000);
    // The counter may already include converters made elsewhere, so the test compares it before
    // and after instead of expecting zero.
    const U64 before = CAudioBuffer::GetLiveConverters();
    const Sx<DAudioGroup> group = LoadGroup(g, 44);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetTrack(0)->GetDynamicCount(), 2000u);
    EXPECT_EQ(CAudioBuffer::GetLiveConverters(), before);
}
