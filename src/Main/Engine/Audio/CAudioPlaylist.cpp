/*
 * Plays a group's playlist tracks one after another in an endless loop. Loading opens the tracks
 * as ordinary music handles kept in the shared Playlist, and playing, stopping and pausing act on
 * the handle at the current position. PlaylistStep, run at the end of every update, starts the
 * next track once the current one has stopped. An id of NoQGEID means that nothing is loaded.
 */
#include "Main/Engine/Audio/CAudio.h"

#include "Fwk/Hash/Random64.h"
#include "Main/Engine/Audio/CAudioLocal.h"
#include "_DataClasses/DAudioGroup.h"

#include <algorithm>
#include <utility>

namespace CAudio
{
namespace
{
using Local::Id;
using Local::Playlist;
using Local::S;

constexpr const char* NotLoaded = "A playlist is not loaded!";

// The group's order 0 shuffled, 1 ascending, 2 descending, any other as the group lists it.
void Arrange(std::vector<U32>& order, U32 how)
{
    switch (how) {
    case 0:
        // Entry p swaps with one of the entries 0 to p, itself included: for p = 3 the draw is
        // taken modulo 4. Lists shorter than two stay as they are.
        for (size_t p = 1; p < order.size(); ++p)
            std::swap(order[p], order[U32(Rand15()) % (p + 1)]);
        break;
    case 1: std::sort(order.begin(), order.end()); break;
    case 2: std::sort(order.begin(), order.end(), std::greater<U32>()); break;
    default: break;
    }
}
} // namespace

void Music_LoadPlaylist(QGEID g, U32 order, U32 gap)
{
    constexpr const char* where = "static void CAudio::Music_LoadPlaylist(QGEID, U32, U32)";
    if (!S().available)
        return;
    const Sx<DAudioGroup> group = Local::Group(g);
    if (!group) {
        ReportError(where, "Couldn't get music data for QGEID " + Id(g) + ".");
        return;
    }
    if (group->GetPlaylist().empty()) {
        ReportError(where, "The music in QGEID " + Id(g) + " does not contain any playlist tracks.");
        return;
    }
    // A copy, so arranging it leaves the group's own list alone.
    std::vector<U32> tracks = group->GetPlaylist();
    Arrange(tracks, order);
    // The updates inside the loads must not step a half-built playlist.
    Playlist& p = S().playlist;
    p.running = false;
    std::vector<U32> kept;
    std::vector<MUSIC> handles;
    for (U32 track : tracks) {
        // A track that fails to load (Music_Load reported it) is left out of the playlist.
        const MUSIC m = Music_Load(g, track);
        if (m != 0xFFFFFFFF) {
            // Both lists grow together, so a position found in `order` also fits `handles`.
            kept.push_back(track);
            handles.push_back(m);
        }
    }
    // If no track loaded, the id stays unset, and play, stop and pause report that instead of
    // indexing an empty list.
    p.id = kept.empty() ? NoQGEID : g;
    p.order = std::move(kept);
    p.handles = std::move(handles);
    p.position = 0;
    p.gapCounter = 0;
    p.gap = gap;
}

void Music_UnLoadPlaylist()
{
    if (!S().available)
        return;
    Playlist& p = S().playlist;
    for (MUSIC m : p.handles)
        Music_UnLoad(m);
    p.order.clear();
    p.handles.clear();
    p.id = NoQGEID;
    p.running = false;
}

void Music_PlayPlaylist(U32 track)
{
    if (!S().available)
        return;
    Playlist& p = S().playlist;
    if (p.id == NoQGEID) {
        ReportError("static void CAudio::Music_PlayPlaylist(U32)", NotLoaded);
        return;
    }
    U32 start = 0;
    // `track` is a track number, not a position: with the order 4, 2, 7, track 2 starts at
    // position 1. A number not in the list starts at 0.
    if (track != 0xFFFFFFFF) {
        const auto at = std::find(p.order.begin(), p.order.end(), track);
        start = at == p.order.end() ? 0 : U32(at - p.order.begin());
    }
    p.gapCounter = 0;
    p.position = start;
    Music_Play(p.handles[start], 1);
    p.running = true;
}

void Music_StopPlaylist(U32 ticks)
{
    if (!S().available)
        return;
    Playlist& p = S().playlist;
    if (p.id == NoQGEID) {
        ReportError("static void CAudio::Music_StopPlaylist(U32)", NotLoaded);
        return;
    }
    if (!p.running)
        return;
    Music_Stop(p.handles[p.position], ticks);
    p.gapCounter = 0;
    // Cleared so that PlaylistStep does not take the stopped track for a finished one and start
    // the next.
    p.running = false;
}

BIT Music_PausePlaylist(U32 ticks)
{
    if (!S().available)
        return false;
    Playlist& p = S().playlist;
    if (p.id == NoQGEID)
        return ReportError("static BIT CAudio::Music_PausePlaylist(U32)", false, NotLoaded);
    if (!p.running)
        return false;
    // `running` stays set during a pause, so PlaylistStep keeps watching this track.
    return Music_Pause(p.handles[p.position], ticks);
}

namespace Local
{
void PlaylistStep()
{
    Playlist& p = S().playlist;
    if (!p.running || p.handles.empty())
        return;
    const U32 n = U32(p.handles.size());
    if (p.gap == 0) {
        if (Music_IsStopped(p.handles[p.position])) {
            // After the last track the position wraps to 0; a list of one repeats its track.
            p.position = (p.position + 1) % n;
            Music_Play(p.handles[p.position], 1);
        }
        return;
    }
    // The gap is counted in steps that find the track stopped. With a gap of 3, three such steps
    // raise the counter to 3 and the fourth starts the next track.
    if (p.gap <= p.gapCounter) {
        p.position = (p.position + 1) % n;
        Music_Play(p.handles[p.position], 1);
        p.gapCounter = 0;
    }
    if (Music_IsStopped(p.handles[p.position]))
        ++p.gapCounter;
}
} // namespace Local
} // namespace CAudio
