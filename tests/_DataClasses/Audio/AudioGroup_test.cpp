// The audio group records: defaults, the playlist, shared handles and the copies (a copied
// file shares its decoded buffer, a copied tree owns new records).
#include "_DataClasses/DAudioGroup.h"
#include "_InstanceClasses/Audio/CAudioBuffer.h"

#include <gtest/gtest.h>

namespace
{
TEST(AudioGroup, NewRecordsHoldTheirDefaults)
{
    const DAudioGroup group;
    EXPECT_EQ(group.GetId(), -1);
    EXPECT_EQ(group.GetGroupWord(), 0u);
    EXPECT_EQ(group.GetTrackCount(), 0u);
    EXPECT_TRUE(group.GetPlaylist().empty());
    // A track index past the end throws; it does not give back an empty handle.
    EXPECT_THROW((void)group.GetTrack(0), std::out_of_range);

    const DAudioTrack track;
    EXPECT_EQ(track.GetFlags(), 0u);
    EXPECT_EQ(track.GetName(), "");
    EXPECT_EQ(track.GetDynamicCount(), 0u);

    const DAudioFile file;
    // A new file already has a buffer object, though nothing is buffered yet, so the handle alone
    // does not tell whether sound is present.
    EXPECT_TRUE(file.GetBuffer());
    EXPECT_FALSE(file.IsBuffered());
    EXPECT_EQ(file.GetFormat(), AudioFormatNone);
    EXPECT_EQ(file.GetFlags(), 0u);
    EXPECT_EQ(file.GetLoopEnd(), AudioNoLoopEnd);
    // The OR is 0 only if all three values are 0.
    EXPECT_EQ(file.GetLoopStart() | file.GetLoopCrossfade() | file.GetSampleRate(), 0u);
    EXPECT_EQ(file.GetDataLucid(), LUCID{});
    EXPECT_EQ(file.GetPartCount(), 0u);
}

TEST(AudioGroup, PlaylistTakesTheLastTrackAdded)
{
    DAudioGroup group;
    for (int i = 0; i < 3; ++i) {
        group.AddTrack(Sx<DAudioTrack>(SITE_NEW DAudioTrack()));
        if (i != 1)
            group.AddLastTrackToPlaylist();
    }
    // The playlist holds track indexes, taken at the time of the call: after tracks 0 and 2 were
    // added, but not after 1.
    EXPECT_EQ(group.GetPlaylist(), (std::vector<U32>{0, 2}));
    // This handle keeps the track alive once the group lets go of it, which is why its count is 1
    // further down.
    const Sx<DAudioTrack> middle = group.GetTrack(1);
    group.RemoveTrack(middle);
    EXPECT_EQ(group.GetTrackCount(), 2u);
    group.RemoveTrack(middle);   // no longer there: nothing changes
    EXPECT_EQ(group.GetTrackCount(), 2u);
    EXPECT_EQ(middle.Count(), 1);
    group.ClearTracks();
    // Neither the removal nor the clearing shortens the playlist, so an entry can name an index
    // that no longer has a track.
    EXPECT_EQ(group.GetPlaylist().size(), 2u);
}

TEST(AudioGroup, SetFileKeepsTheCountOfTheHandleHeld)
{
    DAudioDynamic dynamic;
    const Sx<DAudioFile> file(SITE_NEW DAudioFile());
    dynamic.SetFile(file);
    EXPECT_EQ(file.Count(), 2);
    // Setting the handle already held must balance: a count taken without releasing the old one
    // would give 3, a release alone 1.
    dynamic.SetFile(dynamic.GetFile());
    EXPECT_EQ(file.Count(), 2);
    dynamic.ClearFile();
    EXPECT_EQ(file.Count(), 1);
    EXPECT_FALSE(dynamic.GetFile());
}

TEST(AudioGroup, CopiesShareTheDecodedBufferAndOwnTheirRecords)
{
    DAudioFile file;
    file.SetFormat(AudioFormatOgg);
    file.SetFileName("x.ogg");
    file.AddPart(DAudioPart(LUCID{}, "p"));
    file.GetFileIO().SetBytes({1, 2, 3});
    const DAudioFile copy(file);
    EXPECT_EQ(copy.GetFormat(), AudioFormatOgg);
    EXPECT_EQ(copy.GetFileName(), "x.ogg");
    EXPECT_EQ(copy.GetPartCount(), 1u);
    EXPECT_EQ(const_cast<DAudioFile&>(copy).GetFileIO().GetBuffer(), (std::vector<U08>{1, 2, 3}));
    EXPECT_EQ(copy.GetBuffer().Get(), file.GetBuffer().Get());
    // A change through the original is heard in the copy too, so the volume is not a setting of
    // one file record.
    file.GetBuffer()->SetVolume(0.25);
    EXPECT_EQ(copy.GetBuffer()->GetVolume(), 0.25);

    DAudioGroup group;
    group.SetGroupWord(5);
    group.SetId(12);
    Sx<DAudioTrack> track(SITE_NEW DAudioTrack());
    track->SetName("t");
    Sx<DAudioDynamic> dynamic(SITE_NEW DAudioDynamic());
    // The tree is built from the leaf up, group to track to dynamic to file, so the copy below has
    // a record to renew at each level.
    dynamic->SetFile(Sx<DAudioFile>(SITE_NEW DAudioFile()));
    track->AddDynamic(dynamic);
    group.AddTrack(track);
    group.AddLastTrackToPlaylist();
    const DAudioGroup twin(group);
    EXPECT_EQ(twin.GetId(), 12);
    EXPECT_EQ(twin.GetGroupWord(), 5u);
    EXPECT_EQ(twin.GetPlaylist(), group.GetPlaylist());
    ASSERT_EQ(twin.GetTrackCount(), 1u);
    EXPECT_NE(twin.GetTrack(0).Get(), track.Get());
    EXPECT_EQ(twin.GetTrack(0)->GetName(), "t");
    const Sx<DAudioFile> copiedFile = twin.GetTrack(0)->GetDynamic(0)->GetFile();
    // The file record at the bottom is new as well; only the buffer it points to is the same
    // object in both trees.
    EXPECT_NE(copiedFile.Get(), dynamic->GetFile().Get());
    EXPECT_EQ(copiedFile->GetBuffer().Get(), dynamic->GetFile()->GetBuffer().Get());
}
} // namespace
