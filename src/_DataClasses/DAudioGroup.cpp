/*
 * Clones a group down to its tracks and takes single tracks out by identity.
 */
#include "_DataClasses/DAudioGroup.h"

#include <algorithm>

DAudioGroup::DAudioGroup(const DAudioGroup& other)
    : IGameData(other), groupWord_(other.groupWord_), playlist_(other.playlist_)
{
    tracks_.reserve(other.tracks_.size());
    for (const Sx<DAudioTrack>& track : other.tracks_)
        tracks_.push_back(Sx<DAudioTrack>(SITE_NEW DAudioTrack(*track)));
}

void DAudioGroup::RemoveTrack(const Sx<DAudioTrack>& track)
{
    // Handles match when they point at the same object, so a copy of the track is not found; only
    // the first match goes.
    const auto at = std::find_if(tracks_.begin(), tracks_.end(),
                                 [&](const Sx<DAudioTrack>& held) { return held.Get() == track.Get(); });
    if (at != tracks_.end())
        tracks_.erase(at);
}
