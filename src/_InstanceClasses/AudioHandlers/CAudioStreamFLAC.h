#pragma once
// The streamer of FLAC images, driven through libFLAC's stream decoder with callbacks over the
// image's read cursor; each decoded frame is converted and appended from the write callback.
// Main thread only; owned through Sx by its CAudioFile.

#include "_InstanceClasses/AudioHandlers/IAudioStreamer.h"
#include "_InstanceClasses/AudioHandlers/StreamState.h"

#include <FLAC/stream_decoder.h>

class CAudioStreamFLAC;

// What every callback receives: the image and the streamer.
struct FlacClient
{
    CFileIO* file = nullptr;
    CAudioStreamFLAC* streamer = nullptr;
};

// The decoder's seek: offsets inside the image only (the image's size itself is refused).
FLAC__StreamDecoderSeekStatus FlacSeek(const FLAC__StreamDecoder* decoder, FLAC__uint64 offset, void* client);

class CAudioStreamFLAC final : public IAudioStreamer
{
public:
    CAudioStreamFLAC() = default;
    ~CAudioStreamFLAC() override;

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

    // The decoder's callbacks.
    void OnMetadata(const FLAC__StreamMetadata& metadata);
    void OnFrame(const FLAC__Frame& frame, const FLAC__int32* const channels[]);

private:
    void Open_();
    // Initialises the decoder on the image from its first byte; false when it refuses.
    BIT Init_();
    // Finishes the decoder and initialises it again at the image's start.
    BIT Restart_();
    void Release_();
    INT Decode_();

    SStreamState s_;
    FlacClient client_;
    FLAC__StreamDecoder* decoder_ = nullptr;
    BIT needsSetup_ = true;   // the next stream information sets the buffer up
    BIT seeking_ = false;
};
