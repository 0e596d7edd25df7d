#pragma once
// The interface of every audio decoder: binds to an encoded image, appends stereo float frames
// at the source's rate to an audio buffer, a little ahead of playback or the whole file at
// once, and loops or plays once. Made, fed and destroyed on the main thread by CAudioFile.

#include "Fwk/CFileIO.h"
#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

class CAudioBuffer;
class CAudioCursor;

class IAudioStreamer
{
public:
    IAudioStreamer() = default;
    IAudioStreamer(const IAudioStreamer&) = delete;
    IAudioStreamer& operator=(const IAudioStreamer&) = delete;
    // A streamer still loaded unloads itself first.
    virtual ~IAudioStreamer() = default;

    // `file` is not owned and outlives the streamer. A loopEnd of 0 or below loopStart means
    // none. 0 on success; 1 after reporting the failure.
    virtual INT Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd,
                     U32 crossfade, BIT wholeFile, BIT playOnce) = 0;
    // Closes the decoder; the buffer keeps its samples. 0, or 1 after a report.
    virtual INT UnLoad() = 0;
    // Decodes until `seconds` of audio are buffered, or the whole file. 0 done, 1 after a
    // report, 2 when a whole file's decoding stopped early (the game's memory budget refused its
    // samples, or a close request waits), 3 when nothing is loaded.
    virtual INT Buff(F64 seconds) = 0;
    virtual void Transfer(Sx<CAudioBuffer> target) = 0;
    virtual void TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds) = 0;
    // Converts a completely decoded file to another rate; the loop points follow.
    virtual void Convert(U32 rate) = 0;
    virtual U32 GetRate() = 0;
    virtual BIT IsWholeFile() = 0;
    // Back to the stream's first frame.
    virtual void Reset() = 0;
    // A play-once stream reached its end.
    virtual BIT IsFinished() = 0;
};
