#pragma once
// The read position of one dynamic in a completely decoded sound. Owned by its dynamic through
// Sx; main thread only. Counts are in floats (two per frame).

#include "Main/Types/QTypes.h"

class CAudioCursor
{
public:
    U32 GetPosition() const { return position_; }
    void SetPosition(U32 position) { position_ = position; }
    U32 GetLoopStart() const { return loopStart_; }
    void SetLoopStart(U32 loopStart) { loopStart_ = loopStart; }
    // The last float + 1 that may be read; the smaller of this and the storage size counts.
    U32 GetEnd() const { return end_; }
    void SetEnd(U32 end) { end_ = end; }
    // A non-looping read reached the end; only a new cursor clears it.
    BIT IsEnded() const { return ended_; }
    void SetEnded(BIT ended) { ended_ = ended; }
    BIT IsLooping() const { return loop_; }
    void SetLooping(BIT loop) { loop_ = loop; }

private:
    U32 position_ = 0;
    U32 loopStart_ = 0;
    U32 end_ = 2147483647;
    BIT ended_ = false;
    BIT loop_ = false;
};
