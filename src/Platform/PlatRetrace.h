#pragma once
// The display's vertical retrace. X11 gives no retrace wait (the library's vsync returns at
// once), so retraces are emulated: a grid of moments on the monotonic clock, one per refresh
// period. Tests replace the source with one they step themselves.

#include "Main/Types/QTypes.h"

namespace PlatRetrace
{
class Source
{
public:
    virtual ~Source() = default;
    virtual void SetRate(INT hz) = 0;
    // Returns at the next retrace.
    virtual void Wait() = 0;
};

// Refresh rate of the grid; 60 Hz until set, and for rates below 1.
void SetRate(INT hz);
void Wait();
// Clock counts between two retraces.
U64 Period();

// Installs a replacement source (nullptr restores the emulated grid).
void SetSource(Source* source);
// True while the emulated grid is the source: its retraces are the multiples of Period() on
// PlatClock's time, so they can be counted from the clock without anyone waiting for them.
BIT Emulated();
} // namespace PlatRetrace
