#pragma once
// Frames while a load holds the main loop. A long load (a game's start, a level's load and entry)
// opens a scope, and its long loops pulse: every 100 ms within a scope a pulse has the presenter
// show the last picture again with the timing strip brought up to date. No tick runs and nothing
// is drawn anew, so nothing a game computes depends on how often a pulse comes. Main thread only.

#include "Main/Types/QTypes.h"
#include "Platform/PlatClock.h"

namespace LoadingFrames
{
constexpr U64 Interval = PlatClock::Frequency / 10;

// Loading frames are shown while one is open; scopes nest.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Shows a loading frame when one is due. False while a close is requested within a scope: a
// loop that may stop there does (outside a scope it always goes on).
BIT Pulse();

// Shows a loading frame standing for the clock counts since the last one; false when there was
// nothing to show it on. Installed by the main loop (null: no frames, only the close is watched).
using Presenter = BIT (*)(U64 elapsed);
void SetPresenter(Presenter present);

// What a close request is: the main loop's own question (a close posted or signalled, the quit
// flag); null: a close posted or signalled.
void SetCloseQuery(BIT (*closing)());

// Seam for tests: called after each loading frame shown.
void SetShownHook_(void (*shown)());
} // namespace LoadingFrames
