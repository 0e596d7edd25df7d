#include "Main/Engine/Audio/CAudio.h"

#include "Main/Engine/Audio/CAudioLocal.h"

namespace CAudio::Local
{
void PlaylistStep()
{
    Playlist& p = S().playlist;
    if (!p.running || p.handles.empty())
        return;
    const U32 n = U32(p.handles.size());
    if (p.gap == 0) {
        if (Music_IsStopped(p.handles[p.position])) {
            p.position = (p.position + 1) % n;
            Music_Play(p.handles[p.position], 1);
        }
        return;
    }
    if (p.gap <= p.gapCounter) {
        p.position = (p.position + 1) % n;
        Music_Play(p.handles[p.position], 1);
        p.gapCounter = 0;
    }
    if (Music_IsStopped(p.handles[p.position]))
        ++p.gapCounter;
}
} // namespace CAudio::Local
