#pragma once
// State that the parts of CVideo share (modes, frame end, retrace thread). Main thread unless
// marked.

#include "Main/Engine/CVideo.h"
#include "Main/Types/DirtyRows.h"
#include "Main/Types/QTypes.h"

#include <atomic>
#include <cstddef>
#include <vector>

struct BITMAP;
struct VideoMode;

namespace CVideo::Local
{
struct State
{
    INT fullscreen = 0;
    INT width = 800;
    INT height = 600;
    INT refreshRate = -1;
    // One video page: the page the next frame is copied into is the one shown. The display has
    // read what a show sent before the page is written again (AcquirePage).
    BITMAP* page = nullptr;
    BITMAP* currentPage = nullptr;
    BITMAP* shownPage = nullptr;
    BITMAP* backBuffer = nullptr;
    std::atomic<BIT> running{true}; // read by the retrace thread
    BIT wasActive = true;
    BIT reblit = true;
    BIT focusLost = false;
    BIT closeRequested = false;
    // The window's minimised and foreground state, asked of the display once per frame end
    // (each ask reads the display's events) and kept until WaitWhileInactive returns.
    struct WindowAsk
    {
        BIT kept = false;
        INT minimised = -1; // -1: not asked yet
        INT foreground = -1;
    } windowAsk;
    INT suspendCount = 0;
    BIT compositorFix = true;
    INT syncCountdown = 0;
    INT restoreCountdown = 0;
    U64 lastFlip = ~U64(0);
    std::atomic<U64> framePeriod{1'000'000}; // clock counts per refresh period; read by the thread
    INT (*showHook)(BITMAP*) = nullptr;
    // What the page lacks of the back buffer; what the window lacks of the page (what was copied
    // since the last show); the page the window shows (null: none yet, it lacks all of it).
    DirtyRows pageStale;
    DirtyRows windowLacks;
    BITMAP* displayedPage = nullptr;
    // The timing strip as last drawn, aside: only the columns of its changed parts go on.
    BITMAP* strip = nullptr;
    BIT stripValid = false;
    FrameCounts counts;
};

State& S();

void DropRepeatedNeighbours(std::vector<VideoMode>& list);

// Sizes the change tracking for new buffers: every page lacks nothing, the strip is redrawn.
void ResetChanges();
// The whole back buffer changed (drawn outside the render queue).
void MarkAllChanged();
// The width in the library's font of the first `bytes` bytes of `text`, as text_length gives it:
// each ASCII glyph is measured once per font and summed; any other text is measured whole.
INT StripTextWidth(const char* text, std::size_t bytes);
// Around every write into the page: the first returns once the display has read what the last
// show sent from it.
void AcquirePage(BITMAP* page);
void ReleasePage(BITMAP* page);
// Copies into `page` what it lacks of the back buffer, between AcquirePage and ReleasePage;
// returns the rows copied.
S32 CopyChangesTo(BITMAP* page);
// Shows `page`, which holds the whole back buffer: only what the window lacks is sent when the
// window can take parts; the show hook, when set, stands in for the window.
INT ShowChanges(BITMAP* page);

// The library's retrace wait: the next retrace the retrace thread counts, or, with no thread,
// the next one of the retrace source.
void Vsync();
// Park the retrace thread for a mode change (returns once it is outside its retrace wait).
void ParkRetraceThread();
// Resume it after a successful mode change, starting it the first time.
void ResumeRetraceThread();
BIT RetraceThreadRunning();
} // namespace CVideo::Local
