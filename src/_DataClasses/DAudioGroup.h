#pragma once
// The loaded form of a music (qms) or sound-effect (qss) file: its tracks in file order and,
// for music, the playlist of the tracks marked for it. The registry and the audio subsystem
// share it through Sx; main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAudioTrack.h"
#include "_DataClasses/IGameData.h"

#include <vector>

class DAudioGroup final : public IGameData
{
public:
    DAudioGroup() = default;
    // Copies the id, the group word and the playlist; the copy gets a copy of every track.
    DAudioGroup(const DAudioGroup& other);
    DAudioGroup& operator=(const DAudioGroup&) = delete;

    // Stored as read; nothing interprets it.
    void SetGroupWord(U32 word) { groupWord_ = word; }
    U32 GetGroupWord() const { return groupWord_; }

    void AddTrack(const Sx<DAudioTrack>& track) { tracks_.push_back(track); }
    // Appends the index of the last track added; the reader calls it right after that track's
    // header, so the playlist holds only valid, ascending track numbers.
    void AddLastTrackToPlaylist() { playlist_.push_back(U32(tracks_.size() - 1)); }
    U32 GetTrackCount() const { return U32(tracks_.size()); }
    // Index below the count; any other is an out-of-range access.
    Sx<DAudioTrack> GetTrack(U32 i) const { return tracks_.at(i); }
    std::vector<U32>& GetPlaylist() { return playlist_; }
    const std::vector<U32>& GetPlaylist() const { return playlist_; }

    // Whether a track is held by anything beyond this group (a playing sound or music).
    BIT TracksHeldElsewhere() const
    {
        for (const Sx<DAudioTrack>& track : tracks_)
            if (track.Count() > 1)
                return true;
        return false;
    }

    // Neither touches the playlist.
    void ClearTracks() { tracks_.clear(); }
    void RemoveTrack(const Sx<DAudioTrack>& track);

private:
    U32 groupWord_ = 0;
    std::vector<Sx<DAudioTrack>> tracks_;
    std::vector<U32> playlist_;
};
