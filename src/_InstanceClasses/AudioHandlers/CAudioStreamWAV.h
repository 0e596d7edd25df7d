#pragma once
// The streamer of uncompressed PCM WAV images, read through the image's read cursor by the
// WAV reader. Main thread only; owned through Sx by its CAudioFile.

#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"
#include "_InstanceClasses/AudioHandlers/StreamState.h"
#include "_InstanceClasses/AudioHandlers/WavReader.h"

class CAudioStreamWAV final : public IAudioStreamer
{
public:
    CAudioStreamWAV() = default;
    ~CAudioStreamWAV() override;

    INT Load(checked_string name, CFileIO* file, Sx<CAudioBuffer> buffer, U32 loopStart, U32 loopEnd, U32 crossfade,
             BIT wholeFile, BIT playOnce) override;
    INT UnLoad() override;
    INT Buff(F64 seconds) override;
    void Transfer(Sx<CAudioBuffer> target) override;
    void TransferCursor(Sx<CAudioBuffer> target, CAudioCursor* cursor, F64 seconds) override;
    void Convert(U32 rate) override;
    U32 GetRate() override { return s_.rate; }
    BIT IsWholeFile() override { return s_.wholeFile; }
    void Reset() override;
    BIT IsFinished() override { return s_.finished; }

private:
    void Open_();
    INT Decode_();

    SStreamState s_;
    WavReader reader_;
};
