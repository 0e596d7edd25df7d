/*
 * Counts open scopes and keeps the clock marks by which Pulse paces its frames; the outermost
 * scope resets those marks. The presenter, close query and shown hook may each be null.
 */
#include "Fwk/LoadingFrames.h"

#include "Platform/PlatWindow.h"

namespace LoadingFrames
{
namespace
{
U32 Open = 0;
U64 DueAt = 0, LastAt = 0;
Presenter Present = nullptr;
void (*Shown)() = nullptr;
BIT (*Closing)() = nullptr;
} // namespace

Scope::Scope()
{
    // The first frame of a scope comes an interval after it opened.
    if (Open++ == 0) {
        LastAt = PlatClock::Now();
        DueAt = LastAt + Interval;
    }
}

Scope::~Scope() { --Open; }

BIT Pulse()
{
    if (Open == 0)
        return true;
    if (Present) {
        const U64 now = PlatClock::Now();
        if (now >= DueAt) {
            // The next frame is timed from now and not from the missed mark, so a loop that stalls
            // for 350 ms gets one frame, with no burst to catch up.
            DueAt = now + Interval;
            const U64 elapsed = now - LastAt;
            // Moves on even when Present returns false, so the same time is not reported twice.
            LastAt = now;
            if (Present(elapsed) && Shown)
                Shown();
        }
    }
    return !(Closing ? Closing() : PlatWindow::CloseRequested());
}

void SetPresenter(Presenter present) { Present = present; }
void SetCloseQuery(BIT (*closing)()) { Closing = closing; }
void SetShownHook_(void (*shown)()) { Shown = shown; }
} // namespace LoadingFrames
