#pragma once
// The count of logic ticks and where the current wall-clock second began in it. Main thread.

#include "Main/Types/QTypes.h"

class TickClock
{
public:
    // One tick has run; `stamp` is the wall-clock second (or any value that changes with it) read
    // at that tick.
    void Tick(U64 stamp)
    {
        if (stamp != lastStamp_) {
            lastStamp_ = stamp;
            base_ = -S64(count_);
        }
        ++count_;
    }
    U64 Count() const { return count_; }
    // Ticks run since the current second began.
    S64 SinceSecond() const { return S64(count_) + base_; }

private:
    U64 count_ = 0;
    U64 lastStamp_ = ~U64(0);
    S64 base_ = 0;
};
